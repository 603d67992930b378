#include "ProgramWindow.h"

#include "GrowingFile.h"

#include "core/ThreadActivity.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

OwnDisplay::OwnDisplay() {
    int fds[2];
    if (::pipe(fds) != 0)
        return;
    // Xvfb picks a free display itself and writes its number once it
    // accepts connections. A key a test holds down does not repeat for half
    // a minute: on a loaded machine a hold that waits for the program's log
    // would otherwise outlast the usual delay and type repeats.
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb",        "-displayfd", fd,    "-screen",  "0",
                                     "1280x720x24", "-nolisten",  "tcp", "-ardelay", "30000"};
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
    // A command that hangs is stopped once it used as much processor time,
    // or was blocked as long, as a wait on the program may: a loaded machine
    // makes neither grow faster, where it may slow a command past any span
    // of the clock.
    const std::chrono::seconds bound(ProgramDeadlineSeconds);
    ThreadActivity activity(pid);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        activity.Update();
        if (activity.MostByOneThread() >= bound || activity.Idle() >= bound) {
            std::fprintf(stderr, "%s did not end within its bound: stopped\n", args[0].c_str());
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int InWindow(const OwnDisplay& display, const ProgramRun& run, const std::vector<std::string>& actions) {
    std::vector<std::string> args = {
        "env",   "DISPLAY=" + display.Name(), "xdotool", "search",  "--sync",      "--onlyvisible",
        "--pid", std::to_string(run.Pid()),   "--name",  "Corvane", "windowfocus", "--sync"};
    args.insert(args.end(), actions.begin(), actions.end());
    return RunCommand(args);
}

int Click(const OwnDisplay& display, const ProgramRun& run, int x, int y) {
    const size_t from = LogSize(run);
    const int status = InWindow(
        display, run, {"mousemove", "--window", "%1", std::to_string(x), std::to_string(y), "click", "1"});
    if (status != 0)
        return status;
    return WaitForLogText(run, "Probe: mouse up\n", from) ? 0 : -1;
}

size_t LogSize(const ProgramRun& run) {
    return run.UserFile("output.txt").size();
}

namespace {

// The setting that draws the window single-sampled (see WindowedGameArgs).
const char* const SingleSampled = "AntiAliasingMode=0";

// The probe's lines (see WindowProbeModule).
const char* const ProbeClockLine = "Probe: clock ";
const char* const ProbeWidgetLine = "Probe: widget ";
const char* const ProbeKeyLine = "Probe: key ";

// A reading of the probe's clock.
struct ClockReading {
    long frames = 0;
    double gameSeconds = 0;
};

std::optional<ClockReading> ClockReadingAt(const std::string& log, size_t at) {
    ClockReading reading;
    if (at == std::string::npos || std::sscanf(log.c_str() + at, "Probe: clock frame %ld time %lf",
                                               &reading.frames, &reading.gameSeconds) != 2)
        return std::nullopt;
    return reading;
}

// Whether the log shows the due point passed since its first `from` bytes:
// the clock counted from its last reading before `from` (or its first after,
// when a game started since); or what it counts is gone.
bool PastDue(const Due& due, const std::string& log, size_t from) {
    if (due.gone && due.gone())
        return true;
    const bool clocked = due.gameSeconds > 0 || due.frames > 0;
    if (!clocked && !due.passed)
        return false;
    if (clocked) {
        const size_t before = log.rfind(ProbeClockLine, from);
        const auto start =
            ClockReadingAt(log, before != std::string::npos ? before : log.find(ProbeClockLine, from));
        const auto now = ClockReadingAt(log, log.rfind(ProbeClockLine));
        if (!start || !now || now->gameSeconds - start->gameSeconds < due.gameSeconds ||
            now->frames - start->frames < due.frames)
            return false;
    }
    return !due.passed || due.passed();
}

// Polls the log until `found` finds what it looks for past its first `from`
// bytes; false once the state can't come or is past due.
template <typename Found>
bool PollLog(const ProgramRun& run, const std::string& what, size_t from, const Due& due, int seconds,
             Found&& found) {
    GrowingFile logFile(run.UserDir() + "/output.txt");
    const std::string* log = nullptr;
    return run.WaitFor(
        what,
        [&] {
            log = &logFile.Read();
            return found(*log);
        },
        [&] { return PastDue(due, *log, from); }, seconds);
}

// The window probe, a module of every test user folder's mod. It reports
// where the interface placed the buttons, selectables, text fields and
// collapsing headers that tests click, when a text field takes the keyboard
// and, while a game runs, each key that the input manager took down. That line is written as the
// frame dispatches the key's binding: the UI read the key at that frame's
// start and the world view reads its bindings in the next one, so a key let
// go once the line is seen has reached both. Its clock gives the waits their
// due points (see Due).
const char* const WindowProbeModule = R"(
local Event = require 'Event'
local Input = require 'Input'
local ui = require 'CvGui'

-- The input frame stays on the stack only while this table keeps it.
local probe = { widgets = {}, keys = Input.CreateInputFrame("WindowProbe") }
local frame, previousFrame = nil, nil
local typing = false

-- ImGui's clock tells one frame from the next.
local function enterFrame()
	local now = ui.GetTime()
	if now == frame then return end
	frame, previousFrame = now, frame
	if ui.WantTextInput() ~= typing then
		typing = not typing
		print("Probe: text input " .. (typing and "on" or "off"))
	end
end

-- A widget is reported once it has kept its rectangle for two frames (the
-- first frames of a window lay it out anew), and again when it moves or
-- comes back after a frame without it.
local function report(label)
	enterFrame()
	local min, max = ui.GetItemRect()
	local rect = string.format("%d %d %d %d", math.floor(min.x), math.floor(min.y), math.floor(max.x),
		math.floor(max.y))
	local widget = probe.widgets[label]
	if not widget or (widget.frame ~= frame and widget.frame ~= previousFrame) then
		widget = {}
		probe.widgets[label] = widget
	end
	if widget.rect ~= rect then
		widget.rect, widget.frames = rect, 0
	end
	if widget.frame ~= frame then
		widget.frame, widget.frames = frame, widget.frames + 1
	end
	if widget.frames >= 2 and widget.reported ~= rect then
		widget.reported = rect
		print("Probe: widget " .. label .. " at " .. rect)
	end
end

local function reported(label, ...)
	report(label)
	return ...
end

for _, name in ipairs({ "Button", "Selectable", "InputText", "CollapsingHeader" }) do
	local draw = ui[name]
	ui[name] = function(label, ...)
		return reported(label, draw(label, ...))
	end
end

for name, code in pairs(Input.keys) do
	local action = Input.RegisterActionBinding("WindowProbe_" .. name, "WindowProbe.Keys",
		{ activator = { key = code } })
	probe.keys:AddAction(action)
	action:OnPressed(function() print("Probe: key " .. name .. " down") end)
end
-- The keys are watched while a game runs; left on the stack, the frame would
-- be taken off it with a warning when the scripts end.
Event.Register("onGameStart", function() probe.keys:AddToStack() end)
Event.Register("onGameEnd", function() probe.keys:RemoveFromStack() end)

-- A click is taken once the interface has seen the button go up: a frame of
-- the main menu or of a game reports it, so that a test's next click can't
-- fall in the same frames (the interface would see the button held down
-- from one click to the next, and neither would click).
do
	local handlers = require('Engine').cvgui.handlers
	for _, name in ipairs({ "mainMenu", "game" }) do
		local draw = handlers[name]
		handlers[name] = function(...)
			if ui.IsMouseReleased(0) then print("Probe: mouse up") end
			return draw(...)
		end
	end
end

-- The clock that tests count due points by: how many frames of a running
-- game's interface there were, and the game time, every tenth frame and
-- every frame a game second or more after the last report (slow frames).
do
	local Game = require 'Game'
	local handlers = require('Engine').cvgui.handlers
	local game, frames, reportedFrame, reportedTime = handlers.game, 0, 0, nil
	handlers.game = function(...)
		frames = frames + 1
		local now = Game.time
		if frames >= reportedFrame + 10 or not reportedTime or now >= reportedTime + 1 then
			reportedFrame, reportedTime = frames, now
			print(string.format("Probe: clock frame %d time %.2f", frames, now))
		end
		return game(...)
	end
end
)";

// The rectangle in the last report of the widget past `from`.
std::optional<WidgetRect> LastWidgetReport(const std::string& log, const std::string& label, size_t from) {
    const std::string line = ProbeWidgetLine + label + " at ";
    const size_t at = log.rfind(line);
    WidgetRect rect;
    if (at == std::string::npos || at < from ||
        std::sscanf(log.c_str() + at + line.size(), "%d %d %d %d", &rect.x0, &rect.y0, &rect.x1, &rect.y1) !=
            4)
        return std::nullopt;
    return rect;
}

// The test clock, a module of every test user folder's game data: a new
// game starts at TestClockStart, whenever the test runs.
std::string TestClockModule() {
    return "local start = " + TestClockStart() + "\n" +
           "util.standardGameStartTime = function() return start end\n";
}

} // namespace

