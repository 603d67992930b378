#include "ProgramWindow.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

OwnDisplay::OwnDisplay() {
    int fds[2];
    if (::pipe(fds) != 0)
        return;
    // Xvfb picks a free display itself and writes its number once it
    // accepts connections.
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb", "-displayfd",  fd,          "-screen",
                                     "0",    "1280x720x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const bool started = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (!started)
        m_pid = -1;
    std::string number;
    char c;
    while (started && ::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    if (!number.empty())
        m_name = ":" + number;
}

OwnDisplay::~OwnDisplay() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
}

int RunCommand(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int InWindow(const OwnDisplay& display, const ProgramRun& run, const std::vector<std::string>& actions) {
    std::vector<std::string> args = {"env",         "DISPLAY=" + display.Name(),
                                     "timeout",     "-k",
                                     "5",           "60",
                                     "xdotool",     "search",
                                     "--sync",      "--onlyvisible",
                                     "--pid",       std::to_string(run.Pid()),
                                     "--name",      "Corvane",
                                     "windowfocus", "--sync"};
    args.insert(args.end(), actions.begin(), actions.end());
    return RunCommand(args);
}

int Click(const OwnDisplay& display, const ProgramRun& run, int x, int y) {
    return InWindow(display, run,
                    {"mousemove", "--window", "%1", std::to_string(x), std::to_string(y), "click", "1"});
}

int HoldKey(const OwnDisplay& display, const ProgramRun& run, const std::string& key,
            const std::string& seconds) {
    return InWindow(display, run, {"keydown", key, "sleep", seconds, "keyup", key});
}

size_t LogSize(const ProgramRun& run) {
    return run.UserFile("output.txt").size();
}

bool WaitForLogText(const ProgramRun& run, const std::string& text, size_t from, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string log = run.UserFile("output.txt");
        if (log.size() > from && log.find(text, from) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

namespace {

// Repeats an xdotool action until the log shows the text, three times at most.
bool RepeatUntil(const ProgramRun& run, const std::string& text, const std::function<int()>& action) {
    const size_t from = LogSize(run);
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (action() != 0)
            return false;
        if (WaitForLogText(run, text, from))
            return true;
    }
    return false;
}

} // namespace

bool ClickUntil(const OwnDisplay& display, const ProgramRun& run, int x, int y, const std::string& text) {
    return RepeatUntil(run, text, [&] { return Click(display, run, x, y); });
}

bool KeyUntil(const OwnDisplay& display, const ProgramRun& run, const std::string& key,
              const std::string& text) {
    return RepeatUntil(run, text, [&] { return HoldKey(display, run, key); });
}

TestUserFolder::TestUserFolder(const std::string& mod, const std::string& module) {
    std::string path = "/tmp/corvane-" + mod + "-XXXXXX";
    if (!::mkdtemp(path.data()))
        return;
    m_path = path;
    const std::filesystem::path modules = m_path / "Corvane/mods" / mod / "modules";
    std::filesystem::create_directories(modules);
    std::ofstream(modules / (mod + ".lua")) << module;
}

TestUserFolder::~TestUserFolder() {
    if (!m_path.empty())
        std::filesystem::remove_all(m_path);
}

ProgramRun::EnvChanges WindowedEnv(const OwnDisplay& display, const TestUserFolder& home) {
    ProgramRun::EnvChanges env = WindowedRun;
    env["DISPLAY"] = display.Name();
    env["XDG_DATA_HOME"] = home.Path().string();
    return env;
}

std::string FreeHeadtrackingPortSetting() {
    int port = 0;
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    return "HeadtrackingPort=" + std::to_string(port);
}
