/*
 * Runs small system and faction definitions, written as Lua scripts or JSON, through the real
 * loaders and checks what ends up in the registries. Each fixture owns a registry that starts
 * without entries of its own, and its Run points the loader's static pointer at that registry
 * while a fresh Lua state executes the text. Faults are observed in two ways: the loader's false
 * return and the warnings caught by a log listener. Further tests call Faction directly for its
 * colours and its weighted choice of government.
 */
#include "../support/StepDeadline.h"
#include "GalaxyTestSetup.h"
#include "core/Log.h"
#include "core/Random.h"
#include "galaxy/CustomSystemRegistry.h"
#include "galaxy/DefinitionScripts.h"
#include "galaxy/Economy.h"
#include "galaxy/FactionRegistry.h"
#include "lua/LuaMemoryLimit.h"
#include "lua/LuaScriptWatch.h"

#include <gtest/gtest.h>
#include <lua.hpp>
#include <nlohmann/json.hpp>

#include <utility>
#include <vector>

using nlohmann::json;

namespace {

// Runs definition scripts into a registry of its own, as the galaxy's
// loader does, on the shared test galaxy (whose factions are loaded).
class CustomSystemScriptTest : public ::testing::Test {
protected:
    // A new registry for each test lets the tests expect exact counts in sector (0, 0, 0),
    // whatever the tests before them defined.
    void SetUp() override {
        galaxy = TestGalaxy();
        registry = std::make_unique<CustomSystemRegistry>(galaxy.Get(), "none");
    }

    // CreateLuaState takes no registry, so the static pointer has to be set before the script
    // runs. It is cleared after lua_close, because closing a state still runs the finalisers of
    // the objects left in it. Returns false if the script failed.
    bool Run(const std::string& script) {
        CustomSystemRegistry::s_loadingCustomRegistry = registry.get();
        lua_State* L = CustomSystemRegistry::CreateLuaState();
        const bool ok = DefinitionScripts::RunString(L, script, "Custom system definition");
        lua_close(L);
        CustomSystemRegistry::s_loadingCustomRegistry = nullptr;
        return ok;
    }

    // The reference comes from the current registry; tests that replace the registry call this
    // again instead of holding on to it.
    const CustomSystemRegistry::SystemList& Sector000() {
        return registry->GetCustomSystemsForSector(0, 0, 0);
    }

