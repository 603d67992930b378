#include "main/GalaxyDumpMode.h"

#include "app/CommandLine.h"
#include "bindings/LuaNameGen.h"
#include "core/Log.h"
#include "core/TerminateSignal.h"
#include "galaxy/Economy.h"
#include "galaxy/Galaxy.h"
#include "galaxy/GalaxyGenerator.h"
#include "lua/LuaManager.h"
#include "main/CvApp.h"
#include "main/ProgramStartup.h"
#include "main/Terminal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

int RunGalaxyDump(const CommandLine& commandLine) {
    const std::string& name = commandLine.dumpFile;
    // Before start-up, so that SDL leaves both signals to us: the dump reads
    // the flag and stops (SDL would turn them into quit events, which a dump
    // never reads).
    TerminateSignal::Catch(TerminateSignal::ProgramGrace);
    Cv::Init(commandLine.overrides, true);
    Lua::Init(Cv::app->GetAsyncJobQueue(), ProgramStartup::ScriptBindings());
    Economy::Init();
    LuaNameGen::Init();

    const bool toStdout = name == "-";
    FILE* out = toStdout ? stdout : std::fopen(name.c_str(), "w");
    if (!out) {
        const int error = errno;
        Terminal::Error("corvane: could not open \"%s\" for writing: %s\n", name, std::strerror(error));
        LuaNameGen::Uninit();
        Cv::Uninit();
        return 1;
    }

    RefCountedPtr<Galaxy> galaxy = GalaxyGenerator::CreateGalaxy(
        GalaxyGenerator::GetDefaultGeneratorName(), GalaxyGenerator::GetDefaultGeneratorVersion());
    const int* centre = commandLine.dumpCentre;
    // The galaxy stops at the first failed write and answers false. The star
    // systems are generated on the worker threads; the text is the same for
    // any number of them.
    errno = 0;
    const bool dumped = galaxy && galaxy->Dump(out, centre[0], centre[1], centre[2], commandLine.dumpRadius,
                                               Cv::app->GetTaskGraph(), &TerminateSignal::Requested());
    int error = errno;
    // A full disk may show only when the buffered rest is written out.
    const bool closed = toStdout ? std::fflush(out) == 0 && !std::ferror(out) : std::fclose(out) == 0;
    if (dumped && !closed)
        error = errno;
    const bool ok = dumped && closed;
    // The shell's convention: 128 and the signal that ended the program.
    const int stoppedBy = !dumped ? TerminateSignal::Received() : 0;
    if (stoppedBy)
        Terminal::Error("corvane: galaxy dump to \"%s\" stopped by a signal (%s)\n", name,
                        strsignal(stoppedBy));
    else if (!ok)
        Terminal::Error("corvane: writing to \"%s\" failed: %s\n", name, std::strerror(error));
    galaxy.Reset();
    LuaNameGen::Uninit();
    Cv::Uninit();
    TerminateSignal::Finished();
    return stoppedBy ? 128 + stoppedBy : ok ? 0 : 1;
}
