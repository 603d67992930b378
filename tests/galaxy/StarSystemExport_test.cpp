/*
 * Builds one small star system by hand and checks its two export forms, JSON and Lua text. SetUp
 * fills a GeneratorAPI system directly, without running any generator, and both tests read that
 * same tree: a gravity point holding two stars, a planet under the first star and a surface port
 * under the planet. The JSON test looks at how bodies refer to each other by index and at which
 * keys are left out. The Lua test looks at quoting, at the identifiers made from body names and at
 * the nesting of the body list.
 */
#include "GalaxyTestSetup.h"
#include "core/EnumStrings.h"
#include "core/Random.h"
#include "galaxy/StarSystem.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {
// A hand-built system: a binary pair with a planet (with a surface port)
// whose names need quoting.
class StarSystemExport : public testing::Test {
protected:
    void SetUp() override {
        EnumStrings::Init();
        galaxy = TestGalaxy();
        Random rng;
        system.Reset(new StarSystem::GeneratorAPI(SystemPath(10, 2, 0, 0), galaxy, nullptr, rng));
        // Copied raw, the quote would end a quoted Lua string and the closing brackets a
        // long-bracket one.
        system->name = "Quote\" ]] os.exit()";
        system->shortDesc = "line\nbreak";
        system->numStars = 2;
        system->polit.govType = GOV_CORPORATE;
        system->explored = eEXPLORED_BY_PLAYER;
        // Creation order fixes the exported indices: root 0, stars 1 and 2, planet 3, port 4. No
        // type is set on the root because a new body starts as a gravity point.
        root = system->NewBody();
        root->name = "Pair";
        root->mass = fixed(3, 2);
        system->rootBody.Reset(root);
        // Both names reduce to newhope2 once case, spaces and the hyphen are dropped, so the
        // exporter has to tell them apart.
        const char* starNames[2] = {"New Hope-2", "new hope 2"};
        const SystemBodyType::BodyType starTypes[2] = {SystemBody::STAR_G, SystemBody::STAR_M};
        for (int i = 0; i < 2; i++) {
            SystemBody* star = system->NewBody();
            star->name = starNames[i];
            star->type = starTypes[i];
            // The tree is linked by hand in both directions, and the two must agree: the JSON
            // export writes the parent as well as the children.
            star->parent = root;
            star->mass = fixed::FromInt(1);
            root->children.push_back(star);
            system->stars.push_back(star);
        }
        planet = system->NewBody();
        planet->name = "9 end";
        planet->type = SystemBody::PLANET_TERRESTRIAL;
        planet->parent = root->children[0];
        planet->axialTilt = fixed(1, 2);
        planet->semiMajorAxis = fixed::FromInt(1);
        planet->SetOrbitFromParameters();
        root->children[0]->children.push_back(planet);
        SystemBody* port = system->NewBody();
        port->name = "Port";
        port->type = SystemBody::STARPORT_SURFACE;
        port->parent = planet;
        planet->children.push_back(port);
        system->AddSpaceStation(port);
    }
    RefCountedPtr<Galaxy> galaxy;
    RefCountedPtr<StarSystem::GeneratorAPI> system;
    SystemBody* root = nullptr;
    SystemBody* planet = nullptr;
};

TEST_F(StarSystemExport, JsonHoldsTheDefinition) {
    nlohmann::json j = nlohmann::json::object();
    system->ExportJson(j);
    EXPECT_EQ(j["name"], system->GetName());
    // Absent keys are tested with contains, since operator[] on a non-const JSON object would
    // insert a null under the key.
    EXPECT_FALSE(j.contains("otherNames"));
    EXPECT_EQ(j["stars"], nlohmann::json({"STAR_G", "STAR_M"}));
    EXPECT_EQ(j["sector"], nlohmann::json({10, 2, 0}));
    EXPECT_EQ(j["explored"], false); // explored in play, not at start
    EXPECT_EQ(j["govType"], "CORPORATE");
    EXPECT_EQ(j["root"], 0);
    EXPECT_EQ(j["index"], 0);
    EXPECT_EQ(j["overrideRandom"], true);
    ASSERT_EQ(j["bodies"].size(), 5u);
    EXPECT_EQ(j["bodies"][0]["children"], nlohmann::json({1, 2}));
    EXPECT_FALSE(j["bodies"][0].contains("parent"));
    EXPECT_EQ(j["bodies"][3]["parent"], 1);
    EXPECT_EQ(j["bodies"][3]["type"], "PLANET_TERRESTRIAL");

    system->polit.govType = 0;
    // A fresh object is needed here: the first one already holds govType, which would hide that a
    // zero value is left out.
    nlohmann::json unset = nlohmann::json::object();
    system->ExportJson(unset);
    EXPECT_FALSE(unset.contains("govType"));
}

TEST_F(StarSystemExport, LuaTextQuotesEverythingAndNamesUniquely) {
    const std::string lua = system->ExportLuaText();
    // The name stays one string literal: nothing after it runs.
    EXPECT_NE(lua.find("CustomSystem:new(\"Quote\\\" ]] os.exit()\", { \"STAR_G\", \"STAR_M\",  })"),
              std::string::npos)
        << lua;
    EXPECT_NE(lua.find(":short_desc(\"line\\nbreak\")"), std::string::npos);
    EXPECT_NE(lua.find(":govtype(\"CORPORATE\")"), std::string::npos);
    // Identifiers: lower-case letters and digits, made valid and unique.
    EXPECT_NE(lua.find("local newhope2 = CustomSystemBody:new(\"New Hope-2\", \"STAR_G\")"),
              std::string::npos);
    EXPECT_NE(lua.find("local newhope2_2 = CustomSystemBody:new(\"new hope 2\", \"STAR_M\")"),
              std::string::npos);
    // A Lua identifier cannot begin with a digit, hence the prefix.
    EXPECT_NE(lua.find("local body_9end = "), std::string::npos);
    // A gravity point has only radius and mass; a surface port only its place.
    EXPECT_NE(lua.find("local pair = CustomSystemBody:new(\"Pair\", \"GRAVPOINT\")\n\t:radius(f(0,10000))\n"
                       "\t:mass(f(15000,10000))\n\n"),
              std::string::npos);
    EXPECT_NE(lua.find("local port = CustomSystemBody:new(\"Port\", \"STARPORT_SURFACE\")\n"
                       "\t:latitude(math.deg2rad(0.0))\n\t:longitude(math.deg2rad(0.0))\n\n"),
              std::string::npos);
    // 0.5 rad is 28.6479 degrees.
    EXPECT_NE(lua.find(":axial_tilt(fixed.deg2rad(f(286479,10000)))"), std::string::npos);
    // Fixed-point values are written as a numerator over 10000, so an axis of 1 gives 10000 and
    // the root's mass of 3/2 gives 15000.
    EXPECT_NE(lua.find(":semi_major_axis(f(10000,10000))"), std::string::npos);
    EXPECT_NE(
        lua.find("system:bodies(pair, \n\t{\n\tnewhope2, \n\t{\n\tbody_9end, \n\t{\n\tport, \n\t}, \n\t}, \n"
                 "\tnewhope2_2, \n\t})\n"),
        std::string::npos)
        << lua;
    // The match stops at the opening of the vector, leaving the position inside the sector
    // unchecked.
    EXPECT_NE(lua.find("system:add_to_sector(10,2,0,v("), std::string::npos);
}
} // namespace
