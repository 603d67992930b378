#include "core/Lang.h"
#include "core/Random.h"
#include "galaxy/NameGenerator.h"
#include "galaxy/Polit.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Draws a name from a generator seeded with one word and counts its draws by
// comparing with a twin generator.
struct Drawn {
    std::string name;
    int draws;
};

Drawn NameFromSeed(uint32_t seed) {
    Random rand(seed);
    std::string name;
    NameGenerator::GenerateSystemName(name, rand);
    Random twin(seed);
    const uint32_t next = rand.Int32();
    int draws = 0;
    while (twin.Int32() != next)
        draws++;
    return {name, draws};
}
} // namespace

// Expected names come from an independent implementation of the syllable
// rules (name_model.py beside this file), one per style.
TEST(NameGenerator, EachStyleDrawsAsTheRulesSay) {
    struct Case {
        uint32_t seed;
        const char* name;
        int draws;
    };
    const Case cases[] = {
        {13, "Faho", 4},     // style 0: two short syllables
        {23, "Ethfaur", 5},  // style 0: three
        {4, "Istay", 4},     // style 1: two long syllables
        {6, "Anterzgaz", 5}, // style 1: three
        {2, "Beriniel", 4},  // style 2: always three parts
        {1, "Bejo", 4},      // style 3: prefix and ending
        {24, "Sedega", 5},   // style 3: one middle
        {22, "Genagube", 6}, // style 3: two middles
    };
    for (const Case& c : cases) {
        const Drawn drawn = NameFromSeed(c.seed);
        EXPECT_EQ(drawn.name, c.name) << c.seed;
        EXPECT_EQ(drawn.draws, c.draws) << c.seed;
    }
}

TEST(NameGenerator, ASequenceOfNamesFromOneGenerator) {
    Random rand(42u);
    const char* expected[] = {"Fukameha", "Olwaya",    "Moriria",  "Andeth",
                              "Oborthia", "Ushildria", "Sunulank", "Zaratray"};
    for (const char* name : expected) {
        std::string out;
        NameGenerator::GenerateSystemName(out, rand);
        EXPECT_EQ(out, name);
    }
    EXPECT_EQ(rand.Int32(), 0xde55c0a2u);
}

TEST(NameGenerator, TheStylesAreCompleteOnTheirOwn) {
    Random a(7u), b(7u);
    std::string syllables, compound;
    NameGenerator::SyllableName(syllables, a);
    NameGenerator::CompoundName(compound, b);
    ASSERT_FALSE(syllables.empty());
    ASSERT_FALSE(compound.empty());
    EXPECT_TRUE(syllables[0] >= 'A' && syllables[0] <= 'Z') << syllables;
    EXPECT_TRUE(compound[0] >= 'A' && compound[0] <= 'Z') << compound;
}

TEST(Polit, GovernmentTable) {
    struct Case {
        int32_t govType;
        const char* description;
        const char* economy;
        int64_t lawlessness;
    };
    const Case cases[] = {
        {GOV_INVALID, "<invalid turd>", Lang::NO_ESTABLISHED_ORDER, 0x100000000},
        {GOV_NONE, Lang::NO_CENTRAL_GOVERNANCE, Lang::NO_ESTABLISHED_ORDER, 0x100000000},
        {GOV_EARTHCOLONIAL, Lang::EARTH_FEDERATION_COLONIAL_RULE, Lang::CAPITALIST, 0x4CCCCCCC},
        {GOV_CISSOCDEM, Lang::SOCIAL_DEMOCRACY, Lang::MIXED_ECONOMY, 0x33333333},
        {GOV_LIBDEM, Lang::LIBERAL_DEMOCRACY, Lang::CAPITALIST, 0x40000000},
        {GOV_SOCDEM, Lang::SOCIAL_DEMOCRACY, Lang::MIXED_ECONOMY, 0x40000000},
        {GOV_MILDICT2, Lang::MILITARY_DICTATORSHIP, Lang::MIXED_ECONOMY, 0x40000000},
        {GOV_EMPIREMILDICT, Lang::MILITARY_DICTATORSHIP, Lang::MIXED_ECONOMY, 0x66666666},
        {GOV_COMMUNIST, Lang::COMMUNIST, Lang::PLANNED_ECONOMY, 0x40000000},
        {GOV_PLUTOCRATIC, Lang::PLUTOCRATIC_DICTATORSHIP, Lang::HARD_CAPITALIST, 0x73333333},
        {GOV_DISORDER, Lang::VIOLENT_ANARCHY, Lang::NO_ESTABLISHED_ORDER, 0xE6666666},
        // Out of range (custom data, saves) reads as not set.
        {17, "<invalid turd>", Lang::NO_ESTABLISHED_ORDER, 0x100000000},
        {-4, "<invalid turd>", Lang::NO_ESTABLISHED_ORDER, 0x100000000},
    };
    for (const Case& c : cases) {
        const SysPolit polit{c.govType, fixed(0)};
        // The texts are the language's own buffers, so they follow it.
        EXPECT_STREQ(Polit::GovernmentDescOf(polit), c.description) << c.govType;
        if (c.govType > 0 && c.govType < GOV_MAX) {
            EXPECT_EQ(Polit::GovernmentDescOf(polit), c.description) << c.govType;
        }
        EXPECT_EQ(Polit::EconomyNameOf(polit), c.economy) << c.govType;
        EXPECT_EQ(Polit::BaseLawlessnessOf(c.govType).v, c.lawlessness) << c.govType;
    }
    // 0.3 in 32.32, truncated: 0.3 * 2^32 = 1288490188.8.
    EXPECT_EQ(fixed::FromFraction(3, 10).v, 0x4CCCCCCC);
}
