#include "core/OS.h"

#include <cerrno>
#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include <malloc.h>
#include <sched.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/Utf8.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The executable's full path from $PATH, or empty.
std::string FindInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// "6.1.0-18-amd64" gives 6, 1 and 0; missing numbers are 0.
void ParseRelease(const char* release, unsigned& major, unsigned& minor, unsigned& patch) {
    major = minor = patch = 0;
    std::sscanf(release, "%u.%u.%u", &major, &minor, &patch);
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace

namespace OS {

// Windows needs these at start-up; on Linux the window system handles DPI
// and unresponsive windows itself, so they do nothing.
void SetDPIAware() {}
void DisableWindowGhosting() {}

int GetNumCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? int(online) : 1;
}

std::string GetHardwareInfo() {
    utsname system{};
    uname(&system);
    uint64_t processorMask = 0;
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        for (int cpu = 0; cpu < 64; ++cpu)
            if (CPU_ISSET(cpu, &set))
                processorMask |= uint64_t(1) << cpu;
    const long pageSize = sysconf(_SC_PAGESIZE);
    const long pages = sysconf(_SC_PHYS_PAGES);
    const uint64_t memoryMB = pageSize > 0 && pages > 0 ? uint64_t(pageSize) * uint64_t(pages) >> 20 : 0;

    unsigned major, minor, patch;
    ParseRelease(system.release, major, minor, patch);
    return fmt::format("Hardware information: \n"
                       "  \t\tNumber of processors: {}\n"
                       "  \t\tPage size: {}\n"
                       "  \t\tProcessor type: {}\n"
                       "  \t\tPhysical memory: {} MB\n"
                       "  \t\tActive processor mask: {}\n\n"
                       "{} {} ({}, {}, Build {})",
                       GetNumCores(), pageSize, system.machine, memoryMB, processorMask, system.sysname,
                       system.release, major, minor, patch);
}

std::string GetSystemLanguage() {
    return "en";
}

const char* GetIconFilename() {
    return "icons/badge32-8b.png";
}

void DisableFPE() {
    fedisableexcept(FE_ALL_EXCEPT);
}

void KeepFreedHeapMemory() {
#ifdef __GLIBC__
    // glibc raises its thresholds up to these values on its own, but only
    // after large blocks were mapped and freed; small objects never get it
    // there.
    constexpr int kMmapThreshold = 32 << 20;
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, 2 * kMmapThreshold);
#endif
}

void MergeFreedHeapBlocks() {
#ifdef __GLIBC__
    // The C library merges the main heap's listed blocks before it applies
    // any setting; this one is the default limit of the listed sizes, so it
    // changes nothing else.
    mallopt(M_MXFAST, 64 * sizeof(size_t) / 4);
#endif
}

ProcessMemory GetProcessMemory() {
    ProcessMemory memory;
    std::ifstream status("/proc/self/status");
    std::string key;
    uint64_t value;
    while (status >> key) {
        if (key == "VmRSS:" && status >> value)
            memory.workingSetKB = value;
        else if (key == "VmHWM:" && status >> value)
            memory.peakWorkingSetKB = value;
        status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return memory;
}

void OpenUserFolder() {
    OpenWithDesktop(FileSystem::userFiles.GetRoot());
}

bool OpenWithDesktop(const std::string& target) {
    const std::string opener = FindInPath("xdg-open");
    if (opener.empty()) {
        Log::Warning("Cannot open '{}': xdg-open was not found", target);
        return false;
    }
    char* const argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(target.c_str()), nullptr};
    // The opener may run as long as the program it starts: a middle process
    // that exits at once leaves it to init, so nothing waits and no zombie
    // stays behind. Only async-signal-safe calls happen after fork.
    const pid_t middle = fork();
    if (middle < 0)
        return false;
    if (middle == 0) {
        const pid_t opening = fork();
        if (opening == 0) {
            execv(opener.c_str(), argv);
            _exit(127);
        }
        _exit(opening < 0 ? 1 : 0);
    }
    int status = 0;
    while (waitpid(middle, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace OS

std::wstring Utf8ToWide(const std::string& text) {
    return Utf8ToWide(text.data(), text.size());
}

std::wstring Utf8ToWide(const char* text, size_t length) {
    std::wstring out;
    out.reserve(length);
    // A malformed sequence is replaced as far as it went well: one U+FFFD
    // for its valid prefix, and the offending byte starts afresh.
    for (std::string_view rest(text, length); !rest.empty();) {
        const Utf8::Decoded decoded = Utf8::Decode(rest);
        out += wchar_t(decoded.valid ? decoded.codePoint : kReplacement);
        rest.remove_prefix(decoded.length);
    }
    return out;
}

std::string WideToUtf8(const std::wstring& text) {
    return WideToUtf8(text.data(), text.size());
}

std::string WideToUtf8(const wchar_t* text, size_t length) {
    std::string out;
    out.reserve(length * 3);
    for (size_t i = 0; i < length; ++i) {
        const auto c = char32_t(text[i]);
        const bool valid = c < 0x110000 && (c < 0xD800 || c > 0xDFFF);
        AppendUtf8(out, valid ? c : kReplacement);
    }
    return out;
}
