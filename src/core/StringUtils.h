#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits a text at any of a set of delimiter characters. A leading delimiter
// gives an empty first token; a run of delimiters counts as one separator;
// trailing delimiters give no empty last token.
class SplitString {
public:
    SplitString(std::string_view text, std::string_view delimiters)
        : m_text(text), m_delimiters(delimiters) {}

    class Iterator {
    public:
        Iterator() = default;
        Iterator(std::string_view text, std::string_view delimiters);
        std::string_view operator*() const { return m_token; }
        Iterator& operator++();
        bool operator==(const Iterator& other) const {
            return m_done == other.m_done && (m_done || m_rest.data() == other.m_rest.data());
        }

    private:
        void Next();
        std::string_view m_rest, m_delimiters, m_token;
        bool m_done = true;
    };

    Iterator begin() const { return Iterator(m_text, m_delimiters); }
    Iterator end() const { return Iterator(); }
    std::vector<std::string> ToVector() const;

private:
    std::string_view m_text;
    std::string_view m_delimiters;
};

// "%d".
std::string ToString(int value);
// Reads a decimal int as sscanf's "%d" does (leading blanks, a sign, digits);
// returns 1 on success, else 0 and leaves out untouched. Values beyond the
// int range are clamped to it.
int FromString(int* out, const std::string& text);

// First occurrence of pattern in text, ignoring the case of ASCII letters;
// the text itself for an empty pattern; null when absent.
const char* StrCaseStr(const char* text, const char* pattern);

// Whether text ends with ending, compared as strcasecmp does.
bool EndsWithNoCase(const std::string& text, const char* ending);
