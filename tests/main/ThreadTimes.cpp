/*
 * Turns the kernel's per-thread processor times into seconds and into the limits that end a wait.
 * Both waits give WaitUnless a condition it can ask repeatedly, measured from a starting point
 * taken when the wait begins.
 */
#include "ThreadTimes.h"

#include "core/TerminateSignal.h"
#include "core/ThreadActivity.h"

#include <chrono>
#include <memory>

namespace {

double Seconds(std::chrono::nanoseconds time) {
    return std::chrono::duration<double>(time).count();
}

} // namespace

double MainThreadSeconds(const ProgramRun& run) {
    // On Linux the main thread's id equals the process id, hence the pid twice.
    return Seconds(ThreadProcessorTime(run.Pid(), run.Pid()));
}

int WaitForEndWithinProcessorTime(ProgramRun& run, double seconds) {
    const double start = MainThreadSeconds(run);
    return run.WaitUnless([&] { return MainThreadSeconds(run) > start + seconds; });
}

int WaitForEndAfterSignal(ProgramRun& run) {
    ThreadActivity activity(run.Pid());
    const TerminateSignal::Grace& grace = TerminateSignal::ProgramGrace;
    return run.WaitUnless([&] {
        // Both figures below are read from this update.
        activity.Update();
        return activity.MostByOneThread() >= 3 * grace.threadTime || activity.Idle() >= 3 * grace.blockedTime;
    });
}

ThreadTimes::ThreadTimes(const ProgramRun& run) : m_workers(run.Pid(), run.Pid()) {}

Due WorkersDue(const ProgramRun& run, double seconds) {
    // The lambda outlives this call, so it shares ownership of the starting figures.
    const auto times = std::make_shared<ThreadTimes>(run);
    return {.passed = [times, seconds] { return times->MostByAWorkerSince() >= seconds; }};
}

double ThreadTimes::MostByAWorkerSince() const {
    m_workers.Update();
    return Seconds(m_workers.MostByOneThread());
}
