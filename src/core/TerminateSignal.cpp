#include "core/TerminateSignal.h"

#include "core/ThreadActivity.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace TerminateSignal {

namespace {

// Plain data only: the watchdog may still run while static destructors do.
std::atomic<bool> s_requested{false};
std::atomic<int> s_signal{0};
std::atomic<bool> s_finished{false};
sem_t s_signalled;
Grace s_grace{};

// Slots of the temporary files: free, being filled, held, being removed.
enum SlotState : int { SlotFree, SlotFilling, SlotHeld, SlotRemoving };
constexpr int kTemporarySlots = 16;
constexpr size_t kTemporaryPathMax = 4096;
struct TemporarySlot {
    std::atomic<int> state{SlotFree};
    char path[kTemporaryPathMax];
};
TemporarySlot s_temporaries[kTemporarySlots];

void OnTerminateSignal(int signal) {
    int none = 0;
    s_signal.compare_exchange_strong(none, signal);
    s_requested.store(true);
    sem_post(&s_signalled);
}

void RemoveTemporaries() {
    for (TemporarySlot& slot : s_temporaries) {
        int held = SlotHeld;
        if (slot.state.compare_exchange_strong(held, SlotRemoving))
            ::unlink(slot.path);
    }
}

// A standard error nobody reads (a paused terminal, a full pipe) must not
// hold the end up: the note is written only when it can be at once.
void NoteOnStandardError(int signal) {
    char note[160];
    const int length =
        std::snprintf(note, sizeof note, "corvane: %s, and the program did not end in time: ended now\n",
                      strsignal(signal));
    pollfd out{STDERR_FILENO, POLLOUT, 0};
    if (length > 0 && ::poll(&out, 1, 0) == 1 && (out.revents & POLLOUT))
        (void)!::write(STDERR_FILENO, note, size_t(length));
}

// The main thread's shutdown may wait for workers, which on a loaded machine
// wait for a processor themselves: the program counts as blocked only while
// none of its threads runs or waits for one.
void* Watch(void*) {
    while (sem_wait(&s_signalled) != 0) {
    }
    ThreadActivity activity(0, pid_t(::syscall(SYS_gettid)));
    for (;;) {
        const timespec step{0, 20'000'000};
        ::nanosleep(&step, nullptr);
        activity.Update();
        if (s_finished.load())
            return nullptr;
        if (activity.Idle() >= s_grace.blockedTime || activity.MostByOneThread() >= s_grace.threadTime)
            break;
    }
    RemoveTemporaries();
    const int signal = s_signal.load();
    NoteOnStandardError(signal);
    ::_exit(128 + signal);
}

} // namespace

void Catch(Grace grace) {
    static bool caught = false;
    if (caught)
        return;
    caught = true;
    s_grace = grace;
    sem_init(&s_signalled, 0, 0);
    pthread_t watchdog;
    if (pthread_create(&watchdog, nullptr, Watch, nullptr) == 0)
        pthread_detach(watchdog);

    struct sigaction action = {};
    action.sa_handler = OnTerminateSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM})
        sigaction(signal, &action, nullptr);
    // A hang-up the program was started to ignore (nohup) stays ignored: it
    // was asked to outlive its terminal.
    struct sigaction hangUp = {};
    if (sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN)
        sigaction(SIGHUP, &action, nullptr);
}

void Finished() {
    s_finished.store(true);
}

const std::atomic<bool>& Requested() {
    return s_requested;
}

int Received() {
    return s_signal.load();
}

TemporaryFile::TemporaryFile(const std::string& path) {
    if (path.size() >= kTemporaryPathMax)
        return;
    for (int i = 0; i < kTemporarySlots; ++i) {
        int expected = SlotFree;
        if (!s_temporaries[i].state.compare_exchange_strong(expected, SlotFilling))
            continue;
        std::memcpy(s_temporaries[i].path, path.c_str(), path.size() + 1);
        s_temporaries[i].state.store(SlotHeld);
        m_slot = i;
        return;
    }
}

TemporaryFile::~TemporaryFile() {
    if (m_slot < 0)
        return;
    int held = SlotHeld;
    // Being removed: the watchdog is ending the process.
    while (!s_temporaries[m_slot].state.compare_exchange_strong(held, SlotFree)) {
        held = SlotHeld;
        const timespec step{0, 20'000'000};
        ::nanosleep(&step, nullptr);
    }
}

} // namespace TerminateSignal
