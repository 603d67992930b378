#pragma once

// Plays one music track at a time on the two music voices, cross-fading
// from the previous one, and tells its listeners when a track ended by
// itself. One program-wide instance, Cv::musicPlayer, lives from before main
// to exit. Main thread only.

#include <string>
#include <vector>

#include <sigc++/sigc++.h>

#include "sound/Sound.h"

namespace Sound {

class MusicPlayer {
public:
    // Does nothing while disabled. Otherwise starts the track on the other
    // handle at fadeDelta per second (at once for 0) while the current one
    // fades out at the same rate. An unknown name still counts as started:
    // the next Update reports it finished.
    void Play(const std::string& name, bool repeat = false, float fadeDelta = 1.0f);
    void Stop();
    // The current track stops looping and stops when silent.
    void FadeOut(float fadeDelta);
    bool IsPlaying() const;
    const std::string& GetCurrentSongName() const { return m_currentSongName; }
    std::vector<std::string> GetSongList() const;
    float GetVolume() const { return m_volume; }
    // Clamped to [0, 1]; the current track takes it at once. A value that is
    // not a number is refused.
    void SetVolume(float volume);
    bool IsEnabled() const { return m_enabled; }
    // Switching off stops the music.
    void SetEnabled(bool enabled);
    // Once a frame of a game: emits onSongFinished when the track ended.
    void Update();

    // Emitted from Update, synchronously.
    sigc::signal<void()> onSongFinished;

private:
    Handle& Current() { return m_eventOnePlaying ? m_eventOne : m_eventTwo; }

    float m_volume = 0.8f;
    Handle m_eventOne;
    Handle m_eventTwo;
    bool m_playing = false;
    bool m_eventOnePlaying = false;
    std::string m_currentSongName;
    bool m_enabled = true;
};

} // namespace Sound

namespace Cv {
extern Sound::MusicPlayer musicPlayer;
} // namespace Cv
