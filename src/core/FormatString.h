#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

// Named-argument template formatting for data-driven texts:
//   "%%"            a percent sign
//   "%0", "%12"     the argument with that index
//   "%name", "%{name}"  the argument with that name
// each optionally followed by a spec in braces, "{type:flags}", for example
// "%0{d:03}" or "%0{x#}". Problems never throw: they are written into the
// result as "%(err: ...)" texts.

// A spec: type letters, an optional ':', then up to three '|'-separated parts
// (backslash escapes the next character); only the type and part 1 are used.
struct FormatSpec {
    std::string_view text;
    uint16_t part1Start = 0, part1End = 0, part2End = 0, part3End = 0;

    static FormatSpec Parse(std::string_view text);
    std::string_view Type() const { return text.substr(0, TypeLength()); }
    // Part 1, with its closing '|' when it has one.
    std::string_view Part1() const;
    size_t TypeLength() const;
};

// printf-like flags of a spec's part 1: flags, width, '.' precision.
struct PrintfFlags {
    enum : uint8_t { Left = 1, Plus = 2, Space = 4, Zero = 8, Alt = 16 };
    int width = -1;
    int precision = -1;
    uint8_t flags = 0;

    static PrintfFlags Parse(std::string_view part1);
};

std::string FormatValue(std::string_view value, const FormatSpec& spec);
std::string FormatValue(double value, const FormatSpec& spec);
std::string FormatValue(int64_t value, const FormatSpec& spec);
std::string FormatValue(uint64_t value, const FormatSpec& spec);

// Base of all formatting arguments. A null name makes an argument reachable
// by position only; the default format is used by references without a spec.
class FormatArg {
public:
    FormatArg(const char* name, const char* defaultFormat) : name(name), defaultFormat(defaultFormat) {}
    virtual ~FormatArg() = default;
    virtual std::string Format(const FormatSpec& spec) const = 0;

    const char* name;
    const char* defaultFormat;
};

template <typename T>
class FormatArgT : public FormatArg {
public:
    FormatArgT(const char* name, const T& value, const char* defaultFormat = nullptr)
        : FormatArg(name, defaultFormat), value(value) {}
    std::string Format(const FormatSpec& spec) const override;

    T value;
};

template <typename T>
std::string FormatArgT<T>::Format(const FormatSpec& spec) const {
    if constexpr (std::is_same_v<T, std::string>)
        return FormatValue(std::string_view(value), spec);
    else if constexpr (std::is_same_v<T, const char*>)
        return FormatValue(std::string_view(value ? value : ""), spec);
    else if constexpr (std::is_floating_point_v<T>)
        return FormatValue(double(value), spec);
    else if constexpr (std::is_signed_v<T>)
        return FormatValue(int64_t(value), spec);
    else
        return FormatValue(uint64_t(value), spec);
}

std::string FormatString(const char* templ, int count, FormatArg* const* args);
// The template with one text argument of that name, as a language's texts
// with one place to fill take it.
std::string FormatString(const char* templ, const char* name, const std::string& value);