    // Declared before the registry, which was given a plain pointer to the galaxy: members are
    // destroyed in reverse order, so the galaxy reference outlasts the registry.
    RefCountedPtr<Galaxy> galaxy;
    std::unique_ptr<CustomSystemRegistry> registry;
};

TEST(CustomSystem, NameHashIsFnv1a64) {
    CustomSystem cs;
    cs.SetName("Sol"); // FNV-1a 64 of b"Sol", from tests/core/fnv1a_model.py
    EXPECT_EQ(cs.nameHash, 0x9858c319faabf321ull);
}

// In the nested tables, a table that follows a body holds that body's children. So {a, {bb, c}, d}
// gives P the children a and d, and gives a the children b and c.
TEST_F(CustomSystemScriptTest, BuildsTheTreeFromNestedTables) {
    ASSERT_TRUE(Run(R"(
        local p = CustomSystemBody:new('P', 'STAR_G'):radius(1):mass(f(1, 1)):temp(5000)
        local function b(n)
            return CustomSystemBody:new(n, 'PLANET_TERRESTRIAL'):radius_km(6371):mass(1):temp(300)
                :semi_major_axis(1):orbital_phase_at_start(0):rings(1.5, 2.5, {1, 0.5, 0})
        end
        local a, bb, c, d = b('a'), b('b'), b('c'), b('d')
        CustomSystem:new('Test', {'STAR_G'}):govtype('CORPORATE'):other_names({'X', 7})
            :bodies(p, {a, {bb, c}, d}):add_to_sector(0, 0, 0, v(0.5, 0.25, 0)))"));
    ASSERT_EQ(Sector000().size(), 1u);
    const CustomSystem& cs = *Sector000()[0];
    // The script places a system by fractions of a sector, and the stored position is in light
    // years: 0.5 * 8 = 4 and 0.25 * 8 = 2.
    EXPECT_EQ(cs.pos, vector3f(4.0f, 2.0f, 0.0f));
    EXPECT_EQ(cs.govType, 8);
    // The number 7 in the list of names is taken as its text, not refused.
    EXPECT_EQ(cs.otherNames, (std::vector<std::string>{"X", "7"}));
    std::vector<std::string> order;
    for (const CustomSystemBody* body : cs.bodies)
        order.push_back(body->name);
    // The flat list is in depth-first order, each parent before its children, with the primary at
    // index 0.
    EXPECT_EQ(order, (std::vector<std::string>{"P", "a", "b", "c", "d"}));
    ASSERT_EQ(cs.root->children.size(), 2u);
    EXPECT_EQ(cs.root->children[0]->children.size(), 2u);
    const CustomSystemBody& a = *cs.bodies[1];
    // The script gave 6371 km, which must come out as exactly one Earth radius in fixed point.
    EXPECT_EQ(a.radius, fixed::FromInt(1));
    EXPECT_EQ(a.mass, fixed::FromInt(1));
    EXPECT_EQ(a.ringStatus, CustomSystemBody::RINGS_SET);
    // Colour parts are cut, not rounded: 0.5 * 255 = 127.5 becomes 127. The script names no alpha,
    // which gives 216.
    EXPECT_EQ(a.ringsBaseColor, Color4ub(255, 127, 0, 216));
    // A phase of 0 counts as given. The flag tells it from a phase left out, since the value alone
    // could not.
    EXPECT_FALSE(a.wantRandomOrbitalPhase);
    EXPECT_EQ(a.orbitalPhase, fixed());
}

TEST_F(CustomSystemScriptTest, BrokenDefinitionsAreSkippedAndTheRestLoads) {
    const std::string body = "CustomSystemBody:new('B', 'PLANET_TERRESTRIAL'):radius(1):mass(1)";
    const std::string star = "CustomSystemBody:new('S', 'STAR_G'):radius(1):mass(1)";
    struct Case {
        const char* what;
        std::string script;
    };
    // Several cases sit close to a limit: a phase must stay below 2 pi, and 0.5 and 10001 lie on
    // either side of the accepted ratios. The port's orbit of 0.004 AU is less than the star's own
    // radius of 0.004652 AU.
    const Case cases[] = {
        {"not a star type", "CustomSystem:new('X', {'PLANET_GAS_GIANT'})"},
        {"unknown body type", "CustomSystemBody:new('X', 'PLANET_CHEESE')"},
        {"star count", "CustomSystem:new('X', {'STAR_G', 'STAR_M'}):bodies(" + star + ", {})"},
        {"phase of 2 pi", body + ":orbital_phase_at_start(2 * math.pi)"},
        {"ratio below 1", body + ":equatorial_to_polar_radius(0.5)"},
        {"ratio above 10000", body + ":equatorial_to_polar_radius(10001)"},
        {"wrong datatype", body + ":mass('heavy')"},
        {"body used twice",
         "local b = " + body + " local s = " + star + " CustomSystem:new('X', {'STAR_G'}):bodies(s, {b, b})"},
        {"root as its own child", "local s = " + star + " CustomSystem:new('X', {'STAR_G'}):bodies(s, {s})"},
        {"bodies given twice", "local s = " + star +
                                   " local c = CustomSystem:new('X', {'STAR_G'}):bodies(s, {})"
                                   " c:bodies(" +
                                   star + ", {})"},
        {"used after adding",
         "local c = CustomSystem:new('X', {'STAR_G'}) c:add_to_sector(1, 0, 0, v(0, 0, 0))"
         " c:seed(3)"},
        {"height map outside its folder", body + ":height_map('../../etc/passwd', 0)"},
        {"unknown government", "CustomSystem:new('X', {'STAR_G'}):govtype('ANARCHY')"},
        {"radius and mass unset",
         "CustomSystem:new('X', {'STAR_G'}):bodies(CustomSystemBody:new('S', 'STAR_G'),"
         " {}):add_to_sector(0, 0, 0, v(0, 0, 0))"},
        // 1.2 solar radii are 0.005583 AU; one is 0.004652 AU.
        {"orbit too close to its parent", "CustomSystem:new('X', {'STAR_G'}):bodies(" + star + ", {" + body +
                                              ":semi_major_axis(0.005)}):add_to_sector(0, 0, 0, v(0, 0, 0))"},
        {"port's orbit inside its parent",
         "CustomSystem:new('X', {'STAR_G'}):bodies(" + star +
             ", {CustomSystemBody:new('O', 'STARPORT_ORBITAL'):semi_major_axis(0.004)})"
             ":add_to_sector(0, 0, 0, v(0, 0, 0))"},
    };
    // A sound system named After follows each faulty line. The fault ends the whole script, so
    // After must not appear either. The case that is used after adding puts its system into sector
    // (1, 0, 0), which keeps it out of the check for an empty sector (0, 0, 0).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(
            Run(c.script + "\nCustomSystem:new('After', {'STAR_M'}):add_to_sector(0, 0, 0, v(0, 0, 0))"));
        EXPECT_TRUE(Sector000().empty());
    }
    // The next file still loads.
    EXPECT_TRUE(Run("CustomSystem:new('Good', {'STAR_M'}):add_to_sector(0, 0, 0, v(0, 0, 0))"));
    // An assertion, not an expectation, because the next line indexes the list and an empty one
    // would be read out of bounds.
    ASSERT_EQ(Sector000().size(), 1u);
    EXPECT_EQ(Sector000()[0]->name, "Good");
}

