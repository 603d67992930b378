/*
 * Checks the lookup3 hashes and the random generator against fixed reference numbers, so a change
 * in any output shows up. The hash tests feed words or bytes with different seeds. The Random
 * tests draw from fresh generators, whose default seed gives a known sequence, and often run a
 * second generator alongside to count how many outputs a call uses up. Callers that rely on
 * repeatable sequences depend on both the values and those counts.
 */
#include "core/Lookup3.h"
#include "core/Random.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// Reference values below come from random_model.py beside this file, an
// independent Python implementation of lookup3 and PCG32 (its lookup3
// reproduces the published self-test values 0x17770551 and 0xcd628161).

TEST(Lookup3, HashwordMatchesReference) {
    struct Case {
        std::vector<uint32_t> words;
        uint32_t init0, init7, pc, pb; // hashword(.., 0), (.., 7), hashword2 with 3, 5
    };
    // With no words the result is plain sums: seeds 3 and 5 give pb = 0xdeadbeef + 3 = 0xdeadbef2
    // and pc = that + 5 = 0xdeadbef7. Rows of more than three words also run the mixing loop,
    // which takes three words at a time.
    const Case cases[] = {
        {{}, 0xdeadbeef, 0xdeadbef6, 0xdeadbef7, 0xdeadbef2},
        {{1}, 0x72a82a9b, 0xb302f24e, 0x0586e9f2, 0x5675d079},
        {{1, 2}, 0x8b4c7979, 0x79f0851f, 0xf6f2b945, 0xdc7307e0},
        {{1, 2, 3}, 0xa46158f5, 0xfbd612ad, 0xac86481c, 0x7f8ad780},
        {{1, 2, 3, 4}, 0x66491246, 0xbcb62b19, 0x887e484e, 0x9032b409},
        {{0xdeadbeef, 5, 6, 7, 8, 9, 10}, 0xd4d3410a, 0x09a0072d, 0x03a2e4ae, 0xf8ddd1d9},
        {{0xabcd1234}, 0xd91f48e1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.size());
        EXPECT_EQ(hashword(c.words.data(), c.words.size(), 0), c.init0);
        // A zero here marks a row that has a reference for seed 0 only.
        if (c.init7 == 0)
            continue;
        EXPECT_EQ(hashword(c.words.data(), c.words.size(), 7), c.init7);
        // Both are seeds on the way in and hashes on the way out, so they are set afresh for each
        // call.
        uint32_t pc = 3, pb = 5;
        hashword2(c.words.data(), c.words.size(), &pc, &pb);
        EXPECT_EQ(pc, c.pc);
        EXPECT_EQ(pb, c.pb);
    }
}

TEST(Lookup3, Hashlittle2MatchesReferenceAtAnyAlignment) {
    struct Case {
        const char* text;
        uint32_t c00, b00, c12, b12; // seeds (0, 0) and (1, 2)
    };
    const Case cases[] = {
        {"", 0xdeadbeef, 0xdeadbeef, 0xdeadbef2, 0xdeadbef0},
        {"Four score and seven years ago", 0x17770551, 0xce7226e6, 0x4804a039, 0xe7111896},
        {"abc", 0x0e397631, 0x3c03be9e, 0x4a347e6e, 0xae70e3db},
        {"twelve bytes", 0x597b94ce, 0x8dbd8c80, 0x123d104e, 0x46a49287},
        {"thirteen byte", 0x4ed713f9, 0x3287d9e6, 0xa8320722, 0x0029fec4},
    };
    // Aligned to 8 so that the offset alone decides the alignment of the text.
    alignas(8) char buffer[64];
    for (const auto& c : cases) {
        const size_t n = std::strlen(c.text);
        for (size_t offset = 0; offset < 4; ++offset) {
            SCOPED_TRACE(testing::Message() << c.text << " at offset " << offset);
            // The ending zero is not copied; the length alone tells the hash where the text stops.
            std::memcpy(buffer + offset, c.text, n);
            uint32_t pc = 0, pb = 0;
            hashlittle2(buffer + offset, n, &pc, &pb);
            EXPECT_EQ(pc, c.c00);
            EXPECT_EQ(pb, c.b00);
            pc = 1, pb = 2;
            hashlittle2(buffer + offset, n, &pc, &pb);
            EXPECT_EQ(pc, c.c12);
            EXPECT_EQ(pb, c.b12);
        }
    }
}

