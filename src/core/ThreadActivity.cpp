#include "core/ThreadActivity.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

int64_t MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The start of a file of /proc, at most size - 1 bytes, ended by a zero;
// false when it can't be read.
bool ReadStart(const char* path, char* text, size_t size) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t length = ::read(fd, text, size - 1);
    ::close(fd);
    if (length <= 0)
        return false;
    text[length] = '\0';
    return true;
}

// A thread's time run and time ready in nanoseconds, from its schedstat
// file; false when it can't be read.
bool ReadSchedstat(const char* path, int64_t& ran, int64_t& ready) {
    char text[128];
    if (!ReadStart(path, text, sizeof text))
        return false;
    char* afterRan = nullptr;
    char* afterReady = nullptr;
    ran = std::strtoll(text, &afterRan, 10);
    ready = std::strtoll(afterRan, &afterReady, 10);
    return afterReady != afterRan;
}

// Whether the thread runs or waits for a processor now, from its stat file
// (the state after the command's name in parentheses). The scheduler adds a
// wait for a processor to the thread's figures only once it ends, so a
// thread that has waited the whole time since the last reading shows none
// of it yet.
bool ReadRunnable(const char* path) {
    char text[512];
    if (!ReadStart(path, text, sizeof text))
        return false;
    const char* close = std::strrchr(text, ')');
    return close && close[1] == ' ' && close[2] == 'R';
}

} // namespace

std::chrono::nanoseconds ThreadProcessorTime(pid_t process, pid_t thread) {
    char path[96];
    if (process > 0)
        std::snprintf(path, sizeof path, "/proc/%d/task/%d/schedstat", int(process), int(thread));
    else
        std::snprintf(path, sizeof path, "/proc/self/task/%d/schedstat", int(thread));
    int64_t ran = 0, ready = 0;
    return std::chrono::nanoseconds(ReadSchedstat(path, ran, ready) ? ran : 0);
}

ThreadActivity::ThreadActivity(pid_t process, pid_t leftOut) : m_process(process), m_leftOut(leftOut) {
    int64_t active = 0;
    Read(true, active);
    m_lastReading = MonotonicNanoseconds();
}

void ThreadActivity::Update() {
    int64_t active = 0;
    const bool runnable = Read(false, active);
    const int64_t now = MonotonicNanoseconds();
    if (!runnable)
        m_idle += std::chrono::nanoseconds(std::max<int64_t>(0, now - m_lastReading - active));
    m_lastReading = now;
}

bool ThreadActivity::Read(bool first, int64_t& active) {
    bool runnable = false;
    char folder[64];
    if (m_process > 0)
        std::snprintf(folder, sizeof folder, "/proc/%d/task", int(m_process));
    else
        std::snprintf(folder, sizeof folder, "/proc/self/task");
    for (int i = 0; i < m_count; ++i)
        m_threads[i].present = false;
    if (DIR* tasks = ::opendir(folder)) {
        while (const dirent* entry = ::readdir(tasks)) {
            char* end = nullptr;
            const long id = std::strtol(entry->d_name, &end, 10);
            if (end == entry->d_name || *end != '\0' || pid_t(id) == m_leftOut)
                continue;
            char path[128];
            std::snprintf(path, sizeof path, "%s/%ld/schedstat", folder, id);
            int64_t ran = 0, ready = 0;
            if (!ReadSchedstat(path, ran, ready))
                continue;
            std::snprintf(path, sizeof path, "%s/%ld/stat", folder, id);
            runnable = runnable || ReadRunnable(path);
            Thread* thread = std::find_if(m_threads, m_threads + m_count,
                                          [id](const Thread& t) { return t.id == pid_t(id); });
            if (thread == m_threads + m_count) {
                if (m_count == kThreads)
                    continue;
                // A thread first seen after the first reading began since:
                // all of its time falls in the span read.
                *thread = Thread{pid_t(id), first ? ran : 0, 0, false};
                ++m_count;
            }
            active += ran + ready - thread->active;
            thread->active = ran + ready;
            thread->present = true;
            m_mostByOne = std::max(m_mostByOne, std::chrono::nanoseconds(ran - thread->ranAtStart));
        }
        ::closedir(tasks);
    }
    // Threads that ended leave room for new ones.
    m_count = int(std::remove_if(m_threads, m_threads + m_count, [](const Thread& t) { return !t.present; }) -
                  m_threads);
    return runnable;
}
