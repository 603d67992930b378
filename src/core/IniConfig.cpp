/*
 * Turns INI text into a two-level map of strings and back. Read feeds a file to LineReader, which
 * passes each finished line to ParseLine, and that files the trimmed key and value under the
 * section last opened. The getters look a key up through Find and parse its text at the call, so
 * what is stored stays text. The setters end in SetString, which refuses names and values that
 * WhyNotStorable objects to. Save needs an earlier Read from a host folder, because it writes to
 * the source and path remembered there.
 */
#include "core/IniConfig.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "core/FileSystem.h"
#include "core/Log.h"

namespace {

bool IsBlank(char c) {
    // Form feed is not in this list, unlike in isspace, so it stays part of a name or value.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\r';
}

// The result is a view into the caller's text and must not outlive it; text of nothing but blanks
// gives an empty view.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The number parse(text, &end) reads from the whole of the stored text, blanks
// round it aside; nothing when there is no entry, no text or more after the
// number.
template <typename T, typename Parse>
std::optional<T> ParseWhole(const std::string* stored, Parse parse) {
    if (!stored)
        return std::nullopt;
    // Copied because the C parsers need a terminating zero, which a view that ends before trailing
    // blanks does not have.
    const std::string text(Trim(*stored));
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const T value = parse(text.c_str(), &end);
    // The number must reach the end of the text: "12px" leaves end at the "p", 2 of 4 characters
    // in, and counts as no number.
    if (end != text.c_str() + text.size())
        return std::nullopt;
    return value;
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Why a setting would not read back as stored, or null when it would.
const char* WhyNotStorable(const std::string& section, const std::string& key, const std::string& value) {
    if (HasLineBreak(section))
        return "the section name holds a line break";
    if (HasLineBreak(key) || HasLineBreak(value))
        return "it holds a line break";
    // ParseLine splits at the first "=", so key "a=b" with value "c" would come back as key "a"
    // with value "b=c".
    if (key.find('=') != std::string::npos)
        return "the key holds \"=\"";
    // Such a line would read back as a comment or, if its value ends in "]", as a section header.
    if (!key.empty() && (key.front() == '#' || key.front() == '['))
        return "the key starts with \"#\" or \"[\"";
    if (Trim(key).size() != key.size())
        return "the key has blanks around it";
    return nullptr;
}

} // namespace

// Splits text fed to it in pieces into lines at CR, LF or CR LF, keeping at
// most MAX_LINE bytes of each: the rest of a longer line is passed over.
class IniConfig::LineReader {
public:
    LineReader(IniConfig& config) : m_config(config) {}

    void Feed(std::string_view text) {
        while (!text.empty()) {
            // This LF belongs to a CR that already ended the line. The flag outlives the call, so
            // a CR LF split between two pieces still ends one line, not two.
            if (m_afterCr && text.front() == '\n') {
                text.remove_prefix(1);
                m_afterCr = false;
                continue;
            }
            m_afterCr = false;
            const size_t end = text.find_first_of("\r\n");
            const std::string_view piece = text.substr(0, end);
            // Cannot wrap below zero, as m_line is never filled past MAX_LINE. With 4090 bytes
            // held and a piece of 10, room is 6: six bytes are kept and m_cut records the loss.
            const size_t room = MAX_LINE - m_line.size();
            m_line.append(piece.substr(0, room));
            m_cut = m_cut || piece.size() > room;
            // No line end yet: the text kept so far waits in m_line for the next piece or for
            // Finish.
            if (end == std::string_view::npos)
                return;
            m_afterCr = text[end] == '\r';
            text.remove_prefix(end + 1);
            EndLine();
        }
    }

    // Must follow the last Feed, or a final line without a line break would be lost.
    void Finish() {
        if (!m_line.empty() || m_cut)
            EndLine();
    }

private:
    void EndLine() {
        std::string_view line = m_line;
        // Trim does not remove the mark, so left in place it would become part of the first key or
        // hide the first header.
        if (m_first && line.substr(0, 3) == "\xEF\xBB\xBF")
            line.remove_prefix(3);
        m_first = false;
        // The line is a view into m_line, so m_line may be cleared only after this call.
        m_config.ParseLine(line, m_cut, m_section, m_skipSection);
        m_line.clear();
        m_cut = false;
    }

