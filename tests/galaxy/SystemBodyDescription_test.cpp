/*
 * Checks the texts derived from a body's fields: the description, the icon path and the dump. The
 * fixture holds one star with a gas giant, and Add hangs test bodies under either, because the
 * parent decides whether a body is worded as a planet or as a moon. Most tests are tables whose
 * rows set the fields directly and compare the result, so no generation runs. Expected texts are
 * put together from the same Lang strings that the descriptions use, which is why SetUp loads them
 * first.
 */
#include "../support/WriteToString.h"
#include "GalaxyTestSetup.h"
#include "core/EnumStrings.h"
#include "core/Lang.h"
#include "core/Random.h"
#include "galaxy/StarSystem.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
class Description : public testing::Test {
protected:
    void SetUp() override {
        EnumStrings::Init();
        galaxy = TestGalaxy();
        Lang::MakeCore(Lang::GetResource("core", "en"));
        Random rng;
        system.Reset(new StarSystem::GeneratorAPI(SystemPath(10, 2, 0, 0), galaxy, nullptr, rng));
        star = system->NewBody();
        star->type = SystemBody::STAR_G;
        system->rootBody.Reset(star);
        giant = Add(SystemBody::PLANET_GAS_GIANT, star);
    }
    // Links the new body both ways. Bodies are not removed between cases, so the rows of a table
    // pile up as siblings under the same parent.
    SystemBody* Add(SystemBodyType::BodyType type, SystemBody* parent) {
        SystemBody* b = system->NewBody();
        b->type = type;
        b->parent = parent;
        parent->children.push_back(b);
        return b;
    }
    // Descriptions begin with a capital whichever piece comes first. The cast matters because
    // toupper is undefined for a negative char.
    static std::string Cap(std::string s) {
        s[0] = char(std::toupper(static_cast<unsigned char>(s[0])));
        return s;
    }
    RefCountedPtr<Galaxy> galaxy;
    RefCountedPtr<StarSystem::GeneratorAPI> system;
    SystemBody* star = nullptr;
    SystemBody* giant = nullptr;
};

struct Rocky {
    const char* name;
    // Selects the parent: the gas giant for a moon, the star for a planet.
    bool moon;
    // The mass is in Earth masses. The later fields count as zero when a row passes z.
    fixed mass, liquid, ice, density, oxidizing, life, volcanicity;
    int temp;
    std::string expected;
};

TEST_F(Description, RockyBodies) {
    using namespace Lang;
    const fixed z;
    // Starting from a std::string makes the + chains join text; two char pointers cannot be added.
    const std::string s = "";
    // Density picks the adjective: 0.05 is tenuous, 0.15 thin, 0.2 and 1 get none, and 2 is thick.
    // Without an adjective the gas text brings its own article. The oxidizing share picks the gas:
    // exactly 0.55 still gives H, and one raw unit more gives CH4. A life text ends the sentence
    // in place of the full stop. A mass of 1/12000 turns a planet into an asteroid, but a moon of
    // that mass stays a tiny rocky moon.
    const Rocky cases[] = {
        {"earthlike", false, fixed::FromInt(1), z, z, fixed::FromInt(1), fixed::FromDouble(0.97),
         fixed::FromDouble(0.6), z, 290,
         s + MEDIUM + ROCKY_PLANET + WITH + AN_O2_ATMOSPHERE + AND_HIGHLY_COMPLEX_ECOSYSTEM},
        {"tiny moon", true, fixed(1, 12000), z, z, z, z, z, z, 100,
         s + TINY + ROCKY_MOON + WITH_NO_SIGNIFICANT_ATMOSPHERE + "."},
        {"asteroid-sized planet", false, fixed(1, 12000), z, z, z, z, z, z, 100, ASTEROID},
        {"thick", false, fixed::FromInt(3), z, z, fixed::FromInt(2), fixed(1, 10), z, z, 300,
         s + MASSIVE + ROCKY_PLANET + WITH + THICK + N_ATMOSPHERE + "."},
        {"no adjective", false, fixed::FromInt(1), z, z, fixed(2, 10), fixed(55, 100), z, z, 300,
         s + MEDIUM + ROCKY_PLANET + WITH + A_H_ATMOSPHERE + "."},
        {"methane", false, fixed::FromInt(1), z, z, fixed(2, 10), fixed(fixed(55, 100).v + 1), z, z, 300,
         s + MEDIUM + ROCKY_PLANET + WITH + A_CH4_ATMOSPHERE + "."},
        {"volcanic dwarf", false, fixed(1, 100), z, z, z, z, z, fixed(8, 10), 100,
         s + HIGHLY_VOLCANIC + DWARF_PLANET_TERRESTRIAL + WITH_NO_SIGNIFICANT_ATMOSPHERE + "."},
        {"ocean", false, fixed::FromInt(1), fixed(7, 10), fixed(2, 10), fixed(1, 20), z, fixed(2, 10),
         fixed(9, 10), 280,
         s + MEDIUM + COMMA_HIGHLY_VOLCANIC + OCEANICWORLD + WITH + TENUOUS + N_ATMOSPHERE +
             AND_INDIGENOUS_PLANT_LIFE},
        {"icy moon", true, fixed(1, 10), z, fixed::FromInt(1), fixed(15, 100), fixed(96, 100), fixed(1, 100),
         z, 200, s + SMALL + ICE_MOON + WITH + THIN + O2_ATMOSPHERE + AND_INDIGENOUS_MICROBIAL_LIFE},
    };
    for (const Rocky& c : cases) {
        SystemBody* b = Add(SystemBody::PLANET_TERRESTRIAL, c.moon ? giant : star);
        b->mass = c.mass;
        b->volatileLiquid = c.liquid;
        b->volatileIces = c.ice;
        b->atmosDensity = c.density;
        b->atmosOxidizing = c.oxidizing;
        b->life = c.life;
        b->volcanicity = c.volcanicity;
        b->averageTemp = c.temp;
        EXPECT_EQ(b->GetAstroDescription(), Cap(c.expected)) << c.name;
    }
}

