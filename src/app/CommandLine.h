#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The program's command line: a mode from the first argument ("-" or "/"
// then the mode text), the mode's own arguments, then key=value settings
// overrides. The mode may be left out: a first argument that is a setting
// (no "-" or "/", an "=" in it) starts the game with the settings from there
// on. Problems are logged at Info with the program's own texts.
struct CommandLine {
    enum class Mode { Game, GalaxyDump, StartAt, Version, Help, Unrecognised };

    Mode mode = Mode::Game;
    // Start-at mode: the path text after "=", when the mode text splits at
    // "=" into exactly two tokens; otherwise the default start location.
    std::optional<std::string> startPathText;
    // Galaxy-dump mode.
    std::string dumpFile;
    int dumpRadius = 4;
    int dumpCentre[3] = {0, 0, 0};
    // Later values of a key replace earlier ones.
    std::map<std::string, std::string> overrides;

    // A mode's line in the usage text: the mode, its short forms (shown in
    // brackets) and what it does.
    struct UsageLine {
        std::string_view mode, shortForms, meaning;
    };
    // The usage text of the help mode.
    static std::string Usage();
    // The usage text for these modes: each column as wide as its longest
    // entry, two spaces between columns.
    static std::string FormatUsage(std::span<const UsageLine> modes);

    // The mode of the first argument alone.
    static Mode ParseMode(int argc, const char* const* argv);

    // Parses everything. When the program must end at once, returns its exit
    // status (1 after a bad galaxy-dump argument or a malformed override)
    // having logged why; otherwise returns nothing.
    std::optional<int> Parse(int argc, const char* const* argv);
};
