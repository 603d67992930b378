/*
 * Checks how program arguments become a mode, a start path, galaxy dump settings and overrides,
 * and which messages and statuses malformed ones give. Most tests are tables of cases run through
 * Parse, which adds the program name, captures the log and returns the parser's state with both
 * results. The last two tests compare the usage text's layout and the logged library versions.
 */
#include "app/CommandLine.h"
#include "app/VersionReport.h"
#include "core/Log.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Mode = CommandLine::Mode;

// Collects the Info lines logged while it lives.
class LogCapture {
public:
    LogCapture() {
        // The listener keeps a pointer to this object, so a capture must stay where it was built
        // for as long as it is connected.
        auto keep = [this](Time::DateTime, Log::Severity level, std::string_view m) {
            if (level == Log::Severity::Info)
                lines.emplace_back(m);
        };
        m_connection = ScopedConnection(sigc::connection(Log::GetLog().listeners.connect(keep)));
    }
    std::vector<std::string> lines;

private:
    // Declared after `lines`, so it is destroyed first and the listener is gone before the vector
    // it appends to.
    ScopedConnection m_connection;
};

struct Parsed {
    CommandLine commandLine;
    // Empty when parsing raised no objection; the malformed arguments in these tests give 1.
    std::optional<int> status;
    std::vector<std::string> log;
};

Parsed Parse(std::vector<const char*> args) {
    // The parser expects argv's layout, with the program's name at index 0, so the cases list only
    // what follows it.
    args.insert(args.begin(), "corvane");
    LogCapture capture;
    Parsed p;
    p.status = p.commandLine.Parse(int(args.size()), args.data());
    // Copied out because the capture ends with this function.
    p.log = capture.lines;
    return p;
}

} // namespace

TEST(CommandLine, ModeSelection) {
    struct Case {
        std::vector<const char*> args;
        Mode mode;
    };
    const Case cases[] = {
        {{}, Mode::Game},
        {{"-game"}, Mode::Game},
        {{"/g"}, Mode::Game},
        {{"-galaxydump", "out.txt"}, Mode::GalaxyDump},
        {{"-gd", "-"}, Mode::GalaxyDump},
        {{"-startat"}, Mode::StartAt},
        {{"-startat=1,2,3,4,5"}, Mode::StartAt},
        {{"-sa"}, Mode::StartAt},
        {{"-sa="}, Mode::StartAt},
        {{"/startat=1,2,3"}, Mode::StartAt},
        // A mode is its name exactly: words that merely hold one are not.
        {{"-usage"}, Mode::Unrecognised},
        {{"-xsay"}, Mode::Unrecognised},
        {{"-sax=1,2,3"}, Mode::Unrecognised},
        {{"-startatx"}, Mode::Unrecognised},
        {{"-restartat"}, Mode::Unrecognised},
        {{"-gamesa"}, Mode::Unrecognised},
        {{"-s"}, Mode::Unrecognised},
        {{"-version"}, Mode::Version},
        {{"/v"}, Mode::Version},
        {{"-help"}, Mode::Help},
        {{"-h"}, Mode::Help},
        {{"-?"}, Mode::Help},
        {{"Key=1"}, Mode::Game}, // the mode is optional: settings at once
        {{"Key"}, Mode::Unrecognised},
        {{"-versions"}, Mode::Unrecognised},
        {{""}, Mode::Unrecognised},
    };
    for (const auto& c : cases) {
        const Parsed p = Parse(c.args);
        EXPECT_EQ(p.commandLine.mode, c.mode) << (c.args.empty() ? "(none)" : c.args[0]);
        // Even an unrecognised word leaves the status empty; only the mode tells the caller about
        // it.
        EXPECT_FALSE(p.status);
    }
}

