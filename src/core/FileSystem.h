#pragma once

// The virtual file system. A file source maps '/'-separated paths relative to
// its root onto files: a host folder, a zip archive, or a union that stacks
// other sources so that an earlier source hides the same path in a later one.
// All game data is read through gameDataFiles; user files (settings, log,
// saves, screenshots) are read and written through userFiles.

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/DateTime.h"
#include "core/RefCounted.h"

namespace FileSystem {

class FileSource;
class FileEnumerator;

enum class FileKind : int32_t {
    Directory = 0,
    File = 1,
    Missing = 2,
    // Neither a folder nor a plain file: a device, socket or fifo, or a
    // symbolic link that leads out of its source's root.
    Special = 3,
};

// The modification time of entries whose time is unknown: 1601-01-01 00:00:00.
inline constexpr int64_t UnsetTime = -12622780800000000LL;

// One path in one source.
class FileInfo {
public:
    FileInfo() = default;
    // A path ending in "/" loses exactly one "/".
    FileInfo(const FileSource* source, const std::string& path, FileKind kind,
             Time::DateTime modTime = Time::DateTime(UnsetTime));

    const FileSource* GetSource() const { return m_source; }
    const std::string& GetPath() const { return m_path; }
    // The path after its last "/".
    std::string GetName() const { return m_path.substr(m_nameOffset); }
    // The path up to and including its last "/".
    std::string GetDir() const { return m_path.substr(0, m_nameOffset); }
    int32_t GetNameOffset() const { return m_nameOffset; }
    Time::DateTime GetModificationTime() const { return m_modTime; }
    FileKind GetKind() const { return m_kind; }
    bool Exists() const { return m_kind != FileKind::Missing; }
    bool IsDir() const { return m_kind == FileKind::Directory; }
    bool IsFile() const { return m_kind == FileKind::File; }
    bool IsSpecial() const { return m_kind == FileKind::Special; }

    // Bytewise path order (a prefix first), then kind, then source address.
    bool operator<(const FileInfo& other) const;

private:
    const FileSource* m_source = nullptr;
    std::string m_path;
    Time::DateTime m_modTime = Time::DateTime(UnsetTime);
    int32_t m_nameOffset = 0;
    FileKind m_kind = FileKind::Missing;
};

// The contents of one file, shared by reference count. Not NUL-terminated.
class FileData : public RefCounted {
public:
    ~FileData() override = default;

    const FileInfo& GetInfo() const { return m_info; }
    const char* GetData() const { return m_data; }
    uint64_t GetSize() const { return m_size; }
    std::string_view AsStringView() const { return std::string_view(m_data, m_size); }

protected:
    FileData(const FileInfo& info, const char* data, uint64_t size)
        : m_info(info), m_data(data), m_size(size) {}

private:
    FileInfo m_info;
    const char* m_data;
    uint64_t m_size;
};

// File contents owning one block from malloc, released with free.
class FileDataMalloc : public FileData {
public:
    FileDataMalloc(const FileInfo& info, char* block, uint64_t size)
        : FileData(info, block, size), m_block(block) {}
    ~FileDataMalloc() override;

private:
    char* m_block;
};

class FileSource {
public:
    FileSource(const std::string& root, bool isGame) : m_root(root), m_isGame(isGame) {}
    virtual ~FileSource() = default;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    const std::string& GetRoot() const;
    // Whether the source holds the game's own files: its scripts may use
    // protected script functions.
    bool IsGame() const { return m_isGame; }

    virtual FileInfo Lookup(const std::string& path) const = 0;
    // Null when there is nothing to read.
    virtual RefCountedPtr<FileData> ReadFile(const std::string& path) const = 0;
    // Appends the directory's entries to out (what out holds stays) and
    // answers whether the directory exists.
    virtual bool ReadDirectory(const std::string& path, std::vector<FileInfo>& out) const = 0;

    FileEnumerator Enumerate(const std::string& path, int flags = 0) const;

protected:
    // A root found when first asked for, once, by any thread.
    FileSource(std::function<std::string()> findRoot, bool isGame)
        : m_findRoot(std::move(findRoot)), m_isGame(isGame) {}
    void SetRoot(const std::string& root) { m_root = root; }

private:
    mutable std::string m_root;
    std::function<std::string()> m_findRoot;
    mutable std::once_flag m_rootFound;
    const bool m_isGame;
};

// Stacks other sources, first member first. Members are neither owned nor
// watched: they must outlive their membership. The member list is built on
// the main thread before worker threads read through the union.
class FileSourceUnion : public FileSource {
public:
    FileSourceUnion() : FileSource(":union:", false) {}

    void PrependSource(FileSource* source);
    void AppendSource(FileSource* source);
    void RemoveSource(FileSource* source);

    // A path that would leave a member's root answers Missing (null, false)
    // for that member, so a bad path from a data file or script never ends a
    // worker thread.
    FileInfo Lookup(const std::string& path) const override;
    RefCountedPtr<FileData> ReadFile(const std::string& path) const override;
    bool ReadDirectory(const std::string& path, std::vector<FileInfo>& out) const override;
    // Every member's existing entry at path, in member order.
    std::vector<FileInfo> LookupAll(const std::string& path) const;

private:
    std::vector<FileSource*> m_sources;
};

// A folder of the host. Every path is mapped below the root: a path that
// begins with "/", climbs above the root with "..", or reaches through a
// symbolic link to somewhere outside the root throws std::invalid_argument
// with the path as its message (Lookup answers Special for such a link).
// A followed folder (FollowFolderLink) is the one exception: it may be a
// link to anywhere, and paths below it stay inside where it leads.
class FileSourceFS : public FileSource {
public:
    // The root becomes an absolute host path.
    explicit FileSourceFS(const std::string& root, bool isGame = false);
    // The same for a root found when the source is first used rather than
    // when it is made: the program's own folders, which follow the
    // environment as it stands once the program runs, not during static
    // initialisation.
    FileSourceFS(std::string (*findRoot)(), bool isGame);