TEST_F(Description, OtherKinds) {
    // Gas giants are worded by mass, from small at 80 to very large at 801. The value 77 matches
    // no body type and must fall back to the unknown text, as a gravity point does.
    const struct {
        SystemBodyType::BodyType type;
        fixed mass;
        std::string expected;
    } cases[] = {
        {SystemBody::STAR_A_GIANT, fixed(), Lang::STAR_AF_GIANT},
        {SystemBody::STAR_SM_BH, fixed(), Lang::STAR_SM_BH},
        {SystemBody::PLANET_GAS_GIANT, fixed::FromInt(801), Lang::VERY_LARGE_GAS_GIANT},
        {SystemBody::PLANET_GAS_GIANT, fixed::FromInt(80), Lang::SMALL_GAS_GIANT},
        {SystemBody::STARPORT_SURFACE, fixed(), Lang::STARPORT},
        {SystemBody::GRAVPOINT, fixed(), Lang::UNKNOWN},
        {SystemBodyType::BodyType(77), fixed(), Lang::UNKNOWN},
    };
    for (const auto& c : cases) {
        SystemBody* b = Add(c.type, star);
        b->mass = c.mass;
        EXPECT_EQ(b->GetAstroDescription(), c.expected) << c.type;
    }
    SystemBody* asteroid = Add(SystemBody::PLANET_ASTEROID, star);
    EXPECT_EQ(asteroid->GetAstroDescription(), Lang::ASTEROID);
    // The same type as above, but around a planet it is worded as a tiny moon and no longer as an
    // asteroid.
    SystemBody* moonlet = Add(SystemBody::PLANET_ASTEROID, giant);
    EXPECT_EQ(moonlet->GetAstroDescription(), std::string(Lang::TINY) + Lang::ROCKY_MOON);
}

TEST_F(Description, Icons) {
    // Rows sit close to the edges of the rules. With 0.8 liquid, 250 degrees still gives ice and
    // 251 gives water. A gas giant of 301 already shares the icon used for 900, and one of 81 is
    // medium, shown hot at 1001. Some types borrow an icon: STAR_O uses the one for B, and
    // STAR_IM_BH the one for SM_BH.
    const struct {
        SystemBodyType::BodyType type;
        fixed mass, liquid, density, life;
        int temp;
        const char* icon;
    } cases[] = {
        {SystemBody::STAR_O, {}, {}, {}, {}, 0, "icons/object_star_b.png"},
        {SystemBody::STAR_IM_BH, {}, {}, {}, {}, 0, "icons/object_star_smbh.png"},
        {SystemBody::PLANET_GAS_GIANT,
         fixed::FromInt(900),
         {},
         {},
         {},
         500,
         "icons/object_planet_large_gas_giant.png"},
        {SystemBody::PLANET_GAS_GIANT,
         fixed::FromInt(301),
         {},
         {},
         {},
         500,
         "icons/object_planet_large_gas_giant.png"},
        {SystemBody::PLANET_GAS_GIANT,
         fixed::FromInt(81),
         {},
         {},
         {},
         1001,
         "icons/object_planet_medium_gas_giant_hot.png"},
        {SystemBody::PLANET_TERRESTRIAL,
         fixed::FromInt(1),
         fixed(8, 10),
         {},
         {},
         250,
         "icons/object_planet_ice.png"},
        {SystemBody::PLANET_TERRESTRIAL,
         fixed::FromInt(1),
         fixed(8, 10),
         {},
         {},
         251,
         "icons/object_planet_water.png"},
        // Life without the air for it falls through to the next rule.
        {SystemBody::PLANET_TERRESTRIAL,
         fixed::FromInt(1),
         {},
         fixed(55, 100),
         fixed(95, 100),
         280,
         "icons/object_planet_life6.png"},
        {SystemBody::PLANET_TERRESTRIAL, fixed(1, 200), {}, {}, {}, 280, "icons/object_planet_dwarf.png"},
        {SystemBody::STARPORT_ORBITAL, {}, {}, {}, {}, 0, "icons/object_orbital_starport.png"},
    };
    for (const auto& c : cases) {
        SystemBody* b = Add(c.type, star);
        b->mass = c.mass;
        b->volatileLiquid = c.liquid;
        b->atmosDensity = c.density;
        b->life = c.life;
        b->averageTemp = c.temp;
        // Compares the characters, since equal paths need not share one address.
        EXPECT_STREQ(b->IconFile(), c.icon);
    }
    // These kinds have no icon, and the result is a null pointer rather than an empty string, so
    // callers must test for it.
    EXPECT_EQ(Add(SystemBody::STARPORT_SURFACE, star)->IconFile(), nullptr);
    EXPECT_EQ(Add(SystemBody::GRAVPOINT, star)->IconFile(), nullptr);
}

