// A mod that raises values no text can hold whole: a table holding itself,
// tables doubled forty times, a plain message from a frame whose local holds
// a chain of 20 000 tables. Wherever the error reaches the game (the mod's
// top level, a UI handler, an event handler, a timer, its class's Serialize
// during a save) the program ends with a Fatal naming the mod's line, its
// text a few kilobytes at most; the chain's stack dump, which mods may ask
// for, is as bounded.

#include "../support/ScriptLines.h"
#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The fatal path writes the message, a stack dump and a traceback, each cut
// at 16 KB; standard error holds them once or twice (the log's echo).
constexpr size_t kMostStderrBytes = 160 * 1024;

// A main-menu handler of the mod's that draws the game's menu, then runs the body.
std::string MenuHandlerModule(const std::string& body) {
    return "local handlers = require('Engine').cvgui.handlers\n"
           "local menu = handlers.mainMenu\n"
           "handlers.mainMenu = function(...)\n"
           "\tmenu(...)\n" +
           body + "end\n";
}

const char* const kRaiseCycle = "\tlocal t = {}\n\tt[1] = t\n\terror(t)\n";

// Runs the mod until the program ends; expects status 1 and the Fatal that
// names the line of `module` holding `raise`, followed by `message`, in
// which a table met again shows as "[R]".
void ExpectFatalAt(const std::string& module, const std::string& raise, const std::string& message) {
    const TestUserFolder home("raiser", module);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), UserFolderEnv(home));
    EXPECT_EQ(run.Wait(), 1) << run.Report();
    const std::string err = run.Stderr();
    const std::string fatal =
        "Fatal: modules/raiser.lua:" + std::to_string(LineHolding(module, raise)) + ": " + message;
    EXPECT_NE(err.find(fatal), std::string::npos) << fatal << "\n" << err.substr(0, 2000);
    // Each table is written once: the repeated one is marked.
    EXPECT_NE(err.find("> [R]"), std::string::npos) << err.substr(0, 2000);
    EXPECT_LE(err.size(), kMostStderrBytes);
}

} // namespace

TEST(ModErrorValues, ATableHoldingItselfRaisedAtTheModulesTopLevel) {
    const std::string module = std::string("local t = {}\nt[1] = t\nerror(t)\n");
    ExpectFatalAt(module, "error(t)", "error object is a table value: <table (0x");
}

TEST(ModErrorValues, ATableHoldingItselfRaisedFromAUiHandler) {
    const std::string module = MenuHandlerModule(kRaiseCycle);
    ExpectFatalAt(module, "error(t)", "error object is a table value: <table (0x");
}

TEST(ModErrorValues, TablesDoubledFortyTimesRaisedFromAnEventHandler) {
    const std::string module = "require('Event').Register('onEnterMainMenu', function()\n"
                               "\tlocal t = {}\n"
                               "\tfor i = 1, 40 do t = {t, t} end\n"
                               "\terror(t)\n"
                               "end)\n";
    ExpectFatalAt(module, "error(t)", "error object is a table value: <table (0x");
}

// The mod asks for a stack dump with the chain in its frame (the game runs
// on), then raises a plain message whose fatal path dumps the same frame.
TEST(ModErrorValues, AMessageFromAFrameHoldingAChainOf20000Tables) {
    const std::string module =
        MenuHandlerModule("\tlocal chain = {}\n"
                          "\tfor i = 1, 20000 do chain = {chain} end\n"
                          "\tprint('Raiser: a dump of ' .. #debug.dumpstack() .. ' bytes')\n"
                          "\terror('deep below')\n");
    const TestUserFolder home("raiser", module);
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run(WindowedGameArgs(), UserFolderEnv(home));
    EXPECT_EQ(run.Wait(), 1) << run.Report();
    const std::string dumped = LogTextAfter(run.UserFile("output.txt"), "Raiser: a dump of ");
    ASSERT_FALSE(dumped.empty()) << run.Report();
    EXPECT_LE(std::stoul(dumped), 16384u + 16u) << dumped;
    const std::string fatal =
        "Fatal: modules/raiser.lua:" + std::to_string(LineHolding(module, "error('deep")) + ": deep below";
    EXPECT_NE(run.Stderr().find(fatal), std::string::npos) << fatal << "\n" << run.Stderr().substr(0, 2000);
    EXPECT_LE(run.Stderr().size(), kMostStderrBytes);
}

TEST(ModErrorValues, ATableHoldingItselfRaisedFromATimer) {
    const std::string module = StartInOrbitModule("Mars") +
                               "Event.Register('onGameStart', function()\n"
                               "\trequire('Timer'):CallAt(Game.time + 1, function()\n" +
                               kRaiseCycle + "\tend)\nend)\n";
    ExpectFatalAt(module, "error(t)", "error object is a table value: <table (0x");
}

TEST(ModErrorValues, ATableHoldingItselfRaisedBySerializeDuringASave) {
    const std::string module = StartInOrbitModule("Mars") +
                               "local Serializer = require 'Serializer'\n"
                               "local Kept = {}\n"
                               "local keptMeta = { class = 'RaiserKept', __index = Kept }\n"
                               "function Kept.Serialize()\n" +
                               kRaiseCycle +
                               "end\n"
                               "function Kept.Unserialize(data) return setmetatable(data, keptMeta) end\n"
                               "Serializer:RegisterClass('RaiserKept', Kept)\n"
                               "local state = { kept = setmetatable({}, keptMeta) }\n"
                               "Serializer:Register('Raiser', function() return state end, function() end)\n"
                               "Event.Register('onGameStart', function() Game.SaveGame('raised') end)\n";
    ExpectFatalAt(module, "error(t)", "error object is a table value: <table (0x");
}