TEST_F(CustomSystemScriptTest, RunawayAndGreedyDefinitionsAreSkipped) {
    // SetLimit hands back the limit it replaces, and the last line of the test puts that one back.
    const std::chrono::milliseconds limit = LuaScriptWatch::SetLimit(std::chrono::milliseconds(50));
    // Little processor time: a step within its deadline even on a loaded machine.
    const size_t memoryLimit = LuaMemoryLimit::Limit();
    // The limit is counted from what is in use now, so the script has 16 MiB to fill however much
    // was held before.
    LuaMemoryLimit::SetLimit(LuaMemoryLimit::InUse() + (16 << 20));
    std::string warnings;
    // Declared after the string its listener writes to, so it is destroyed first and no message
    // can reach a string that is gone.
    ScopedConnection log(
        Log::GetLog().listeners.connect([&](Time::DateTime, Log::Severity level, std::string_view text) {
            if (level == Log::Severity::Warning)
                warnings += text;
        }));
    const std::pair<const char*, const char*> cases[] = {
        {"while true do end", "[string \"text\"]:2: script stopped"},
        {"local t = {} for i = 1, 64 do t[i] = string.rep('x', 2^20) .. i end",
         "not enough memory: scripts may hold"},
    };
    for (const auto& [code, expected] : cases) {
        SCOPED_TRACE(code);
        // With one registry for both cases, the Kept of the first would satisfy the check in the
        // second even if that script had added nothing.
        registry = std::make_unique<CustomSystemRegistry>(galaxy.Get(), "none");
        warnings.clear();
        // What the file added before the fault stays, as after any error.
        StepDeadline deadline("the definition");
        EXPECT_FALSE(Run(
            std::string("CustomSystem:new('Kept', {'STAR_M'}):add_to_sector(0, 0, 0, v(0, 0, 0))\n") + code));
        EXPECT_NE(
            warnings.find(std::string("Custom system definition text failed and is skipped: ") + expected),
            std::string::npos)
            << warnings;
        ASSERT_EQ(Sector000().size(), 1u);
        EXPECT_EQ(Sector000()[0]->name, "Kept");
    }
    LuaMemoryLimit::SetLimit(memoryLimit);
    LuaScriptWatch::SetLimit(limit);
}

