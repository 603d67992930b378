#pragma once

#include <initializer_list>
#include <string>

// A string of the given byte values, for hand-made binary inputs.
inline std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        out += char(v);
    return out;
}
