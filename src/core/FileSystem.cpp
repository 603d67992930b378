/*
 * Holds the path rules, the ordering of entries, the stacking of sources and the directory walk.
 * Paths are built above a floor that ".." can't remove; trying to throws std::invalid_argument,
 * which the union catches for each member separately. The union answers Lookup and ReadFile from
 * the first member that succeeds, while LookupAll and ReadDirectory ask them all, the latter
 * merging sorted listings. An enumerator keeps a pointer to the source it walks, so that source
 * must outlive it.
 */
#include "core/FileSystem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "core/Log.h"

namespace FileSystem {

// "a/b.txt" gets name offset 2, so the name is "b.txt" and the directory "a/"; without a slash the
// offset is 0 and the directory is empty.
FileInfo::FileInfo(const FileSource* source, const std::string& path, FileKind kind, Time::DateTime modTime)
    : m_source(source), m_path(path), m_modTime(modTime), m_kind(kind) {
    if (!m_path.empty() && m_path.back() == '/')
        m_path.pop_back();
    const size_t slash = m_path.rfind('/');
    m_nameOffset = slash == std::string::npos ? 0 : int32_t(slash + 1);
}

namespace {

// Bytewise comparison of paths, a prefix before the longer path.
int ComparePaths(const std::string& a, const std::string& b) {
    const size_t common = std::min(a.size(), b.size());
    if (const int c = std::memcmp(a.data(), b.data(), common); c != 0)
        return c;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Appends the components of path (which has no leading "/") above the floor.
void AppendComponents(std::string& out, size_t floor, const std::string& path, const std::string& whole) {
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string::npos)
            end = path.size();
        const std::string_view part(path.data() + pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (out.size() <= floor)
                throw std::invalid_argument(whole);
            // With out "/data/" and floor 6, "a/b/.." grows to "/data/a/b" and is cut to
            // "/data/a". One more ".." finds the slash at 5, below the floor, and leaves "/data/";
            // a third throws.
            const size_t slash = out.rfind('/');
            // Cut the last component and the "/" before it, but never the
            // floor or a "/" that ends the floor.
            out.resize(slash == std::string::npos || slash < floor ? floor : slash);
            continue;
        }
        // At the floor no separator is added, so a caller that needs one there must put it in
        // first, as JoinPathBelow does.
        if (out.size() > floor)
            out += '/';
        out.append(part);
    }
}

} // namespace

bool FileInfo::operator<(const FileInfo& other) const {
    if (const int c = ComparePaths(m_path, other.m_path); c != 0)
        return c < 0;
    if (m_kind != other.m_kind)
        return m_kind < other.m_kind;
    return std::less<const FileSource*>()(m_source, other.m_source);
}

FileDataMalloc::~FileDataMalloc() {
    std::free(m_block);
}

// Path rules

std::string JoinPath(const std::string& a, const std::string& b) {
    // Nothing is normalised or confined here: "a" and "../b" give "a/../b", and "a" and "/b" give
    // "/b".
    if (b.empty())
        return a;
    if (a.empty() || b.front() == '/')
        return b;
    return a + "/" + b;
}

void AppendNormalisedPath(std::string& out, const std::string& path) {
    std::string rest = path;
    if (!rest.empty() && rest.front() == '/') {
        out += '/';
        rest.erase(0, 1);
    }
    AppendComponents(out, out.size(), rest, path);
}

std::string NormalisePath(const std::string& path) {
    std::string out;
    AppendNormalisedPath(out, path);
    return out;
}

std::string JoinPathBelow(const std::string& base, const std::string& path) {
    // An empty base would leave the path unconfined: it still may not be
    // absolute or climb above where it starts.
    if (base.empty()) {
        if (!path.empty() && path.front() == '/')
            throw std::invalid_argument(path);
        std::string out;
        AppendComponents(out, 0, path, path);
        return out;
    }
    if (path.empty())
        return base;
    std::string rest = path;
    if (rest.front() == '/') {
        if (base != "/")
            throw std::invalid_argument(path);
        rest.erase(0, 1);
    }
    // The floor includes this slash, so no ".." can cut into base: "/data" with "a/../b" gives
    // "/data/b", and with ".." it throws. A path such as "." adds nothing and gives "/data/".
    std::string out = base;
    if (out.back() != '/')
        out += '/';
    AppendComponents(out, out.size(), rest, path);
    return out;
}

// Sources

const std::string& FileSource::GetRoot() const {
    // Threads that arrive during the search wait for its result; if it throws, the next call tries
    // again. A source with a fixed root skips this.
    if (m_findRoot)
        std::call_once(m_rootFound, [this] { m_root = m_findRoot(); });
    return m_root;
}

FileEnumerator FileSource::Enumerate(const std::string& path, int flags) const {
    return FileEnumerator(*this, path, flags);
}

// Union

void FileSourceUnion::RemoveSource(FileSource* source) {
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), source), m_sources.end());
}

// Removing first keeps a source in the list at most once, so adding it again only moves it.
void FileSourceUnion::PrependSource(FileSource* source) {
    RemoveSource(source);
    m_sources.insert(m_sources.begin(), source);
}

void FileSourceUnion::AppendSource(FileSource* source) {
    RemoveSource(source);
    m_sources.push_back(source);
}