namespace {

using Refusal = std::pair<const char*, const char*>;

// Each script of cases fails with a warning holding its text; the finaliser
// of each class named, called on a number in a new state of the loader
// (createState), is refused with "<class> expected, got number".
template <typename RunScript>
void ExpectRefused(RunScript run, const std::vector<Refusal>& cases, lua_State* (*createState)(),
                   const std::vector<const char*>& classes) {
    std::string warnings;
    ScopedConnection log(
        Log::GetLog().listeners.connect([&](Time::DateTime, Log::Severity level, std::string_view text) {
            if (level == Log::Severity::Warning)
                warnings += text;
        }));
    // Cleared for each script, so that a warning from an earlier one cannot pass for the expected
    // text.
    for (const auto& [code, expected] : cases) {
        warnings.clear();
        EXPECT_FALSE(run(code)) << code;
        EXPECT_NE(warnings.find(expected), std::string::npos) << code << ": " << warnings;
    }
    // The states the scripts ran in may be closed by now, and metatables belong to a state, so the
    // finalisers are looked up in a new one.
    lua_State* L = createState();
    for (const char* name : classes) {
        // luaL_getmetatable reads Lua's registry, which the C side can reach although scripts get
        // just a boolean from getmetatable. This makes it possible to call the finaliser directly
        // with a wrong argument.
        luaL_getmetatable(L, name);
        lua_getfield(L, -1, "__gc");
        lua_pushnumber(L, 5);
        // The call is protected, so the refusal comes back as LUA_ERRRUN with its message on top
        // of the stack instead of ending the test program.
        EXPECT_EQ(lua_pcall(L, 1, 0, 0), LUA_ERRRUN) << name;
        EXPECT_NE(std::string(lua_tostring(L, -1)).find(std::string(name) + " expected, got number"),
                  std::string::npos);
        // Drops the metatable and the error message, so each class starts with an empty stack.
        lua_settop(L, 0);
    }
    lua_close(L);
}

} // namespace

// The finalisers are no methods of the classes, whose tables scripts hold,
// and each takes only an object of its class; so does every method as self.
// A value of another kind (a vector whose bytes hold an address, a number)
// is the script's Lua error, never taken for an object to delete or fill.
TEST_F(CustomSystemScriptTest, OnlyObjectsOfTheClassAreTakenForThem) {
    // The first three scripts try to get hold of a finaliser; the others pass a wrong self to a
    // method. Vectors, fixed-point numbers and bodies are userdata as well, so checking for
    // userdata alone would let them through: the class itself has to match.
    const std::vector<Refusal> cases = {
        {"CustomSystem.__gc(v(1, 2, 3))", "attempt to call field '__gc' (a nil value)"},
        {"CustomSystemBody.__gc(5)", "attempt to call field '__gc' (a nil value)"},
        {"getmetatable(CustomSystemBody:new('B', 'PLANET_TERRESTRIAL')).__gc(5)",
         "attempt to index a boolean"},
        {"CustomSystemBody.radius(v(1, 2, 3), 1)",
         "bad argument #1 to 'radius' (CustomSystemBody expected, got userdata)"},
        {"CustomSystem.seed(f(1, 2), 3)", "bad argument #1 to 'seed' (CustomSystem expected, got userdata)"},
        {"CustomSystem.bodies(CustomSystemBody:new('S', 'STAR_G'), CustomSystemBody:new('S', 'STAR_G'), {})",
         "bad argument #1 to 'bodies' (CustomSystem expected, got userdata)"},
        {"CustomSystem.add_to_sector('\\0\\0\\0\\0\\0\\0\\0\\0', 0, 0, 0, v(0, 0, 0))",
         "bad argument #1 to 'add_to_sector' (CustomSystem expected, got string)"},
    };
    ExpectRefused([this](const char* code) { return Run(code); }, cases, CustomSystemRegistry::CreateLuaState,
                  {"CustomSystem", "CustomSystemBody"});
    EXPECT_TRUE(Sector000().empty());
}

