#pragma once

// Runs the built program as a child process in the repository root, with its
// user folder in a fresh temporary directory and its standard output and
// error captured in files there.

#include "GrowingFile.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// How long a test waits for a program to reach a state or to end before it
// fails: a bound for a hang, never a pause. It is counted in what the
// program does (ThreadActivity): processor time one of its threads used
// since the wait began (a program that runs on without reaching the state),
// or time on the clock in which none of its threads ran or waited for a
// processor (a program blocked for good). A machine so loaded that the
// program gets a fraction of one processor makes neither grow faster.
constexpr int ProgramDeadlineSeconds = 300;

// The folder a user folder made for a test (XDG_DATA_HOME) may hold beside
// its "Corvane": a run with that user folder starts there, unless told
// otherwise, and finds the game data there (TestUserFolder).
inline const char* const ProgramFolderName = "program";

// How a test's module reports a state that did not come when it was due
// (after the frames or the game time it counted): a line of its log
// beginning with this. Every wait gives up at once when one shows.
inline const char* const TestFailureLine = "Test failure: ";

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

    // Waits for the end (at most the given seconds, counted as
    // ProgramDeadlineSeconds is, then kills it and answers -1); answers the
    // exit status, or 128 + the signal that ended it. Gives up as at the
    // deadline once the log shows a test module's failure.
    int Wait(int seconds = ProgramDeadlineSeconds);
    // The same, also giving up once `overdue` answers true: a count the test
    // reads (a thread's processor time) passed the point the end was due.
    int WaitUnless(const std::function<bool()>& overdue, int seconds = ProgramDeadlineSeconds);
    // The same, also giving up once the log holds `pastDue`: a line the
    // program writes only after the end was due (the main menu's first frame,
    // for data it must refuse at its start).
    int WaitBefore(const std::string& pastDue, int seconds = ProgramDeadlineSeconds);
    void Signal(int signal);
    // Whether the program has ended (its status still waits for Wait).
    bool Ended() const;
    // Waits until the file in the user folder holds the text; false after the
    // given seconds or once the state can't come (see WaitFor).
    bool WaitForUserFileText(const std::string& file, const std::string& text,
                             int seconds = ProgramDeadlineSeconds);

    // What every wait for a state of the program is built on: polls `holds`
    // until it answers true. False once the state can no longer come: the
    // program ended, its standard error shows a fatal error, its log a test
    // module's failure, `overdue` (when given) answers true, or after the
    // given seconds, counted as ProgramDeadlineSeconds is; a note on standard
    // error then names `what`, why the wait gave up and the program's state
    // (see Report).
    bool WaitFor(const std::string& what, const std::function<bool()>& holds,
                 const std::function<bool()>& overdue = {}, int seconds = ProgramDeadlineSeconds) const;
    // Whether the program still runs or its status as Wait answers it, and
    // the last lines of its standard error and of its log.
    std::string Report() const;

    std::string Stdout() const;
    std::string Stderr() const;
    std::string UserFile(const std::string& name) const;
    const std::string& UserDir() const { return m_userDir; }
    const std::string& Dir() const { return m_dir; }
    pid_t Pid() const { return m_pid; }

    static std::string ReadFile(const std::string& path);

private:
    // The exit status (or 128 + the signal) once the program has ended,
    // looked at without reaping it.
    std::optional<int> EndStatus() const;
    // Why a state can no longer come, or empty while it still may: the
    // program ended, its standard error shows a fatal error (a fatal message
    // or a sanitizer's report), or its log a test module's failure.
    std::string WhyNoMoreStates() const;

    std::string m_dir;
    std::string m_userDir;
    pid_t m_pid = -1;
    std::optional<int> m_status;
    // The reading end of the stalled pipe, kept open so that writes block
    // rather than fail.
    int m_stalledPipe = -1;
    // Standard error and the log as the waits last read them.
    mutable GrowingFile m_stderrFile{""};
    mutable GrowingFile m_logFile{""};
};