std::string LogTextAfter(const std::string& log, const std::string& marker) {
    const size_t at = log.find(marker);
    if (at == std::string::npos)
        return {};
    const size_t start = at + marker.size();
    return log.substr(start, log.find('\n', start) - start);
}

bool WaitForLogText(const ProgramRun& run, const std::string& text, size_t from, int seconds) {
    return PollLog(run, "\"" + text + "\" in the log", from, {}, seconds,
                   [&](const std::string& log) { return log.find(text, from) != std::string::npos; });
}

bool WaitForLogText(const ProgramRun& run, const std::string& text, size_t from, const Due& due) {
    return WaitForLogText(run, text, from, due, from);
}

bool WaitForLogText(const ProgramRun& run, const std::string& text, size_t from, const Due& due,
                    size_t dueFrom) {
    return PollLog(run, "\"" + text + "\" in the log", dueFrom, due, ProgramDeadlineSeconds,
                   [&](const std::string& log) { return log.find(text, from) != std::string::npos; });
}

std::optional<WidgetRect> WaitForWidget(const ProgramRun& run, const std::string& label, size_t from) {
    std::optional<WidgetRect> rect;
    PollLog(run, "the widget " + label, from, {}, ProgramDeadlineSeconds, [&](const std::string& log) {
        rect = LastWidgetReport(log, label, from);
        return rect.has_value();
    });
    return rect;
}

