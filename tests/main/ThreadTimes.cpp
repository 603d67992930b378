#include "ThreadTimes.h"

#include "core/TerminateSignal.h"
#include "core/ThreadActivity.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

// The program's threads by their ids.
std::map<pid_t, double> EachThreadSeconds(const ProgramRun& run) {
    std::map<pid_t, double> seconds;
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(run.Pid()) + "/task", error)) {
        const pid_t thread = pid_t(std::stol(task.path().filename().string()));
        seconds[thread] = ThreadSeconds(run, thread);
    }
    return seconds;
}

} // namespace

double ThreadSeconds(const ProgramRun& run, pid_t thread) {
    std::ifstream in("/proc/" + std::to_string(run.Pid()) + "/task/" + std::to_string(thread) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Past the command's name in parentheses: the state, then user time and
    // system time as fields 12 and 13 after it.
    const size_t close = stat.rfind(')');
    unsigned long user = 0, system = 0;
    if (close == std::string::npos ||
        std::sscanf(stat.c_str() + close + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user,
                    &system) != 2)
        return 0;
    return double(user + system) / double(::sysconf(_SC_CLK_TCK));
}

double MainThreadSeconds(const ProgramRun& run) {
    return ThreadSeconds(run, run.Pid());
}

int WaitForEndWithinProcessorTime(ProgramRun& run, double seconds) {
    const double start = MainThreadSeconds(run);
    return run.WaitUnless([&] { return MainThreadSeconds(run) > start + seconds; });
}

int WaitForEndAfterSignal(ProgramRun& run) {
    ThreadActivity activity(run.Pid());
    const TerminateSignal::Grace& grace = TerminateSignal::ProgramGrace;
    return run.WaitUnless([&] {
        activity.Update();
        return activity.MostByOneThread() >= 3 * grace.threadTime || activity.Idle() >= 3 * grace.blockedTime;
    });
}

ThreadTimes::ThreadTimes(const ProgramRun& run) : m_run(run), m_start(EachThreadSeconds(run)) {}

Due WorkersDue(const ProgramRun& run, double seconds) {
    const auto times = std::make_shared<ThreadTimes>(run);
    return {.passed = [times, seconds] { return times->MostByAWorkerSince() >= seconds; }};
}

std::vector<double> ThreadTimes::EachWorkerSince() const {
    std::vector<double> since;
    for (const auto& [thread, seconds] : EachThreadSeconds(m_run)) {
        if (thread == m_run.Pid())
            continue;
        const auto start = m_start.find(thread);
        since.push_back(seconds - (start != m_start.end() ? start->second : 0));
    }
    return since;
}

double ThreadTimes::MostByAWorkerSince() const {
    const std::vector<double> since = EachWorkerSince();
    return since.empty() ? 0 : *std::max_element(since.begin(), since.end());
}