TEST_F(Description, DumpLines) {
    Random rng;
    // A separate system keeps the fixture's star and giant out of the body count and indices. The
    // path has a negative coordinate to show that its sign is printed.
    RefCountedPtr<StarSystem::GeneratorAPI> pairSystem(
        new StarSystem::GeneratorAPI(SystemPath(1, -2, 3, 4), galaxy, nullptr, rng));
    SystemBody* root = pairSystem->NewBody();
    root->name = "Pair";
    root->mass = fixed(3, 2);
    pairSystem->rootBody.Reset(root);
    pairSystem->name = "Twin";
    pairSystem->isCustom = pairSystem->hasCustomBodies = true;
    pairSystem->seed = 7;
    // The root never had a type set, so it prints as a gravity point. The prefix leads every line,
    // and the fields are indented one tab further.
    const std::string body = WriteToString([&](FILE* f) { root->Dump(f, "\t"); });
    EXPECT_EQ(body, "\tSystemBody(1,-2,3,4,0) : NONE/GRAVPOINT {\n"
                    "\t\t\"Pair\"\n"
                    "\t\tmass 1.500000\n"
                    "\t\torbit a=0.000000, e=0.000000, phase=0.000000\n"
                    "\t\torbit a=0.000000, e=0.000000, orbMin=0.000000, orbMax=0.000000\n"
                    "\t\t\toffset=0.000000, phase=0.000000, inclination=0.000000, argument=0.000000\n"
                    "\t}\n");
    // Passing true gives the short form, whose header leaves out the path, the name and the seed.
    const std::string header = WriteToString([&](FILE* f) { pairSystem->Dump(f, "\t\t", true); });
    // Only the part before the government line is compared. If that line were absent, find would
    // return npos, the whole text would be taken and the comparison would fail.
    EXPECT_EQ(header.substr(0, header.find("\t\t\tgovernment")), "\t\tStarSystem { CUSTOM-ONLY\n"
                                                                 "\t\t\t1 bodies, 0 spaceports \n"
                                                                 "\t\t\tpopulation 0\n");
    const std::string full = WriteToString([&](FILE* f) { pairSystem->Dump(f, "", false); });
    EXPECT_EQ(full.substr(0, full.find("\t1 bodies")), "StarSystem(1,-2,3,4) {\n"
                                                       "\t\"Twin\"\n"
                                                       "\tEXPLORED, CUSTOM-ONLY\n"
                                                       "\tfaction NONE\n"
                                                       "\tseed 7\n"
                                                       "\t0 stars\n");
    EXPECT_NE(full.find("\teconomy type NONE\n"), std::string::npos);
    // A prefix longer than 31 characters is cut when children are dumped.
    SystemBody* child = pairSystem->NewBody();
    child->parent = root;
    root->children.push_back(child);
    // The child would get 31 characters plus a tab. The cut at 31 drops the tab, so its line
    // starts with the same prefix as its parent's.
    const std::string deep = WriteToString([&](FILE* f) { root->Dump(f, std::string(31, 'x').c_str()); });
    EXPECT_NE(deep.find("\n" + std::string(31, 'x') + "SystemBody(1,-2,3,4,1)"), std::string::npos);
}
} // namespace
