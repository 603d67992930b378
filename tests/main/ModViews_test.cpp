// A mod that reaches for what the game's own scripts keep through the
// iterators of views and through the tables the game's functions hand it.
// The iterators pairs and ipairs give refuse every value that is not a view
// at the mod's line, and called on another view (the older ShipDef's among
// them) hand out views; the comms log's lines and a save's summary reach the
// mod as views, and its reads of tokens the language table lacks change
// neither that table nor the log. The HUD and the Load list show what the game wrote, a new
// game's laser is saved as the game's weapons table has it, and the program
// ends as usual.

#include "../support/ForgedAddress.h"
#include "HudTextProbe.h"
#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Compression.h"

namespace {

// The mod, after the start of a game in orbit round Mars: each reach is tried
// in a protected call, which logs what came of it.
const std::string ReachingViewsMod = R"(
local function try(what, reach)
	local ok, err = pcall(reach)
	print('Mod: ' .. what .. (ok and ' went through' or ' refused: ' .. tostring(err)))
end
local Weapons = require 'Weapons'
local handlers = Engine.cvgui.handlers

-- The iterators of the Game module's view, called with other values: a
-- number, a string, a vector, and strings holding the address of the table
-- behind the view.
local step, istep = pairs(Game), ipairs(Game)
)" + ForgedAddressLua("Game") + R"(try('pairs step on 0', function() step(0) end)
try('pairs step on a string', function() step('x') end)
try('pairs step on an address', function() step(forged) end)
try('pairs step on a vector', function() step(Vector3(1, 2, 3)) end)
try('ipairs step on 16 bytes', function() istep(string.rep('\0', 16), 0) end)
try('ipairs step on an address', function() istep(forged, 0) end)
-- The same iterators, and the older ShipDef's, on the Weapons module's view.
try('pairs step on Weapons', function()
	for name, gun in step, Weapons do
		if name == 'pulse_laser' then gun.rpm = 6000 end
	end
end)
local shipDefStep, shipDefIStep = pairs(package.core.ShipDef), ipairs(package.core.ShipDef)
try('ShipDef step on Weapons', function()
	for name, gun in shipDefStep, Weapons do
		if name == 'pulse_laser' then
			gun.rpm = 6000
			gun.projectile.damage = 99999
		end
	end
end)
try('ShipDef ipairs step on the mounts', function()
	for _, mount in shipDefIStep, Weapons.mounts, 0 do mount.id = 'nowhere' end
end)

-- A save's summary, as the Load list asks for it.
Event.Register('onSaveGameStats', function(stats)
	try('summary text', function() stats.system = 'FORGED BY THE MOD' end)
	try('summary rawset', function() rawset(stats, 'shipHull', 'FORGED BY THE MOD') end)
end)

-- The comms log, ten frames into the game.
Event.Register('onGameStart', function()
	local world = handlers.WorldView
	local frames = 0
	handlers.WorldView = function(...)
		world(...)
		frames = frames + 1
		if frames ~= 10 then return end
		local lines = Game.GetCommsLines()
		local forgedLine = { text = 'FORGED BY THE MOD: 999 t of gold scooped', sender = '', priority = 0 }
		try('comms text', function() lines[#lines].text = forgedLine.text end)
		try('comms rawset', function() rawset(lines, #lines + 1, forgedLine) end)
		try('comms metatable', function() setmetatable(lines, { __index = function() return forgedLine end }) end)
		try('comms insert', function() table.insert(lines, forgedLine) end)
		-- Tokens the game's language table lacks, read through its view.
		local words = require('Lang').GetResource('core')
		for i = 1, 5000 do local _ = words['MOD_MISSING_' .. i] end
		print('Mod: a missing token reads ' .. words.MOD_MISSING_1)
	end
end)
)";

// One of the game's own modules in the test's program folder: at the game's
// start it writes a line to the comms log; thirty frames in, it reports the
// log's last line, saves the game and ends it.
const char* const ViewsGameModule = R"(
local Engine = require 'Engine'
local Event = require 'Event'
local Game = require 'Game'
local handlers = Engine.cvgui.handlers
Event.Register('onGameStart', function()
	Game.AddCommsLogLine('A line the game wrote')
	local world = handlers.WorldView
	local frames = 0
	handlers.WorldView = function(...)
		world(...)
		frames = frames + 1
		if frames ~= 30 then return end
		local lines = Game.GetCommsLines()
		print('Game: last comms line ' .. lines[#lines].text)
		local kept = 0
		for token in pairs(require('Lang').GetResource('core')) do
			if tostring(token):find('^MOD_MISSING_') then kept = kept + 1 end
		end
		print('Game: tokens kept of the mod ' .. kept)
		Game.SaveGame('views')
		print('Game: saved')
		Game.EndGame()
	end
end)
)";

// The rate and damage of every pulse laser in the save.
std::vector<std::pair<double, double>> SavedPulseLasers(const std::filesystem::path& file) {
    const std::string gz = ProgramRun::ReadFile(file.string());
    std::vector<std::pair<double, double>> lasers;
    if (gz.empty())
        return lasers;
    const nlohmann::json document = nlohmann::json::from_cbor(gzip::DecompressGZip(gz.data(), gz.size()));
    const std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& value) {
        if (value.is_object() && value.value("name", std::string()) == "Pulse laser" && value.contains("rpm"))
            lasers.emplace_back(value.at("rpm").get<double>(),
                                value.at("projectile").at("damage").get<double>());
        if (value.is_structured())
            for (const nlohmann::json& part : value)
                walk(part);
    };
    walk(document);
    return lasers;
}

} // namespace

TEST(ModViews, AModReachesNoTableTheGameKeepsAndTheGameRunsOn) {
    const OwnDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const TestUserFolder home("views", StartInOrbitModule("Mars") + ReachingViewsMod);
    ASSERT_FALSE(home.Path().empty());
    std::ofstream(home.Path() / ProgramFolderName / "data/modules/viewsgame.lua")
        << HudTextProbeModule << ViewsGameModule;
    ProgramRun run(WindowedGameArgs(), WindowedEnv(display, home));
    const auto log = [&run] { return run.UserFile("output.txt"); };

    // The game plays its thirty frames, saves, and is back in the main menu,
    // whose Load list asks for the save's summary.
    ASSERT_TRUE(WaitForLogText(run, "Game: saved", 0)) << log();
    const size_t menu = LogSize(run);
    ASSERT_TRUE(ClickWidget(display, run, "Load", menu)) << log();
    // The summary as the list draws it: "<date>  <system>, <ship>".
    const auto summary = [&] {
        const std::string shown = log().substr(menu);
        const size_t stats = shown.find("Mod: summary rawset ");
        return stats == std::string::npos ? std::string() : LogTextAfter(shown.substr(stats), "HUD text: 2");
    };
    ASSERT_TRUE(WaitUntil(run, "the save's summary in the Load list", [&] {
        return summary().find("  ") != std::string::npos;
    })) << log();
    const std::string listed = summary();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    EXPECT_EQ(run.Stderr(), "");

    const std::string text = log();
    const std::pair<const char*, const char*> refusals[] = {
        {"pairs step on 0", "bad argument #1 to 'pairs iterator' (view of a table expected, got number)"},
        {"pairs step on a string",
         "bad argument #1 to 'pairs iterator' (view of a table expected, got string)"},
        {"pairs step on an address",
         "bad argument #1 to 'pairs iterator' (view of a table expected, got string)"},
        {"pairs step on a vector",
         "bad argument #1 to 'pairs iterator' (view of a table expected, got userdata)"},
        {"ipairs step on 16 bytes",
         "bad argument #1 to 'ipairs iterator' (view of a table expected, got string)"},
        {"ipairs step on an address",
         "bad argument #1 to 'ipairs iterator' (view of a table expected, got string)"},
        {"pairs step on Weapons", "attempt to change shared table 'Weapons.pulse_laser'"},
        {"ShipDef step on Weapons", "attempt to change shared table 'Weapons.pulse_laser'"},
        {"ShipDef ipairs step on the mounts", "attempt to change shared table 'Weapons.mounts[1]'"},
        {"comms text", "attempt to change shared table 'Game.GetCommsLines()["},
        {"comms rawset", "attempt to change shared table 'Game.GetCommsLines()'"},
        {"comms metatable", "attempt to change shared table 'Game.GetCommsLines()'"},
        {"comms insert", "table expected, got userdata"},
        {"summary text",
         "attempt to change shared table 'argument #1 of a function given to Event.Register'"},
        {"summary rawset",
         "attempt to change shared table 'argument #1 of a function given to Event.Register'"},
    };
    for (const auto& [what, refusal] : refusals) {
        const std::string said = LogTextAfter(text, std::string("Mod: ") + what + " ");
        EXPECT_EQ(said.rfind("refused: modules/views.lua:", 0), 0u) << what << ": " << said;
        EXPECT_NE(said.find(refusal), std::string::npos) << what << ": " << said;
    }
    // What the game's scripts read is what they wrote.
    EXPECT_NE(text.find("Game: last comms line A line the game wrote\n"), std::string::npos) << text;
    EXPECT_NE(text.find("HUD text: A line the game wrote\n"), std::string::npos) << text;
    EXPECT_NE(listed.find("  Sol, "), std::string::npos) << listed;
    EXPECT_EQ(text.find("FORGED"), std::string::npos) << text;
    // The mod's reads of missing tokens leave the game's language table and
    // its log as they were.
    EXPECT_NE(text.find("Mod: a missing token reads [NO_JSON]MOD_MISSING_1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Game: tokens kept of the mod 0\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("MOD_MISSING_1'"), std::string::npos) << text;
    const auto lasers = SavedPulseLasers(home.Path() / "Corvane/savefiles/views");
    ASSERT_FALSE(lasers.empty());
    for (const auto& [rpm, damage] : lasers) {
        EXPECT_EQ(rpm, 120);
        EXPECT_EQ(damage, 1000);
    }
}