// A repeated name is no error, and the script runs to its end. The second A has no bodies, so the
// first stays with seed 5. The second B has bodies, so it takes over the place of the first, with
// seed 7 and still index 1.
TEST_F(CustomSystemScriptTest, SameNameReplacesOnlyWithBodies) {
    ASSERT_TRUE(Run(R"(
        CustomSystem:new('A', {'STAR_M'}):seed(5):add_to_sector(0, 0, 0, v(0, 0, 0))
        CustomSystem:new('B', {'STAR_M'}):add_to_sector(0, 0, 0, v(0, 0, 0))
        CustomSystem:new('A', {'STAR_M'}):seed(6):add_to_sector(0, 0, 0, v(0, 0, 0))
        CustomSystem:new('B', {'STAR_M'}):seed(7)
            :bodies(CustomSystemBody:new('B', 'STAR_M'):radius(0.5):mass(0.5):temp(3000), {})
            :add_to_sector(0, 0, 0, v(0, 0, 0)))"));
    ASSERT_EQ(Sector000().size(), 2u);
    EXPECT_EQ(Sector000()[0]->seed, 5u);
    EXPECT_EQ(Sector000()[1]->seed, 7u);
    EXPECT_EQ(Sector000()[1]->systemIndex, 1u);
}

// A complete definition for the cases below to spoil in one place. Children are indices into the
// bodies array: the star S at 0 has P and Q, and P has M at 3.
json JsonSystem() {
    return json::parse(R"({"name": "J", "stars": ["STAR_G"], "sector": [2, 0, 0], "pos": [1, 2, 3],
        "bodies": [{"name": "S", "type": "STAR_G", "radius": 1, "mass": 1, "children": [1, 2]},
                   {"name": "P", "type": "PLANET_TERRESTRIAL", "semiMajorAxis": 1, "children": [3]},
                   {"name": "Q", "type": "PLANET_TERRESTRIAL", "semiMajorAxis": 2},
                   {"name": "M", "type": "PLANET_TERRESTRIAL"}]})");
}

