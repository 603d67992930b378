// Mods whose scripts never end or keep taking memory: the script is stopped
// and named, and the program starts, or ends with that message.

#include "ProgramRun.h"
#include "ProgramWindow.h"
#include "ThreadTimes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <utility>

namespace {

// The watch stops a call after 10 s of its thread's processor time: one
// still running after half as long again will not be stopped.
constexpr double kWatchedSeconds = 15;

} // namespace

TEST(RunawayScripts, StartUpDefinitionsThatNeverEndOrHoardAreSkipped) {
    // The module quits once the main menu is reached.
    const TestUserFolder home("hoarder", "local Engine = require 'Engine'\n"
                                         "require('Event').Register('onEnterMainMenu', Engine.Quit)\n");
    ASSERT_FALSE(home.Path().empty());
    AddModFile(home, "hoarder", "systems/spin.lua", "local n = 0\nwhile true do n = n + 1 end\n");
    AddModFile(home, "hoarder", "factions/greedy.lua",
               "local t = {}\nwhile true do t[#t + 1] = string.rep('x', 2^20) .. #t end\n");
    ProgramRun run({"-game", "ScriptMemoryLimitMB=192"}, UserFolderEnv(home));
    // The main thread's start-up to the menu takes some 10 s of its
    // processor time under the sanitizers, the stopped definition 10 s more.
    EXPECT_EQ(WaitForEndWithinProcessorTime(run, 45), 0) << run.Stderr();
    const std::string log = run.UserFile("output.txt");
    for (const char* line :
         {"Custom system definition systems/spin.lua failed and is skipped: "
          "systems/spin.lua:2: script stopped: one call ran longer than 10000 ms",
          "Faction definition factions/greedy.lua failed and is skipped: not enough memory: "
          "scripts may hold 192 MB together (setting ScriptMemoryLimitMB)",
          FirstMenuFrame, "Cv shutting down."})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST(RunawayScripts, AHandlerStuckInAPatternEndsTheProgramNamingItsScript) {
    // One pattern match that would backtrack for hours, in an event handler.
    const TestUserFolder home("matcher", "require('Event').Register('onEnterMainMenu', function()\n"
                                         "  print('Matcher: matching')\n"
                                         "  string.find(string.rep('a', 60), string.rep('a*', 60) .. 'b')\n"
                                         "end)\n");
    ASSERT_FALSE(home.Path().empty());
    ProgramRun run({}, UserFolderEnv(home));
    ASSERT_TRUE(WaitForLogText(run, "Matcher: matching", 0)) << run.Stderr();
    EXPECT_EQ(WaitForEndWithinProcessorTime(run, kWatchedSeconds), 1) << run.Stderr();
    EXPECT_NE(
        run.Stderr().find("Fatal: modules/matcher.lua:3: script stopped: one call ran longer than 10000 ms"),
        std::string::npos)
        << run.Stderr();
}

// The engine calls the event module's dispatcher, which calls the mod's
// handler: the line of the mod that asked for the memory is named.
TEST(RunawayScripts, AHandlerPastTheMemoryBoundEndsTheProgramNamingItsLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"  local kept = {}\n  while true do kept[#kept + 1] = string.rep('x', 2^20) .. #kept end\n",
         "modules/hoarder.lua:3: script stopped: not enough memory"},
        // Past what an int holds: one request past the bound.
        {"  print('Hoarder: ' .. #string.rep('x', 2^31))\n",
         "modules/hoarder.lua:2: script stopped: not enough memory"},
    };
    for (const auto& [body, expected] : cases) {
        const TestUserFolder home("hoarder",
                                  std::string("require('Event').Register('onEnterMainMenu', function()\n") +
                                      body + "end)\n");
        ASSERT_FALSE(home.Path().empty());
        ProgramRun run({"-game", "ScriptMemoryLimitMB=192"}, UserFolderEnv(home));
        EXPECT_EQ(run.Wait(), 1) << run.Stderr();
        EXPECT_NE(run.Stderr().find(std::string("Fatal: ") + expected +
                                    ": scripts may hold 192 MB together (setting ScriptMemoryLimitMB)"),
                  std::string::npos)
            << run.Stderr();
    }
}

