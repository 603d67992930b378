#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <fmt/printf.h>
#include <sigc++/sigc++.h>

#include "core/DateTime.h"

// A libsigc++ connection that disconnects itself when it goes away.
class ScopedConnection {
public:
    ScopedConnection() = default;
    ScopedConnection(sigc::connection connection) : m_connection(connection) {}
    ScopedConnection(ScopedConnection&& other) noexcept : m_connection(other.m_connection) {
        other.m_connection = {};
    }
    ScopedConnection& operator=(ScopedConnection&& other) noexcept {
        if (this != &other) {
            m_connection.disconnect();
            m_connection = other.m_connection;
            other.m_connection = {};
        }
        return *this;
    }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
    ~ScopedConnection() { m_connection.disconnect(); }

    void Disconnect() { m_connection.disconnect(); }
    bool Connected() const { return m_connection.connected(); }

private:
    sigc::connection m_connection;
};

namespace Log {

// Smaller is more severe.
enum class Severity : int8_t {
    Fatal = -3,
    Error = -2,
    Warning = -1,
    Info = 0,
    Debug = 1,
    Verbose = 2,
};

// The level's name with its colon ("Info:"); a level outside the six gets
// the name of the nearest one.
const std::string& SeverityName(Severity level);

// The one channel every part of the program reports through: listeners (the
// Lua console), the log file, standard error for warnings and worse, and
// message boxes for errors.
class Logger {
public:
    Logger();
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    void Write(Severity level, std::string_view message);
    void Write(Severity level, const std::string& message) { Write(level, std::string_view(message)); }
    void Write(Severity level, const char* message) { Write(level, std::string_view(message)); }

    // Opens (truncating) the log file; the path is relative to the user folder.
    bool SetLogFile(const std::string& path);

    // Connected slots receive every message, whatever its level. Delivery is
    // serialised: slots never run concurrently, whichever thread logs.
    sigc::signal<void(Time::DateTime, Severity, std::string_view)> listeners;
    // The open log file, or null. Writers that bypass the line format must
    // hold LockFile() while they write.
    FILE* file = nullptr;
    std::atomic<Severity> fileLevel{Severity::Debug};
    std::atomic<Severity> boxLevel{Severity::Error};

    std::unique_lock<std::recursive_mutex> LockFile() { return std::unique_lock(m_mutex); }

private:
    void Emit(Time::DateTime time, Severity level, std::string_view message);

    std::recursive_mutex m_mutex;
};

Logger& GetLog();

// What ends the process after a fatal error. Tests replace it with one that
// throws, to check the fatal path without ending the test program; when the
// handler returns, the process still exits with status 1.
using FatalHandler = void (*)(const std::string& message);
void SetFatalHandler(FatalHandler handler);

void LogV(Severity level, fmt::string_view format, fmt::format_args args);
void PrintfV(Severity level, fmt::string_view format, fmt::printf_args args);
[[noreturn]] void FatalV(fmt::string_view format, fmt::format_args args);
[[noreturn]] void FatalPrintfV(fmt::string_view format, fmt::printf_args args);

template <typename... Args>
[[noreturn]] void Fatal(fmt::format_string<Args...> format, Args&&... args) {
    FatalV(format, fmt::make_format_args(args...));
}
template <typename... Args>
[[noreturn]] void FatalPrintf(const char* format, const Args&... args) {
    FatalPrintfV(format, fmt::make_printf_args(args...));
}
template <typename... Args>
void Error(fmt::format_string<Args...> format, Args&&... args) {
    LogV(Severity::Error, format, fmt::make_format_args(args...));
}
template <typename... Args>
void Warning(fmt::format_string<Args...> format, Args&&... args) {
    LogV(Severity::Warning, format, fmt::make_format_args(args...));
}
template <typename... Args>
void WarningPrintf(const char* format, const Args&... args) {
    PrintfV(Severity::Warning, format, fmt::make_printf_args(args...));
}
template <typename... Args>
void Info(fmt::format_string<Args...> format, Args&&... args) {
    LogV(Severity::Info, format, fmt::make_format_args(args...));
}
template <typename... Args>
void InfoPrintf(const char* format, const Args&... args) {
    PrintfV(Severity::Info, format, fmt::make_printf_args(args...));
}
template <typename... Args>
void Debug(fmt::format_string<Args...> format, Args&&... args) {
    LogV(Severity::Debug, format, fmt::make_format_args(args...));
}
template <typename... Args>
void Verbose(fmt::format_string<Args...> format, Args&&... args) {
    LogV(Severity::Verbose, format, fmt::make_format_args(args...));
}

} // namespace Log
