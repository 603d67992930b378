/*
 * Decides whether a setting's text is acceptable, from one constant table of keys, defaults, kinds
 * and bounds. A caller gets a row from the lookup or the whole span and passes it with the text to
 * the check, which picks a test by the row's kind and answers with a reason, or with an empty
 * string for acceptance. The number, language, file name and address tests are private helpers
 * that look only at the text and keep no state.
 */
#include "app/SettingBounds.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fmt/format.h>
#include <stdexcept>

#include "core/OS.h"

namespace SettingBounds {

namespace {

using K = Kind;

// The columns are key, fallback, kind, min, max and the built-in flag. Rows without bounds get 0
// and 0, which is harmless as only Integer and Real rows are compared with them; a row that clears
// the flag has to spell the zeros out. Nothing here tests a fallback against its own row, so a new
// row needs a default that lies within its bounds. Keys must be unique, since the lookup stops at
// the first match.
constexpr Setting table[] = {
    {"Lang", nullptr, K::Language},
    {"AMD_MESA_HACKS", "0", K::Switch},
    {"DisableSound", "0", K::Switch},
    {"StartFullscreen", "0", K::Switch},
    // A window's size in pixels; one the display can't hold is made smaller
    // where the window is made.
    {"ScrWidth", "1280", K::Integer, 320, 16384},
    {"ScrHeight", "720", K::Integer, 200, 16384},
    {"UIScaleFactor", "1", K::Real, 0.25, 4},
    {"DetailCities", "1", K::Integer, 0, 4},
    {"DetailPlanets", "1", K::Integer, 0, 4},
    {"SfxVolume", "0.8", K::Real, 0, 1},
    {"EnableJoystick", "1", K::Switch},
    {"InvertMouseY", "0", K::Switch},
    // Degrees.
    {"FOVVertical", "65", K::Real, 10, 170},
    {"DisplayNavTunnel", "0", K::Switch},
    {"CompactRadar", "1", K::Switch},
    {"ConfirmQuit", "1", K::Switch},
    {"MasterVolume", "0.8", K::Real, 0, 1},
    {"MusicVolume", "0.8", K::Real, 0, 1},
    {"MasterMuted", "0", K::Switch},
    {"SfxMuted", "0", K::Switch},
    {"MusicMuted", "0", K::Switch},
    // Degrees, and the sector map's zoom, as far as the map turns and zooms.
    {"SectorViewXRotation", "-10.0", K::Real, -170, -10},
    {"SectorViewZRotation", "0", K::Real, -360, 360},
    {"SectorViewZoom", "2.0", K::Real, 0.1, 5},
    {"MaxPhysicsCyclesPerRender", "4", K::Integer, 1, 1000},
    // Samples per pixel.
    {"AntiAliasingMode", "2", K::Integer, 0, 16},
    {"JoystickDeadzone", "0.2", K::Real, 0, 1},
    {"DefaultLowThrustPower", "0.25", K::Real, 0, 1},
    {"VSync", "1", K::Switch},
    {"UseTextureCompression", "1", K::Switch},
    // 0 or less: one per processor; more than the program uses is lowered
    // with a warning where the workers start, so any whole number will do.
    {"WorkerThreads", "0", K::Integer, INT_MIN, INT_MAX},
    {"SpeedLines", "0", K::Switch},
    {"EnableCockpit", "0", K::Switch},
    {"HudTrails", "0", K::Switch},
    {"EnableServerAgent", "0", K::Switch},
    {"AmountOfBackgroundStars", "0.25", K::Real, 0, 1},
    {"StarFieldStarSizeFactor", "0.7", K::Real, 0, 1},
    {"UseAnisotropicFiltering", "0", K::Switch},
    {"RendererName", "Opengl 3.x", K::Text},
    {"EnableGLDebug", "0", K::Switch},
    {"EnableGPUJobs", "1", K::Switch},
    {"GL3ForwardCompatible", "1", K::Switch},
    // A fresh installation writes Verbose lines to the log file.
    {"LogVerbose", "1", K::Switch},
    {"ProfileSlowFrames", "0", K::Switch},
    {"ProfilerZoneOutput", "0", K::Switch},
    {"CameraSmoothing", "0", K::Switch},
    {"AimingSensitivity", "1.0", K::Real, 0, 10},
    // What all scripts together may hold, in MB: below the floor the game's
    // own scripts could not start, above the ceiling the bound would not
    // keep a greedy script from taking the machine's memory.
    {"ScriptMemoryLimitMB", "1024", K::Integer, 64, 4096},

    // Read with a fallback of their readers' own.
    {"ProfilerTraceOutput", "0", K::Switch, 0, 0, false},
    {"DebugWindowResize", "0", K::Switch, 0, 0, false},
    {"GalaxyGenerator", "legacy", K::Fixed, 0, 0, false},
    {"GalaxyGeneratorVersion", "-1", K::Integer, -1, 1, false},
    {"ProfileStartupMs", "0", K::Integer, 0, 10000, false},
    {"SoundRecordFile", "", K::RecordFile, 0, 0, false},
    {"HeadtrackingIP", "", K::LoopbackAddress, 0, 0, false},
    {"HeadtrackingPort", "4242", K::Integer, 0, 65535, false},
    {"RealisticScattering", "0", K::Integer, 0, 2, false},
    {"SortGeoPatches", "0", K::Switch, 0, 0, false},
    {"AimSensitivity", "1.0", K::Real, 0, 10, false},
    {"DisableScreenshotInfo", "0", K::Switch, 0, 0, false},
    {"EnableAutosave", "0", K::Switch, 0, 0, false},
    {"ResetViewOnHyperspaceExit", "0", K::Switch, 0, 0, false},
};

// The whole text as a number, as the settings' typed getters read it.
bool WholeNumber(const std::string& text, bool integer, double& value) {
    const char* begin = text.c_str();
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    // Blank text has to be turned away here: the conversion would yield 0 and stop at the
    // terminator, which looks just like a valid zero.
    if (*begin == '\0')
        return false;
    char* end = nullptr;
    errno = 0;
    // Base 10 makes "0x10" stop at the 'x' and "1.5" at the '.', so neither passes as an integer.
    value = integer ? double(std::strtol(begin, &end, 10)) : std::strtod(begin, &end);
    while (*end == ' ' || *end == '\t')
        ++end;
    // Leftover characters refuse "12abc", and errno catches numbers too large for the type. The
    // finite test is still needed because strtod accepts "inf" and "nan" without reporting an
    // error.
    return *end == '\0' && errno == 0 && std::isfinite(value);
}

std::string Range(const Setting& setting) {
    return fmt::format("{} to {}", setting.min, setting.max);
}

// Accepts 1 to 16 characters, with the underscore counted among the letters: "pt_BR" passes, while
// "en-US" fails on its hyphen and "1en" on its leading digit.
bool IsLanguageCode(const std::string& text) {
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return !text.empty() && text.size() <= 16 && letter(text[0]) &&
           std::all_of(text.begin(), text.end(), [&](char c) { return letter(c) || digit(c); });
}

// Neither slash nor backslash is in the allowed set, so the text can't lead into another folder.
// The size must exceed that of the ending, so "take1.raw" passes and a bare ".raw" does not; the
// ending is matched in lower case only.
bool IsRecordFileName(const std::string& text) {
    const auto allowed = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == '.';
    };
    const std::string ending = ".raw";
    return text.size() > ending.size() && text.size() <= 64 && text[0] != '.' &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0 &&
           std::all_of(text.begin(), text.end(), allowed);
}

// inet_pton parses numeric forms only, so a host name such as "localhost" fails both attempts and
// nothing is looked up.
bool IsLoopbackAddress(const std::string& text) {
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) != 1)
        return false;
    if (IN6_IS_ADDR_V4MAPPED(&v6))
        return v6.s6_addr[12] == 127;
    return IN6_IS_ADDR_LOOPBACK(&v6);
}

} // namespace

