#pragma once

#include "core/FileSystem.h"

#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>

namespace SceneGraph {

// Lets the mesh importer read the game data, and only that: a path that is
// absolute or climbs above the data root (a side file named inside a mesh
// file) is neither found nor opened. The importer owns it once handed over.
class AssimpFileSystem : public Assimp::IOSystem {
public:
    explicit AssimpFileSystem(FileSystem::FileSource& source) : m_source(&source) {}

    bool Exists(const char* path) const override;
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream* Open(const char* path, const char* mode = "rb") override;
    void Close(Assimp::IOStream* stream) override;

    // The data path of a name, or empty for one outside the data root.
    static std::string SafePath(const char* path);

private:
    FileSystem::FileSource* m_source; // not owned
};

// A whole data file held in memory, read through a cursor. Read-only.
class AssimpFileReadStream : public Assimp::IOStream {
public:
    explicit AssimpFileReadStream(RefCountedPtr<FileSystem::FileData> data) : m_data(std::move(data)) {}

    size_t Read(void* buffer, size_t size, size_t count) override;
    // The stream is read-only: nothing is written.
    size_t Write(const void*, size_t, size_t) override { return 0; }
    // Moves to a position within the file (its end included); else fails
    // and leaves the cursor.
    aiReturn Seek(size_t offset, aiOrigin origin) override;
    size_t Tell() const override { return m_cursor; }
    size_t FileSize() const override { return size_t(m_data->GetSize()); }
    void Flush() override {}

private:
    RefCountedPtr<FileSystem::FileData> m_data;
    size_t m_cursor = 0;
};

} // namespace SceneGraph