TEST_F(CustomSystemScriptTest, JsonDefinitionsAreCheckedBeforeUse) {
    struct Case {
        const char* what;
        const char* pointer;
        json value; // null removes the key
        bool accepted;
        size_t bodies; // of an accepted definition
    };
    // Indices out of range are tolerated: a child 9 or a root 7 still loads all four bodies. A
    // body reached twice is refused, be it through two parents, through itself or as the root. An
    // empty array of bodies is accepted and leaves the system without a root.
    const Case cases[] = {
        {"complete", "/name", "J", true, 4},
        {"no name", "/name", json(), false, 0},
        {"no stars", "/stars", json(), false, 0},
        {"no sector", "/sector", json(), false, 0},
        {"short sector", "/sector", json::parse("[1, 2]"), false, 0},
        {"no pos", "/pos", json(), false, 0},
        {"unknown star", "/stars", json::parse(R"(["STAR_Q"])"), false, 0},
        {"unknown government", "/govType", "ANARCHY", false, 0},
        {"unknown body type", "/bodies/2/type", "PLANET_CHEESE", false, 0},
        {"child twice", "/bodies/2/children", json::parse("[3]"), false, 0},
        {"root as child", "/bodies/3/children", json::parse("[0]"), false, 0},
        {"child out of range", "/bodies/2/children", json::parse("[9]"), true, 4},
        {"root out of range", "/root", 7, true, 4},
        {"own child", "/bodies/3/children", json::parse("[3]"), false, 0},
        {"empty bodies", "/bodies", json::array(), true, 0},
        // 1.2 solar radii are 0.005583 AU.
        {"orbit within a fifth of the radius", "/bodies/2/semiMajorAxis", 0.0055, false, 0},
        {"orbit just clear", "/bodies/2/semiMajorAxis", 0.0056, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        registry = std::make_unique<CustomSystemRegistry>(galaxy.Get(), "none");
        json j = JsonSystem();
        // Erasing needs the enclosing object and the key apart, so the pointer is split: /name
        // becomes the whole document and "name". Assigning through a pointer creates a missing
        // key, which the cases for /govType, /root and /bodies/2/children rely on.
        if (c.value.is_null())
            j.at(json::json_pointer(c.pointer).parent_pointer()).erase(json::json_pointer(c.pointer).back());
        else
            j[json::json_pointer(c.pointer)] = c.value;
        std::string warnings;
        ScopedConnection listener(Log::GetLog().listeners.connect(
            [&](Time::DateTime, Log::Severity, std::string_view text) { warnings += text; }));
        EXPECT_EQ(registry->LoadSystemFromJson("test.json", j), c.accepted);
        // A refusal names the file.
        EXPECT_EQ(warnings.find("Could not load JSON system definition test.json!") != std::string::npos,
                  !c.accepted)
            << warnings;
        // Sector (2, 0, 0) is the one JsonSystem names. A refused definition must leave nothing
        // there.
        const auto& list = registry->GetCustomSystemsForSector(2, 0, 0);
        ASSERT_EQ(list.size(), c.accepted ? 1u : 0u);
        if (c.accepted) {
            EXPECT_EQ(list[0]->bodies.size(), c.bodies);
            EXPECT_EQ(bool(list[0]->root), c.bodies > 0);
        }
    }
}

// A body tree as deep as a saved game holds (each planet orbiting the one
// before, 63 below the star) is taken from a script and from a JSON file;
// one level more is refused, however deep it goes, before the tree is
// walked.
TEST_F(CustomSystemScriptTest, BodiesOrbitNoDeeperThanASaveHolds) {
    // Builds the nesting in a loop inside the script, so the source stays eight lines long at any
    // depth. For depth 2 the table becomes {P1, {P2, {}}}. The first planet orbits at 1 AU, clear
    // of the star; 0.0002 AU is about 30,000 km, far outside a planet with a radius of 0.01
    // Earths.
    const auto script = [](int depth) {
        return "local top = {}\nlocal level = top\nfor i = 1, " + std::to_string(depth) +
               " do\n"
               "  level[1] = CustomSystemBody:new('P' .. i, 'PLANET_TERRESTRIAL'):radius(0.01):mass(0.0001)"
               ":semi_major_axis(i == 1 and 1 or 0.0002)\n"
               "  level[2] = {}\n  level = level[2]\nend\n"
               "CustomSystem:new('Deep', {'STAR_G'}):bodies(CustomSystemBody:new('S', 'STAR_G'):radius(1)"
               ":mass(1), top):add_to_sector(0, 0, 0, v(0, 0, 0))";
    };
    // The same chain as a flat JSON array: each pass gives the last body the child index i, then
    // appends that child at index i. For depth 2, S lists 1, P1 lists 2 and P2 lists nothing.
    const auto chain = [](int depth) {
        json bodies = json::array({{{"name", "S"}, {"type", "STAR_G"}, {"radius", 1}, {"mass", 1}}});
        for (int i = 1; i <= depth; ++i) {
            bodies.back()["children"] = json::array({i});
            bodies.push_back({{"name", "P" + std::to_string(i)}, {"type", "PLANET_TERRESTRIAL"}});
        }
        bodies[1]["semiMajorAxis"] = 1; // clear of the star
        json system = JsonSystem();
        system["bodies"] = std::move(bodies);
        return system;
    };
    std::string warnings;
    ScopedConnection listener(Log::GetLog().listeners.connect(
        [&](Time::DateTime, Log::Severity, std::string_view text) { warnings += text; }));
    const std::string refusal = "its bodies orbit more than 63 levels below the primary, more than a saved "
                                "game holds";
    const struct {
        int depth;
        bool accepted;
    } cases[] = {{63, true}, {64, false}, {100000, false}};
    // 63 and 64 stand on the two sides of the limit. At 100000 levels, code that went down the
    // tree recursively before checking its depth could run out of stack.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        registry = std::make_unique<CustomSystemRegistry>(galaxy.Get(), "none");
        warnings.clear();
        if (c.depth <= 1000) { // the script's bodies cost a great deal more than the file's
            EXPECT_EQ(Run(script(c.depth)), c.accepted);
            EXPECT_EQ(warnings.find("\"text\"]:8: custom system Deep: " + refusal) != std::string::npos,
                      !c.accepted)
                << warnings;
            ASSERT_EQ(Sector000().size(), c.accepted ? 1u : 0u);
            if (c.accepted) {
                // The planets and the star: a depth of 63 gives 64 bodies.
                EXPECT_EQ(Sector000()[0]->bodies.size(), size_t(c.depth + 1));
            }
        }
        warnings.clear();
        EXPECT_EQ(registry->LoadSystemFromJson("test.json", chain(c.depth)), c.accepted);
        EXPECT_EQ(warnings.find("test.json! (" + refusal + ")") != std::string::npos, !c.accepted)
            << warnings;
        // The script's system goes to sector (0, 0, 0) and the file's to (2, 0, 0), so each count
        // stands for its own loader.
        const auto& list = registry->GetCustomSystemsForSector(2, 0, 0);
        ASSERT_EQ(list.size(), c.accepted ? 1u : 0u);
        if (c.accepted) {
            EXPECT_EQ(list[0]->bodies.size(), size_t(c.depth + 1));
        }
    }
}

