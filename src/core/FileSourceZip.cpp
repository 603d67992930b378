/*
 * Serves a zip archive as a file source by sorting its entry list into an in-memory tree on
 * construction. Entries that pass the checks go to AddFile, which also makes the folders their
 * names only imply. Lookup, ReadDirectory and ReadFile search that tree through FindDirectory,
 * without a lock because nothing alters it after construction. Of these, only ReadFile goes back
 * to the libzip handle, one thread at a time, and it checks the recorded sizes before allocating.
 * If opening fails, the handle stays null and nothing is found.
 */
#include "core/FileSourceZip.h"

#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>

#include <zip.h>

#include "core/Log.h"

namespace FileSystem {

namespace {

constexpr uint32_t ImpliedFolder = 0xffffffff;
// Deflate never expands data by more than this factor.
constexpr uint64_t MaxDeflateRatio = 1032;

// Entry names that would climb out of the archive's top or that are
// absolute are refused, as are "." components, which would alias others.
bool IsConfinedName(const std::string& name) {
    if (name.empty() || name.front() == '/')
        return false;
    size_t pos = 0;
    // For "a/../b" the parts are "a" and "..", and the second refuses the name. An empty part, as
    // in "a//b", passes here and is dropped later by SplitPath.
    while (pos <= name.size()) {
        size_t end = name.find('/', pos);
        if (end == std::string::npos)
            end = name.size();
        const std::string_view part(name.data() + pos, end - pos);
        if (part == "." || part == "..")
            return false;
        pos = end + 1;
    }
    return true;
}

} // namespace

FileSourceZip::FileSourceZip(FileSourceFS& fs, const std::string& path) : FileSource(path, false) {
    FILE* stream = nullptr;
    try {
        stream = fs.OpenReadStream(path);
    } catch (const std::invalid_argument&) {
    }
    zip_source_t* source = nullptr;
    struct stat st;
    if (stream && ::fstat(::fileno(stream), &st) == 0) {
        m_archiveSize = uint64_t(st.st_size);
        // The source owns the stream from here and closes it.
        source = zip_source_filep_create(stream, 0, -1, nullptr);
        if (source)
            stream = nullptr;
    }
    if (source) {
        // On success the archive takes over the source; on failure it stays ours, and freeing it
        // also closes the stream.
        m_archive = zip_open_from_source(source, ZIP_RDONLY, nullptr);
        if (!m_archive)
            zip_source_free(source);
    }
    if (stream)
        std::fclose(stream);
    if (!m_archive) {
        Log::InfoPrintf("FileSourceZip: unable to open '%s'\n", path);
        return;
    }

    const zip_int64_t count = zip_get_num_entries(m_archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(m_archive, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
            continue;
        // Encrypted entries are left out of the tree, so they look up as missing instead of
        // failing when read.
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
            continue;
        std::string name = stat.name;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(m_archive, zip_uint64_t(i), 0, &system, &attributes);
        const bool isFolder = (!name.empty() && name.back() == '/') || (attributes & 0x10);
        if (name.size() > 1 && name.back() == '/')
            name.pop_back();
        if (!IsConfinedName(name)) {
            Log::InfoPrintf("FileSourceZip: ignoring '%s' in '%s': it leads outside the archive\n", name,
                            path);
            continue;
        }
        // An unknown size counts as 0, and ReadFile then extracts the entry only if it really is
        // empty.
        const uint64_t size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
        AddFile(name, Entry{uint32_t(i), size,
                            FileInfo(this, name, isFolder ? FileKind::Directory : FileKind::File)});
    }
}

FileSourceZip::~FileSourceZip() {
    if (m_archive)
        zip_discard(m_archive);
}

std::vector<std::string> FileSourceZip::SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos < path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string::npos)
            end = path.size();
        if (end > pos)
            parts.push_back(path.substr(pos, end - pos));
        pos = end + 1;
    }
    return parts;
}

// Adding "a/b/c.txt" first ensures entries for "a" and "a/b" with their sub-folders, then puts
// "c.txt" in the innermost one. An entry already present is kept, so a later "a/" in the archive
// changes nothing.
void FileSourceZip::AddFile(const std::string& name, const Entry& entry) {
    const std::vector<std::string> parts = SplitPath(name);
    if (parts.empty())
        return;
    Folder* folder = &m_root;
    std::string soFar;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        soFar = soFar.empty() ? parts[i] : soFar + "/" + parts[i];
        folder->entries.try_emplace(parts[i],
                                    Entry{ImpliedFolder, 0, FileInfo(this, soFar, FileKind::Directory)});
        folder = &folder->subFolders[parts[i]];
    }
    // A folder gets its node even with no children, because ReadDirectory takes a missing node to
    // mean no such directory.
    if (entry.info.IsDir())
        folder->subFolders.try_emplace(parts.back());
    // The first entry of a name wins, real or implied.
    folder->entries.try_emplace(parts.back(), entry);
}

