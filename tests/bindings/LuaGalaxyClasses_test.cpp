#include "../support/StepDeadline.h"
#include "../support/TempFolder.h"
#include "BindingsTest.h"
#include "bindings/LuaEconomy.h"
#include "bindings/LuaNameGen.h"
#include "core/EnumStrings.h"
#include "core/Random.h"
#include "galaxy/BodyNameGenerator.h"
#include "galaxy/Economy.h"
#include "galaxy/Galaxy.h"
#include "galaxy/GalaxyGenerator.h"
#include "lua/LuaObject.h"
#include "lua/LuaScriptWatch.h"

#include <SDL.h>

#include <map>
#include <thread>

namespace {

// The galaxy of the shipped data (Sol and its neighbours, their factions)
// seen through the script classes.
class LuaGalaxyClassesTest : public BindingsTest {
protected:
    // The shipped trade tables, and a galaxy made after them, whatever the
    // suites before left: a game makes the galaxy without loading the tables,
    // and the factions look up their commodities as the galaxy loads them.
    static void SetUpTestSuite() {
        BindingsTest::SetUpTestSuite();
        EnumStrings::Init();
        Economy::Init();
        GalaxyGenerator::Uninit();
        GalaxyGenerator::Init("legacy", -1);
    }

    void SetUp() override {
        BindingsTest::SetUp();
        LuaObject<SystemPath>::RegisterClass();
        LuaObject<StarSystem>::RegisterClass();
        LuaObject<SystemBody>::RegisterClass();
        LuaObject<Faction>::RegisterClass();
        LuaObject<Galaxy>::RegisterClass();
        LuaEconomy::Register(L);
        LuaObject<Galaxy>::PushToLua(GalaxyGenerator::GetGalaxy().Get());
        lua_setglobal(L, "G");
        ASSERT_EQ(Run("SystemPath = require 'SystemPath' Economy = require 'Economy'"), "");
    }
};

TEST_F(LuaGalaxyClassesTest, ExpressionsGiveTheirValues) {
    struct Case {
        const char* expression;
        const char* expected;
    };
    const Case cases[] = {
        // Paths: interned values, string forms, kinds.
        {"SystemPath.New(1, 2, 3) == SystemPath.New(1, 2, 3)", "true"},
        {"SystemPath.New(1, 2, 3, 4, 5):SectorOnly() == SystemPath.New(1, 2, 3)", "true"},
        {"SystemPath.New(1, 2, 3)", "<1,2,3>"},
        {"SystemPath.New(1, 2, 3, 4)", "<1,2,3 : 4>"},
        {"SystemPath.New(1, 2, 3, 4, 5)", "<1,2,3 : 4, 5>"},
        {"SystemPath.ParseString('1,2,3,4,5')", "<1,2,3>"},
        {"(SystemPath.ParseString('1,2'))", "nil"},
        {"(SystemPath.ParseString('1,2,99999999999'))", "nil"},
        {"SystemPath.New(1, 2, 3).systemIndex", "nil"},
        {"SystemPath.New(1, 2, 3, 4).bodyIndex", "nil"},
        {"SystemPath.New(1, 2, 3, 4, 5):IsSameSystem(SystemPath.New(1, 2, 3, 4, 6))", "true"},
        {"select(2, pcall(function() return SystemPath.New(1, 2, 3):IsSameSystem(SystemPath.New(1, 2, 3, 4)) "
         "end))",
         "[T] eval.lua:1: SystemPath:IsSameSystem() self argument does not refer to a system"},
        {"SystemPath.New(0, 0, 0, 0):DistanceTo(SystemPath.New(0, 0, 0, 0))", "0"},
        // Economy: null records for ids out of range.
        {"Economy.GetCommodityById(0).name", "NULL_COMMODITY"},
        {"Economy.GetCommodityById(-1).name", "NULL_COMMODITY"},
        {"Economy.GetEconomyById(4).name", "service"},
        {"Economy.GetEconomyById(5).name", "NULL_ECONOMY"},
        {"Economy.GetCommodities().grain.inputs[2].id", "0"},
        {"Economy.GetCommodities().grain.inputs[1].amount", "1"},
        {"#Economy.GetCommodities()", "0"},
        // Sol, its bodies and its faction.
        {"SystemPath.New(0, 0, 0, 0):GetStarSystem().name", "Sol"},
        {"SystemPath.New(0, 0, 0, 0):GetStarSystem().govtype", "EARTHDEMOC"},
        {"SystemPath.New(0, 0, 0, 0, 18):GetSystemBody().name", "Tharsis Spaceport"},
        {"SystemPath.New(0, 0, 0, 0, 18):GetSystemBody().isGroundStation", "true"},
        {"SystemPath.New(0, 0, 0, 0, 18):GetSystemBody().parent.name", "Mars"},
        {"SystemPath.New(0, 0, 0, 0, 11):GetSystemBody().isMoon", "true"},
        {"SystemPath.New(0, 0, 0, 0, 3):GetSystemBody().path", "<0,0,0 : 0, 3>"},
        {"SystemPath.New(0, 0, 0, 0):GetStarSystem().faction.name", "Terran Accord"},
        {"SystemPath.New(0, 0, 0, 0):GetStarSystem().faction.radius", "105"},
        {"SystemPath.New(0, 0, 0, 0):GetStarSystem().faction.colour.r", "51"},
        {"SystemPath.New(0, 0, 0, 0):GetStarSystem().faction.homeworld", "<0,0,0 : 0, 3>"},
        {"SystemPath.New(0, 0, 0, 0):GetStarSystem().faction.policeShip", "courier_police"},
        {"SystemPath.New(0, 0, -1, 0):GetStarSystem().faction.policeShip", "courier_police"},
        {"SystemPath.New(0, 0, 0, 0):GetStarSystem():IsCommodityLegal('slaves')", "false"},
        {"SystemPath.New(0, 0, 0, 0):GetStarSystem():IsCommodityLegal('no such thing')", "true"},
        {"SystemPath.New(0, 0, 0, 0):GetStarSystem():GetCommodityBasePriceAlterations('no such thing')", "0"},
        {"#SystemPath.New(0, 0, 0, 0):GetStarSystem():GetNearbySystems(-1)", "0"},
        // The date a system was explored on, shown with it, is one of the calendar's.
        {"select(2, pcall(function() SystemPath.New(0, 0, -1, 0):GetStarSystem():Explore(0/0) end))",
         "[T] eval.lua:1: bad argument #1 to 'Explore' (time must lie within +-9e12 seconds)"},
        {"select(2, pcall(function() return SystemPath.New(0, 0, 0, 0):GetSystemBody() end))",
         "[T] eval.lua:1: Path <0,0,0 : 0 ('Sol')> does not name a body"},
        // The galaxy object.
        {"G:GetSector(0, 0, 0)[1].name", "Sol"},
        {"G:GetStarSystem(SystemPath.New(0, 0, 0, 1))", "nil"},
        {"G:GetStarSystem(SystemPath.New(0, 0, -1, 0)).name", "Alpha Centauri"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
}

TEST_F(LuaGalaxyClassesTest, NearbySystemsOfSol) {
    // Within 5 ly of Sol (4, 4, 0 in its sector): Alpha Centauri at 4.37 ly;
    // Barnard's Star at 5.96 ly is beyond.
    EXPECT_EQ(Eval("(function() local t = SystemPath.New(0, 0, 0, 0):GetStarSystem():GetNearbySystems(5) "
                   "local n = {} for _, s in ipairs(t) do n[#n + 1] = s.name end return table.concat(n, ',') "
                   "end)()"),
              "Alpha Centauri");
    EXPECT_EQ(
        Eval("#SystemPath.New(0, 0, 0, 0):GetStarSystem():GetNearbySystems(7, function(s) return s.name ~= "
             "'Alpha Centauri' end)"),
        "1");
}

// An error raised while a binding holds sectors or systems (the filter of
// GetNearbySystems, a class constructor run by a push) reaches the caller,
// and what the binding held is released first: nothing stays held once the
// script has let go.
TEST_F(LuaGalaxyClassesTest, ErrorsInsideBindingsReleaseWhatTheyHeld) {
    Galaxy* galaxy = GalaxyGenerator::GetGalaxy().Get();
    const auto held = [&] {
        EXPECT_EQ(Run("collectgarbage('collect')"), "");
        std::map<SystemPath, int32_t> counts;
        for (int32_t x = -2; x <= 2; x++)
            for (int32_t y = -2; y <= 2; y++)
                for (int32_t z = -2; z <= 2; z++) {
                    if (RefCountedPtr<Sector> live = galaxy->GetSectorCache().FindLive(SystemPath(x, y, z)))
                        counts[SystemPath(x, y, z)] = live->GetRefCount() - 1;
                    for (uint32_t i = 0; i < 8; i++)
                        if (RefCountedPtr<StarSystem> live =
                                galaxy->GetStarSystemCache().FindLive(SystemPath(x, y, z, i)))
                            counts[SystemPath(x, y, z, i)] = live->GetRefCount() - 1;
                }
        return counts;
    };
    // The first system found near Sol, as a path: no script holds it.
    ASSERT_EQ(Run("sol = SystemPath.New(0, 0, 0, 0):GetStarSystem() "
                  "local near = sol:GetNearbySystems(10)[1] first = near.name p = near.path "
                  "body = SystemPath.New(p.sectorX, p.sectorY, p.sectorZ, p.systemIndex, 0)"),
              "");
    struct Case {
        const char* what;
        const char* constructor; // the class given a raising constructor, or none
        const char* call;        // raises the error value {'expected'}
    };
    const Case cases[] = {
        {"nearby systems' filter", nullptr,
         "sol:GetNearbySystems(10, function(s) if s.name == first then error({'expected'}) end end)"},
        {"nearby systems", "StarSystem", "sol:GetNearbySystems(10)"},
        {"a galaxy's sector", "StarSystem", "G:GetSector(p.sectorX, p.sectorY, p.sectorZ)"},
        {"a galaxy's system", "StarSystem", "G:GetStarSystem(p)"},
        {"a path's system", "StarSystem", "p:GetStarSystem()"},
        {"a path's body", "SystemBody", "body:GetSystemBody()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = held();
        if (c.constructor) {
            ASSERT_EQ(Run(std::string("package.core.") + c.constructor +
                          ".Constructor = function() error({'expected'}) end"),
                      "");
        }
        EXPECT_EQ(Eval(std::string("select(2, pcall(function() return ") + c.call + " end))[1]"), "expected");
        if (c.constructor) {
            ASSERT_EQ(Run(std::string("package.core.") + c.constructor + ".Constructor = nil"), "");
        }
        EXPECT_EQ(held(), before);
    }
}

// Scripts use the classes from coroutines too: arguments are read from, and
// results pushed onto, the coroutine's stack, and errors are raised there.
TEST_F(LuaGalaxyClassesTest, ClassesWorkInsideCoroutines) {
    ASSERT_EQ(Run("function inCoroutine(f) "
                  "  local co = coroutine.create(function() coroutine.yield() return f() end) "
                  "  coroutine.resume(co) return select(2, coroutine.resume(co)) end"),
              "");
    const std::pair<const char*, const char*> cases[] = {
        {"SystemPath.New(0, 0, 0, 0):GetStarSystem().name", "Sol"},
        {"SystemPath.New(0, 0, 0, 0, 18):GetSystemBody().parent.name", "Mars"},
        {"SystemPath.New(0, 0, 0, 0, 18) == SystemPath.New(0, 0, 0, 0, 18):GetSystemBody().path", "true"},
        {"G:GetStarSystem(SystemPath.New(0, 0, -1, 0)):DistanceTo(SystemPath.New(0, 0, -1, 0))", "0"},
        {"SystemPath.New(0, 0, 0, 0):GetStarSystem():GetBodyByPath(SystemPath.New(0, 0, 0, 0, 3)).name",
         "Earth"},
        {"#SystemPath.New(0, 0, 0, 0):GetStarSystem():GetStars()", "1"},
        {"G:GetSector(0, 0, 0)[1].faction.homeworld", "<0,0,0 : 0, 3>"},
        {"SystemPath.New(0, 0, 0, 0):DistanceTo(42)", "[T] eval.lua:1: bad argument #1 to 'DistanceTo' "
                                                      "(userdata expected, got number)"},
        {"G.GetStarSystem(SystemPath.New(0, 0, 0, 0))",
         "[T] eval.lua:1: Object on stack has type SystemPath which can not be used as type Galaxy\n"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Eval(std::string("inCoroutine(function() return ") + expression + " end)"), expected)
            << expression;
}

} // namespace

namespace {

TEST_F(LuaGalaxyClassesTest, NameGeneratorScriptNamesBodiesFromItsOwnDraws) {
    LuaNameGen::Init();
    ASSERT_TRUE(BodyNameGenerator::HasGenerator());
    RefCountedPtr<StarSystem> sol =
        GalaxyGenerator::GetGalaxy()->GetStarSystemCache().GetOrGenerate(SystemPath(0, 0, 0, 0));
    const SystemBody& port = *sol->GetBodies()[17]; // an orbital port
    Random a(42u), b(42u);
    const std::string name = BodyNameGenerator::BodyName(port, a);
    EXPECT_EQ(BodyNameGenerator::BodyName(port, b), name);
    EXPECT_EQ(a.Int32(), b.Int32()); // both drew the same amount
    const std::string kinds[] = {" Station", " Orbital", " Ring", " Highport", " Hub", " Dock"};
    bool matched = false;
    for (const std::string& kind : kinds)
        matched = matched || (name.size() > kind.size() &&
                              name.compare(name.size() - kind.size(), kind.size(), kind) == 0);
    EXPECT_TRUE(matched) << name;
    LuaNameGen::Uninit();
    EXPECT_EQ(BodyNameGenerator::BodyName(port, a), BodyNameGenerator::FALLBACK_NAME);
}

} // namespace

namespace {

// A mod's name script that never returns, called on a worker as the galaxy's
// builds call it: the watch stops it with the script named, the body gets
// the fallback name, and the script is not called again. Stopped past its
// limit it is warned of; stopped because the program is ending, it is only
// told in the log, as a clean end warns of nothing.
TEST_F(LuaGalaxyClassesTest, ALoopingNameScriptIsStoppedOnAWorkerAndNotCalledAgain) {
    struct Case {
        bool ending;
        Log::Severity severity;
        const char* stop;
    };
    const Case cases[] = {
        {false, Log::Severity::Warning, "one call ran longer than 200 ms"},
        {true, Log::Severity::Info, "the program is ending"},
    };
    TempFolder mod;
    mod.Write("namegen/NameGen.lua", "local NameGen = {}\n"
                                     "function NameGen.BodyName(body, rand)\n"
                                     "  rand:Number()\n"
                                     "  while true do end\n"
                                     "end\n"
                                     "return NameGen\n");
    RefCountedPtr<StarSystem> sol =
        GalaxyGenerator::GetGalaxy()->GetStarSystemCache().GetOrGenerate(SystemPath(0, 0, 0, 0));
    const SystemBody& port = *sol->GetBodies()[17];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stop);
        m_logLines.clear();
        FileSystem::FileSourceFS modFiles(mod.Path().string());
        FileSystem::gameDataFiles.PrependSource(&modFiles);
        LuaNameGen::Init();
        FileSystem::gameDataFiles.RemoveSource(&modFiles);
        ASSERT_TRUE(BodyNameGenerator::HasGenerator());
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        if (c.ending) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            ASSERT_EQ(SDL_PushEvent(&quit), 1);
        }
        const std::chrono::milliseconds limit = LuaScriptWatch::SetLimit(std::chrono::milliseconds(200));
        Random rng(42u);
        std::vector<std::string> names;
        {
            const StepDeadline deadline("three names from a looping script on a worker", 20);
            std::thread worker([&] {
                for (int i = 0; i < 3; ++i)
                    names.push_back(BodyNameGenerator::BodyName(port, rng));
            });
            worker.join();
        }
        LuaScriptWatch::SetLimit(limit);
        LuaNameGen::Uninit();
        SDL_FlushEvent(SDL_QUIT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        EXPECT_EQ(names, std::vector<std::string>(3, BodyNameGenerator::FALLBACK_NAME));
        EXPECT_TRUE(Logged(c.severity, std::string("NameGen.BodyName failed: namegen/NameGen.lua:4: "
                                                   "script stopped: ") +
                                           c.stop));
        EXPECT_TRUE(Logged(c.severity, "NameGen.BodyName is not called again"));
        EXPECT_FALSE(c.ending && Logged(Log::Severity::Warning, "NameGen.BodyName"));
        // The script ran once: one draw.
        Random once(42u);
        once.NextUnit();
        EXPECT_EQ(rng.Int32(), once.Int32());
    }
}

} // namespace
