/*
 * Lets libvorbisfile read, seek and tell within a block of memory as if it were a stdio file.
 * OpenOggMemory puts the file and its start into the source, and the callbacks reach both through
 * the datasource pointer. The reference held there keeps the bytes alive until close drops it;
 * after that a read gives 0 and the other callbacks -1.
 */
#include "sound/OggMemorySource.h"

#include <algorithm>
#include <cstring>

namespace Sound {

namespace {

size_t MemoryRead(void* buffer, size_t size, size_t count, void* datasource) {
    auto* source = static_cast<OggMemorySource*>(datasource);
    if (!source->file || size == 0)
        return 0;
    const char* end = source->file->GetData() + source->file->GetSize();
    if (source->position >= end)
        return 0;
    // Hands out whole items only, as fread does: with 10 bytes left and a size of 4, n is 2 and
    // the position moves by 8.
    const size_t n = std::min(count, size_t(end - source->position) / size);
    std::memcpy(buffer, source->position, n * size);
    source->position += n * size;
    return n;
}

int MemorySeek(void* datasource, ogg_int64_t offset, int whence) {
    auto* source = static_cast<OggMemorySource*>(datasource);
    if (!source->file)
        return -1;
    const char* start = source->file->GetData();
    const auto size = ogg_int64_t(source->file->GetSize());
    ogg_int64_t target;
    switch (whence) {
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = ogg_int64_t(source->position - start) + offset;
        break;
    case SEEK_END:
        // An offset of 0 lands just past the last byte, which is allowed: libvorbisfile seeks
        // there and asks for the position to learn the length.
        target = size + offset;
        break;
    default:
        return -1;
    }
    // Nothing outside the file's bytes can be read: refuse to go there.
    if (target < 0 || target > size)
        return -1;
    source->position = start + target;
    return 0;
}

int MemoryClose(void* datasource) {
    auto* source = static_cast<OggMemorySource*>(datasource);
    const bool held = bool(source->file);
    source->file.Reset();
    source->position = nullptr;
    return held ? 0 : -1;
}

long MemoryTell(void* datasource) {
    auto* source = static_cast<OggMemorySource*>(datasource);
    if (!source->file)
        return -1;
    return long(source->position - source->file->GetData());
}

} // namespace

ov_callbacks OggMemoryCallbacks() {
    return ov_callbacks{MemoryRead, MemorySeek, MemoryClose, MemoryTell};
}

int OpenOggMemory(OggVorbis_File* vorbis, OggMemorySource* source, RefCountedPtr<FileSystem::FileData> file) {
    // Taken before the move below, which leaves the parameter empty.
    source->position = file ? file->GetData() : nullptr;
    source->file = std::move(file);
    return ov_open_callbacks(source, vorbis, nullptr, 0, OggMemoryCallbacks());
}

} // namespace Sound
