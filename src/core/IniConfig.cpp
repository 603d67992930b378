#include "core/IniConfig.h"

#include <climits>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "core/FileSystem.h"
#include "core/Log.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\r';
}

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
    const std::string text(Trim(*stored));
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const T value = parse(text.c_str(), &end);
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
    if (key.find('=') != std::string::npos)
        return "the key holds \"=\"";
    if (!key.empty() && (key.front() == '#' || key.front() == '['))
        return "the key starts with \"#\" or \"[\"";
    if (Trim(key).size() != key.size())
        return "the key has blanks around it";
    return nullptr;
}

} // namespace

void IniConfig::Read(FileSystem::FileSource& source, const std::string& path) {
    m_dirty = true;
    m_source = dynamic_cast<FileSystem::FileSourceFS*>(&source);
    m_path = m_source ? path : std::string();
    RefCountedPtr<FileSystem::FileData> data;
    try {
        data = source.ReadFile(path);
    } catch (const std::invalid_argument&) {
        Log::Warning("settings file '{}' lies outside its folder", path);
    }
    if (data) {
        Parse(*data);
        m_dirty = false;
    }
}

void IniConfig::Parse(const FileSystem::FileData& data) {
    std::string_view text = data.AsStringView();
    if (text.size() > 2 && text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::string section;
    KeyMap* keys = nullptr;
    while (!text.empty()) {
        size_t end = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, end);
        if (end == std::string_view::npos)
            end = text.size();
        else if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            end += 2;
        else
            end += 1;
        text.remove_prefix(end);

        line = Trim(line);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            section = std::string(line.substr(1, line.size() - 2));
            keys = nullptr;
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            Log::InfoPrintf("WARNING: ignoring invalid line in config file:\n   '%s'\n", std::string(line));
            continue;
        }
        if (!keys)
            keys = &m_sections[section];
        (*keys)[std::string(Trim(line.substr(0, equals)))] = std::string(Trim(line.substr(equals + 1)));
    }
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

bool IniConfig::Write(FileSystem::FileSourceFS& source, const std::string& path) const {
    std::string text;
    for (const auto& [name, keys] : m_sections) {
        if (keys.empty())
            continue;
        if (!name.empty())
            text += "\n[" + name + "]\n";
        for (const auto& [key, value] : keys) {
            if (value.empty())
                continue;
            // Refused by the setters; this keeps a directly edited section
            // from writing lines that read back as something else.
            if (WhyNotStorable(name, key, value))
                continue;
            text += key + "=" + value + "\n";
        }
    }
    bool written = false;
    try {
        written = source.WriteFileAtomic(path, text);
    } catch (const std::invalid_argument&) {
    }
    if (!written)
        Log::InfoPrintf("Could not write config file '%s'\n", FileSystem::JoinPath(source.GetRoot(), path));
    return written;
}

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
    if (const char* why = WhyNotStorable(section, key, value)) {
        Log::Warning("refusing the setting '{}' in section '{}': {}", key, section, why);
        return;
    }
    // An explicit setting replaces a value given for this run only.
    if (auto s = m_overrides.find(section); s != m_overrides.end())
        s->second.erase(key);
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

void IniConfig::SetFloat(const std::string& section, const std::string& key, float value) {
    std::ostringstream text;
    text << value;
    SetString(section, key, text.str());
}

void IniConfig::SetOverride(const std::string& section, const std::string& key, const std::string& value) {
    m_overrides[section][key] = value;
}
