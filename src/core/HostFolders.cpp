#include "core/FileSystem.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <pwd.h>
#include <sstream>
#include <system_error>
#include <unistd.h>

#include "core/Log.h"

namespace FileSystem {

namespace {

// $XDG_DATA_HOME/Corvane, or ~/.local/share/Corvane; empty when the user has
// no home folder. Made here when it can be; a folder that cannot be made is
// reported by MakeUserDir, so that modes without a user folder still work.
std::string FindUserDir() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* user = ::getpwuid(::getuid());
            home = user ? user->pw_dir : nullptr;
        }
        if (!home || !*home)
            return {};
        base = std::string(home) + "/.local/share";
    }
    const std::string dir = AbsolutePath(base + "/Corvane");
    std::error_code ignored;
    if (!dir.empty())
        std::filesystem::create_directories(dir, ignored);
    return dir;
}

// The "data" folder of the current folder; empty when the current folder
// cannot be read.
std::string FindDataDir() {
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    return error ? std::string() : (current / "data").string();
}

// The user's own data, which mods may add to.
std::string UserDataDir() {
    return JoinPath(GetUserDir(), "data");
}

} // namespace

std::string GetUserDir() {
    static const std::string dir = FindUserDir();
    return dir;
}

std::string GetDataDir() {
    static const std::string dir = FindDataDir();
    return dir;
}

void RequireDataDir() {
    const std::string dir = GetDataDir();
    if (dir.empty())
        Log::Fatal("Couldn't read the current folder, where the data folder is looked for");
    std::error_code error;
    if (!std::filesystem::is_directory(dir, error))
        Log::Fatal("The data folder is missing: looked for it at '{}' (the folder the program was started "
                   "from)",
                   dir);
}

void MakeUserDir() {
    // Normally made already when it was found.
    const std::string dir = GetUserDir();
    if (dir.empty())
        Log::Fatal("Couldn't find the user folder: neither XDG_DATA_HOME nor HOME names a folder");
    std::error_code error;
    if (std::filesystem::is_directory(dir, error))
        return;
    std::filesystem::create_directories(dir, error);
    if (!error && !std::filesystem::is_directory(dir, error))
        error = std::make_error_code(std::errc::not_a_directory);
    if (error)
        Log::Fatal("Couldn't create user game folder '{}': {}", dir, error.message());
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty())
        return {};
    std::error_code error;
    std::string full = std::filesystem::absolute(path, error).lexically_normal().string();
    if (error)
        return {};
    if (full.size() > 1 && full.back() == '/')
        full.pop_back();
    return full;
}

Time::DateTime FileTimeToDateTime(int64_t seconds, int64_t nanoseconds) {
    const time_t t = time_t(seconds);
    std::tm local{};
    if (!::localtime_r(&t, &local))
        return Time::DateTime(UnsetTime);
    // A leap second is counted as the last second of its minute.
    const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
    const int milliseconds = int(nanoseconds / 1000000);
    return Time::DateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          second, milliseconds * 1000);
}

std::string SanitiseFileName(const std::string& name) {
    static const std::string unsafe = "\\/'\":?<>|&*";
    std::ostringstream out;
    if (name.empty() || name.front() == '.')
        out << 'x';
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x80 || unsafe.find(c) != std::string::npos) {
            static const char digits[] = "0123456789abcdef";
            out << '_' << digits[byte >> 4] << digits[byte & 15];
        } else if (c == ' ') {
            out << '_';
        } else {
            out << c;
        }
    }
    return out.str();
}

bool IsValidFileName(const std::string& name) {
    static const std::string forbidden = "\\/<>:\"|?*";
    // An empty name names no file.
    if (name.empty() || name.back() == ' ' || name.back() == '.')
        return false;
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || forbidden.find(c) != std::string::npos)
            return false;
    }
    return true;
}

// Built in this order during static initialisation, each folder found when
// first used: a program that sets its environment up as it starts (a test
// that makes a user folder of its own) gets the folders it set.
FileSourceFS installDataSource(GetDataDir, true);
FileSourceFS userDataSource(UserDataDir, false);
FileSourceUnion gameDataFiles;
FileSourceFS userFiles(GetUserDir, false);

void Init() {
    gameDataFiles.AppendSource(&userDataSource);
    gameDataFiles.AppendSource(&installDataSource);
}

} // namespace FileSystem