TEST(Faction, ColourForPopulationStaysInRange) {
    Faction f(nullptr);
    f.colour = Color4ub(10, 20, 30, 255);
    struct Case {
        double population;
        bool fade;
        Color4ub expected;
    };
    // Without population the faction's colour gives way to a translucent grey. Otherwise red,
    // green and blue stay as they are and fading changes the alpha alone; with fading off, even
    // that is kept.
    const Case cases[] = {
        {0, true, Color4ub(204, 204, 204, 102)},
        {1.25, true, Color4ub(10, 20, 30, 220)},
        {1.25, false, Color4ub(10, 20, 30, 255)},
        {0.0001, true, Color4ub(10, 20, 30, 0)},   // below the range: clamped, not wrapped
        {1000.0, true, Color4ub(10, 20, 30, 255)}, // above it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.population);
        EXPECT_EQ(f.ColourForPopulation(fixed::FromDouble(c.population), c.fade), c.expected);
    }
}

TEST(Faction, GovernmentsFollowTheWeights) {
    Faction f(nullptr);
    Random rng(1u);
    EXPECT_EQ(f.ChooseGovernment(rng), 0);
    f.govWeights = {{3, 0}, {8, 0}};
    EXPECT_EQ(f.ChooseGovernment(rng), 0); // zero total: no division by zero
    // Each pair is a government and its weight. The total is a separate field, so it has to be set
    // to match: 1 + 3 = 4.
    f.govWeights = {{3, 1}, {8, 3}};
    f.govWeightTotal = 4;
    int counts[2] = {0, 0};
    for (int i = 0; i < 400; i++)
        counts[f.ChooseGovernment(rng) == 3 ? 0 : 1]++;
    // Weights of 1 to 3 make about 100 and 300 of the 400 draws likely. The bounds leave wide room
    // for chance, and the fixed seed makes the draws repeat from run to run.
    EXPECT_GT(counts[0], 60);
    EXPECT_GT(counts[1], 240);
}

// The counterpart of the fixture above for factions. The commodities are set up as well, because a
// faction's legality table is keyed by their ids.
class FactionScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitTestFileSystem();
        Economy::Init();
        galaxy = TestGalaxy();
        factions = std::make_unique<FactionRegistry>(galaxy.Get(), "none");
    }
    bool Run(const std::string& script) {
        FactionRegistry::s_loadingRegistry = factions.get();
        lua_State* L = FactionRegistry::CreateLuaState();
        const bool ok = DefinitionScripts::RunString(L, script, "Faction definition");
        lua_close(L);
        FactionRegistry::s_loadingRegistry = nullptr;
        return ok;
    }
    RefCountedPtr<Galaxy> galaxy;
    std::unique_ptr<FactionRegistry> factions;
};

