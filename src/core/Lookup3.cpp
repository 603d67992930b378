/*
 * Hashes arrays of words or bytes into 32-bit results by running three accumulators over the key.
 * Each entry point seeds the accumulators from the key's length and the caller's seeds, adds the
 * key in blocks of three words, stirs with Mix between blocks and closes with Final. All
 * arithmetic wraps modulo 2^32, and the order of the steps determines the result.
 */
#include "core/Lookup3.h"

#include <bit>

namespace {

struct State {
    uint32_t a, b, c;

    void Mix() {
        a -= c, a ^= std::rotl(c, 4), c += b;
        b -= a, b ^= std::rotl(a, 6), a += c;
        c -= b, c ^= std::rotl(b, 8), b += a;
        a -= c, a ^= std::rotl(c, 16), c += b;
        b -= a, b ^= std::rotl(a, 19), a += c;
        c -= b, c ^= std::rotl(b, 4), b += a;
    }
    void Final() {
        c ^= b, c -= std::rotl(b, 14);
        a ^= c, a -= std::rotl(c, 11);
        b ^= a, b -= std::rotl(a, 25);
        c ^= b, c -= std::rotl(b, 16);
        a ^= c, a -= std::rotl(c, 4);
        b ^= a, b -= std::rotl(a, 14);
        c ^= b, c -= std::rotl(b, 24);
    }
};

// The shared body of hashword and hashword2, from an initialised state.
State HashWords(const uint32_t* k, size_t length, State s) {
    // Strictly greater, so a full last block is left for Final: 7 words take two rounds of Mix and
    // leave 1.
    while (length > 3) {
        s.a += k[0], s.b += k[1], s.c += k[2];
        s.Mix();
        length -= 3, k += 3;
    }
    // Reached only with an empty key, whose result is the bare seeds without Final.
    if (length == 0)
        return s;
    if (length == 3)
        s.c += k[2];
    if (length >= 2)
        s.b += k[1];
    s.a += k[0];
    s.Final();
    return s;
}

// Up to four bytes as a little-endian word, missing bytes 0.
uint32_t LoadLittle(const uint8_t* p, size_t n) {
    uint32_t w = 0;
    for (size_t i = 0; i < n && i < 4; ++i)
        w |= uint32_t(p[i]) << (8 * i);
    return w;
}

} // namespace

uint32_t hashword(const uint32_t* k, size_t length, uint32_t initval) {
    // The length counts as bytes: 2 words add 8, giving 0xdeadbef7 with a zero initval.
    const uint32_t init = 0xdeadbeef + (uint32_t(length) << 2) + initval;
    return HashWords(k, length, {init, init, init}).c;
}

void hashword2(const uint32_t* k, size_t length, uint32_t* pc, uint32_t* pb) {
    const uint32_t init = 0xdeadbeef + (uint32_t(length) << 2) + *pc;
    // Both seeds are read before either result overwrites them.
    const State s = HashWords(k, length, {init, init, init + *pb});
    *pc = s.c;
    *pb = s.b;
}

void hashlittle2(const void* key, size_t length, uint32_t* pc, uint32_t* pb) {
    const auto* k = static_cast<const uint8_t*>(key);
    const uint32_t init = 0xdeadbeef + uint32_t(length) + *pc;
    State s{init, init, init + *pb};
    while (length > 12) {
        s.a += LoadLittle(k, 4), s.b += LoadLittle(k + 4, 4), s.c += LoadLittle(k + 8, 4);
        s.Mix();
        length -= 12, k += 12;
    }
    if (length > 0) {
        // LoadLittle stops at four bytes, so the whole remainder can be passed: with 6 left, a
        // takes 4 and b takes 2.
        s.a += LoadLittle(k, length);
        if (length > 4)
            s.b += LoadLittle(k + 4, length - 4);
        if (length > 8)
            s.c += LoadLittle(k + 8, length - 8);
        s.Final();
    }
    *pc = s.c;
    *pb = s.b;
}
