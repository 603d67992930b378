/*
 * Hashes an array of 32-bit words by stirring three words at a time into a three-word state. The
 * two in/out arguments seed that state and receive the results.
 */
#include "graphics/Lookup3.h"

namespace Graphics {

namespace {
// k must lie within 1 to 31, as a shift by 32 is undefined.
constexpr uint32_t Rot(uint32_t x, int k) {
    return (x << k) | (x >> (32 - k));
}

void Mix(uint32_t& a, uint32_t& b, uint32_t& c) {
    a -= c;
    a ^= Rot(c, 4);
    c += b;
    b -= a;
    b ^= Rot(a, 6);
    a += c;
    c -= b;
    c ^= Rot(b, 8);
    b += a;
    a -= c;
    a ^= Rot(c, 16);
    c += b;
    b -= a;
    b ^= Rot(a, 19);
    a += c;
    c -= b;
    c ^= Rot(b, 4);
    b += a;
}

void Final(uint32_t& a, uint32_t& b, uint32_t& c) {
    c ^= b;
    c -= Rot(b, 14);
    a ^= c;
    a -= Rot(c, 11);
    b ^= a;
    b -= Rot(a, 25);
    c ^= b;
    c -= Rot(b, 16);
    a ^= c;
    a -= Rot(c, 4);
    b ^= a;
    b -= Rot(a, 14);
    c ^= b;
    c -= Rot(b, 24);
}
} // namespace

void HashWord2(const uint32_t* k, size_t length, uint32_t& primary, uint32_t& secondary) {
    uint32_t a, b, c;
    // The length enters in bytes: 5 words add 20.
    a = b = c = 0xdeadbeef + uint32_t(length << 2) + primary;
    c += secondary;
    // The last one to three words are left for Final, so 6 words take one Mix.
    while (length > 3) {
        a += k[0];
        b += k[1];
        c += k[2];
        Mix(a, b, c);
        length -= 3;
        k += 3;
    }
    switch (length) {
    case 3:
        c += k[2];
        [[fallthrough]];
    case 2:
        b += k[1];
        [[fallthrough]];
    case 1:
        a += k[0];
        Final(a, b, c);
        break;
    // Without words, the seeded state is returned unmixed.
    default:
        break;
    }
    primary = c;
    secondary = b;
}

} // namespace Graphics
