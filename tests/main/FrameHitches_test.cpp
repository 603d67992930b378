// Every frame of a player's first minutes, timed: New game at Mars, the
// station screen, Launch, a hyperjump to Barnard's Star and the arrival. A
// mod's module notes each frame's time as the program measured it (from the
// game's first frame on, the world view's, then the station screen's), with
// the view, the flight state and what the scripts heard in it, and once the
// player has arrived it writes the median and the worst frames to the log.
// The test checks that the journey happened, and that the station's city,
// every shader and shader variant the journey draws with and the station
// screen's images were made or first drawn in the game's first frame, not in
// one the player sees; the figures are for reading. It prints, for each of
// the worst frames, the program's log lines written in that frame: what was
// made then.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Each frame's handler marks the log ("Frame: <n>"); the frame's record gets
// its time at the next frame, which the program measures as its last
// frame's. Once flying it raises the landing gear and, once it is up,
// starts the jump; some frames after the arrival it reports.
const std::string HitchesModule = R"lua(
local Engine = require 'Engine'
local Event = require 'Event'
local Game = require 'Game'
local SystemPath = require 'SystemPath'
local handlers = Engine.cvgui.handlers

local frames, current, arrivedAt, reported, raising, jumped = {}, nil, nil, false, false, false
local framesAfterArrival = 120

local function note(what)
	if current then
		current.events = current.events and (current.events .. ", " .. what) or what
	end
	print("Frames: " .. what)
end

Event.Register("onViewChanged", function(view) note("view " .. view) end)
Event.Register("onPlayerUndocked", function() note("undocked") end)
Event.Register("onLeaveSystem", function(ship)
	if ship == Game.player then note("left " .. Game.system.name) end
end)
Event.Register("onEnterSystem", function(ship)
	if ship == Game.player then
		note("arrived in " .. Game.system.name)
		arrivedAt = #frames
	end
end)

)lua" + std::string(BarnardsStarFunction) +
                                  R"lua(
local function jump(player)
	local target = barnard()
	local drive = player:GetInstalledHyperdrive()
	local range = drive:GetMaximumRange(player)
	local duration = drive:GetDuration(player, Game.system.path:DistanceTo(target), range)
	note("jump " .. player:InitiateHyperjumpTo(target, 5, duration, {}))
end

