#include "TestProgramFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

std::filesystem::path& Folder() {
    static std::filesystem::path folder;
    return folder;
}

// The process that made the folder: a forked child that exits (a death
// test's) leaves it to its parent.
pid_t& Owner() {
    static pid_t owner = 0;
    return owner;
}

[[noreturn]] void FailToMake(const std::string& path) {
    std::fprintf(stderr, "test program: could not make its folder %s: %s\n", path.c_str(),
                 std::strerror(errno));
    std::_Exit(1);
}

// $TMPDIR when it names a folder, else /tmp.
std::string GivenTemporaryFolder() {
    const char* given = std::getenv("TMPDIR");
    struct stat status;
    if (given && given[0] == '/' && ::stat(given, &status) == 0 && S_ISDIR(status.st_mode))
        return given;
    return "/tmp";
}

// A folder of the process's own, private as a runtime folder must be, named
// by the variable.
void MakeFolderFor(const char* variable, const char* name) {
    const std::filesystem::path path = Folder() / name;
    if (::mkdir(path.c_str(), 0700) != 0)
        FailToMake(path.string());
    ::setenv(variable, path.c_str(), 1);
}

void RemoveFolder() {
    if (::getpid() != Owner())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
}

// Runs before the static constructors of default priority, among them the
// libraries' that find the program's folders.
__attribute__((constructor(101))) void MakeTestProgramFolder() {
    std::string path = GivenTemporaryFolder() + "/" + program_invocation_short_name + "-XXXXXX";
    if (!::mkdtemp(path.data()))
        FailToMake(path);
    Folder() = path;
    Owner() = ::getpid();
    MakeFolderFor("TMPDIR", "tmp");
    MakeFolderFor("HOME", "home");
    MakeFolderFor("XDG_DATA_HOME", "data");
    MakeFolderFor("XDG_RUNTIME_DIR", "runtime");
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        ::unsetenv(variable);
    std::atexit(RemoveFolder);
}

} // namespace

const std::filesystem::path& TestProgramFolder() {
    return Folder();
}