    IniConfig& m_config;
    std::string m_line;
    // Starts empty, so keys ahead of the first header go to the unnamed section.
    std::string m_section;
    bool m_cut = false;
    bool m_afterCr = false;
    bool m_first = true;
    bool m_skipSection = false;
};

void IniConfig::Read(FileSystem::FileSource& source, const std::string& path) {
    // Set first so that each early return below leaves the settings dirty; only a read that gets
    // to the end clears it.
    m_dirty = true;
    // Null for a source that is not a host folder, which makes a later Save refuse. The pointer is
    // not owned, so the source has to live as long as Save may be called.
    m_source = dynamic_cast<FileSystem::FileSourceFS*>(&source);
    m_path = m_source ? path : std::string();
    LineReader reader(*this);
    try {
        if (m_source) {
            // Read in pieces: an oversized line is never held whole.
            FILE* stream = m_source->OpenReadStream(path);
            if (!stream)
                return;
            char buffer[65536];
            size_t got = 0;
            while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
                reader.Feed(std::string_view(buffer, got));
            std::fclose(stream);
        } else {
            RefCountedPtr<FileSystem::FileData> data = source.ReadFile(path);
            if (!data)
                return;
            reader.Feed(data->AsStringView());
        }
    } catch (const std::invalid_argument&) {
        Log::Warning("settings file '{}' lies outside its folder", path);
        return;
    }
    reader.Finish();
    m_dirty = false;
}

namespace {

// A key or section name as a warning shows it: cut short when long.
std::string Shown(std::string_view name) {
    constexpr size_t shown = 64;
    return name.size() > shown ? std::string(name.substr(0, shown)) + "..." : std::string(name);
}

} // namespace

// section and skipSection belong to the reader and carry the effect of a header over to the lines
// after it.
void IniConfig::ParseLine(std::string_view line, bool cut, std::string& section, bool& skipSection) {
    line = Trim(line);
    if (line.empty() || line.front() == '#')
        return;
    // A cut line has lost its end, so its leading "[" is enough to make it a header; a whole line
    // needs the closing "]" too. A lone "[" is no header, while "[]" returns to the unnamed
    // section.
    const bool header = line.front() == '[' && (cut || (line.size() >= 2 && line.back() == ']'));
    const size_t equals = header ? std::string_view::npos : line.find('=');
    // For "[video]", 7 bytes long, this takes 5 bytes from offset 1. Blanks inside the brackets
    // stay in the name, unlike those around a key.
    const std::string_view name = header ? line.substr(1, cut ? std::string_view::npos : line.size() - 2)
                                         : Trim(line.substr(0, equals));
    if (cut || name.size() > MAX_KEY) {
        // The keys under a header that is refused are refused with it.
        if (header)
            skipSection = true;
        Log::Warning("settings: '{}' in section '{}' is too long (a line holds at most {} bytes, a name {}); "
                     "ignored, its default is used",
                     Shown(name), Shown(section), MAX_LINE, MAX_KEY);
        return;
    }
    if (header) {
        section = std::string(name);
        skipSection = false;
        return;
    }
    if (equals == std::string_view::npos) {
        Log::InfoPrintf("WARNING: ignoring invalid line in config file:\n   '%s'\n", std::string(line));
        return;
    }
    // While skipping, section still names the last accepted header, so without this test the keys
    // of a refused section would land in that one. A key that occurs twice keeps its later value.
    if (!skipSection)
        m_sections[section][std::string(name)] = std::string(Trim(line.substr(equals + 1)));
}

bool IniConfig::Save() {
    if (!m_source || m_path.empty()) {
        Log::InfoPrintf("Attempted to write uninitialized IniConfig. Did you forget to Read() first?");
        return false;
    }
    if (!Write(*m_source, m_path))
        return false;
    m_dirty = false;
    return true;
}

// The unnamed section sorts first in the map, so its keys come before any header; written later,
// they would read back as part of the section above them. Overrides, comments and the order of the
// original lines are not written.
bool IniConfig::Write(FileSystem::FileSourceFS& source, const std::string& path) const {
    std::string text;
    for (const auto& [name, keys] : m_sections) {
        if (keys.empty())
            continue;
        if (!name.empty())
            text += "\n[" + name + "]\n";
        for (const auto& [key, value] : keys) {
            // An empty value is left out, so after a reload the key counts as missing and getters
            // give their default.
            if (value.empty())
                continue;
            // Refused by the setters; this keeps a directly edited section
            // from writing lines that read back as something else.
            if (WhyNotStorable(name, key, value))
                continue;
            text += key + "=" + value + "\n";
        }
    }
    // Stays false when the write throws invalid_argument, so that case is reported like any other
    // failed write.
    bool written = false;
    try {
        written = source.WriteFileAtomic(path, text);
    } catch (const std::invalid_argument&) {
    }
    if (!written)
        Log::InfoPrintf("Could not write config file '%s'\n", FileSystem::JoinPath(source.GetRoot(), path));
    return written;
}

// Looks in the overrides before the stored settings, so an override wins even when its text is
// empty. The pointer leads into the map and is good until that entry is changed or erased.
const std::string* IniConfig::Find(const std::string& section, const std::string& key) const {
    for (const auto* layer : {&m_overrides, &m_sections}) {
        const auto s = layer->find(section);
        if (s == layer->end())
            continue;
        const auto k = s->second.find(key);
        if (k != s->second.end())
            return &k->second;
    }
    return nullptr;
}

bool IniConfig::HasEntry(const std::string& section, const std::string& key) const {
    return Find(section, key) != nullptr;
}

int IniConfig::Int(const std::string& section, const std::string& key, int defaultValue) const {
    const std::optional<long> value = ParseWhole<long>(
        Find(section, key), [](const char* text, char** end) { return std::strtol(text, end, 10); });
    if (!value)
        return defaultValue;
    // Where long is wider than int, "3000000000" parses in full and is clamped to INT_MAX instead
    // of wrapping.
    return *value > INT_MAX ? INT_MAX : *value < INT_MIN ? INT_MIN : int(*value);
}

float IniConfig::Float(const std::string& section, const std::string& key, float defaultValue) const {
    const std::optional<double> value = ParseWhole<double>(
        Find(section, key), [](const char* text, char** end) { return std::strtod(text, end); });
    return value ? float(*value) : defaultValue;
}

std::string IniConfig::String(const std::string& section, const std::string& key,
                              const std::string& defaultValue) const {
    const std::string* stored = Find(section, key);
    return stored ? *stored : defaultValue;
}

void IniConfig::SetString(const std::string& section, const std::string& key, const std::string& value) {
    // A refused value returns before anything changes, so an override on the key also stays in
    // effect.
    if (const char* why = WhyNotStorable(section, key, value)) {
        Log::Warning("refusing the setting '{}' in section '{}': {}", key, section, why);
        return;
    }
    // An explicit setting replaces a value given for this run only.
    if (auto s = m_overrides.find(section); s != m_overrides.end())
        s->second.erase(key);
    // Creates a missing entry as empty text. Setting a missing key to "" therefore adds the entry
    // without marking the settings dirty, and Write would skip it anyway.
    std::string& stored = m_sections[section][key];
    if (stored != value) {
        stored = value;
        m_dirty = true;
    }
}

void IniConfig::SetInt(const std::string& section, const std::string& key, int value) {
    std::ostringstream text;
    text << value;
    SetString(section, key, text.str());
}

// The stream's default precision keeps six significant digits: 0.1234567f is stored as "0.123457".
void IniConfig::SetFloat(const std::string& section, const std::string& key, float value) {
    std::ostringstream text;
    text << value;
    SetString(section, key, text.str());
}

// Skips the storability check and leaves m_dirty alone, since overrides do not reach the file.
void IniConfig::SetOverride(const std::string& section, const std::string& key, const std::string& value) {
    m_overrides[section][key] = value;
}