local function report()
	local times = {}
	for i, f in ipairs(frames) do times[i] = f.ms end
	table.sort(times)
	local median = times[math.floor((#times + 1) / 2)]
	print(string.format("Frames: %d frames, median %.1f ms, worst %.1f ms (%.1fx the median)",
		#times, median, times[#times], times[#times] / median))
	-- The game's first frame makes the world view current and draws its scene
	-- once behind the station screen; the frames after it are the ones to judge.
	local after = 0
	for i = 2, #frames do after = math.max(after, frames[i].ms) end
	print(string.format("Frames: after the first frame, worst %.1f ms (%.1fx the median)", after, after / median))
	-- Hyperspace draws little, and its many frames pull the median down:
	-- the frames out of it, for comparison.
	local outside = {}
	for i = 2, #frames do
		if frames[i].state ~= "HYPERSPACE" then outside[#outside + 1] = frames[i].ms end
	end
	table.sort(outside)
	if #outside > 0 then
		local m = outside[math.floor((#outside + 1) / 2)]
		print(string.format("Frames: out of hyperspace, %d frames, median %.1f ms, worst %.1f ms (%.1fx)",
			#outside, m, outside[#outside], outside[#outside] / m))
	end
	-- Each system's flight frames apart: the start's, near a planet, draw
	-- more than the arrival's in open space.
	for _, name in ipairs({"Sol", "Barnard's Star"}) do
		local flying = {}
		for i = 2, #frames do
			local f = frames[i]
			if f.system == name and f.state == "FLYING" and f.view == "WorldView" then flying[#flying + 1] = f.ms end
		end
		table.sort(flying)
		if #flying > 0 then
			print(string.format("Frames: flying in %s, %d frames, median %.1f ms, worst %.1f ms", name,
				#flying, flying[math.floor((#flying + 1) / 2)], flying[#flying]))
		end
	end
	-- The station screen's second frame is the first to show the contact's
	-- face and the player's ship (its new window is hidden in the first):
	-- judged against the station screen's frames after it.
	local station = {}
	for i = 3, #frames do
		if frames[i].view == "StationView" then station[#station + 1] = frames[i].ms end
	end
	table.sort(station)
	if #station > 0 and frames[2].view == "StationView" then
		local m = station[math.floor((#station + 1) / 2)]
		print(string.format("Frames: station screen, second frame %.1f ms, %.2fx the median of the %d frames after it",
			frames[2].ms, frames[2].ms / m, #station))
	end
	local order = {}
	for i = 1, #frames do order[i] = i end
	table.sort(order, function(a, b) return frames[a].ms > frames[b].ms end)
	for k = 1, math.min(10, #order) do
		local f = frames[order[k]]
		print(string.format("Frames: worst %d: frame %d %.1f ms (%.1fx) in %s, %s%s", k, f.index, f.ms,
			f.ms / median, f.view, f.state, f.events and (": " .. f.events) or ""))
	end
	print("Frames: reported")
end

local inner = handlers.game
handlers.game = function(dt)
	inner(dt)
	local player = Game.player
	if reported or not player then return end
	if current then current.ms = Engine.frameTime * 1000 end
	local view = Game.CurrentView()
	if arrivedAt and #frames - arrivedAt >= framesAfterArrival then
		reported = true
		report()
		return
	end
	local state = player:GetFlightState()
	if not jumped and state == "FLYING" then
		if not raising and player:GetWheelState() > 0 then
			raising = true
			player:ToggleWheelState()
		elseif player:GetWheelState() == 0 then
			jumped = true
			jump(player)
		end
	end
	current = { index = #frames + 1, view = view, state = state, system = Game.system and Game.system.name }
	frames[#frames + 1] = current
	print("Frame: " .. current.index)
end
)lua";

// The log's lines written in frame n: after the mark of frame n - 1 (for
// the first frame, from the game loop's start, which it includes) up to the
// mark of frame n + 1, whose handler sees frame n's time.
std::string LinesOfFrame(const std::string& log, int n) {
    size_t from =
        log.find(n > 1 ? "Frame: " + std::to_string(n - 1) + "\n" : std::string("GameLoop::Start()"));
    if (from == std::string::npos)
        return {};
    from = log.find('\n', from) + 1;
    const size_t to = log.find("Frame: " + std::to_string(n + 1) + "\n", from);
    std::string lines;
    std::istringstream in(log.substr(from, to == std::string::npos ? std::string::npos : to - from));
    for (std::string line; std::getline(in, line);)
        if (line.find("Frame: ") == std::string::npos)
            lines += "      " + line + "\n";
    return lines;
}

// The frame numbers of the report's worst frames.
std::vector<int> WorstFrames(const std::string& log) {
    std::vector<int> worst;
    for (size_t at = log.find("Frames: worst "); at != std::string::npos;
         at = log.find("Frames: worst ", at + 1)) {
        const size_t frame = log.find(": frame ", at);
        if (frame != std::string::npos)
            worst.push_back(std::stoi(log.substr(frame + 8)));
    }
    return worst;
}

} // namespace

TEST(FrameHitches, NewGameLaunchJumpAndArrivalAreTimedFrameByFrame) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const TestUserFolder home("hitches", HitchesModule);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), WindowedEnv(display, home));
    ASSERT_TRUE(run.WaitForUserFileText("output.txt", FirstMenuFrame)) << run.Stderr();
    auto log = [&run] { return run.UserFile("output.txt"); };

    ASSERT_TRUE(ClickWidget(display, run, "New game")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Frames: view StationView", 0)) << log();
    const size_t docked = LogSize(run);
    ASSERT_TRUE(ClickWidget(display, run, "Launch")) << log();
    ASSERT_TRUE(WaitForLogText(run, "Frames: undocked", docked)) << log();
    ASSERT_TRUE(WaitForLogText(run, "Frames: jump OK", docked)) << log();
    ASSERT_TRUE(WaitForLogText(run, "Frames: left Sol", docked)) << log();
    ASSERT_TRUE(WaitForLogText(run, "Frames: arrived in Barnard's Star", docked)) << log();
    ASSERT_TRUE(WaitForLogText(run, "Frames: reported", docked)) << log();

    const std::string text = log();
    // The world is drawn unseen in the game's first frame, behind the
    // station screen: the station's city is made then, not at the launch.
    EXPECT_LT(text.find("Generating City"), text.find("Frames: undocked"));
    // So are the shaders of the planets, stars and gas giants, here and in
    // the next system, which only show some frames after the launch, and
    // each variant of a shader the journey draws with (its lights, its
    // surface's water or lava): a variant the driver builds later makes the
    // frame that first shows it a hitch, as a new shader does.
    const size_t firstFrame = text.find("Frame: 1\n");
    for (const char* made : {"Created shader", "Built program"}) {
        const size_t late = text.find(made, firstFrame);
        EXPECT_EQ(late, std::string::npos) << text.substr(late, text.find('\n', late) - late);
    }
    // Nor does the driver build its code for drawing the face and the ship
    // in the station screen's second frame, the first to show them: the UI
    // draws each once, unseen, where it is made, in the first frame, behind
    // the new window's hidden first frame. (Without that the second frame
    // took 10 to 20 times as long as those after it; a frame's time is no
    // measure on a loaded machine, so the figures are for reading.)
    for (const char* what : {"face", "spinning model"}) {
        const std::string primed = std::string("Image of the ") + what + " drawn unseen where it is made";
        EXPECT_LT(text.find(primed), text.find("Frame: 1\n")) << primed << " in frame 1:\n"
                                                              << LinesOfFrame(text, 1);
    }
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find("Frames: ") != std::string::npos && line.find("Frames: reported") == std::string::npos)
            std::cout << line << "\n";
    for (int n : WorstFrames(text))
        std::cout << "  frame " << n << ":\n" << LinesOfFrame(text, n);

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_EQ(run.Stderr(), "");
}
