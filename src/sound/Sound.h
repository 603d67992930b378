#pragma once

// The audio output: one SDL audio device (44100 Hz, 16-bit stereo, buffers
// of 4096 frames) whose callback mixes ten voices in software on SDL's audio
// thread. Voices 0 and 1 carry music, 2 to 9 every other sound. Sounds are
// started, ramped and stopped through event ids (Handle).
//
// Threads: everything here but AudioCallback is for the main thread. Every
// operation that reads or changes a voice takes SDL's device lock, which SDL
// holds while the callback runs; the volumes are atomics. Every call is safe
// without an open device (sound disabled or failed): voices then start but
// never advance.
//
// Gains and rates must be finite and not negative: calls given anything else
// refuse it (they answer 0 or false and change nothing). A voice's gain (an
// effect's times the effects volume) is held at the most the mix can sum,
// about 5e32, so any gains mix to a finite sum that the limiter brings under
// full scale.

#include <cstdint>

#include "core/Vector3.h"

class JobSet;

namespace Sound {

struct Clip;

enum Op : uint32_t {
    OpRepeat = 1,       // loop at the end
    OpStopAtTarget = 2, // stop when the ramp has reached its target
};

// Initialises SDL audio, queues the loading of "sounds" and "music" on
// loaderJobs (when given), and opens the default device when asked; the
// device opens paused. With a device open already: stops every sound and
// answers true. False (logged) when SDL audio or the device fails; the game
// then runs silent.
bool Init(bool openDevice, JobSet* loaderJobs);
// Stops every sound, frees the clips and closes the device.
void Uninit();
// Pauses or resumes the device when its state differs.
void SetPaused(bool paused);
// The device's id, 0 while none is open.
uint32_t GetDeviceId();

// The gain applied to the whole mix; values above 1 are allowed: a limiter
// keeps the mix under full scale (-1 dBFS).
float GetMasterVolume();
bool SetMasterVolume(float volume);
// The gain applied to effects when they start.
float GetSfxVolume();
bool SetSfxVolume(float volume);

// Also lets the limiter's gain back to 1 at once.
void StopAllEvents();
// Leaves the two music voices playing.
void StopAllEventsExceptMusic();

// Starts the named effect; 0 when the name is not a clip (nothing plays).
uint32_t PlaySfx(const char* name, float left, float right, uint32_t op);
// Takes an effect voice (the lowest free one, else the one that played the
// most samples) and answers the new event id.
uint32_t StartClip(const Clip* clip, float left, float right, uint32_t op);

// The gains of a sound at offset from the listener, given in the listener's
// own axes (x to its right): full volume at 500 m, falling as 1/d beyond,
// panned by the direction. Each gain is clamped to [0, 1].
void StereoFromOffset(const vector3d& offset, float volume, float* left, float* right);
// A one-shot effect at offset from the listener (StereoFromOffset's gains);
// 0 when the name is not a clip.
uint32_t PlaySfxAtOffset(const vector3d& offset, const char* name, float volume);

// The event id of a started sound, 0 for none. Owns nothing: each operation
// looks for the voice that carries the id, and a sound that ended is simply
// not found. Main thread only.
class Handle {
public:
    Handle() = default;
    explicit Handle(uint32_t id) : m_id(id) {}

    uint32_t GetId() const { return m_id; }
    void SetId(uint32_t id) { m_id = id; }

    // Stops this handle's sound, then starts the named clip; a name that is
    // not a clip leaves the old id.
    void Play(const char* name, float left, float right, uint32_t op);
    // True if a voice was stopped.
    bool Stop();
    bool IsPlaying() const;
    // Sets the gains at once. False when the sound is not playing.
    bool SetVolume(float left, float right);
    // Moves the gains toward (left, right) at rates given in gain per second
    // (per source frame at 44100 Hz). False when not playing.
    bool RampVolume(float left, float right, float rateLeft, float rateRight);
    // Ramps to silence and then stops; op replaces the voice's flags.
    bool FadeOut(float rate, uint32_t op = 0);
    // Starts a music track on the next music voice, fading in from 0 at
    // fadeRate (at once at volume for rate 0), and fades fadeOutOther out at
    // the same rate, without looping. A name that is not a clip leaves this
    // handle's id and starts nothing.
    void PlayMusicTrack(const char* name, float volume, float fadeRate, uint8_t op, Handle* fadeOutOther);

private:
    uint32_t m_id = 0;
};

// SDL's callback: mixes one buffer. Called with the device lock held (SDL
// does so; tests driving it by hand lock the device themselves).
void AudioCallback(void* userdata, uint8_t* stream, int lengthInBytes);

} // namespace Sound
