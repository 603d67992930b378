#pragma once

// Runs the built program as a child process in the repository root, with its
// user folder in a fresh temporary directory and its standard output and
// error captured in files there.

#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// How long a test waits for a program to reach a state or to end before it
// fails: a bound for a hang, never a pause, and long enough for a machine so
// loaded that the program gets a fraction of one processor.
constexpr int ProgramDeadlineSeconds = 300;

// The folder a user folder made for a test (XDG_DATA_HOME) may hold beside
// its "Corvane": a run with that user folder starts there, unless told
// otherwise, and finds the game data there (TestUserFolder).
inline const char* const ProgramFolderName = "program";

class ProgramRun {
public:
    // Environment changes: a value sets the variable, nullopt removes it.
    using EnvChanges = std::map<std::string, std::optional<std::string>>;
    // Where standard output and error go: files read by Stdout() and
    // Stderr(), or one pipe that nobody reads (a terminal that stopped
    // reading), where a write blocks once the pipe is full.
    enum class Output { Files, StalledPipe };

    // "{dir}" in an argument or the working folder becomes the run's
    // temporary directory; an empty working folder is the user folder's
    // program folder when it has one, else the test's own.
    // XDG_DATA_HOME among the changes moves the user folder there.
    explicit ProgramRun(const std::vector<std::string>& args, const EnvChanges& env = {},
                        const std::string& workingDir = {}, Output output = Output::Files);
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Waits for the end (at most the given seconds, then kills it and answers
    // -1); answers the exit status, or 128 + the signal that ended it.
    int Wait(int seconds = ProgramDeadlineSeconds);
    void Signal(int signal);
    // Whether the program has ended (its status still waits for Wait).
    bool Ended() const;
    // Waits until the file in the user folder holds the text; false after the
    // given seconds or when the program ended first.
    bool WaitForUserFileText(const std::string& file, const std::string& text,
                             int seconds = ProgramDeadlineSeconds);

    std::string Stdout() const;
    std::string Stderr() const;
    std::string UserFile(const std::string& name) const;
    const std::string& UserDir() const { return m_userDir; }
    const std::string& Dir() const { return m_dir; }
    pid_t Pid() const { return m_pid; }

    static std::string ReadFile(const std::string& path);

private:
    std::string m_dir;
    std::string m_userDir;
    pid_t m_pid = -1;
    std::optional<int> m_status;
    // The reading end of the stalled pipe, kept open so that writes block
    // rather than fail.
    int m_stalledPipe = -1;
};