namespace {

// Runs op for every member in order until it answers true. A member that
// refuses the path counts as not having it; the refusal is logged once.
template <typename Op>
void ForEachMember(const std::vector<FileSource*>& sources, const std::string& path, Op op) {
    bool warned = false;
    for (FileSource* source : sources) {
        try {
            if (op(*source))
                return;
        } catch (const std::invalid_argument&) {
            if (!warned)
                Log::Warning("refused the path '{}': it leads outside its folder", path);
            warned = true;
        }
    }
}

} // namespace

FileInfo FileSourceUnion::Lookup(const std::string& path) const {
    FileInfo found(this, path, FileKind::Missing);
    ForEachMember(m_sources, path, [&](const FileSource& source) {
        FileInfo info = source.Lookup(path);
        if (info.Exists())
            found = std::move(info);
        return found.Exists();
    });
    return found;
}

std::vector<FileInfo> FileSourceUnion::LookupAll(const std::string& path) const {
    std::vector<FileInfo> found;
    ForEachMember(m_sources, path, [&](const FileSource& source) {
        FileInfo info = source.Lookup(path);
        if (info.Exists())
            found.push_back(std::move(info));
        return false;
    });
    return found;
}

RefCountedPtr<FileData> FileSourceUnion::ReadFile(const std::string& path) const {
    RefCountedPtr<FileData> data;
    ForEachMember(m_sources, path, [&](const FileSource& source) {
        // A member that has the file but fails to read it gives null, so the next member is tried.
        data = source.ReadFile(path);
        return bool(data);
    });
    return data;
}

namespace {

// Merges one member's sorted listing into the merged list: an earlier member
// hides a later one path by path, except that a directory is never hidden
// by a non-directory.
std::vector<FileInfo> MergeListings(std::vector<FileInfo>& merged, std::vector<FileInfo>& listing) {
    // Both lists must be sorted by path without repeats, and the result is sorted too, ready for
    // the next merge. Entries are moved out of both.
    std::vector<FileInfo> out;
    out.reserve(merged.size() + listing.size());
    auto a = merged.begin();
    auto b = listing.begin();
    while (a != merged.end() || b != listing.end()) {
        if (b == listing.end()) {
            out.push_back(std::move(*a++));
            continue;
        }
        if (a == merged.end()) {
            out.push_back(std::move(*b++));
            continue;
        }
        const int c = ComparePaths(a->GetPath(), b->GetPath());
        if (c < 0) {
            out.push_back(std::move(*a++));
        } else if (c > 0) {
            out.push_back(std::move(*b++));
        } else {
            // Equal paths advance both sides and yield one entry: a file "x" in merged and a
            // directory "x" in listing give the directory.
            out.push_back(b->IsDir() && !a->IsDir() ? std::move(*b) : std::move(*a));
            ++a;
            ++b;
        }
    }
    return out;
}

} // namespace

bool FileSourceUnion::ReadDirectory(const std::string& path, std::vector<FileInfo>& out) const {
    if (m_sources.empty())
        return false;
    // Merged apart from out, whose earlier contents need not be sorted and must stay. A directory
    // counts as found even if its listing is empty.
    std::vector<FileInfo> merged;
    bool found = false;
    ForEachMember(m_sources, path, [&](const FileSource& source) {
        std::vector<FileInfo> listing;
        if (source.ReadDirectory(path, listing)) {
            found = true;
            merged = MergeListings(merged, listing);
        }
        return false;
    });
    out.insert(out.end(), std::make_move_iterator(merged.begin()), std::make_move_iterator(merged.end()));
    return found;
}

// Enumerator

FileEnumerator::FileEnumerator(const FileSource& source, const std::string& path, int flags)
    : m_source(&source), m_flags(flags) {
    const FileInfo start = source.Lookup(path);
    if (start.IsDir())
        Explore(start);
    Refill();
}

void FileEnumerator::Explore(const FileInfo& dir) {
    std::vector<FileInfo> entries;
    // Asks the walked source and not the entry's own, so that in a union a sub-directory lists the
    // entries of all members.
    m_source->ReadDirectory(dir.GetPath(), entries);
    for (FileInfo& entry : entries) {
        switch (entry.GetKind()) {
        case FileKind::Directory:
            // Queued by copy before the move below empties the entry. Directories are entered
            // whether or not they are reported as results.
            if (m_flags & Recursive)
                m_dirQueue.push_back(entry);
            if (m_flags & WithDirectories)
                m_results.push_back(std::move(entry));
            break;
        case FileKind::File:
            if (!(m_flags & NoFiles))
                m_results.push_back(std::move(entry));
            break;
        case FileKind::Special:
            if (m_flags & WithSpecials)
                m_results.push_back(std::move(entry));
            break;
        case FileKind::Missing:
            break;
        }
    }
}

// One directory may yield no results, so this goes on until something turns up or the queue is
// empty; an empty m_results afterwards means the walk is over.
void FileEnumerator::Refill() {
    while (m_results.empty() && !m_dirQueue.empty()) {
        const FileInfo dir = m_dirQueue.front();
        m_dirQueue.pop_front();
        Explore(dir);
    }
}

// Must not be called once Finished is true, as pop_front on an empty deque is undefined.
void FileEnumerator::Next() {
    m_results.pop_front();
    Refill();
}

} // namespace FileSystem
