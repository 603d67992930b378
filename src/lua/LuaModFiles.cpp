/*
 * Bounds what mods may store on disk in two steps. Refusal measures the folder and either names
 * the bound that is reached or reports the bytes left. Bound then wraps the Lua file's real stream
 * in one whose callbacks charge each write against that number. The wrapper owns both the Budget
 * and the real stream, and closing it releases them together.
 */
#include "lua/LuaModFiles.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

#include <fmt/format.h>

#include "core/FileSystem.h"
#include "core/Log.h"
#include "lua/LuaFileSystem.h"

namespace {

struct FolderUse {
    size_t files = 0;
    uint64_t bytes = 0;
};

// What the mods' folder holds; links are not followed.
FolderUse UseOfModsFolder() {
    namespace fs = std::filesystem;
    FolderUse use;
    std::error_code error;
    const fs::path folder = fs::path(FileSystem::userFiles.GetRoot()) / LuaFileSystem::MOD_FOLDER;
    // The error_code overloads do not throw: with no mods' folder yet, the loop is skipped and the
    // use stays zero.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error))
            continue;
        ++use.files;
        use.bytes += it->file_size(error);
    }
    return use;
}

// A mod's open file: writes go to the descriptor of the real one while the
// budget lasts.
struct Budget {
    FILE* file;
    uint64_t left;
};

ssize_t BudgetWrite(void* cookie, const char* data, size_t size) {
    auto* budget = static_cast<Budget*>(cookie);
    // A write is refused whole, never cut short: with 100 bytes left, a flush of 4096 writes
    // nothing.
    if (size > budget->left) {
        Log::Warning("A mod's file write was refused: the mods' files below user://{}/ hold at most {} MB",
                     LuaFileSystem::MOD_FOLDER, LuaModFiles::BYTES >> 20);
        errno = EDQUOT;
        return -1;
    }
    // This goes round the real stream's buffer, which Bound has emptied first. Bytes written over
    // old ones are charged too.
    const ssize_t written = ::write(::fileno(budget->file), data, size);
    if (written > 0)
        budget->left -= uint64_t(written);
    return written;
}

ssize_t BudgetRead(void* cookie, char* data, size_t size) {
    return ::read(::fileno(static_cast<Budget*>(cookie)->file), data, size);
}

int BudgetSeek(void* cookie, off64_t* offset, int whence) {
    const off64_t at = ::lseek64(::fileno(static_cast<Budget*>(cookie)->file), *offset, whence);
    if (at < 0)
        return -1;
    *offset = at;
    return 0;
}

int BudgetClose(void* cookie) {
    auto* budget = static_cast<Budget*>(cookie);
    const int result = std::fclose(budget->file);
    delete budget;
    return result;
}

} // namespace

namespace LuaModFiles {

std::string Refusal(const std::string& path, uint64_t& budget) {
    const FolderUse use = UseOfModsFolder();
    bool exists = false;
    try {
        exists = FileSystem::userFiles.Lookup(path).IsFile();
    } catch (const std::invalid_argument&) {
    }
    // A file that exists may be opened again at the full count, since it adds none.
    if (!exists && use.files >= FILE_COUNT)
        return fmt::format("the mods' files below user://{}/ are bounded to {} files",
                           LuaFileSystem::MOD_FOLDER, FILE_COUNT);
    if (use.bytes >= BYTES)
        return fmt::format("the mods' files below user://{}/ are bounded to {} MB", LuaFileSystem::MOD_FOLDER,
                           BYTES >> 20);
    // The test above keeps this from wrapping below zero, so a permitted open has at least one
    // byte left.
    budget = BYTES - use.bytes;
    return {};
}

void Bound(lua_State* L, int index, const char* mode, uint64_t budget) {
    auto* stream = static_cast<luaL_Stream*>(luaL_checkudata(L, index, LUA_FILEHANDLE));
    if (!stream->f)
        return;
    std::fflush(stream->f);
    auto* cookie = new Budget{stream->f, budget};
    const cookie_io_functions_t functions = {BudgetRead, BudgetWrite, BudgetSeek, BudgetClose};
    if (FILE* bounded = ::fopencookie(cookie, mode, functions)) {
        stream->f = bounded;
        return;
    }
    // Not bounded, not opened: the file is closed and the open fails.
    delete cookie;
    std::fclose(stream->f);
    // A null closef marks the handle as closed for Lua's io library, so its collection does not
    // close the stream again. It must precede luaL_error, which does not return.
    stream->f = nullptr;
    stream->closef = nullptr;
    luaL_error(L, "could not open a mod's file");
}

} // namespace LuaModFiles
