/*
 * Turns the argument list into a mode, that mode's own arguments and a map of settings overrides.
 * Parse gets the mode from ParseMode, reads the start path or the galaxy-dump arguments where the
 * mode has them, then takes the rest as Key=value pairs; firstOverride marks where that rest
 * begins. The usage text comes from the table of modes, while ParseMode compares against its own
 * literals, so a new mode needs an entry in both.
 */
#include "app/CommandLine.h"

#include "core/Log.h"
#include "core/StringUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

// The modes in the order the usage text lists them.
constexpr CommandLine::UsageLine kUsageModes[] = {
    {"-game", "-g", "game (default)"},
    {"-galaxydump", "-gd", "galaxy dumper"},
    {"-startat", "-sa", "skip main menu and start at Mars"},
    {"-startat=sp", "-sa=sp", "skip main menu and start at systempath x,y,z,si,bi"},
    {"-version", "-v", "show version"},
    {"-help", "-h,-?", "this help"},
};

// strtol with base 0 ("0x" hexadecimal, leading "0" octal), requiring digits
// and a value within [min, max]; end receives where the number stopped.
bool ParseNumber(const char* text, long min, long max, long* out, const char** end) {
    char* stop = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number fail.
    errno = 0;
    const long v = std::strtol(text, &stop, 0);
    *end = stop;
    if (stop == text || errno == ERANGE || v < min || v > max)
        return false;
    *out = v;
    return true;
}

// Reads exactly three numbers in -10000..10000 with one comma between them, p moving on to where
// each number stopped. "1,-2,3" gives {1, -2, 3}; "1,2" fails at the missing second comma and
// "1,2,3x" at the end-of-text test. Numbers read before a failure stay in centre.
bool ParseCentre(const char* text, int centre[3]) {
    const char* p = text;
    for (int i = 0; i < 3; ++i) {
        long v;
        if (!ParseNumber(p, -10000, 10000, &v, &p))
            return false;
        centre[i] = int(v);
        if (i < 2 && *p++ != ',')
            return false;
    }
    return *p == '\0';
}

// Whether the first argument is a setting rather than a mode: no "-" or "/"
// before it and an "=" in it.
bool StartsWithSetting(int argc, const char* const* argv) {
    if (argc < 2)
        return false;
    const std::string_view arg = argv[1];
    return !arg.empty() && arg[0] != '-' && arg[0] != '/' && arg.find('=') != std::string_view::npos;
}

} // namespace

std::string CommandLine::Usage() {
    return FormatUsage(kUsageModes);
}

std::string CommandLine::FormatUsage(std::span<const UsageLine> modes) {
    size_t modeWidth = 0, shortWidth = 0;
    for (const UsageLine& line : modes) {
        modeWidth = std::max(modeWidth, line.mode.size());
        shortWidth = std::max(shortWidth, line.shortForms.size());
    }
    std::string text = "usage: corvane [mode] [options...]\navailable modes:\n";
    for (const UsageLine& line : modes) {
        text += "    ";
        text += line.mode;
        // Pads to the widest entry plus two: the widest mode has 11 characters, so "-game" with
        // its 5 gets 8 spaces.
        text.append(modeWidth - line.mode.size() + 2, ' ');
        text += "[";
        text += line.shortForms;
        text += "]";
        text.append(shortWidth - line.shortForms.size() + 2, ' ');
        text += line.meaning;
        text += "\n";
    }
    text += "options are settings written Key=value, each overriding config.ini for this run, as in:\n"
            "    corvane -game ScrWidth=1280 ScrHeight=720\n";
    return text;
}

CommandLine::Mode CommandLine::ParseMode(int argc, const char* const* argv) {
    if (argc < 2 || StartsWithSetting(argc, argv))
        return Mode::Game;
    const std::string_view arg = argv[1];
    // Settings were taken out above, so a plain word without "=" ends here as unrecognised.
    if (arg.empty() || (arg[0] != '-' && arg[0] != '/'))
        return Mode::Unrecognised;
    const std::string_view m = arg.substr(1);
    if (m == "game" || m == "g")
        return Mode::Game;
    if (m == "galaxydump" || m == "gd")
        return Mode::GalaxyDump;
    // The start-at mode's name alone or followed by "=" and its path: a
    // longer word that merely holds the name ("-usage") is no mode.
    const std::string_view name = m.substr(0, m.find('='));
    if (name == "startat" || name == "sa")
        return Mode::StartAt;
    if (m == "version" || m == "v")
        return Mode::Version;
    if (m == "help" || m == "h" || m == "?")
        return Mode::Help;
    return Mode::Unrecognised;
}

std::optional<int> CommandLine::Parse(int argc, const char* const* argv) {
    mode = ParseMode(argc, argv);
    // The mode is optional: settings may follow the program's name at once.
    int firstOverride = StartsWithSetting(argc, argv) ? 1 : 2;
    if (mode == Mode::StartAt) {
        // The + 1 steps over the "-" or "/". "-sa=1,2,3" splits into "sa" and "1,2,3", and the
        // second token becomes the path.
        const std::vector<std::string> tokens = SplitString(argv[1] + 1, "=").ToVector();
        if (tokens.size() == 2)
            startPathText = tokens[1];
    } else if (mode == Mode::GalaxyDump) {
        // The dump's arguments go by position: file, radius, centre, then settings. A centre or a
        // setting is therefore accepted only after a radius.
        if (argc < 3) {
            Log::InfoPrintf("corvane: galaxy dump requires a filename\n");
            return 1;
        }
        dumpFile = argv[2];
        firstOverride = 3;
        if (argc > 3) {
            long radius;
            const char* end;
            if (!ParseNumber(argv[3], 0, 10000, &radius, &end) || *end != '\0') {
                Log::InfoPrintf("corvane: invalid radius: %s\n", argv[3]);
                return 1;
            }
            dumpRadius = int(radius);
            firstOverride = 4;
        }
        if (argc > 4) {
            if (!ParseCentre(argv[4], dumpCentre)) {
                Log::InfoPrintf("corvane: invalid center: %s\n", argv[4]);
                return 1;
            }
            firstOverride = 5;
        }
    } else if (mode != Mode::Game) {
        return std::nullopt; // version, help and unknown modes take no options
    }

    // With no arguments at all firstOverride is 2 and argc at most 1, so the loop does not run.
    for (int i = firstOverride; i < argc; ++i) {
        const std::vector<std::string> kv = SplitString(argv[i], "=").ToVector();
        // Pairs before a malformed one are already in overrides when this returns 1.
        if (kv.size() != 2 || kv[0].empty() || kv[1].empty()) {
            Log::InfoPrintf("malformed option: %s\n", argv[i]);
            return 1;
        }
        overrides[kv[0]] = kv[1];
    }
    return std::nullopt;
}