TEST_F(FactionScriptTest, WarningsKeepTheChainGoing) {
    ASSERT_TRUE(Run(R"(
        Faction:new('A'):govtype_weight('NONE', 10):govtype_weight('CORPORATE', -1)
            :govtype_weight('CORPORATE', 0):govtype_weight('LIBDEM', 5)
            :illegal_goods_probability('slaves', 101):colour(1, 0.5, 0)
            :claim(1, 2, 3):claim(1, 2, 3, 4):add_to_factions()
        Faction:new('B'):add_to_factions()
        Faction:new('Dropped')
        Faction:new('B'):foundingDate(3000):add_to_factions())"));
    // A, B and the second B: a repeated name adds another faction instead of replacing the first.
    // The one that is not added does not count.
    ASSERT_EQ(factions->GetFactions().size(), 3u);
    const Faction& a = *factions->GetFactions()[0];
    // The weight for NONE and the negative one are dropped, while a weight of 0 keeps its entry.
    // That leaves CORPORATE with 0 and LIBDEM with 5, a total of 5.
    ASSERT_EQ(a.govWeights.size(), 2u);
    EXPECT_EQ(a.govWeightTotal, 5);
    EXPECT_EQ(a.colour, Color4ub(255, 127, 0, 255));
    ASSERT_EQ(a.claims.size(), 2u);
    // A claim without a system index takes the whole sector, marked by a special index; a fourth
    // number claims that one system.
    EXPECT_EQ(a.claims[0], SystemPath(1, 2, 3, Faction::WholeSectorClaim));
    EXPECT_EQ(a.claims[1], SystemPath(1, 2, 3, 4));
    // No probability set: the defaults of the commodities apply; slaves
    // are legal with 0/1, narcotics with 1/4.
    EXPECT_EQ(a.legality.at(Economy::GetCommodityId("slaves")), 100u);
    // The table holds the chance in per cent that a commodity is illegal: legal with 1/4 means 75.
    // A commodity that is legal everywhere, like water, has no entry.
    EXPECT_EQ(a.legality.at(Economy::GetCommodityId("narcotics")), 75u);
    EXPECT_EQ(a.legality.count(Economy::GetCommodityId("water")), 0u);
    // For a name used twice the later faction is found. An unknown name yields a faction with the
    // id NoFactionId, not a null pointer.
    EXPECT_EQ(factions->FindByName("B")->foundingDate, 3000.0);
    EXPECT_EQ(factions->FindByName("Dropped")->id, Faction::NoFactionId);
}

// As for the custom systems' classes: a faction's finaliser is no method,
// takes only a faction, and no method takes a value of another kind as self.
TEST_F(FactionScriptTest, OnlyFactionsAreTakenForFactions) {
    const std::vector<Refusal> cases = {
        {"Faction.__gc(5)", "attempt to call field '__gc' (a nil value)"},
        {"getmetatable(Faction:new('X')).__gc(5)", "attempt to index a boolean"},
        {"Faction.description(5, 'x')", "bad argument #1 to 'description' (Faction expected, got number)"},
        {"Faction.add_to_factions('\\0\\0\\0\\0\\0\\0\\0\\0')",
         "bad argument #1 to 'add_to_factions' (Faction expected, got string)"},
        {"Faction.claim({}, 1, 2, 3)", "bad argument #1 to 'claim' (Faction expected, got table)"},
    };
    ExpectRefused([this](const char* code) { return Run(code); }, cases, FactionRegistry::CreateLuaState,
                  {"Faction"});
    // The second script does create a faction, but without add_to_factions it stays out of the
    // list.
    EXPECT_TRUE(factions->GetFactions().empty());
}

TEST_F(FactionScriptTest, HomeworldsAndOwnership) {
    ASSERT_TRUE(Run(R"(
        Faction:new('Home'):homeworld(0, 0, 0, 0, 3):foundingDate(3100):expansionRate(0.1):add_to_factions()
        Faction:new('Lost'):homeworld(0, 5, 5, -1, 0):add_to_factions()
        Faction:new('Far'):homeworld(95, 1, 1, -1, 0):add_to_factions()
        Faction:new('Claims'):claim(3, 0, 0):add_to_factions())"));
    // Neither search can start (a zero coordinate; beyond the bound).
    ASSERT_EQ(factions->GetFactions().size(), 2u);
    // The body index plays no part: the home was given as body 3, and body 17 of the same system
    // still matches. Another system in that sector does not.
    EXPECT_TRUE(factions->IsFactionHome(SystemPath(0, 0, 0, 0, 17)));
    EXPECT_FALSE(factions->IsFactionHome(SystemPath(0, 0, 0, 1)));

    RefCountedPtr<Sector> claimed = galaxy->GetSectorCache().GetOrGenerate(SystemPath(3, 0, 0));
    // A record made by hand, 40 sectors of 8 ly from Sol, so 320 ly away and far beyond the reach
    // of Home.
    Sector::SystemRecord record(-40, 0, 0, 0, nullptr);
    // Radius 10 ly from Sol's record; the claim wins in its sector; beyond
    // reach the faction without a home owns the rest.
    for (const Sector::SystemRecord& r : claimed->systems) {
        EXPECT_EQ(factions->FindOwningFaction(r)->name, "Claims");
    }
    EXPECT_EQ(factions->FindOwningFaction(record)->name, "Claims");
}

} // namespace
