/*
 * Splits text, converts ints to and from decimal text and matches text regardless of case. The
 * split iterator only views the caller's text and delimiters, so both must outlive it, and the
 * text its tokens; ToVector copies the tokens out.
 */
#include "core/StringUtils.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

SplitString::Iterator::Iterator(std::string_view text, std::string_view delimiters)
    : m_rest(text), m_delimiters(delimiters), m_done(false) {
    Next();
}

// Keeps m_rest at the start of the next token or empty, so ",a,,b," gives "", "a" and "b". The end
// is reported one call after the last token, once m_rest is found empty.
void SplitString::Iterator::Next() {
    if (m_rest.empty()) {
        m_done = true;
        return;
    }
    const size_t at = m_rest.find_first_of(m_delimiters);
    m_token = m_rest.substr(0, at);
    if (at == std::string_view::npos) {
        m_rest = m_rest.substr(m_rest.size());
        return;
    }
    const size_t next = m_rest.find_first_not_of(m_delimiters, at);
    m_rest = next == std::string_view::npos ? m_rest.substr(m_rest.size()) : m_rest.substr(next);
}

SplitString::Iterator& SplitString::Iterator::operator++() {
    Next();
    return *this;
}

std::vector<std::string> SplitString::ToVector() const {
    std::vector<std::string> tokens;
    for (std::string_view token : *this)
        tokens.emplace_back(token);
    return tokens;
}

std::string ToString(int value) {
    return std::to_string(value);
}

int FromString(int* out, const std::string& text) {
    const char* p = text.c_str();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    // A digit must follow the optional sign directly, so "-" and "+ 5" fail.
    const char* digits = p + (*p == '+' || *p == '-');
    if (*digits < '0' || *digits > '9')
        return 0;
    // strtoll saturates at the long long limits, so even longer digit runs reach the clamp with
    // the right sign.
    const long long v = std::strtoll(p, nullptr, 10);
    *out = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
    return 1;
}

namespace {
// ASCII only: bytes of 0x80 and above are never letters here.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}
} // namespace

const char* StrCaseStr(const char* text, const char* pattern) {
    if (!*pattern)
        return text;
    for (; *text; ++text) {
        size_t i = 0;
        while (pattern[i] && text[i] && Lower(text[i]) == Lower(pattern[i]))
            ++i;
        if (!pattern[i])
            return text;
    }
    return nullptr;
}

bool EndsWithNoCase(const std::string& text, const char* ending) {
    const size_t n = strlen(ending);
    // The size check comes first because the subtraction would wrap for a text shorter than the
    // ending.
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, ending) == 0;
}