std::span<const Setting> Table() {
    return table;
}

// The reference points into the constant table, so it stays valid for the whole run and may be
// kept.
const Setting& Of(std::string_view key) {
    for (const Setting& setting : table)
        if (key == setting.key)
            return setting;
    throw std::out_of_range(fmt::format("no setting {} is checked", key));
}

// The null test must come first, as a std::string can't be built from a null pointer. Only the
// "Lang" row has one, and its answer is asked of the system on each call.
std::string Fallback(const Setting& setting) {
    return setting.fallback ? setting.fallback : OS::GetSystemLanguage();
}

std::string WhyRefused(const Setting& setting, const std::string& text) {
    double value = 0;
    switch (setting.kind) {
    case Kind::Switch:
        // The bounds are not consulted: Switch rows leave both at 0, and comparing with them would
        // refuse even "1". So "2" is accepted and "on" is not.
        return WholeNumber(text, true, value) ? "" : "not a whole number";
    case Kind::Integer:
        if (!WholeNumber(text, true, value))
            return "not a whole number";
        // Both ends are included: for "ScrWidth" 320 passes and 319 is refused. A double holds
        // every int exactly, so the comparison is exact even for the limits of "WorkerThreads".
        return value >= setting.min && value <= setting.max ? "" : "outside " + Range(setting);
    case Kind::Real:
        if (!WholeNumber(text, false, value))
            return "not a finite number";
        return value >= setting.min && value <= setting.max ? "" : "outside " + Range(setting);
    case Kind::Text:
        return "";
    case Kind::Language:
        return IsLanguageCode(text) ? "" : "not a language code";
    case Kind::Fixed:
        // The fallback is compared and printed as text, so a Fixed row must not have a null one.
        return text == setting.fallback ? ""
                                        : fmt::format("not '{}', the only one there is", setting.fallback);
    case Kind::RecordFile:
        // Empty text is accepted before the name test, which would refuse it; the row's own
        // fallback is empty.
        return text.empty() || IsRecordFileName(text)
                   ? ""
                   : "not a plain file name ending in \".raw\" (the file goes in the user folder)";
    case Kind::LoopbackAddress:
        return text.empty() || IsLoopbackAddress(text) ? "" : "not a numeric loopback address";
    }
    // Every listed kind returns above, so only a value outside the enumeration gets here.
    return "";
}

} // namespace SettingBounds
