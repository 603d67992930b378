#include "app/CommandLine.h"
#include "app/VersionReport.h"
#include "core/Log.h"

#include <cstdio>
#include <string_view>

namespace {

// The command line's messages, the usage text and the version report are
// logged at Info for the person at the terminal, so while they are written
// Info lines are echoed to standard output.
ScopedConnection EchoInfoToStdout() {
    return sigc::connection(
        Log::GetLog().listeners.connect([](Time::DateTime, Log::Severity level, std::string_view message) {
            if (level != Log::Severity::Info)
                return;
            std::fwrite(message.data(), 1, message.size(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
        }));
}

void ShowVersion() {
    Log::InfoPrintf("corvane %s\n", VersionText);
    LogLibraryVersions();
}

} // namespace

int main(int argc, char** argv) {
    ScopedConnection echo = EchoInfoToStdout();
    CommandLine commandLine;
    if (const auto status = commandLine.Parse(argc, argv))
        return *status;

    switch (commandLine.mode) {
    case CommandLine::Mode::Version:
        ShowVersion();
        return 0;
    case CommandLine::Mode::Unrecognised:
        Log::InfoPrintf("corvane: unknown mode %s\n", argv[1]);
        [[fallthrough]];
    case CommandLine::Mode::Help:
        Log::InfoPrintf("%s", CommandLine::Usage);
        return 0;
    case CommandLine::Mode::Game:
    case CommandLine::Mode::StartAt:
    case CommandLine::Mode::GalaxyDump:
        // These modes start the application, which the program does not have
        // yet; until it does they show the version.
        ShowVersion();
        return 0;
    }
    return 0;
}
