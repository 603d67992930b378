/*
 * Serves files and folders below a root directory of the host through POSIX calls. The methods
 * turn a source path into a host path with MapPath, which resolves symbolic links and throws
 * std::invalid_argument when the entry really lies outside its floor. The floor is the real root,
 * or the real target of a folder named to FollowFolderLink, so those names must be registered
 * before paths below them are used. Reads go through OpenPlainFile, which accepts regular files
 * only. WriteFileAtomic fills a temporary file beside the target and renames it into place.
 */
#include "core/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include "core/Log.h"
#include "core/TerminateSignal.h"

namespace FileSystem {

namespace {

// The canonical form of a host path that exists; empty otherwise.
std::string RealPath(const std::string& path) {
    // An empty path stands for the current directory, and realpath fails on an empty string. The
    // result is allocated by realpath, hence the free below.
    char* real = ::realpath(path.empty() ? "." : path.c_str(), nullptr);
    if (!real)
        return {};
    std::string result(real);
    std::free(real);
    return result;
}

// Compares text only, so both paths must be in the same form. The character after the prefix
// matters: "/database" begins with "/data" but is not inside it. The root "/" is handled first
// because it already ends in the slash looked for here.
bool IsInside(const std::string& real, const std::string& realRoot) {
    if (realRoot == "/")
        return true;
    return real.compare(0, realRoot.size(), realRoot) == 0 &&
           (real.size() == realRoot.size() || real[realRoot.size()] == '/');
}

// "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".".
std::string ParentPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

Time::DateTime ModificationTime(const struct stat& st) {
    return FileTimeToDateTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

// With data from lstat a link counts as Special, so callers that follow links must call stat on
// the target first.
FileKind KindOf(const struct stat& st) {
    if (S_ISDIR(st.st_mode))
        return FileKind::Directory;
    if (S_ISREG(st.st_mode))
        return FileKind::File;
    return FileKind::Special;
}

// Opens a plain file for reading without blocking on a fifo or device.
int OpenPlainFile(const std::string& host, struct stat& st) {
    const int fd = ::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Checks the opened descriptor, not the path, so the type, size and time belong to the very
    // file that is read. The check is needed because a folder also opens read-only.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The template of the temporary file a replacement is written to beside the
// file: its name + ".tmp-XXXXXX", the name cut short where the whole would
// be longer than a folder holds.
std::string TemporaryTemplate(const std::string& host) {
    // The suffix is 11 characters. Where NAME_MAX is 255, a name of 250 characters is cut to 244,
    // and the whole is 255 again.
    constexpr size_t suffix = sizeof(".tmp-XXXXXX") - 1;
    const size_t slash = host.rfind('/');
    const size_t base = slash == std::string::npos ? 0 : slash + 1;
    const size_t keep = std::min(host.size() - base, size_t(NAME_MAX) - suffix);
    return host.substr(0, base + keep) + ".tmp-XXXXXX";
}

// A source's root as an absolute host path.
std::string HostRoot(const std::string& root) {
    return root == "/" ? root : AbsolutePath(root);
}

} // namespace

FileSourceFS::FileSourceFS(const std::string& root, bool isGame) : FileSource(HostRoot(root), isGame) {}

FileSourceFS::FileSourceFS(std::string (*findRoot)(), bool isGame)
    : FileSource([findRoot] { return HostRoot(findRoot()); }, isGame) {}

void FileSourceFS::FollowFolderLink(const std::string& name) {
    if (std::find(m_followedFolders.begin(), m_followedFolders.end(), name) == m_followedFolders.end())
        m_followedFolders.push_back(name);
}

// Picks the real folder that a host path must stay in. With root "/game" and a followed "mods"
// that links to "/srv/mods", "/game/mods/a" has the floor "/srv/mods" and "/game/data/a" has
// "/game". The first registered match that resolves wins. The host path is compared unresolved,
// since its link name is what identifies the folder. Empty means that the root itself does not
// resolve.
std::string FileSourceFS::RealFloor(const std::string& host) const {
    for (const std::string& name : m_followedFolders) {
        const std::string folder = JoinPathBelow(GetRoot(), name);
        if (!IsInside(host, folder))
            continue;
        if (std::string real = RealPath(folder); !real.empty())
            return real;
    }
    return RealPath(GetRoot());
}

// Returns the path as joined, not the resolved one. For reading, an entry that lstat cannot find
// is returned unchecked, and the caller's own open then fails.
std::string FileSourceFS::MapPath(const std::string& path, Access access) const {
    const std::string host = JoinPathBelow(GetRoot(), path);
    const std::string floor = RealFloor(host);
    if (floor.empty())
        return host; // nothing exists below a missing root
    struct stat st;
    if (::lstat(host.c_str(), &st) == 0) {
        // An existing entry, possibly reached through symbolic links: where
        // it really is must be inside its floor. A dangling link is refused
        // for writing, since creating its target could land anywhere.
        const std::string real = RealPath(host);
        if (real.empty() ? access == Access::Write : !IsInside(real, floor))
            throw std::invalid_argument(path);
        return host;
    }
    if (access == Access::Write) {
        // A new entry: its nearest existing ancestor must be inside the floor.
        std::string ancestor = ParentPath(host);
        // With only "/game" existing, "/game/saves/a/b" is checked by way of "/game/saves/a",
        // "/game/saves" and "/game". The length test stops the climb at the root.
        while (::lstat(ancestor.c_str(), &st) != 0 && ancestor.size() > GetRoot().size())
            ancestor = ParentPath(ancestor);
        const std::string real = RealPath(ancestor);
        if (real.empty() || !IsInside(real, floor))
            throw std::invalid_argument(path);
    }
    return host;
}

// Explains in words why a path is not a usable folder; empty means that it is one. Each test rules
// out one cause, so their order matters.
std::string FileSourceFS::FolderProblem(const std::string& path) const {
    if (Lookup(path).IsDir())
        return {};
    const std::string host = JoinPathBelow(GetRoot(), path);
    const std::string named = "'" + host + "'";
    struct stat st;
    if (::lstat(host.c_str(), &st) != 0)
        return named + (errno == ENOENT ? " does not exist" : ": " + std::string(std::strerror(errno)));
    if (!S_ISLNK(st.st_mode))
        return named + " is not a folder";
    std::error_code ignored;
    // Built before the stat below, because the messages after that call read its errno.
    const std::string link =
        named + " is a symbolic link to '" + std::filesystem::read_symlink(host, ignored).string() + "'";
    if (::stat(host.c_str(), &st) != 0) {
        if (errno == ELOOP)
            return named + " is a symbolic link that leads round in a loop";
        return link + (errno == ENOENT ? ", which does not exist" : ": " + std::string(std::strerror(errno)));
    }
    if (!S_ISDIR(st.st_mode))
        return link + ", which is not a folder";
    // The target is a folder, yet Lookup did not accept it, so only its place is left as the
    // reason.
    return link + ", outside '" + GetRoot() + "'";
}

std::string FileSourceFS::GetHostPath(const std::string& path) const {
    return MapPath(path, Access::Read);
}

// A link that leads out is reported as Special, but an ordinary entry reached through a parent
// link that leads out throws.
FileInfo FileSourceFS::Lookup(const std::string& path) const {
    const std::string host = JoinPathBelow(GetRoot(), path);
    struct stat st;
    if (::lstat(host.c_str(), &st) != 0)
        return FileInfo(this, path, FileKind::Missing);
    if (S_ISLNK(st.st_mode)) {
        // Links are followed only while they stay inside the root.
        try {
            MapPath(path, Access::Read);
        } catch (const std::invalid_argument&) {
            return FileInfo(this, path, FileKind::Special);
        }
        // Replaces the link's data with its target's. MapPath lets a dangling link pass for
        // reading, and this call catches it.
        if (::stat(host.c_str(), &st) != 0)
            return FileInfo(this, path, FileKind::Special);
    } else {
        MapPath(path, Access::Read); // a parent folder may be a link leading out
    }
    const FileKind kind = KindOf(st);
    // Only plain files carry their time here; folders get theirs in listings.
    if (kind == FileKind::File)
        return FileInfo(this, path, kind, ModificationTime(st));
    return FileInfo(this, path, kind);
}

RefCountedPtr<FileData> FileSourceFS::ReadFile(const std::string& path) const {
    return ReadFile(path, 0x7fffffff);
}

// Gives an empty pointer when the file cannot be opened, is not plain, exceeds maxSize or cannot
// be read in full; a path outside its floor throws instead.
RefCountedPtr<FileData> FileSourceFS::ReadFile(const std::string& path, uint64_t maxSize) const {
    const std::string host = MapPath(path, Access::Read);
    struct stat st;
    const int fd = OpenPlainFile(host, st);
    if (fd < 0)
        return {};
    if (uint64_t(st.st_size) > maxSize) {
        Log::InfoPrintf("file '%s' is too large (%lld bytes, at most %llu read)\n", host,
                        (long long)st.st_size, (unsigned long long)maxSize);
        ::close(fd);
        return {};
    }
    const size_t size = size_t(st.st_size);
    // malloc(0) may return null, which would make an empty file look like a failed allocation.
    char* block = static_cast<char*>(std::malloc(size ? size : 1));
    if (!block) {
        Log::InfoPrintf("failed when allocating buffer for '%s'\n", host);
        ::close(fd);
        return {};
    }
    size_t done = 0;
    while (done < size) {
        // A read may deliver less than was asked for, so the loop goes on from what has arrived.
        const ssize_t n = ::read(fd, block + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            Log::InfoPrintf("error while reading file '%s'\n", host);
            break;
        }
        // The end came before the size taken at opening, so the file has shrunk since. A file that
        // has grown is read only up to that size.
        if (n == 0) {
            Log::InfoPrintf("file '%s' truncated\n", host);
            break;
        }
        done += size_t(n);
    }
    ::close(fd);
    if (done < size) {
        std::free(block);
        return {};
    }
    return RefCountedPtr<FileData>(
        new FileDataMalloc(FileInfo(this, path, FileKind::File, ModificationTime(st)), block, size));
}

// Appends the entries to out and sorts only those. On failure out is cut back to its former
// length.
bool FileSourceFS::ReadDirectory(const std::string& path, std::vector<FileInfo>& out) const {
    const std::string host = MapPath(path, Access::Read);
    DIR* dir = ::opendir(host.empty() ? "." : host.c_str());
    if (!dir)
        return false;
    const size_t first = out.size();
    bool failed = false;
    for (;;) {
        // readdir returns null both at the end and on an error; only errno tells them apart, so it
        // is cleared before each call.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            failed = errno != 0;
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone since it was listed
        FileKind kind = KindOf(st);
        if (S_ISLNK(st.st_mode)) {
            const std::string entryHost = JoinPath(host, name);
            const std::string real = RealPath(entryHost);
            // The floor is taken for the entry, not for the listed folder, so a followed link in
            // the root shows as a folder. For an accepted link, st now holds the target's type and
            // time.
            if (real.empty() || !IsInside(real, RealFloor(entryHost)) || ::stat(real.c_str(), &st) != 0)
                kind = FileKind::Special;
            else
                kind = KindOf(st);
        }
        out.emplace_back(this, JoinPath(path, name), kind, ModificationTime(st));
    }
    ::closedir(dir);
    if (failed) {
        out.resize(first);
        return false;
    }
    std::sort(out.begin() + first, out.end());
    return true;
}

bool FileSourceFS::MakeDirectory(const std::string& path) {
    if (GetRoot().empty() && path.empty())
        return true; // the current directory
    // An entry that exists is left alone: a link that dangles or loops is
    // no folder, and making one would not change that.
    if (const FileInfo existing = Lookup(path); existing.Exists())
        return existing.IsDir();
    const std::string host = MapPath(path, Access::Write);
    std::error_code error;
    std::filesystem::create_directories(host, error);
    // These three errors are not logged. The result comes from the check below, so a folder that
    // someone else made meanwhile counts as success.
    if (error && error != std::errc::file_exists && error != std::errc::not_a_directory &&
        error != std::errc::no_such_file_or_directory)
        Log::InfoPrintf("error while attempting to create directory '%s'\n", host);
    return std::filesystem::is_directory(host, error);
}

FILE* FileSourceFS::OpenReadStream(const std::string& path) const {
    struct stat st;
    const int fd = OpenPlainFile(MapPath(path, Access::Read), st);
    if (fd < 0)
        return nullptr;
    // On success the stream owns the descriptor and closes it; on failure it must be closed here.
    FILE* stream = ::fdopen(fd, "rb");
    if (!stream)
        ::close(fd);
    return stream;
}

// Empties an existing file as soon as it is opened, unlike WriteFileAtomic, which keeps the old
// contents until the new ones are complete.
FILE* FileSourceFS::OpenWriteStream(const std::string& path, int flags) {
    // The host has one line end, so text and binary mode write the same.
    return std::fopen(MapPath(path, Access::Write).c_str(), (flags & 1) ? "w" : "wb");
}

FileSourceFS::WriteCalls FileSourceFS::RealWriteCalls() {
    return {[](int fd, const void* data, size_t size) { return long(::write(fd, data, size)); }, ::rename};
}

bool FileSourceFS::WriteFileAtomic(const std::string& path, std::string_view contents) {
    return WriteFileAtomic(path, [contents](const ChunkWriter& write) { return write(contents); });
}

// The target changes only at the rename, so a failure before it leaves the old file as it was. The
// producer may write any number of chunks, and returning false abandons the write.
bool FileSourceFS::WriteFileAtomic(const std::string& path,
                                   const std::function<bool(const ChunkWriter&)>& produce) {
    const std::string host = MapPath(path, Access::Write);
    std::string temp = TemporaryTemplate(host);
    // mkstemp puts the real name into temp, so the guard below has to be created after it.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    const TerminateSignal::TemporaryFile unfinished(temp);
    bool written = true;
    const ChunkWriter write = [&](std::string_view chunk) {
        // Once a write fails, written stays false and later chunks are refused, so a producer that
        // ignores the result still cannot succeed. A write of 0 bytes counts as failure, otherwise
        // the loop might never end.
        for (size_t done = 0; written && done < chunk.size();) {
            const long n = writeCalls.write(fd, chunk.data() + done, chunk.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            written = n > 0;
            if (written)
                done += size_t(n);
        }
        return written;
    };
    bool ok = false;
    try {
        ok = produce(write) && written;
    } catch (...) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    struct stat old;
    // mkstemp creates the file for its owner alone, so the old file's permission bits are carried
    // over, or 0644 is set for a new one.
    const mode_t mode = ::stat(host.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    // The data must reach the disk before the rename, or a crash could leave the new name with
    // incomplete contents.
    ok = ok && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    // The close stands first so that it runs even after an earlier failure.
    ok = (::close(fd) == 0) && ok;
    ok = ok && writeCalls.rename(temp.c_str(), host.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

// Answers false instead of throwing when the path is refused. Folders and links are not removed,
// because lstat does not report them as regular files.
bool FileSourceFS::RemoveFile(const std::string& path) {
    if (path.empty())
        return false;
    std::string host;
    try {
        host = MapPath(path, Access::Read);
    } catch (const std::invalid_argument&) {
        return false;
    }
    struct stat st;
    if (::lstat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // The file's folder must really be inside its floor, whatever links lead there.
    const std::string realParent = RealPath(ParentPath(host));
    const std::string floor = RealFloor(host);
    if (realParent.empty() || floor.empty() || !IsInside(realParent, floor))
        return false;
    return ::unlink(host.c_str()) == 0;
}

} // namespace FileSystem