TEST(Random, SequencesFollowTheSeedWords) {
    Random byDefault;
    Random byWord(0xabcd1234u);
    const uint32_t expected[] = {0x1a769f89, 0x8da2bf00, 0xe9283c23};
    for (uint32_t e : expected) {
        EXPECT_EQ(byDefault.Int32(), e);
        EXPECT_EQ(byWord.Int32(), e);
    }
    const uint32_t words[] = {1, 2, 3};
    Random r(words, 3);
    const uint32_t expected123[] = {2826241891u, 1400385682u, 1918147973u, 104699532u, 3558735678u};
    for (uint32_t e : expected123)
        EXPECT_EQ(r.Int32(), e);
    // Five outputs have been drawn by now, so getting the first one again shows that seeding
    // restarts the sequence.
    r.seed(words, 3);
    EXPECT_EQ(r.Int32(), expected123[0]);
}

TEST(Random, RangeReductionsUseTheRemainder) {
    Random r;
    // Outputs 0x1a769f89, 0x8da2bf00, 0xe9283c23, then three more.
    EXPECT_EQ(r.Int32(6u), 5u);
    // 0x8da2bf00 is 2376253184, which leaves 2 when divided by 6.
    EXPECT_EQ(r.Int32(6u), 2u);
    EXPECT_EQ(r.Int32(6u), 5u);
    // Both ends count, so -5 to 5 is 11 values and the result is -5 plus the remainder by 11; a
    // remainder of 4 gives -1.
    EXPECT_EQ(r.Int32(-5, 5), -1);
    EXPECT_EQ(r.Int32(-5, 5), -2);
    EXPECT_EQ(r.Int32(-5, 5), -5);

    Random a, b;
    EXPECT_EQ(a.Int32(7, 7), 7); // consumes an output all the same
    b.Int32();
    EXPECT_EQ(a.Int32(), b.Int32());

    // A zero modulus and the full span give the output itself, never a trap.
    Random c, d;
    EXPECT_EQ(c.Int32(0u), 0x1a769f89u);
    // The span of 2^32 values wraps to 0 in 32 bits, so the second output is added whole to
    // INT32_MIN.
    EXPECT_EQ(c.Int32(INT32_MIN, INT32_MAX), int32_t(0x8da2bf00u + 0x80000000u));

    for (int i = 0; i < 1000; ++i) {
        const int32_t v = d.Int32(-7, -3);
        ASSERT_GE(v, -7);
        ASSERT_LE(v, -3);
    }
}

TEST(Random, UnitDoubleAndFixedDraws) {
    Random r;
    EXPECT_DOUBLE_EQ(r.NextUnit(), 0.10337254614569247);
    Random s;
    // The same first draw, scaled to the range: -2 + 8 * 0.103372546 = -1.17301963.
    EXPECT_DOUBLE_EQ(s.Double(-2, 6), -1.1730196308344603);

    Random f;
    EXPECT_EQ(f.Fixed().v, 0x1a769f89);
    Random n3;
    EXPECT_EQ(n3.NFixed(3).v, 223720988);
    // Both 0 and 1 give a single plain draw, so a count of 0 still moves the generator on.
    for (int n : {0, 1}) {
        Random a, b;
        EXPECT_EQ(a.NFixed(n).v, b.Fixed().v);
        EXPECT_EQ(a.Int32(), b.Int32()); // exactly one output consumed
    }
}

TEST(Random, NormalUsesPolarMethodAndCachesThePartner) {
    Random r;
    // The first two outputs map to about -0.793 and 0.107, a point inside the unit circle, so the
    // pair is accepted at once and yields two deviates.
    EXPECT_NEAR(r.Normal(0, 1), -0.93536920027978787, 1e-15);
    Random twin;
    twin.Int32();
    twin.Int32();
    // The partner comes without drawing, scaled by its own call's arguments.
    EXPECT_NEAR(r.Normal(-1, 0.5), 0.12561416753675514 * 0.5 - 1, 1e-15);
    EXPECT_EQ(r.Int32(), twin.Int32());

    // Reseeding drops a waiting deviate.
    Random a;
    a.Normal(0, 1);
    a.seed(0xabcd1234u);
    // This is the first deviate again, 10 + 3 * -0.935369 = 7.193892; the waiting partner would
    // have given about 10.377.
    EXPECT_NEAR(a.Normal(10, 3), 7.1938923991606369, 1e-14);
}
