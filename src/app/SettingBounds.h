#pragma once

// What each setting of the unnamed section means, in one table: its default
// and the values it may hold. The settings store checks every value of these
// keys against it when the program starts, whoever wrote it (the player's
// config.ini, a save of the settings, the command line), so that a value
// outside its meaning never reaches the code that reads it. Keys outside the
// table are not checked. Any thread: the table is constant.

#include <span>
#include <string>
#include <string_view>

namespace SettingBounds {

enum class Kind {
    Switch,   // an integer: 0 is off, anything else on
    Integer,  // an integer from min to max
    Real,     // a finite number from min to max
    Text,     // any text: read, but it chooses nothing
    Language, // a language code: a letter, then letters, digits or '_'
    Fixed,    // the only value the program knows: the fallback itself
    // A file the program writes in the user folder: a plain name ending in
    // ".raw" (no folder, no "..", nothing absolute), so it can name neither
    // a file outside the user folder nor one the program or the player keeps
    // there (settings, saves, the log).
    RecordFile,
    // Where the program listens: empty (127.0.0.1) or a numeric loopback
    // address, never a name to look up nor another machine's address.
    LoopbackAddress,
};

struct Setting {
    const char* key;
    // The value in effect when the key is absent or refused; null for the
    // system's language.
    const char* fallback;
    Kind kind;
    double min = 0;
    double max = 0;
    // Stored as a built-in default when the settings are made; the others
    // are absent until set, their readers taking the fallback.
    bool builtIn = true;
};

// Every checked setting; the built-in defaults in the order they are stored.
std::span<const Setting> Table();
// The table's entry of the key; std::out_of_range for a key outside it.
const Setting& Of(std::string_view key);
// The setting's fallback as text.
std::string Fallback(const Setting& setting);
// Why the text is no value of the setting, in words for a warning; empty
// when it is one.
std::string WhyRefused(const Setting& setting, const std::string& text);

} // namespace SettingBounds
