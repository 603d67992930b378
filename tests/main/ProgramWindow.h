#pragma once

// What the tests that drive the program's real window share: an X server of
// the test's own, a user folder with a mod and the window probe, commands run
// to their end, and clicks and keys into the window. The program is driven by
// what it reports in its log, never by a span of wall time: a click goes
// where the probe saw the widget, a key is let go once the program took it.

#include "ProgramRun.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// A windowed run: SDL turns the terminate signal into a quit event.
inline const ProgramRun::EnvChanges WindowedRun = {{"SDL_NO_SIGNAL_HANDLERS", std::nullopt}};

// The log line of the main menu's first frame.
inline const char* const FirstMenuFrame = "Main menu's first frame drawn";

// An X server of the test's own for the program's window. Other tests open
// and close windows on the shared display all the time, and xdotool's search,
// which walks every window of its display, ends with a BadWindow error when
// one of them vanishes under it. Stopped when destroyed.
class OwnDisplay {
public:
    OwnDisplay();
    ~OwnDisplay();
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& Name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

// Runs a command to its end; answers its exit status, or -1. One that hangs
// is stopped (-1) once it ran or was blocked as long as a wait on the
// program may (ProgramDeadlineSeconds).
int RunCommand(const std::vector<std::string>& args);

// Runs xdotool's actions on the program's window, once it is found and
// focused; answers xdotool's exit status.
int InWindow(const OwnDisplay& display, const ProgramRun& run, const std::vector<std::string>& actions);

// Clicks a point of the program's window (given in the window's pixels) and
// waits until a frame of the main menu or of a game has seen the button go
// up; answers xdotool's exit status, or -1 when no such frame came.
int Click(const OwnDisplay& display, const ProgramRun& run, int x, int y);

// The size of the user's log now: where the lines of what comes next begin.
size_t LogSize(const ProgramRun& run);

// The text after the first occurrence of the marker up to the line's end;
// empty when the log does not hold the marker.
std::string LogTextAfter(const std::string& log, const std::string& marker);

// The waits below give up at once, rather than waiting out their deadline,
// once the state can no longer come (see ProgramRun::WaitFor): the program
// ended, failed, or its module wrote a TestFailureLine.

// When a state is due, counted by the program from where the wait began
// (the log's first `from` bytes): the game time and the frames of a running
// game's interface that the window probe's clock reports (a line "Probe:
// clock frame <frames> time <game seconds>" every tenth frame, and every
// frame a game second after the last), or a count the test reads itself. A
// wait given a due point also gives up once every count it names has passed
// it. Counts of a game's frames run only while its interface is drawn (not
// while the console is open or the player is dead), its game time not while
// it is paused.
struct Due {
    // Game seconds and frames from the wait's start; 0 does not count.
    double gameSeconds = 0;
    int frames = 0;
    // Whether a count of the test's own has passed; empty does not count.
    std::function<bool()> passed = nullptr;
    // Whether what the counts count is gone, so that they never pass (the
    // game whose frames they are ended): the wait gives up at once, whatever
    // the counts; empty does not count.
    std::function<bool()> gone = nullptr;
};

// Waits until the log holds the text past its first `from` bytes: what an
// action brought, not an earlier line of the same text.
bool WaitForLogText(const ProgramRun& run, const std::string& text, size_t from,
                    int seconds = ProgramDeadlineSeconds);
// The same, giving up once the state is past due.
bool WaitForLogText(const ProgramRun& run, const std::string& text, size_t from, const Due& due);
// The same, with the due point counted from the log's first `dueFrom` bytes:
// for a text that may have come before the step that makes it due (the HUD's
// probe reports each text once).
bool WaitForLogText(const ProgramRun& run, const std::string& text, size_t from, const Due& due,
                    size_t dueFrom);

// Waits until the file of that name in the user folder exists.
bool WaitForUserFile(const ProgramRun& run, const std::string& name);

// Waits until the condition on what the program wrote holds, naming what
// it waits for (`what`) in its note when it gives up.
bool WaitUntil(const ProgramRun& run, const std::string& what, const std::function<bool()>& holds,
               const Due& due = {}, size_t from = 0);

// A widget's rectangle in the window's pixels, corners included.
struct WidgetRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Where the probe last saw the widget of that label (ImGui's full label,
// "##" part included), once it reported the widget past the log's first
// `from` bytes; nothing when no report came in time.
std::optional<WidgetRect> WaitForWidget(const ProgramRun& run, const std::string& label, size_t from = 0);

// Clicks the middle of the widget once the probe reported it past `from`;
// false when it never showed or the click could not be made.
bool ClickWidget(const OwnDisplay& display, const ProgramRun& run, const std::string& label, size_t from = 0);

// Presses a key in a running game (xdotool's name; the probe watches the
// keys of the scripts' Input.keys) and lets it go once the program took it
// while it was held: the world view's bindings and the scripts' UI both see
// it then. False when the program did not take it within 60 frames of a
// game's interface (it takes a key at its next frame).
bool PressKey(const OwnDisplay& display, const ProgramRun& run, const std::string& key);

// Types text into the field that has the keyboard.
bool TypeText(const OwnDisplay& display, const ProgramRun& run, const std::string& text);

// Where a test's module runs: in a mod (as a player's mods are), or among
// the game's own modules (as the interface's scripts are), for modules that
// watch or change what the game's scripts share, as the probes do.
enum class ModuleSource { Mod, Game };

// A user folder of the test's own (for XDG_DATA_HOME) holding one mod and,
// when given, a module "<mod>.lua" with the script, in that mod or among the
// game's modules; removed with the object. Beside it, the folder a run with
// this user folder starts in (ProgramRun), whose "data" is the game's with
// the window probe and the test clock (TestClockStart) among its modules.
// Its path is empty when it could not be made.
class TestUserFolder {
public:
    explicit TestUserFolder(const std::string& mod, const std::string& module = {},
                            ModuleSource source = ModuleSource::Mod);
    ~TestUserFolder();
    TestUserFolder(const TestUserFolder&) = delete;
    TestUserFolder& operator=(const TestUserFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Writes a file of the mod beside its module, at a path inside the mod
// ("factions/x.lua").
void AddModFile(const TestUserFolder& home, const std::string& mod, const std::string& path,
                const std::string& text);

// The environment of a run with that user folder whose window, if any, is on
// the test's display; and of one whose window is on a display of its own.
ProgramRun::EnvChanges UserFolderEnv(const TestUserFolder& home);
ProgramRun::EnvChanges WindowedEnv(const OwnDisplay& display, const TestUserFolder& home);

// The setting of a head-tracking port the system picks: a game listens for
// poses on a port, by default one that another program's game on this
// machine may hold already, which fails its start of head tracking.
inline const char* const PickedHeadtrackingPort = "HeadtrackingPort=0";

// The command line of a game in a window of 960x600 with the mode given
// ("-game", "-startat"): a head-tracking port the system picks, and at most
// that many physics steps a frame. By default as many as it takes to keep
// game time with the clock when a loaded machine draws a frame a second (the
// steps stay as long, so ships fly the same). A test whose module looks at a
// state once a frame, or pauses at an event (a pause takes hold at the
// frame's end, after the frame's other steps), takes fewer, lest a loaded
// machine's long frames step past what it looks for; its game then runs
// slower than the clock. The window is drawn single-sampled: Mesa's software
// renderer spends a fifth of a drawing test's processor time on the samples
// of the player's default anti-aliasing, which changes nothing a test reads.
std::vector<std::string> WindowedGameArgs(const std::string& mode = "-game", int stepsPerFrame = 120);

// The same command line with the player's default anti-aliasing, for the
// tests that keep the multisampled drawing and its resolve in the program.
std::vector<std::string> Multisampled(std::vector<std::string> args);

// The game time a new game begun at that UTC date and time of the clock
// starts at (its date 1200 years on, and a second more), as a Lua
// expression: for a test whose scene holds only at some hours, as daylight
// at a port.
std::string GameStartAt(int year, int month, int day, int hour, int minute, int second);
// The game time, as a Lua expression, a new game starts at in a test's
// program (the main menu's new game, the scripts' util.standardGameStartTime):
// one date and hour of the clock rather than the run's, so that where the
// planets, moons and the sun stand, and with them the lighting and layout of
// a game's scenes, repeat from run to run. Daylight at Mars's port.
std::string TestClockStart();
// A Lua expression for the game time a new game starts at, as the main
// menu's new game does (at TestClockStart in a test's program).
inline const char* const NewGameStart = "util.standardGameStartTime()";

// The beginning of a mod's module that starts a game with a courier at the
// first main menu, at the path a Lua expression gives (the SystemPath module
// is in scope there) and at the game time another gives. It leaves the
// modules Engine, Event and Game in locals of those names for the rest.
std::string StartGameModule(const std::string& path, const std::string& start = NewGameStart);
// The same, in orbit round the named body of Sol.
std::string StartInOrbitModule(const std::string& body);
// A Lua expression for the path of the named body of Sol, where the module
// SystemPath is in scope.
std::string SolBodyPath(const std::string& body);
// The same, docked at Mars's starport.
std::string StartDockedAtMarsModule(const std::string& start = NewGameStart);
// Lua defining barnard(), the path of Barnard's Star among the systems of its
// sector (the module SystemPath in scope), for a mod's module that jumps there.
inline const char* const BarnardsStarFunction = R"(
local function barnard()
	for i = 0, 20 do
		local ok, system = pcall(function() return SystemPath.New(0, -1, 0, i):GetStarSystem() end)
		if ok and system and system.name == "Barnard's Star" then return system.path end
	end
end
)";
