#include "ProgramRun.h"

#include "GrowingFile.h"

#include "core/ThreadActivity.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// Polling interval of the waits for the program's end: they wait for a
// condition, never for time.
constexpr auto kPoll = std::chrono::milliseconds(10);

// Polling interval of the waits for a state: their conditions may read much
// (a recording of the program's sound).
constexpr auto kStatePoll = std::chrono::milliseconds(50);

// How many of the last lines of standard error and of the log a report shows.
constexpr int kReportLines = 15;

// The text's last lines.
std::string LastLines(const std::string& text, int count) {
    size_t start = text.size();
    if (start > 0 && text[start - 1] == '\n')
        --start;
    for (int line = 0; line < count; ++line) {
        const size_t newline = start == 0 ? std::string::npos : text.rfind('\n', start - 1);
        if (newline == std::string::npos)
            return text;
        start = newline;
    }
    return text.substr(start + 1);
}

// Why a wait of that many seconds (ProgramDeadlineSeconds) is over, or empty
// while it is not: the program's activity since the wait began.
std::string PastWaitBound(const ThreadActivity& activity, int seconds) {
    const std::chrono::seconds bound(seconds);
    if (activity.MostByOneThread() >= bound)
        return "it did not come while a thread of the program used " + std::to_string(seconds) +
               " s of processor time";
    if (activity.Idle() >= bound)
        return "it did not come while the program was blocked for " + std::to_string(seconds) + " s";
    return {};
}

// What every wait of a program is built on: polls at the interval until
// `reached` answers true, then answers empty; else answers why the wait gives
// up: `cannotCome` names why the state can no longer come, `overdue` (when
// given) answered true, or the program's activity passed the wait's bound of
// that many seconds. `cannotCome` is asked before `reached`, which wins: an
// ended program wrote all it did.
std::string Poll(pid_t pid, std::chrono::milliseconds interval, const std::function<bool()>& reached,
                 const std::function<std::string()>& cannotCome, const std::function<bool()>& overdue,
                 int seconds) {
    ThreadActivity activity(pid);
    for (;;) {
        std::string why = cannotCome();
        activity.Update();
        if (reached())
            return {};
        if (why.empty() && overdue && overdue())
            why = "it was due and did not come";
        if (why.empty())
            why = PastWaitBound(activity, seconds);
        if (!why.empty())
            return why;
        std::this_thread::sleep_for(interval);
    }
}

// What the program writes on standard error only as it fails: the message
// of a fatal error (after which it ends), or a sanitizer's report.
bool ShowsFatalError(const std::string& errors) {
    return errors.rfind("Fatal: ", 0) == 0 || errors.find("\nFatal: ") != std::string::npos ||
           errors.find("==ERROR: ") != std::string::npos ||
           errors.find(": runtime error: ") != std::string::npos;
}

} // namespace

