/*
 * Serves the mesh importer's file requests from the game's file source. Exists and Open both pass
 * the name through SafePath and treat an empty result as a refusal. Open then hands back a stream
 * over the whole file, which Close deletes.
 */
#include "scenegraph/loader/AssimpFileSystem.h"

#include <algorithm>
#include <cstring>

namespace SceneGraph {

std::string AssimpFileSystem::SafePath(const char* path) {
    if (!path || path[0] == '/' || path[0] == '\0')
        return std::string();
    std::string text(path);
    std::replace(text.begin(), text.end(), '\\', '/');
    try {
        // NormalisePath reports a path it can't accept by throwing; that becomes the empty result
        // here.
        return FileSystem::NormalisePath(text);
    } catch (const std::invalid_argument&) {
        return std::string();
    }
}

bool AssimpFileSystem::Exists(const char* path) const {
    const std::string safe = SafePath(path);
    return !safe.empty() && m_source->Lookup(safe).Exists();
}

Assimp::IOStream* AssimpFileSystem::Open(const char* path, const char*) {
    const std::string safe = SafePath(path);
    if (safe.empty())
        return nullptr;
    RefCountedPtr<FileSystem::FileData> data = m_source->ReadFile(safe);
    if (!data)
        return nullptr;
    return new AssimpFileReadStream(std::move(data));
}

void AssimpFileSystem::Close(Assimp::IOStream* stream) {
    delete stream;
}

size_t AssimpFileReadStream::Read(void* buffer, size_t size, size_t count) {
    if (size == 0)
        return 0;
    const size_t left = FileSize() - m_cursor;
    // The test on count avoids multiplying a huge count. With 10 bytes left, 5 items of 4 bytes
    // copy all 10 and return 2: the partial item is consumed but not counted.
    const size_t wanted = count > left / size + 1 ? left : size * count;
    const size_t bytes = std::min(wanted, left);
    std::memcpy(buffer, m_data->GetData() + m_cursor, bytes);
    m_cursor += bytes;
    return bytes / size;
}

aiReturn AssimpFileReadStream::Seek(size_t offset, aiOrigin origin) {
    uint64_t target = offset;
    if (origin == aiOrigin_CUR)
        target = uint64_t(m_cursor) + uint64_t(offset);
    else if (origin == aiOrigin_END)
        target = uint64_t(FileSize()) + uint64_t(offset);
    if (target > FileSize())
        return aiReturn_FAILURE;
    m_cursor = size_t(target);
    return aiReturn_SUCCESS;
}

} // namespace SceneGraph
