#pragma once

#include <atomic>
#include <chrono>
#include <string>

// SIGINT, SIGTERM and SIGHUP (its terminal closed) end the program whatever
// its main thread is doing. The signal is recorded for the main loop, which
// ends in order (the clean path); a watchdog thread ends the process with
// status 128 + the signal when the main thread has not finished within the
// grace (busy in a long call, its own or a worker's it waits for, or
// blocked), after removing the temporary files of writes still under way,
// so no half-written file is left behind.
namespace TerminateSignal {

// How long the main thread may take to end in order once a signal came:
// whichever runs out first. Both are counted so that a loaded machine,
// which runs the program's threads slowly, does not cut its clean shutdown
// short (ThreadActivity).
struct Grace {
    // Processor time one of the program's threads used: a long call on the
    // main thread, or on a worker the main thread waits for.
    std::chrono::milliseconds threadTime;
    // Time on the clock in which none of the program's threads ran or waited
    // for a processor: the main thread blocked in a call, nothing working
    // towards its end.
    std::chrono::milliseconds blockedTime;
};

// The program's grace: a few seconds.
constexpr Grace ProgramGrace{std::chrono::seconds(5), std::chrono::seconds(10)};

// Main thread, once per process, before SDL starts (SDL then leaves the
// signals to this): installs the handlers and starts the watchdog, which
// measures the process's threads but itself. Interrupted calls go on
// (SA_RESTART). A hang-up ignored when the process started (nohup) is left
// ignored.
void Catch(Grace grace);

// Main thread, once its clean shutdown is done: from here on only the
// process's exit is left (static destructors, the sanitizers' leak check),
// which the watchdog no longer cuts short.
void Finished();

// Any thread: whether a signal came, and which (SIGINT, SIGTERM or SIGHUP;
// 0 for none). The flag is what long work polls to stop early.
const std::atomic<bool>& Requested();
int Received();

// A temporary file the watchdog removes if it ends the process while the
// file is being written. Any thread; the path is copied. A few are held at
// once at most: past that, or for a path too long, nothing is registered.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& path);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

private:
    int m_slot = -1;
};

} // namespace TerminateSignal