ProgramRun::ProgramRun(const std::vector<std::string>& args, const EnvChanges& env,
                       const std::string& workingDir, Output output) {
    std::string dirTemplate = (std::filesystem::temp_directory_path() / "corvane-run-XXXXXX").string();
    if (!::mkdtemp(dirTemplate.data()))
        throw std::runtime_error("mkdtemp failed");
    m_dir = dirTemplate;
    const std::string home = m_dir + "/home";
    std::filesystem::create_directories(home);
    m_userDir = home + "/Corvane";

    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const size_t eq = entry.find('=');
        if (eq != std::string::npos)
            vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    vars["XDG_DATA_HOME"] = home;
    vars["CORVANE_HEADLESS"] = "1";
    // Test machines have no sound card: the audio device is SDL's dummy.
    vars.emplace("SDL_AUDIODRIVER", "dummy");
    // A desktop session's runtime folder, which the test's own folder stands
    // for: without one, a display library looking for a Wayland server says
    // so on standard error, and a clean run writes nothing there.
    vars.emplace("XDG_RUNTIME_DIR", m_dir);
    // Mesa's software renderer draws with one thread of its own beside the
    // program's rather than one per processor in every run: the suite runs
    // programs side by side, where those threads only contend for the same
    // processors, waking and waiting every frame. One thread still overlaps
    // the drawing with the program's frame, so frames take about as long.
    vars.emplace("LP_NUM_THREADS", "1");
    // Leaks inside the system's libraries are not the program's, and the
    // note of what was suppressed would be the only text on standard error.
    vars.emplace("LSAN_OPTIONS", "suppressions=" CORVANE_TEST_DIR "/lsan.supp");
    vars["LSAN_OPTIONS"] += ":print_suppressions=0";
    for (const auto& [key, value] : env) {
        if (value)
            vars[key] = *value;
        else
            vars.erase(key);
    }
    // As in the test programs (tests/support/SanitizerOptions.cpp): the
    // tracking of the driver's dynamic thread-local storage upsets the leak
    // check at exit. Freed memory stays with the allocator: handing it back
    // to the system every few seconds cost the program a tenth of its time
    // in page faults and cross-processor flushes, which a test run does not
    // need.
    std::string& asan = vars["ASAN_OPTIONS"];
    asan += std::string(asan.empty() ? "" : ":") +
            "intercept_tls_get_addr=0:allocator_release_to_os_interval_ms=-1";
    // A home of the test's own (a user folder prepared before the start),
    // with the folder the run starts in beside it, when it has one.
    std::string folder = workingDir;
    if (const auto home = vars.find("XDG_DATA_HOME"); home != vars.end()) {
        m_userDir = home->second + "/Corvane";
        const std::string program = home->second + "/" + ProgramFolderName;
        if (folder.empty() && std::filesystem::is_directory(program))
            folder = program;
    }
    std::vector<std::string> envStrings;
    for (const auto& [key, value] : vars)
        envStrings.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (auto& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    const auto expand = [this](std::string text) {
        if (const size_t at = text.find("{dir}"); at != std::string::npos)
            text.replace(at, 5, m_dir);
        return text;
    };
    std::vector<std::string> argStrings = {CORVANE_PROGRAM};
    for (const std::string& arg : args)
        argStrings.push_back(expand(arg));
    std::vector<char*> argv;
    for (auto& s : argStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    int pipeEnds[2] = {-1, -1};
    if (output == Output::StalledPipe) {
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        m_stalledPipe = pipeEnds[0];
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, (m_dir + "/stdout").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (m_dir + "/stderr").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    folder = expand(folder);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    const int error = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (pipeEnds[1] >= 0)
        ::close(pipeEnds[1]);
    if (error != 0)
        throw std::runtime_error("could not start " + argStrings[0]);
    m_stderrFile = GrowingFile(m_dir + "/stderr");
    m_logFile = GrowingFile(m_userDir + "/output.txt");
}

ProgramRun::~ProgramRun() {
    if (!m_status) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_stalledPipe >= 0)
        ::close(m_stalledPipe);
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
}

int ProgramRun::Wait(int seconds) {
    return WaitUnless([] { return false; }, seconds);
}

int ProgramRun::WaitBefore(const std::string& pastDue, int seconds) {
    return WaitUnless([&] { return m_logFile.Read().find(pastDue) != std::string::npos; }, seconds);
}

int ProgramRun::WaitUnless(const std::function<bool()>& overdue, int seconds) {
    if (m_status)
        return *m_status;
    const auto ended = [this] {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) != m_pid)
            return false;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    };
    const auto failed = [this] {
        return std::string(m_logFile.Read().find(TestFailureLine) != std::string::npos
                               ? "the test's module reported a failure"
                               : "");
    };
    const std::string why = Poll(m_pid, kPoll, ended, failed, overdue, seconds);
    if (!why.empty()) {
        std::cerr << "Stopped waiting for the program's end: " << why << "\n" << Report();
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_status = -1;
    }
    return *m_status;
}

void ProgramRun::Signal(int signal) {
    if (!m_status)
        ::kill(m_pid, signal);
}

bool ProgramRun::Ended() const {
    return EndStatus().has_value();
}

std::optional<int> ProgramRun::EndStatus() const {
    if (m_status)
        return m_status;
    // Looks without reaping the child: Wait still takes its status.
    siginfo_t info{};
    if (::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return -1;
    if (info.si_pid != m_pid)
        return std::nullopt;
    return info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
}

bool ProgramRun::WaitForUserFileText(const std::string& file, const std::string& text, int seconds) {
    GrowingFile userFile(m_userDir + "/" + file);
    return WaitFor(
        "\"" + text + "\" in " + file, [&] { return userFile.Read().find(text) != std::string::npos; }, {},
        seconds);
}

bool ProgramRun::WaitFor(const std::string& what, const std::function<bool()>& holds,
                         const std::function<bool()>& overdue, int seconds) const {
    const std::string why = Poll(
        m_pid, kStatePoll, holds, [this] { return WhyNoMoreStates(); }, overdue, seconds);
    if (why.empty())
        return true;
    std::cerr << "Stopped waiting for " << what << ": " << why << "\n" << Report();
    return false;
}

std::string ProgramRun::WhyNoMoreStates() const {
    if (Ended())
        return "the program ended";
    if (ShowsFatalError(m_stderrFile.Read()))
        return "the program reported a fatal error";
    if (m_logFile.Read().find(TestFailureLine) != std::string::npos)
        return "the test's module reported a failure";
    return {};
}

std::string ProgramRun::Report() const {
    const std::optional<int> status = EndStatus();
    // The status as Wait answers it: 128 + the signal for one that ended it.
    std::string report =
        status ? "The program ended with status " + std::to_string(*status) + ".\n" : "The program runs.\n";
    for (const auto& [what, file] :
         {std::pair{"standard error", &m_stderrFile}, std::pair{"log", &m_logFile}}) {
        const std::string& text = file->Read();
        if (text.empty()) {
            report += std::string("Its ") + what + " is empty.\n";
            continue;
        }
        report += std::string("Its ") + what + " ends:\n" + LastLines(text, kReportLines);
        if (text.back() != '\n')
            report += "\n";
    }
    return report;
}

std::string ProgramRun::ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ProgramRun::Stdout() const {
    return ReadFile(m_dir + "/stdout");
}

std::string ProgramRun::Stderr() const {
    return ReadFile(m_dir + "/stderr");
}

std::string ProgramRun::UserFile(const std::string& name) const {
    return ReadFile(m_userDir + "/" + name);
}