TEST(CommandLine, StartPathText) {
    struct Case {
        const char* arg;
        std::optional<std::string> path;
    };
    // The results fit a split at `=` that drops empty pieces and needs exactly two: `-sa==x` gives
    // `-sa` and `x`, while `-startat=a=b` gives three pieces and so no path. The path itself stays
    // raw text here, so three numbers pass as well as five.
    const Case cases[] = {
        {"-sa", std::nullopt},
        {"-startat", std::nullopt},
        {"-sa=", std::nullopt},
        {"-sa=1,2,3", "1,2,3"},
        {"-sa==x", "x"},
        {"-startat=a=b", std::nullopt},
        {"-sa=0,0,0,0,0", "0,0,0,0,0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse({c.arg}).commandLine.startPathText, c.path) << c.arg;
}

TEST(CommandLine, Overrides) {
    // A repeated key keeps its last value, so `a` ends as 2. A doubled `=` counts as one
    // separator, so `c==d` sets `c` to `d`.
    Parsed p = Parse({"-g", "a=1", "b=x", "a=2", "c==d"});
    EXPECT_FALSE(p.status);
    EXPECT_EQ(p.commandLine.overrides,
              (std::map<std::string, std::string>{{"a", "2"}, {"b", "x"}, {"c", "d"}}));

    // Each bad option follows a good one, which shows that a valid start does not excuse a later
    // error. The exact comparison of the log also rules out a second message.
    for (const char* bad : {"a=", "=b", "novalue", "a=b=c"}) {
        p = Parse({"-g", "ok=1", bad});
        EXPECT_EQ(p.status, 1) << bad;
        EXPECT_EQ(p.log, std::vector<std::string>{std::string("malformed option: ") + bad});
    }
    EXPECT_EQ(Parse({"-sa=1,2,3", "k=v"}).commandLine.overrides.at("k"), "v");
    // Without a mode the settings start at the first argument.
    p = Parse({"ScrWidth=800", "ScrHeight=500"});
    EXPECT_FALSE(p.status);
    EXPECT_EQ(p.commandLine.mode, Mode::Game);
    EXPECT_EQ(p.commandLine.overrides,
              (std::map<std::string, std::string>{{"ScrWidth", "800"}, {"ScrHeight", "500"}}));
    // A first argument holding `=` is treated as a setting, so these are malformed options; a bare
    // word in the same place is an unrecognised mode.
    for (const char* bad : {"a=", "=b"}) {
        p = Parse({bad, "ok=1"});
        EXPECT_EQ(p.status, 1) << bad;
        EXPECT_EQ(p.log, std::vector<std::string>{std::string("malformed option: ") + bad});
    }
    // Help and version ignore what follows.
    EXPECT_FALSE(Parse({"-v", "junk"}).status);
}

TEST(CommandLine, GalaxyDumpArguments) {
    struct Case {
        std::vector<const char*> args;
        std::optional<int> status;
        std::string log; // the one message expected, or none
        int radius;
        int centre[3];
    };
    // Numbers take their base from the prefix: 0x10 is 16 and 010 is 8. The radius may run from 0
    // to 10000, and 10000 passes where 10001 fails. A centre needs exactly three numbers, and
    // -10000 is still accepted. Arguments are taken in order, so a bad radius leaves the default
    // 4, while a bad centre leaves the radius already read, 3.
    const Case cases[] = {
        {{"-gd"}, 1, "corvane: galaxy dump requires a filename", 4, {0, 0, 0}},
        {{"-gd", "-"}, std::nullopt, "", 4, {0, 0, 0}},
        {{"-gd", "f", "0"}, std::nullopt, "", 0, {0, 0, 0}},
        {{"-gd", "f", "0x10"}, std::nullopt, "", 16, {0, 0, 0}},
        {{"-gd", "f", "010"}, std::nullopt, "", 8, {0, 0, 0}},
        {{"-gd", "f", "10000", "-10000,0x10,7"}, std::nullopt, "", 10000, {-10000, 16, 7}},
        {{"-gd", "f", "10001"}, 1, "corvane: invalid radius: 10001", 4, {0, 0, 0}},
        {{"-gd", "f", "5x"}, 1, "corvane: invalid radius: 5x", 4, {0, 0, 0}},
        {{"-gd", "f", ""}, 1, "corvane: invalid radius:", 4, {0, 0, 0}}, // the log trims the blank
        {{"-gd", "f", "-1"}, 1, "corvane: invalid radius: -1", 4, {0, 0, 0}},
        {{"-gd", "f", "3", "2,1"}, 1, "corvane: invalid center: 2,1", 3, {0, 0, 0}},
        {{"-gd", "f", "3", "1,2,3,"}, 1, "corvane: invalid center: 1,2,3,", 3, {0, 0, 0}},
        {{"-gd", "f", "3", "1,,3"}, 1, "corvane: invalid center: 1,,3", 3, {0, 0, 0}},
        {{"-gd", "f", "3", "1,2,10001"}, 1, "corvane: invalid center: 1,2,10001", 3, {1, 2, 0}},
        {{"-gd", "f", "3", "1,2,3", "k="}, 1, "malformed option: k=", 3, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.size() > 2 ? c.args.back() : "");
        const Parsed p = Parse(c.args);
        EXPECT_EQ(p.commandLine.mode, Mode::GalaxyDump);
        EXPECT_EQ(p.status, c.status);
        // The whole log is compared, so a line that parses must log nothing at Info level.
        EXPECT_EQ(p.log, c.log.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.log});
        EXPECT_EQ(p.commandLine.dumpRadius, c.radius);
        // The status is part of the loop condition, so the centre is compared only for arguments
        // that were accepted.
        for (int i = 0; i < 3 && !c.status; ++i)
            EXPECT_EQ(p.commandLine.dumpCentre[i], c.centre[i]);
    }
    EXPECT_EQ(Parse({"-gd", "-"}).commandLine.dumpFile, "-");
}

TEST(CommandLine, UsageColumnsFitTheLongestEntry) {
    // A mode and short forms longer than the rest widen their columns for
    // every line.
    const CommandLine::UsageLine modes[] = {
        {"-a", "-x", "first"},
        {"-averylongmodename", "-b", "second"},
        {"-c", "-c,-cc,-ccc", "third"},
    };
    // Each column is as wide as its longest entry plus two spaces. `-averylongmodename` has 18
    // characters, so the short forms start 20 after the mode; `[-c,-cc,-ccc]` has 13, so the
    // descriptions start 15 after that.
    EXPECT_EQ(CommandLine::FormatUsage(modes), "usage: corvane [mode] [options...]\n"
                                               "available modes:\n"
                                               "    -a                  [-x]           first\n"
                                               "    -averylongmodename  [-b]           second\n"
                                               "    -c                  [-c,-cc,-ccc]  third\n"
                                               "options are settings written Key=value, each "
                                               "overriding config.ini for this run, as in:\n"
                                               "    corvane -game ScrWidth=1280 ScrHeight=720\n");
}

TEST(VersionReport, ReportsTheLinkedLibraries) {
    // Must exist before the report is logged, since it hears only lines sent while it is
    // connected.
    LogCapture capture;
    LogLibraryVersions();
    ASSERT_EQ(capture.lines.size(), 11u);
    EXPECT_EQ(capture.lines.front(), "--------------------");
    SDL_version linked;
    // Asks the library loaded at run time, while the SDL macros below give the version of the
    // headers compiled against.
    SDL_GetVersion(&linked);
    EXPECT_EQ(capture.lines[1], "SDL Version (build) " + std::to_string(SDL_MAJOR_VERSION) + "." +
                                    std::to_string(SDL_MINOR_VERSION) + "." + std::to_string(SDL_PATCHLEVEL));
    EXPECT_EQ(capture.lines[2], "SDL Version (dynamic) " + std::to_string(linked.major) + "." +
                                    std::to_string(linked.minor) + "." + std::to_string(linked.patch));
    // Holds only where the headers and the loaded library agree, so a mismatched installation
    // fails here.
    EXPECT_EQ(capture.lines[3], "SDL Versions match");
    EXPECT_EQ(capture.lines[6], "SDL_image Versions match");
    // Finding the text at position 0 makes this a prefix test: the major version is fixed and the
    // rest may vary.
    EXPECT_EQ(capture.lines[7].rfind("Assimp Version: 5.", 0), 0u) << capture.lines[7];
    EXPECT_EQ(capture.lines[8].rfind("GLEW dynamic version: 2.", 0), 0u) << capture.lines[8];
    EXPECT_EQ(capture.lines[10], ""); // the closing blank line
}
