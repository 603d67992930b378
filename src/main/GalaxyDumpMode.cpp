#include "main/GalaxyDumpMode.h"

#include "app/CommandLine.h"
#include "core/Log.h"
#include "galaxy/Galaxy.h"
#include "galaxy/GalaxyGenerator.h"
#include "lua/LuaManager.h"
#include "main/CvApp.h"
#include "main/Terminal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The dump is the star systems' own text; the galaxy writes it once star
// systems are generated.
template <typename G>
bool WriteDump(G& galaxy, FILE* out, const int centre[3], int radius) {
    if constexpr (requires { galaxy.Dump(out, centre[0], centre[1], centre[2], radius); }) {
        return galaxy.Dump(out, centre[0], centre[1], centre[2], radius);
    } else {
        Terminal::Error("corvane: galaxy dump is not available in this build\n");
        return false;
    }
}

} // namespace

int RunGalaxyDump(const CommandLine& commandLine) {
    const std::string& name = commandLine.dumpFile;
    Cv::Init(commandLine.overrides, true);
    Lua::Init(Cv::app->GetAsyncJobQueue());

    const bool toStdout = name == "-";
    FILE* out = toStdout ? stdout : std::fopen(name.c_str(), "w");
    if (!out) {
        const int error = errno;
        Terminal::Error("corvane: could not open \"%s\" for writing: %s\n", name, std::strerror(error));
        Cv::Uninit();
        return 1;
    }

    RefCountedPtr<Galaxy> galaxy = GalaxyGenerator::CreateGalaxy(
        GalaxyGenerator::GetDefaultGeneratorName(), GalaxyGenerator::GetDefaultGeneratorVersion());
    const bool dumped = galaxy && WriteDump(*galaxy, out, commandLine.dumpCentre, commandLine.dumpRadius);
    // A full disk may show only when the buffered rest is written out.
    const bool closed = toStdout ? std::fflush(out) == 0 && !std::ferror(out) : std::fclose(out) == 0;
    const int error = errno;
    const bool ok = dumped && closed;
    if (!ok)
        Terminal::Error("corvane: writing to \"%s\" failed: %s\n", name, std::strerror(error));
    galaxy.Reset();
    Cv::Uninit();
    return ok ? 0 : 1;
}