namespace {

// A mod's name generator that never returns once the game asks it: the
// galaxy's start-up names two bodies on the main thread, the game's start
// asks for those of the systems around it on the workers.
const char* const kLoopingNameGen = "local NameGen, calls = {}, 0\n"
                                    "function NameGen.BodyName(body, rand)\n"
                                    "  calls = calls + 1\n"
                                    "  if calls <= 2 then return 'Started' .. calls end\n"
                                    "  print('NameGen: spinning')\n"
                                    "  while true do end\n"
                                    "end\n"
                                    "return NameGen\n";

class LoopingNameScript : public testing::Test {
protected:
    // What the mod does when the game starts, after saying so.
    explicit LoopingNameScript(const std::string& onGameStart = "")
        : m_home("namer", StartDockedAtMarsModule() + "Event.Register('onGameStart', function()\n" +
                              "  print('Game: started')\n" + onGameStart + "end)\n") {
        AddModFile(m_home, "namer", "namegen/NameGen.lua", kLoopingNameGen);
    }

    // Starts the program, sends it a terminate signal once the game has
    // started and a worker spins, and answers its log once it has ended in
    // order, its stop of the name script told there.
    std::string TerminatedWhileSpinning() {
        ProgramRun run({PickedHeadtrackingPort}, UserFolderEnv(m_home));
        EXPECT_TRUE(WaitForLogText(run, "NameGen: spinning", 0)) << run.UserFile("output.txt");
        EXPECT_TRUE(WaitForLogText(run, "Game: started", 0)) << run.UserFile("output.txt");
        run.Signal(SIGTERM);
        EXPECT_EQ(run.Wait(), 0) << run.Stderr();
        const std::string log = run.UserFile("output.txt");
        EXPECT_NE(
            log.find("NameGen.BodyName failed: namegen/NameGen.lua:6: script stopped: the program is ending"),
            std::string::npos)
            << log;
        return log;
    }

    TestUserFolder m_home;
};

// The mod holds the game's start until the script watch stops it, which it
// does once the program is asked to end: the game's first frame comes after.
class LoopingNameScriptHoldingTheStart : public LoopingNameScript {
protected:
    LoopingNameScriptHoldingTheStart() : LoopingNameScript("  while true do end\n") {}
};

} // namespace

// The watch stops the call after its limit on the worker's processor time;
// the script is not asked again, and the game ends in order when asked.
TEST_F(LoopingNameScript, IsStoppedOnItsWorkerAndNotAskedAgain) {
    ASSERT_FALSE(m_home.Path().empty());
    ProgramRun run({PickedHeadtrackingPort}, UserFolderEnv(m_home));
    ASSERT_TRUE(WaitForLogText(run, "NameGen: spinning", 0)) << run.UserFile("output.txt");
    const ThreadTimes spinning(run);
    const Due stopped{.passed = [&] { return spinning.MostByAWorkerSince() > kWatchedSeconds; }};
    ASSERT_TRUE(WaitForLogText(run, "NameGen.BodyName is not called again", 0, stopped))
        << run.UserFile("output.txt");
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    const std::string log = run.UserFile("output.txt");
    EXPECT_NE(log.find("NameGen.BodyName failed: namegen/NameGen.lua:6: script stopped: one call ran longer "
                       "than 10000 ms"),
              std::string::npos)
        << log;
    // Asked once only.
    const size_t first = log.find("NameGen: spinning");
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(log.find("NameGen: spinning", first + 1), std::string::npos) << log;
}

// A terminate signal while the worker spins in a started game: the call is
// stopped within the watch's grace, and the program ends in order instead of
// by its watchdog.
TEST_F(LoopingNameScript, ATerminateSignalStopsItAndTheProgramEndsInOrder) {
    ASSERT_FALSE(m_home.Path().empty());
    TerminatedWhileSpinning();
}

// A terminate signal before the game's first frame, whose drawing has a
// software renderer build the shaders of the whole system (seconds of the
// main thread under the sanitizers, more than the signal's grace on a loaded
// machine): that frame draws nothing, and the program ends in order while the
// worker still spins.
TEST_F(LoopingNameScriptHoldingTheStart, ATerminateSignalBeforeTheFirstFrameEndsItInOrderUndrawn) {
    ASSERT_FALSE(m_home.Path().empty());
    const std::string log = TerminatedWhileSpinning();
    EXPECT_EQ(log.find("World view drawn unseen"), std::string::npos) << log;
    EXPECT_NE(log.find("Cv shutting down."), std::string::npos) << log;
}
