// End-to-end runs of the program's long modes: the galaxy dump and the game.

#include "ProgramRun.h"
#include "ProgramWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sched.h>
#include <string>

TEST(ProgramModes, GalaxyDumpIsTheSameForEveryRunAndWorkerCount) {
    // To a file with one worker, to standard output with three: identical
    // text, and nothing else on standard output.
    ProgramRun toFile({"-gd", "{dir}/dump.txt", "1", "6,2,0", "WorkerThreads=1"});
    const int fileStatus = toFile.Wait();
    ASSERT_EQ(fileStatus, 0) << toFile.Stderr();
    const std::string fromFile = ProgramRun::ReadFile(toFile.Dir() + "/dump.txt");
    EXPECT_EQ(toFile.Stdout(), "");

    ProgramRun toStdout({"-gd", "-", "1", "6,2,0", "WorkerThreads=3"});
    ASSERT_EQ(toStdout.Wait(), 0) << toStdout.Stderr();
    // Sectors 5..7, 1..3, -1..1, with generated star systems in them.
    EXPECT_EQ(fromFile.find("Sector(5,1,-1) {"), 0u);
    EXPECT_NE(fromFile.find("Sector(7,3,1) {"), std::string::npos);
    EXPECT_NE(fromFile.find("StarSystem {"), std::string::npos);
    EXPECT_EQ(toStdout.Stdout(), fromFile);
}

TEST(ProgramModes, GalaxyDumpWriteFailureIsReported) {
    ProgramRun run({"-gd", "/dev/full", "0"});
    const int status = run.Wait();
    EXPECT_EQ(status, 1);
    EXPECT_NE(run.Stderr().find("corvane: writing to \"/dev/full\" failed: No space left on device"),
              std::string::npos)
        << run.Stderr();
}

TEST(ProgramModes, GalaxyDumpStopsPromptlyOnASignal) {
    // A radius of 1000 would write for hours. Either signal stops it, with or
    // without SDL's own handlers; the output is closed after whole lines and
    // the program shuts down in order.
    struct Case {
        int signal;
        bool sdlHandlers;
    };
    for (const Case c : {Case{SIGTERM, true}, Case{SIGINT, false}}) {
        ProgramRun::EnvChanges env;
        if (c.sdlHandlers)
            env["SDL_NO_SIGNAL_HANDLERS"] = std::nullopt;
        ProgramRun run({"-gd", "{dir}/dump.txt", "1000"}, env);
        const std::string dump = run.Dir() + "/dump.txt";
        ASSERT_TRUE(run.WaitFor("100 000 bytes of the dump", [&] {
            return ProgramRun::ReadFile(dump).size() >= 100000;
        })) << run.Stderr();
        run.Signal(c.signal);
        EXPECT_EQ(run.Wait(30), 128 + c.signal) << c.signal << run.Stderr();
        EXPECT_NE(run.Stderr().find("corvane: galaxy dump to \"" + dump + "\" stopped by a signal"),
                  std::string::npos)
            << run.Stderr();
        const std::string text = ProgramRun::ReadFile(dump);
        EXPECT_EQ(text.back(), '\n');
        EXPECT_NE(run.UserFile("output.txt").find("Cv shutting down."), std::string::npos);
    }
}

TEST(ProgramModes, GameRunsToTheMainMenuAndEndsInOrderOnTerminate) {
    // On the test's display; SDL turns the terminate signal into a quit event.
    ProgramRun run({}, WindowedRun);
    ASSERT_TRUE(run.WaitForUserFileText("output.txt", FirstMenuFrame)) << run.Stderr();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    const std::string log = run.UserFile("output.txt");
    const size_t startup = log.find("Engine startup took");
    const size_t loaded = log.find("Corvane loading took");
    const size_t firstMenuFrame = log.find(FirstMenuFrame);
    const size_t shutdown = log.find("Cv shutting down.");
    ASSERT_NE(startup, std::string::npos) << log;
    ASSERT_NE(shutdown, std::string::npos) << log;
    EXPECT_LT(startup, loaded);
    EXPECT_LT(loaded, firstMenuFrame);
    EXPECT_LT(firstMenuFrame, shutdown);
    // The renderer's report, written when the window opened.
    EXPECT_NE(run.UserFile("opengl.txt"), "");
    const size_t galaxy = log.find("]: GalaxyGenerator::Init() started");
    const size_t faces = log.find("]: FaceParts::Init() started");
    const size_t models = log.find("]: new ModelCache started");
    ASSERT_NE(galaxy, std::string::npos) << log;
    EXPECT_LT(galaxy, faces) << log;
    EXPECT_LT(faces, models) << log;
    EXPECT_NE(log.find("Face Generation source images loaded."), std::string::npos) << log;
    // Ship definitions are loaded before the scripts start.
    const size_t shipTypes = log.find("ShipType::Init()\n");
    ASSERT_NE(shipTypes, std::string::npos) << log;
    EXPECT_LT(shipTypes, log.find("Lua::Init()\n"));
    // A clean start has nothing to warn about.
    EXPECT_EQ(run.Stderr(), "");
}

TEST(ProgramModes, WorkerThreadsSettingIsClamped) {
    // The processors this process may run on.
    cpu_set_t set;
    ASSERT_EQ(::sched_getaffinity(0, sizeof(set), &set), 0);
    const long processors = CPU_COUNT(&set);
    const long perProcessor = std::min(std::max(processors - 1, 1L), 64L);
    struct Case {
        const char* setting;
        long workers;
        const char* warning; // on standard error; "" for none
    };
    const Case cases[] = {
        {"WorkerThreads=0", perProcessor, ""},
        {"WorkerThreads=3", 3, ""},
        {"WorkerThreads=-3", perProcessor, ""},
        {"WorkerThreads=100000", 64,
         "Warning: WorkerThreads 100000 is more than the program uses: starting 64\n"},
    };
    for (const Case& c : cases) {
        ProgramRun run({"-gd", "{dir}/dump.txt", "0", "0,0,0", c.setting});
        EXPECT_EQ(run.Wait(), 0) << c.setting << run.Stderr();
        EXPECT_NE(run.UserFile("output.txt").find("started " + std::to_string(c.workers) + " worker threads"),
                  std::string::npos)
            << c.setting;
        EXPECT_EQ(run.Stderr(), c.warning) << c.setting;
    }
}
