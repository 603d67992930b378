#pragma once

#include <algorithm>
#include <string>

// The 1-based number of the script's first line that holds the text, or 0
// when none does: tests build expected error messages from where a line
// stands in the script they wrote.
inline int LineHolding(const std::string& script, const std::string& text) {
    const size_t at = script.find(text);
    return at == std::string::npos ? 0 : 1 + int(std::count(script.begin(), script.begin() + at, '\n'));
}
