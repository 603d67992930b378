#pragma once

// Sections of key=value settings held as text, read from and written to the
// INI format every settings file uses: an optional UTF-8 byte-order mark,
// lines ending in CR, LF or CR LF, "#" comments, "[section]" headers, and
// key=value lines split at the first "=" with both sides trimmed.

#include <map>
#include <string>
#include <string_view>

namespace FileSystem {
class FileSource;
class FileSourceFS;
} // namespace FileSystem

class IniConfig {
public:
    using KeyMap = std::map<std::string, std::string>;

    // A line longer than this (its key and value with it), or a key or section
    // name longer than MAX_KEY, is ignored with a warning naming it, so that
    // its setting keeps its default: a damaged file never makes a start slow
    // or large. The reader holds no more than this of any line.
    static constexpr size_t MAX_LINE = 4096;
    static constexpr size_t MAX_KEY = 256;

    // (Re)reads the settings from a file; keys the file does not set stay.
    // Only settings read from a host folder can be saved back.
    void Read(FileSystem::FileSource& source, const std::string& path);
    // Writes the settings back to where they were read from.
    bool Save();
    // Writes the settings to any host file, replacing it whole.
    bool Write(FileSystem::FileSourceFS& source, const std::string& path) const;

    // Typed getters answer the default when the key is missing or its text
    // is not wholly a number.
    int Int(const std::string& section, const std::string& key, int defaultValue) const;
    float Float(const std::string& section, const std::string& key, float defaultValue) const;
    std::string String(const std::string& section, const std::string& key,
                       const std::string& defaultValue) const;
    // The same for the unnamed section.
    int Int(const std::string& key, int defaultValue) const { return Int("", key, defaultValue); }
    float Float(const std::string& key, float defaultValue) const { return Float("", key, defaultValue); }
    std::string String(const std::string& key, const std::string& defaultValue) const {
        return String("", key, defaultValue);
    }

    // A key or value that would not read back as itself (a line break, a key
    // holding "=" or starting with "#" or "[", blanks around a key) is
    // refused with a warning.
    void SetString(const std::string& section, const std::string& key, const std::string& value);
    void SetInt(const std::string& section, const std::string& key, int value);
    void SetFloat(const std::string& section, const std::string& key, float value);
    void SetInt(const std::string& key, int value) { SetInt("", key, value); }
    void SetFloat(const std::string& key, float value) { SetFloat("", key, value); }

    // The keys of a section, created empty when missing.
    KeyMap& Section(const std::string& name) { return m_sections[name]; }
    // Every section by name, for callers that look for sections by a prefix.
    const std::map<std::string, KeyMap>& Sections() const { return m_sections; }
    // Whether the key is set in the section, even to an empty value.
    bool HasEntry(const std::string& section, const std::string& key) const;
    // Set by Read until a file was parsed and by a setter that changes a
    // value; cleared by a successful Save.
    bool IsDirty() const { return m_dirty; }

protected:
    // A value that is in effect for this run but never written: it hides the
    // stored value until a setter changes that key.
    void SetOverride(const std::string& section, const std::string& key, const std::string& value);

private:
    class LineReader;
    void ParseLine(std::string_view line, bool cut, std::string& section, bool& skipSection);
    const std::string* Find(const std::string& section, const std::string& key) const;

    std::map<std::string, KeyMap> m_sections;
    std::map<std::string, KeyMap> m_overrides;
    FileSystem::FileSourceFS* m_source = nullptr;
    std::string m_path;
    bool m_dirty = false;
};