// NormalisePath resolves the path first, so "a/x/../b" yields the folder "a" and the name "b", and
// ".." above the top throws std::invalid_argument. An empty name with a folder stands for the top
// itself.
std::pair<const FileSourceZip::Folder*, std::string>
FileSourceZip::FindDirectory(const std::string& path) const {
    const std::vector<std::string> parts = SplitPath(NormalisePath(path));
    if (parts.empty())
        return {&m_root, std::string()};
    const Folder* folder = &m_root;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const auto sub = folder->subFolders.find(parts[i]);
        if (sub == folder->subFolders.end())
            return {nullptr, std::string()};
        folder = &sub->second;
    }
    return {folder, parts.back()};
}

const FileSourceZip::Entry* FileSourceZip::FindEntry(const std::string& path) const {
    const auto [folder, name] = FindDirectory(path);
    if (!folder || name.empty())
        return nullptr;
    const auto entry = folder->entries.find(name);
    return entry == folder->entries.end() ? nullptr : &entry->second;
}

FileInfo FileSourceZip::Lookup(const std::string& path) const {
    const auto [folder, name] = FindDirectory(path);
    // The top exists only with an open archive; otherwise the search below finds nothing in the
    // empty tree and the answer is Missing.
    if (folder && name.empty() && m_archive)
        return FileInfo(this, "", FileKind::Directory);
    if (const Entry* entry = FindEntry(path))
        return entry->info;
    return FileInfo(this, path, FileKind::Missing);
}

bool FileSourceZip::ReadDirectory(const std::string& path, std::vector<FileInfo>& out) const {
    const auto [folder, name] = FindDirectory(path);
    if (!folder || !m_archive)
        return false;
    const Folder* listed = folder;
    if (!name.empty()) {
        const auto sub = folder->subFolders.find(name);
        if (sub == folder->subFolders.end())
            return false;
        listed = &sub->second;
    }
    // The map yields components in bytewise order, which gives FileSourceUnion the sorted listing
    // its merge relies on.
    for (const auto& [component, entry] : listed->entries)
        out.push_back(entry.info);
    return true;
}

RefCountedPtr<FileData> FileSourceZip::ReadFile(const std::string& path) const {
    if (!m_archive)
        return {};
    const Entry* entry = FindEntry(path);
    if (!entry)
        return {};

    std::lock_guard lock(m_extractLock);
    // The declared size is only believed as far as the archive's real size
    // allows: a claim of gigabytes from a small archive is refused before
    // anything is allocated.
    zip_stat_t stat;
    zip_stat_init(&stat);
    // For an archive of 1000 bytes the largest size accepted is 1000 * 1032 + 1024 = 1033024
    // bytes. An implied folder fails the first test, before its index could reach libzip.
    bool plausible = entry->index != ImpliedFolder &&
                     zip_stat_index(m_archive, entry->index, 0, &stat) == 0 &&
                     (stat.valid & ZIP_STAT_COMP_SIZE) && stat.comp_size <= m_archiveSize &&
                     entry->size <= m_archiveSize * MaxDeflateRatio + 1024 && entry->size <= 0x7fffffff;
    if (plausible && (stat.valid & ZIP_STAT_COMP_METHOD) && stat.comp_method == ZIP_CM_STORE)
        plausible = entry->size == stat.comp_size;

    char* block = nullptr;
    bool extracted = false;
    if (plausible) {
        // An empty file still gets one byte, so that null from malloc means failure and nothing
        // else.
        block = static_cast<char*>(std::malloc(entry->size ? entry->size : 1));
        zip_file_t* file = block ? zip_fopen_index(m_archive, entry->index, 0) : nullptr;
        if (file) {
            const zip_int64_t got = zip_fread(file, block, entry->size);
            // Reading on to the end checks the CRC and that nothing is left.
            char extra;
            extracted = got == zip_int64_t(entry->size) && zip_fread(file, &extra, 1) == 0;
            zip_fclose(file);
        }
    }
    if (!extracted) {
        std::free(block);
        Log::InfoPrintf("FileSourceZip::ReadFile: couldn't extract '%s'\n", path);
        return {};
    }
    // The new object takes over block and releases it with free, hence malloc above.
    return RefCountedPtr<FileData>(new FileDataMalloc(entry->info, block, entry->size));
}

} // namespace FileSystem
