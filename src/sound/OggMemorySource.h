#pragma once

// The in-memory data source through which libvorbisfile reads a whole Ogg
// file already in memory. One source belongs to one decoder and is used on
// the thread of that decoder (a loading worker, or the audio thread for a
// stream); the file data it holds may be shared.

#include <vorbis/vorbisfile.h>

#include "core/FileSystem.h"
#include "core/RefCounted.h"

namespace Sound {

struct OggMemorySource {
    RefCountedPtr<FileSystem::FileData> file;
    // Where the decoder reads next, in file's bytes.
    const char* position = nullptr;
};

// The callbacks to hand ov_open_callbacks with a source as datasource.
// Reads never go past the file's end; a seek outside the file answers -1
// and moves nothing; close drops the file.
ov_callbacks OggMemoryCallbacks();

// Opens a decoder on the whole file; the source must outlive the decoder
// (ov_clear closes the source). Answers ov_open_callbacks's result.
int OpenOggMemory(OggVorbis_File* vorbis, OggMemorySource* source, RefCountedPtr<FileSystem::FileData> file);

} // namespace Sound