    // Lets the folder of that name directly in the root be a symbolic link
    // the user made to a folder anywhere (saves kept on another disk).
    // Main thread, before other threads use the source.
    void FollowFolderLink(const std::string& name);
    // Why path is no folder to use: its host path and the reason in words
    // (missing, not a folder, a link that dangles or loops, a link leading
    // out of the root); empty exactly when Lookup answers Directory.
    std::string FolderProblem(const std::string& path) const;

    FileInfo Lookup(const std::string& path) const override;
    RefCountedPtr<FileData> ReadFile(const std::string& path) const override;
    // The same, but null (logged) for a file of more than maxSize bytes,
    // measured on the opened file before any memory is taken.
    RefCountedPtr<FileData> ReadFile(const std::string& path, uint64_t maxSize) const;
    bool ReadDirectory(const std::string& path, std::vector<FileInfo>& out) const override;

    // Creates root/path with its missing parents; the empty path names the
    // root itself. True when it is a folder afterwards; an entry that exists
    // is left as it is (false for a link that dangles or loops).
    bool MakeDirectory(const std::string& path);
    FILE* OpenReadStream(const std::string& path) const;
    // Creates or truncates; bit 0 of flags asks for text mode.
    FILE* OpenWriteStream(const std::string& path, int flags = 0);
    // Replaces the file as a whole: the contents go to a temporary file in the
    // same folder, which is then renamed over the old one, so a failure never
    // leaves a half-written file behind. False on any failure.
    bool WriteFileAtomic(const std::string& path, std::string_view contents);
    // The same for contents made while they are written: `produce` hands them
    // to its argument piece by piece (each call false once a write failed) and
    // answers whether it made them all. An exception from it removes the
    // temporary file and passes on.
    using ChunkWriter = std::function<bool(std::string_view chunk)>;
    bool WriteFileAtomic(const std::string& path, const std::function<bool(const ChunkWriter&)>& produce);
    // The system calls WriteFileAtomic writes and renames with: the real ones,
    // which tests swap for failing ones (a full disk, a failed rename).
    struct WriteCalls {
        long (*write)(int fd, const void* data, size_t size);
        int (*rename)(const char* from, const char* to);
    };
    WriteCalls writeCalls = RealWriteCalls();
    static WriteCalls RealWriteCalls();
    // Deletes one plain file inside the root; false for anything else.
    bool RemoveFile(const std::string& path);

    // The host path of a path below the root, checked as for reading.
    std::string GetHostPath(const std::string& path) const;

private:
    enum class Access { Read, Write };
    std::string MapPath(const std::string& path, Access access) const;
    // The real path of the folder a host path below the root must stay in:
    // its followed folder's target, or the root's; empty when the root is
    // missing. A followed folder that leads nowhere confines to the root.
    std::string RealFloor(const std::string& host) const;

    std::vector<std::string> m_followedFolders;
};

// Breadth-first walk of a directory of one source. Missing entries are never
// results; with flags 0 it yields the files of one directory.
class FileEnumerator {
public:
    enum Flags {
        WithDirectories = 1,
        WithSpecials = 2,
        NoFiles = 4,
        Recursive = 8,
    };

    // Finished at once when path is not a directory.
    FileEnumerator(const FileSource& source, const std::string& path, int flags = 0);

    bool Finished() const { return m_results.empty(); }
    // The current result, valid until Next.
    const FileInfo& Current() const { return m_results.front(); }
    void Next();

private:
    void Explore(const FileInfo& dir);
    void Refill();

    const FileSource* m_source;
    std::deque<FileInfo> m_results;
    std::deque<FileInfo> m_dirQueue;
    int m_flags;
};

// Path rules; "/" is the only separator.
// a when b is empty; b when b begins with "/" or a is empty; else a + "/" + b.
std::string JoinPath(const std::string& a, const std::string& b);
// Drops empty and "." components and resolves ".."; throws
// std::invalid_argument (message: the path) for ".." above the start.
std::string NormalisePath(const std::string& path);
// Appends the normalised components of path; what out held is the floor that
// ".." cannot remove.
void AppendNormalisedPath(std::string& out, const std::string& path);
// Joins a root and a relative path so that the result cannot leave the root;
// throws std::invalid_argument (message: the path) for a path beginning with
// "/" (unless base is "/") or climbing above the base.
std::string JoinPathBelow(const std::string& base, const std::string& path);

// The host folders, found once, at the first call, and cached; neither is
// made or checked here.
std::string GetUserDir();
std::string GetDataDir();
// Fatal (saying where it was looked for) when the data folder is missing.
void RequireDataDir();
// Makes the user folder when it is missing; fatal, with the path and the
// system's reason, when it cannot be made. Main thread, before anything
// reads or writes the user folder.
void MakeUserDir();
// The host's full path of path; empty when it cannot be made.
std::string AbsolutePath(const std::string& path);
// The modification time of a host entry, in local time.
Time::DateTime FileTimeToDateTime(int64_t seconds, int64_t nanoseconds);

// Makes an arbitrary name safe as a file name.
std::string SanitiseFileName(const std::string& name);
// Whether a name may be used as a file name (save names).
bool IsValidFileName(const std::string& name);

// The install data folder (the game's), the user's data folder, the union of
// the data sources and the user folder.
extern FileSourceFS installDataSource;
extern FileSourceFS userDataSource;
extern FileSourceUnion gameDataFiles;
extern FileSourceFS userFiles;

// Puts the user's data folder and then the install data folder into
// gameDataFiles.
void Init();

} // namespace FileSystem
