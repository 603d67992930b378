#pragma once

// A read-only file source over a zip archive (mods shipped as one file). The
// central directory is read once into a tree of folders and entries; lookups
// and listings never touch the archive, a read extracts one entry.

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/FileSystem.h"

struct zip;

namespace FileSystem {

class FileSourceZip : public FileSource {
public:
    // Opens the archive at path in the host source. An archive that cannot
    // be opened gives an empty source (logged).
    FileSourceZip(FileSourceFS& fs, const std::string& path);
    ~FileSourceZip() override;

    // The empty path (or one that normalises to nothing) names the archive's
    // top folder. Paths are case-sensitive.
    FileInfo Lookup(const std::string& path) const override;
    RefCountedPtr<FileData> ReadFile(const std::string& path) const override;
    bool ReadDirectory(const std::string& path, std::vector<FileInfo>& out) const override;

private:
    struct Entry {
        uint32_t index; // all bits set for a folder the archive only implies
        uint64_t size;
        FileInfo info;
    };
    struct Folder {
        std::map<std::string, Folder> subFolders;
        std::map<std::string, Entry> entries;
    };

    static std::vector<std::string> SplitPath(const std::string& path);
    void AddFile(const std::string& name, const Entry& entry);
    // The folder that should hold the path's last component, and that
    // component; the folder is null when a folder on the way is missing.
    std::pair<const Folder*, std::string> FindDirectory(const std::string& path) const;
    const Entry* FindEntry(const std::string& path) const;

    ::zip* m_archive = nullptr;
    uint64_t m_archiveSize = 0;
    Folder m_root;
    // One reader serves every thread: extractions take turns.
    mutable std::mutex m_extractLock;
};

} // namespace FileSystem
