/*
 * Alternates between two handles so that one track can fade in while the other fades out.
 * m_eventOnePlaying tells which handle is current and flips at each accepted Play. m_playing
 * remembers a started track until Update reports its end; Stop clears it, so a stopped track is
 * not reported, while one that faded out is.
 */
#include "sound/MusicPlayer.h"

#include <algorithm>
#include <cmath>

#include "sound/Clip.h"

namespace Cv {
Sound::MusicPlayer musicPlayer;
} // namespace Cv

namespace Sound {

void MusicPlayer::Play(const std::string& name, bool repeat, float fadeDelta) {
    if (!m_enabled)
        return;
    // Flipped first, so that Current() is the handle for the new track and other the one that was
    // current until now.
    m_eventOnePlaying = !m_eventOnePlaying;
    Handle& other = m_eventOnePlaying ? m_eventTwo : m_eventOne;
    Current().PlayMusicTrack(name.c_str(), m_volume, fadeDelta, repeat ? uint8_t(OpRepeat) : uint8_t(0),
                             &other);
    m_playing = true;
    m_currentSongName = name;
}

void MusicPlayer::Stop() {
    m_eventOne.Stop();
    m_eventTwo.Stop();
    m_playing = false;
}

void MusicPlayer::FadeOut(float fadeDelta) {
    Current().FadeOut(fadeDelta, 0);
}

bool MusicPlayer::IsPlaying() const {
    return m_eventOne.IsPlaying() || m_eventTwo.IsPlaying();
}

std::vector<std::string> MusicPlayer::GetSongList() const {
    return ListMusic();
}

void MusicPlayer::SetVolume(float volume) {
    if (std::isnan(volume))
        return;
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    if (m_eventOnePlaying && m_eventOne.IsPlaying())
        m_eventOne.SetVolume(m_volume, m_volume);
    else if (m_eventTwo.IsPlaying())
        m_eventTwo.SetVolume(m_volume, m_volume);
}

void MusicPlayer::SetEnabled(bool enabled) {
    m_enabled = enabled;
    if (!enabled && IsPlaying())
        Stop();
}

void MusicPlayer::Update() {
    if (m_playing && !Current().IsPlaying()) {
        // Cleared before the signal: a listener may call Play, which sets it again, and clearing
        // it afterwards would lose the end of that track.
        m_playing = false;
        onSongFinished.emit();
    }
}

} // namespace Sound