bool ClickWidget(const OwnDisplay& display, const ProgramRun& run, const std::string& label, size_t from) {
    const std::optional<WidgetRect> rect = WaitForWidget(run, label, from);
    return rect && Click(display, run, (rect->x0 + rect->x1) / 2, (rect->y0 + rect->y1) / 2) == 0;
}

bool PressKey(const OwnDisplay& display, const ProgramRun& run, const std::string& key) {
    std::string name = key;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    const size_t from = LogSize(run);
    if (InWindow(display, run, {"keydown", key}) != 0)
        return false;
    const bool taken = WaitForLogText(run, ProbeKeyLine + name + " down\n", from, Due{.frames = 60});
    return InWindow(display, run, {"keyup", key}) == 0 && taken;
}

bool WaitForUserFile(const ProgramRun& run, const std::string& name) {
    const std::filesystem::path path = std::filesystem::path(run.UserDir()) / name;
    return run.WaitFor("the user file " + name, [&] { return std::filesystem::exists(path); });
}

bool WaitUntil(const ProgramRun& run, const std::string& what, const std::function<bool()>& holds,
               const Due& due, size_t from) {
    return PollLog(run, what, from, due, ProgramDeadlineSeconds, [&](const std::string&) { return holds(); });
}

bool TypeText(const OwnDisplay& display, const ProgramRun& run, const std::string& text) {
    return InWindow(display, run, {"type", text}) == 0;
}

