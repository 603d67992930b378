#include "core/Log.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/FileSystem.h"
#include "core/LogFileLimit.h"
#include "core/MessageBox.h"

namespace Log {

namespace {

// Built on first use, so that logging from other static initialisers works,
// and never destroyed, so that the logger's own destructor (which closes the
// file with the count of the lines past its limit) and others still log.
const std::map<Severity, std::string>& SeverityNames() {
    static const auto* names = new std::map<Severity, std::string>{
        {Severity::Fatal, "Fatal:"}, {Severity::Error, "Error:"}, {Severity::Warning, "Warning:"},
        {Severity::Info, "Info:"},   {Severity::Debug, "Debug:"}, {Severity::Verbose, "Verbose:"},
    };
    return *names;
}

std::atomic<FatalHandler> fatalHandler{nullptr};

// Set while the process ends after a fatal error: another one raised
// meanwhile (by another thread) ends the process at once.
std::atomic<bool> endingAfterFatal{false};

void EndAtOnceWhenEnding() {
    if (endingAfterFatal.load())
        std::_Exit(1);
}

Time::DateTime Now() {
    static const Time::DateTime unixEpoch(1970, 1, 1, 0, 0, 0, 0);
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return Time::DateTime(unixEpoch.GetTimestamp() +
                          std::chrono::duration_cast<std::chrono::microseconds>(since).count());
}

std::string_view TrimEnd(std::string_view message) {
    while (!message.empty()) {
        const char c = message.back();
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            break;
        message.remove_suffix(1);
    }
    return message;
}

// Warnings and worse are on standard error already: their boxes never repeat
// the text there.
[[noreturn]] void EndAfterFatal(const std::string& message, const char* title) {
    MessageBox::TryShow(title, message, MessageBox::Icon::Error);
    if (FatalHandler handler = fatalHandler.load())
        handler(message);
    endingAfterFatal = true;
    // No static destructors: other threads (loaders, jobs, sound) still run
    // and would use what they destroy. Only the written output is kept.
    std::fflush(nullptr);
    std::_Exit(1);
}

std::atomic<size_t> fileLimit{kDefaultFileLimit};
// Lines past the limit since the file was opened; with the logger's lock held.
uint64_t unwrittenLines = 0;

std::string SizeText(size_t bytes) {
    constexpr size_t megabyte = 1024 * 1024;
    return bytes % megabyte == 0 ? fmt::format("{} MB", bytes / megabyte) : fmt::format("{} bytes", bytes);
}

// The host path of the folder the log file lies in (the user folder), set
// with the file; with the logger's lock held.
std::string fileFolder;

// The log file is in the user folder, which scripts (mods among them) read:
// it names that folder's files as they do, "user://...", never by the host
// path, which is the player's to know.
std::string HideFileFolder(std::string_view message) {
    std::string text(message);
    if (fileFolder.empty())
        return text;
    const std::string folder = fileFolder + "/";
    for (size_t at = text.find(fileFolder); at != std::string::npos; at = text.find(fileFolder, at)) {
        const bool whole = text.compare(at, folder.size(), folder) == 0;
        const size_t after = at + fileFolder.size();
        if (!whole && after < text.size() &&
            (std::isalnum(static_cast<unsigned char>(text[after])) || text[after] == '_' ||
             text[after] == '-' || text[after] == '.')) {
            at = after;
            continue;
        }
        text.replace(at, whole ? folder.size() : fileFolder.size(), "user://");
        at += 7;
    }
    return text;
}

std::string FileLine(Time::DateTime time, Severity level, std::string_view message) {
    return fmt::format("[{0}] {1:<8}  {2}\n", time.ToTimeString(), SeverityName(level),
                       HideFileFolder(message));
}

// Writes one line to the log file at its end, start. A line that can't be
// written (a full disk) ends the file after its last whole line, said once
// on standard error; the file is closed and nothing more goes to it.
void WriteFileLine(FILE*& file, long start, const std::string& line) {
    if (std::fwrite(line.data(), 1, line.size(), file) == line.size() && std::fflush(file) == 0)
        return;
    const int error = errno;
    char path[4096] = "";
    const std::string link = "/proc/self/fd/" + std::to_string(::fileno(file));
    const ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
    path[std::max<ssize_t>(length, 0)] = '\0';
    // What did not reach the disk is dropped, and what did of this line is
    // cut off: the file ends with a whole line.
    __fpurge(file);
    struct stat written;
    if (start >= 0 && ::fstat(::fileno(file), &written) == 0 && written.st_size > start)
        (void)!::ftruncate(::fileno(file), start);
    std::fclose(file);
    file = nullptr;
    fmt::print(stderr, "Warning: the log file {} could not be written ({}): it ends here\n", path,
               std::strerror(error));
}

// Writes the count of the lines left out, if any.
void WriteUnwrittenCount(FILE*& file, Time::DateTime time) {
    if (unwrittenLines == 0)
        return;
    const std::string count =
        FileLine(time, Severity::Info,
                 fmt::format("{} lines past the log file's limit were not written", unwrittenLines));
    unwrittenLines = 0;
    WriteFileLine(file, std::ftell(file), count);
}

// Writes the line unless it would take the file past its limit.
void WriteBounded(FILE*& file, Time::DateTime time, Severity level, std::string_view message) {
    const std::string line = FileLine(time, level, message);
    long start = std::ftell(file);
    const size_t limit = fileLimit.load();
    if (level != Severity::Fatal && start >= 0 &&
        (size_t(start) > limit || line.size() > limit - size_t(start))) {
        if (unwrittenLines++ > 0)
            return;
        const std::string notice =
            fmt::format("the log file has reached its limit of {}: further lines are counted, not written",
                        SizeText(limit));
        WriteFileLine(file, start, FileLine(time, Severity::Warning, notice));
        fmt::print(stderr, "{} {}\n", SeverityName(Severity::Warning), notice);
        return;
    }
    if (level == Severity::Fatal) {
        WriteUnwrittenCount(file, time);
        if (!file)
            return;
        start = std::ftell(file);
    }
    WriteFileLine(file, start, line);
}

} // namespace

const std::string& SeverityName(Severity level) {
    const int clamped = std::clamp(int(level), int(Severity::Fatal), int(Severity::Verbose));
    return SeverityNames().at(Severity(clamped));
}

Logger::Logger() = default;

Logger::~Logger() {
    std::lock_guard lock(m_mutex);
    if (file) {
        WriteUnwrittenCount(file, Now());
        if (file)
            std::fclose(file);
    }
}

Logger& GetLog() {
    static Logger logger;
    return logger;
}

void Logger::Write(Severity level, std::string_view message) {
    Emit(Now(), level, TrimEnd(message));
}

void Logger::Emit(Time::DateTime time, Severity level, std::string_view message) {
    const std::string& name = SeverityName(level);
    {
        std::lock_guard lock(m_mutex);
        if (!listeners.empty())
            listeners.emit(time, level, message);
        if (file && level <= fileLevel.load())
            WriteBounded(file, time, level, message);
        // Someone at a terminal sees warnings and worse even without the file.
        if (level <= Severity::Warning)
            fmt::print(stderr, "{} {}\n", name, message);
    }
    // A fatal error gets the one box of the fatal path.
    if (level <= boxLevel.load() && level != Severity::Fatal) {
        const auto icon = level <= Severity::Error     ? MessageBox::Icon::Error
                          : level == Severity::Warning ? MessageBox::Icon::Warning
                                                       : MessageBox::Icon::Information;
        if (level <= Severity::Warning)
            MessageBox::TryShow("Corvane Warning", message, icon);
        else
            MessageBox::Show("Corvane Warning", message, icon);
    }
}

bool Logger::SetLogFile(const std::string& path) {
    FILE* opened = nullptr;
    try {
        opened = FileSystem::userFiles.OpenWriteStream(path, 1);
    } catch (const std::invalid_argument&) {
        // a path outside the user folder is not opened
    }
    if (!opened) {
        Error("Couldn't open log file {} for writing", path);
        return false;
    }
    std::lock_guard lock(m_mutex);
    if (file) {
        WriteUnwrittenCount(file, Now());
        if (file)
            std::fclose(file);
    }
    file = opened;
    fileFolder = FileSystem::userFiles.GetRoot();
    unwrittenLines = 0;
    return true;
}

size_t SetFileLimit(size_t bytes) {
    return fileLimit.exchange(bytes);
}

void SetFatalHandler(FatalHandler handler) {
    fatalHandler = handler;
}

void LogV(Severity level, fmt::string_view format, fmt::format_args args) {
    GetLog().Write(level, fmt::vformat(format, args));
}

void PrintfV(Severity level, fmt::string_view format, fmt::printf_args args) {
    const std::string message = fmt::vsprintf(format, args);
    GetLog().Write(level, message);
    if (level == Severity::Warning)
        MessageBox::TryShow("Corvane warning", message, MessageBox::Icon::Warning);
}

void FatalV(fmt::string_view format, fmt::format_args args) {
    EndAtOnceWhenEnding();
    const std::string message = fmt::vformat(format, args);
    GetLog().Write(Severity::Fatal, message);
    EndAfterFatal(message, "Fatal Error");
}

void FatalPrintfV(fmt::string_view format, fmt::printf_args args) {
    EndAtOnceWhenEnding();
    const std::string message = fmt::vsprintf(format, args);
    GetLog().Write(Severity::Fatal, message);
    EndAfterFatal(message, "Corvane error");
}

} // namespace Log
