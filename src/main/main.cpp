#include "app/CommandLine.h"
#include "app/VersionReport.h"
#include "core/Log.h"
#include "core/MessageBox.h"
#include "core/OS.h"
#include "core/TerminateSignal.h"
#include "galaxy/SystemPath.h"
#include "main/CvApp.h"
#include "main/GalaxyDumpMode.h"
#include "main/Terminal.h"

#include <csignal>

namespace {

void ShowVersion() {
    Terminal::Echo echo(stdout);
    Log::InfoPrintf("corvane %s\n", VersionText);
    LogLibraryVersions();
}

// The bare start-at mode starts at this body of the home system.
const SystemPath DefaultStartPath(0, 0, 0, 0, 18);

int RunGame(const CommandLine& commandLine) {
    SystemPath startPath(0, 0, 0, 0, 0);
    if (commandLine.mode == CommandLine::Mode::StartAt) {
        startPath = DefaultStartPath;
        if (commandLine.startPathText) {
            try {
                startPath = SystemPath::Parse(commandLine.startPathText->c_str());
            } catch (const SystemPath::ParseFailure&) {
                Log::FatalPrintf("Failed to parse system path %s\n", *commandLine.startPathText);
            }
        }
    }
    // Before SDL starts, so that the signals are the program's own.
    TerminateSignal::Catch(TerminateSignal::ProgramGrace);
    Cv::Init(commandLine.overrides, false);
    if (startPath != SystemPath(0, 0, 0, 0, 0))
        Cv::app->SetStartPath(startPath);
    Cv::app->Run();
    Cv::Uninit();
    TerminateSignal::Finished();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // A write past the file-size limit fails (EFBIG) like one on a full disk,
    // which every writer reports, rather than ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    OS::SetDPIAware();
    CommandLine commandLine;
    {
        // Problems with the arguments are for the terminal's error stream.
        Terminal::Echo echo(stderr);
        if (const auto status = commandLine.Parse(argc, argv))
            return *status;
    }

    switch (commandLine.mode) {
    case CommandLine::Mode::Version:
        ShowVersion();
        return 0;
    case CommandLine::Mode::Unrecognised:
        Terminal::Error("corvane: unknown mode %s\n", argv[1]);
        Terminal::Out("%s", CommandLine::Usage().c_str());
        return 1;
    case CommandLine::Mode::Help:
        Terminal::Out("%s", CommandLine::Usage().c_str());
        return 0;
    case CommandLine::Mode::GalaxyDump:
        // Draws nothing: no window, and message boxes become standard error.
        MessageBox::SetHeadless(true);
        return RunGalaxyDump(commandLine);
    case CommandLine::Mode::Game:
    case CommandLine::Mode::StartAt:
        return RunGame(commandLine);
    }
    return 0;
}