TestUserFolder::TestUserFolder(const std::string& mod, const std::string& module, ModuleSource source) {
    std::string path = (std::filesystem::temp_directory_path() / ("corvane-" + mod + "-XXXXXX")).string();
    if (!::mkdtemp(path.data()))
        return;
    m_path = path;
    const std::filesystem::path modules = m_path / "Corvane/mods" / mod / "modules";
    std::filesystem::create_directories(modules);
    // The game's data as the program finds it, linked file by file (copied
    // where links can't be made), with the test's game modules added.
    const std::filesystem::path data = m_path / ProgramFolderName / "data";
    std::filesystem::create_directories(data.parent_path());
    std::error_code linked;
    std::filesystem::copy(
        CORVANE_SOURCE_DIR "/data", data,
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::create_hard_links, linked);
    if (linked) {
        std::filesystem::remove_all(data);
        std::filesystem::copy(CORVANE_SOURCE_DIR "/data", data, std::filesystem::copy_options::recursive);
    }
    std::ofstream(data / "modules/windowprobe.lua") << WindowProbeModule;
    std::ofstream(data / "modules/testclock.lua") << TestClockModule();
    if (!module.empty())
        std::ofstream((source == ModuleSource::Mod ? modules : data / "modules") / (mod + ".lua")) << module;
}

TestUserFolder::~TestUserFolder() {
    if (!m_path.empty())
        std::filesystem::remove_all(m_path);
}

void AddModFile(const TestUserFolder& home, const std::string& mod, const std::string& path,
                const std::string& text) {
    const std::filesystem::path file = home.Path() / "Corvane/mods" / mod / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

ProgramRun::EnvChanges UserFolderEnv(const TestUserFolder& home) {
    ProgramRun::EnvChanges env = WindowedRun;
    env["XDG_DATA_HOME"] = home.Path().string();
    return env;
}

ProgramRun::EnvChanges WindowedEnv(const OwnDisplay& display, const TestUserFolder& home) {
    ProgramRun::EnvChanges env = UserFolderEnv(home);
    env["DISPLAY"] = display.Name();
    return env;
}

std::vector<std::string> WindowedGameArgs(const std::string& mode, int stepsPerFrame) {
    // The setting counts one more than the steps a frame runs.
    return {mode,
            "ScrWidth=960",
            "ScrHeight=600",
            SingleSampled,
            PickedHeadtrackingPort,
            "MaxPhysicsCyclesPerRender=" + std::to_string(stepsPerFrame + 1)};
}

std::vector<std::string> Multisampled(std::vector<std::string> args) {
    std::erase(args, std::string(SingleSampled));
    return args;
}

std::string GameStartAt(int year, int month, int day, int hour, int minute, int second) {
    return "(util.timePartsToGameTime(" + std::to_string(year + 1200) + ", " + std::to_string(month) + ", " +
           std::to_string(day) + ", " + std::to_string(hour) + ", " + std::to_string(minute) + ", " +
           std::to_string(second) + ") + 1)";
}

std::string TestClockStart() {
    return GameStartAt(2026, 12, 16, 7, 1, 20);
}

std::string StartGameModule(const std::string& path, const std::string& start) {
    return R"(
local Engine = require 'Engine'
local Event = require 'Event'
local Game = require 'Game'

local started = false
Event.Register('onEnterMainMenu', function()
	if started then return end
	started = true
	local SystemPath = require 'SystemPath'
	Game.StartGame()" +
           path + ", " + start + R"(, 'courier')
end)
)";
}

std::string SolBodyPath(const std::string& body) {
    return R"((function()
		for _, path in pairs(SystemPath.New(0, 0, 0, 0):GetStarSystem():GetBodyPaths()) do
			if path:GetSystemBody().name == ')" +
           body + R"(' then return path end
		end
	end)())";
}

std::string StartInOrbitModule(const std::string& body) {
    return StartGameModule(SolBodyPath(body));
}

std::string StartDockedAtMarsModule(const std::string& start) {
    return StartGameModule("SystemPath.New(0, 0, 0, 0, 18)", start);
}
