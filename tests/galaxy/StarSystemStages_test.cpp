/*
 * Checks the steps around random generation: applying a custom system definition, wording the
 * short description, exploring a system and saving a reference to one. The custom and description
 * tests start from a bare GeneratorAPI made by NewSystem, and definition trees are put together
 * from CustomBody nodes. The exploring and saving tests take systems from the galaxy's cache,
 * since they compare object identity or the sector record behind a system. Economy tables and the
 * Lua manager are global, so the tests that set them up also clear them at the end.
 */
#include "../support/TestGameBindings.h"
#include "GalaxyTestSetup.h"
#include "core/EnumStrings.h"
#include "core/Lang.h"
#include "core/Log.h"
#include "core/Random.h"
#include "galaxy/CustomSystemRegistry.h"
#include "galaxy/Economy.h"
#include "galaxy/StarSystem.h"
#include "galaxy/StarSystemGenerators.h"
#include "lua/LuaEvent.h"
#include "lua/LuaManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "core/SavedGameExceptions.h"

namespace {
class StarSystemStages : public testing::Test {
protected:
    void SetUp() override {
        EnumStrings::Init();
        galaxy = TestGalaxy();
        // Fills the Lang strings that the expectations compare with, in English.
        Lang::MakeCore(Lang::GetResource("core", "en"));
    }
    // Nothing is generated here, so the system has no bodies until the test adds them.
    RefCountedPtr<StarSystem::GeneratorAPI> NewSystem(const SystemPath& path = SystemPath(10, 2, 0, 0)) {
        Random rng;
        return RefCountedPtr<StarSystem::GeneratorAPI>(
            new StarSystem::GeneratorAPI(path, galaxy, nullptr, rng));
    }
    // The caller owns the node and normally moves it into a parent's children. Stars take solar
    // masses and radii, planets Earth ones; the axis is in AU. Fields without a parameter keep
    // their defaults.
    static std::unique_ptr<CustomSystemBody> CustomBody(const char* name, SystemBodyType::BodyType type,
                                                        fixed mass, fixed radius, fixed axis) {
        auto b = std::make_unique<CustomSystemBody>();
        b->name = name;
        b->type = type;
        b->mass = mass;
        b->radius = radius;
        b->semiMajorAxis = axis;
        return b;
    }
    RefCountedPtr<Galaxy> galaxy;
};

TEST_F(StarSystemStages, CustomBinaryPair) {
    CustomSystem custom;
    custom.name = "Twin";
    custom.numStars = 2;
    custom.seed = 42;
    custom.govType = GOV_CORPORATE;
    custom.root = CustomBody("Twin", SystemBody::GRAVPOINT, fixed(), fixed(), fixed());
    custom.root->children.push_back(
        CustomBody("Twin A", SystemBody::STAR_G, fixed::FromInt(1), fixed(1, 100), fixed::FromInt(1)));
    custom.root->children.push_back(
        CustomBody("Twin B", SystemBody::STAR_M, fixed(1, 2), fixed(1, 100), fixed::FromInt(2)));
    // A planet of exactly one solar mass in Earth masses, around the pair.
    custom.root->children.push_back(CustomBody("Heavy", SystemBody::PLANET_GAS_GIANT, fixed::FromInt(332998),
                                               fixed::FromInt(10), fixed::FromInt(5)));
    // Attached last, yet it must come out at index 2, straight after its parent: bodies are
    // numbered by walking the tree, not by the order in which the definition was written.
    custom.root->children[0]->children.push_back(
        CustomBody("Port", SystemBody::STARPORT_SURFACE, fixed(), fixed(), fixed()));

    RefCountedPtr<StarSystem::GeneratorAPI> system = NewSystem();
    system->name = "From sector";
    // True means the definition supplied the bodies. CustomWithoutBodies shows the other result.
    EXPECT_TRUE(StarSystemCustomGenerator::ApplyCustomSystem(system, &custom));
    EXPECT_TRUE(system->IsCustom());
    EXPECT_TRUE(system->HasCustomBodies());
    EXPECT_EQ(system->GetName(), "Twin");
    EXPECT_EQ(system->GetSeed(), 42u);
    EXPECT_EQ(system->GetSysPolit().govType, GOV_CORPORATE);
    const auto& bodies = system->GetBodies();
    ASSERT_EQ(bodies.size(), 5u);
    // Depth-first order: root, A, its port, B, the planet.
    EXPECT_EQ(bodies[0]->name, "Twin");
    EXPECT_EQ(bodies[1]->name, "Twin A");
    EXPECT_EQ(bodies[2]->name, "Port");
    EXPECT_EQ(bodies[3]->name, "Twin B");
    EXPECT_EQ(bodies[4]->name, "Heavy");
    // The definition gives the gravity point no mass, so it is the sum of its children in solar
    // masses: 1 + 0.5 + 1 = 2.5. The giant's Earth masses have to be converted before they are
    // added.
    EXPECT_EQ(bodies[0]->mass,
              fixed::FromInt(1) + fixed(1, 2) + fixed::FromInt(332998) / fixed::FromInt(332998));
    // Shows that the division is exact in fixed point, so the sum above carries no rounding error.
    EXPECT_EQ(fixed::FromInt(332998) / fixed::FromInt(332998), fixed::FromInt(1));
    ASSERT_EQ(system->GetStars().size(), 2u);
    // The star and station lists point at the same objects as the body list and keep its order.
    EXPECT_EQ(system->GetStars()[0], bodies[1].Get());
    EXPECT_EQ(system->GetStars()[1], bodies[3].Get());
    ASSERT_EQ(system->GetSpaceStations().size(), 1u);
    EXPECT_EQ(system->GetSpaceStations()[0], bodies[2].Get());
    for (const auto& b : bodies)
        EXPECT_TRUE(b->isCustom);
    // The root has no parent to circle, so it stays in place.
    EXPECT_TRUE(bodies[0]->GetOrbit().IsStatic());
}

TEST_F(StarSystemStages, ImpossibleCustomValuesDoNotCrash) {
    CustomSystem custom;
    custom.root = CustomBody("Sun", SystemBody::STAR_G, fixed::FromInt(1), fixed::FromInt(1), fixed());
    auto odd = CustomBody("Odd", SystemBody::PLANET_TERRESTRIAL, fixed::FromInt(-3), fixed::FromInt(1),
                          fixed::FromInt(2));
    // An eccentricity of 1.5 is no ellipse, and the body also has a negative mass and a negative
    // temperature. Orbit, atmosphere and description code all have to get through these values.
    odd->eccentricity = fixed(3, 2);
    odd->averageTemp = -40;
    odd->atmosDensity = fixed::FromInt(1);
    custom.root->children.push_back(std::move(odd));
    RefCountedPtr<StarSystem::GeneratorAPI> system = NewSystem();
    ASSERT_TRUE(StarSystemCustomGenerator::ApplyCustomSystem(system, &custom));
    const SystemBody* body = system->GetBodies()[1].Get();
    EXPECT_TRUE(std::isfinite(body->atmosHeight));
    const vector3d p = body->GetOrbit().PositionAtTime(1e6);
    EXPECT_FALSE(std::isinf(p.x));
    EXPECT_FALSE(body->GetAstroDescription().empty());
}

TEST_F(StarSystemStages, CustomBodyTooCloseToItsParentIsLeftOut) {
    // The registry refuses such trees; one added around it loses the body
    // (and what orbits it) with a warning instead of ending the program.
    CustomSystem custom;
    custom.name = "Close";
    custom.root = CustomBody("Sun", SystemBody::STAR_G, fixed::FromInt(1), fixed::FromInt(1), fixed());
    auto grazing = CustomBody("Grazing", SystemBody::PLANET_TERRESTRIAL, fixed::FromInt(1), fixed::FromInt(1),
                              fixed(55, 10000)); // 1.2 solar radii are 0.005579 AU
    // The moon's own orbit is wide enough to keep. It goes only because its parent does, leaving
    // two of the four defined bodies.
    grazing->children.push_back(
        CustomBody("Moon", SystemBody::PLANET_TERRESTRIAL, fixed(1, 100), fixed(1, 4), fixed(1, 100)));
    custom.root->children.push_back(std::move(grazing));
    // 0.0056 AU is just above the limit of 0.005579 while Grazing's 0.0055 is just below it, so
    // this sibling must stay.
    custom.root->children.push_back(CustomBody("Clear", SystemBody::PLANET_TERRESTRIAL, fixed::FromInt(1),
                                               fixed::FromInt(1), fixed(56, 10000)));
    EXPECT_EQ(CustomOrbitProblem(*custom.root), "Grazing's orbit is too close to its parent");
    std::string warnings;
    // The connection is declared after the string its callback writes to, so it is cut before the
    // string is destroyed.
    ScopedConnection listener(Log::GetLog().listeners.connect(
        [&](Time::DateTime, Log::Severity, std::string_view text) { warnings += text; }));
    RefCountedPtr<StarSystem::GeneratorAPI> system = NewSystem();
    ASSERT_TRUE(StarSystemCustomGenerator::ApplyCustomSystem(system, &custom));
    ASSERT_EQ(system->GetBodies().size(), 2u);
    EXPECT_EQ(system->GetBodies()[1]->name, "Clear");
    EXPECT_NE(warnings.find("Grazing's orbit is too close to its parent"), std::string::npos) << warnings;
}

TEST_F(StarSystemStages, CustomWithoutBodies) {
    CustomSystem custom;
    custom.shortDesc = "";
    custom.otherNames = {};
    RefCountedPtr<StarSystem::GeneratorAPI> system = NewSystem();
    system->name = "Kept";
    system->otherNames = {"Old"};
    // False tells the caller that the bodies are still to be generated, although the system
    // already counts as custom. An empty name in the definition keeps the sector's name, whereas
    // the other names and the short description are replaced even by empty ones.
    EXPECT_FALSE(StarSystemCustomGenerator::ApplyCustomSystem(system, &custom));
    EXPECT_TRUE(system->IsCustom());
    EXPECT_FALSE(system->HasCustomBodies());
    EXPECT_EQ(system->GetName(), "Kept");
    EXPECT_TRUE(system->GetOtherNames().empty());
    EXPECT_TRUE(system->GetShortDescription().empty());
}

TEST_F(StarSystemStages, ShortDescriptionBySize) {
    Economy::EconomyType economy;
    economy.id = 1;
    economy.name = "test";
    // Keys of existing star strings serve as four easily told apart texts, one for each population
    // class.
    economy.l10n_key[0] = "STAR_M";
    economy.l10n_key[1] = "STAR_K";
    economy.l10n_key[2] = "STAR_G";
    economy.l10n_key[3] = "STAR_F";
    Economy::SetTables({}, {economy}, {});
    // A population of exactly 0.1 belongs to the larger class: one raw unit less gives key 0, and
    // 0.1 itself gives key 1. Zero skips the economy and has a text of its own.
    const struct {
        fixed population;
        const char* text;
    } cases[] = {{fixed(fixed(1, 10).v - 1), Lang::STAR_M},
                 {fixed(1, 10), Lang::STAR_K},
                 {fixed(1, 2), Lang::STAR_G},
                 {fixed::FromInt(5), Lang::STAR_F},
                 {fixed(), Lang::SMALL_SCALE_PROSPECTING_NO_SETTLEMENTS}};
    RefCountedPtr<StarSystem::GeneratorAPI> system = NewSystem();
    system->econType = 1;
    for (const auto& c : cases) {
        system->totalPop = c.population;
        system->MakeShortDescription();
        EXPECT_EQ(system->GetShortDescription(), c.text) << c.population.v;
    }
    // The population is still zero from the last case, so this also shows that being unexplored
    // wins over the text for no settlements.
    system->explored = eUNEXPLORED;
    system->MakeShortDescription();
    EXPECT_EQ(system->GetShortDescription(), Lang::UNEXPLORED_SYSTEM_NO_DATA);
    // The tables outlive the test, so they are emptied for the next one.
    Economy::SetTables({}, {}, {});
}

TEST_F(StarSystemStages, ExploringOnce) {
    // Far out most systems start unexplored.
    RefCountedPtr<Sector> sector;
    // Points into the sector's own list. The sector pointer is declared outside the loop to keep
    // that list alive, and the loop stops before another sector can replace it.
    const Sector::SystemRecord* record = nullptr;
    for (int x = 200; x < 260 && !record; x++) {
        sector = galaxy->GetSectorCache().GetOrGenerate(SystemPath(x, 0, 0));
        for (const auto& rec : sector->systems)
            if (rec.explored == eUNEXPLORED) {
                record = &rec;
                break;
            }
    }
    ASSERT_NE(record, nullptr);
    // The system takes its explored state from the sector record, and exploring must write the new
    // state back to that record.
    RefCountedPtr<StarSystem> system = galaxy->GetStarSystemCache().GetOrGenerate(record->GetPath());
    ASSERT_EQ(system->GetExplored(), eUNEXPLORED);
    EXPECT_EQ(system->GetTotalPop().v, 0);
    // The scripts' event queue as a plain table, to count what exploring
    // queues.
    Lua::Init(nullptr, TestGameBindings::None());
    lua_State* L = Lua::manager->GetLuaState();
    // The class has to be registered before the event can carry the system as a Lua object.
    LuaObject<StarSystem>::CreateClassWithPromotion(nullptr, nullptr);
    lua_newtable(L);
    // The reference keeps the table alive once it is popped from the stack.
    LuaEvent::GetEventQueue() = LuaRef(L, -1);
    lua_pop(L, 1);
    const double time = 86400.0 * 400;
    system->ExploreSystem(time);
    EXPECT_EQ(system->GetExplored(), eEXPLORED_BY_PLAYER);
    EXPECT_EQ(system->GetExploredTime(), time);
    EXPECT_EQ(record->explored, eEXPLORED_BY_PLAYER);
    EXPECT_EQ(record->exploredTime, time);
    // Day 400 of game time: 3200 is a leap year, so 366 days reach
    // 1 Jan 3201, and 34 more 4 Feb 3201.
    EXPECT_EQ(system->GetShortDescription(), "Recently explored system (4 Feb 3201)");
    // The second call must change nothing: the first time stays, and the queue checked below still
    // holds a single event.
    system->ExploreSystem(time * 2);
    EXPECT_EQ(system->GetExploredTime(), time);
    // One event, "onSystemExplored" with the system.
    LuaEvent::GetEventQueue().PushCopyToStack();
    EXPECT_EQ(lua_rawlen(L, -1), 1u);
    lua_rawgeti(L, -1, 1);
    lua_getfield(L, -1, "name");
    EXPECT_STREQ(lua_tostring(L, -1), "onSystemExplored");
    // The name now lies on top of the event, so the event table is at -2. Its element 1 is the
    // first argument.
    lua_rawgeti(L, -2, 1);
    EXPECT_EQ(LuaObject<StarSystem>::GetFromLua(L, -1), system.Get());
    lua_settop(L, 0);
    // The queue reference belongs to the Lua state and must be released before the state is
    // closed.
    LuaEvent::Uninit();
    Lua::Uninit();
}

TEST_F(StarSystemStages, SaveReference) {
    nlohmann::json none = nlohmann::json::object();
    // A null system writes no key at all, so a save can hold no reference.
    StarSystem::RefToJson(none, nullptr);
    EXPECT_FALSE(none.contains("star_system"));

    RefCountedPtr<StarSystem> system = galaxy->GetStarSystemCache().GetOrGenerate(SystemPath(10, 2, 0, 1));
    nlohmann::json j = nlohmann::json::object();
    StarSystem::RefToJson(j, system.Get());
    EXPECT_EQ(j["star_system"],
              nlohmann::json({{"sector_x", 10}, {"sector_y", 2}, {"sector_z", 0}, {"system_index", 1}}));
    // Loading finds the cached object again instead of building a second copy.
    EXPECT_EQ(StarSystem::RefFromJson(galaxy, j).Get(), system.Get());

    j["star_system"].erase("system_index");
    // A missing key surfaces as the JSON library's own exception, while a well-formed index that
    // names no system gives SavedGameCorruptException. Loading code has to expect both.
    EXPECT_THROW(StarSystem::RefFromJson(galaxy, j), nlohmann::json::exception);
    j["star_system"]["system_index"] = 999;
    EXPECT_THROW(StarSystem::RefFromJson(galaxy, j), SavedGameCorruptException);
}
} // namespace
