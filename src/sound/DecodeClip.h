#pragma once

// Opening, checking and decoding one sound file. Runs on the loading
// workers; reads the game data through the file system only.

#include <stdexcept>
#include <string>
#include <utility>

#include "sound/Clip.h"

namespace Sound {

// A file the loader cannot use: unreadable, not Ogg Vorbis, or in a format
// the mixer cannot play. what() is the message for the user, path included.
class ClipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Short sounds (under this many seconds) are decoded at load time.
inline constexpr float decodeBelowSeconds = 10.0f;

// The clip of the file at path (name is its base name). Files whose names
// do not end in ".ogg" (in any case) give an empty key and no clip. The key
// is the name without ".ogg" for effects, the path without it for music.
// Throws ClipError for a file that cannot be read, is not Ogg Vorbis, is
// not 44100 or 22050 Hz, is not mono or stereo, or has no samples or more
// than fit the clip's 32-bit count.
std::pair<std::string, Clip> DecodeClip(const std::string& name, const std::string& path, bool isMusic);

} // namespace Sound
