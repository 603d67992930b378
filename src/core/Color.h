#pragma once

#include <cstdint>
#include <string_view>

// Colour of four bytes r, g, b, a: the colour of scripts and property maps,
// copied bytewise into vertex data.
struct Color4ub {
    uint8_t r = 0, g = 0, b = 0, a = 255;

    constexpr Color4ub() = default;
    constexpr Color4ub(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_ = 255) : r(r_), g(g_), b(b_), a(a_) {}

    constexpr bool operator==(const Color4ub& o) const {
        return r == o.r && g == o.g && b == o.b && a == o.a;
    }

    // (299 r + 587 g + 114 b) / 1000, truncating.
    constexpr uint8_t GetLuminance() const { return uint8_t((299 * r + 587 * g + 114 * b) / 1000); }
    // r, g, b times (1 - x); alpha unchanged.
    Color4ub Shade(float x) const;
    // r, g, b moved towards white by x; alpha unchanged.
    Color4ub Tint(float x) const;
    // Alpha x * 255 for x <= 1, else the low 8 bits of x truncated.
    Color4ub Opacity(float x) const;

    // "rgb", "rrggbb" or "rrggbbaa" in hexadecimal digits of either case (a
    // short digit d stands for d * 17); any other length gives opaque black.
    // Callers check that every character is a hexadecimal digit.
    static Color4ub FromHexString(std::string_view hex);
};

struct Color3ub {
    uint8_t r = 0, g = 0, b = 0;

    constexpr Color3ub() = default;
    constexpr Color3ub(uint8_t r_, uint8_t g_, uint8_t b_) : r(r_), g(g_), b(b_) {}
    constexpr bool operator==(const Color3ub& o) const { return r == o.r && g == o.g && b == o.b; }
};

// Floating-point colour, each channel 0 to 1; made from a Color4ub by
// dividing by 255 when a colour goes to a shader.
struct Color4f {
    float r = 0, g = 0, b = 0, a = 1;

    constexpr Color4f() = default;
    constexpr Color4f(float r_, float g_, float b_, float a_ = 1.f) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr explicit Color4f(const Color4ub& c)
        : r(c.r / 255.f), g(c.g / 255.f), b(c.b / 255.f), a(c.a / 255.f) {}
    constexpr bool operator==(const Color4f& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
