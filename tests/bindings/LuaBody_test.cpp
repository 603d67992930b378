/*
 * Runs scripts against a real Space of the home system and checks what they see of its bodies:
 * class, properties, components, events and validity. Each test puts bodies into the Space, hands
 * them to Lua as globals and compares the text that Run or Eval gives back. The fixture and the
 * simulated game share the Space through the pointer s_space, so a test that deletes the Space
 * must also clear or replace that pointer. The save test follows one container from document to
 * new Space and back to a document.
 */
#include "BindingsTest.h"

#include "../support/CanonicalSave.h"
#include "../support/SaveFiles.h"
#include "../support/TestLuaGameClock.h"
#include "../support/TestWorldGame.h"

#include "bindings/LuaBody.h"
#include "bindings/LuaGalaxyClasses.h"
#include "core/EnumStrings.h"
#include "core/SavedBodies.h"
#include "core/SyncJobQueue.h"
#include "galaxy/Economy.h"
#include "galaxy/GalaxyGenerator.h"
#include "galaxy/GalaxyObjectCache.h"
#include "galaxy/StarSystem.h"
#include "galaxy/SystemBody.h"
#include "lua/LuaEvent.h"
#include "lua/LuaObject.h"
#include "lua/LuaSerializer.h"
#include "world/CargoBody.h"
#include "world/Frame.h"
#include "world/Space.h"
#include "world/Star.h"

namespace {

// An engine component with a saved value, registered by the tests.
struct Beacon {
    static constexpr uint64_t kComponentTypeId = 0x5eed5eed5eed5eedull;
    // The key "freq" must match in both directions: at() throws when it is missing, so a save
    // without it fails to load instead of giving 0.
    void SaveToJson(nlohmann::json& obj, Space*) const { obj["freq"] = freq; }
    void LoadFromJson(const nlohmann::json& obj, Space*) { freq = obj.at("freq").get<int>(); }
    int freq = 0;
};

// A free dynamic body without a script class of its own.
class Probe : public DynamicBody {
public:
    void Render(Graphics::Renderer*, const Camera*, const vector3d&, const matrix4x4d&) override {}
};

// Owned by the fixture but kept at file level, so that a lambda without captures can return it. It
// must be null whenever no Space exists, because script calls look it up through that lambda.
Space* s_space = nullptr;

// The galaxy of the shipped data, as the other binding tests make it.
RefCountedPtr<Galaxy> BodyTestGalaxy() {
    EnumStrings::Init();
    // The galaxy is built by the first caller and shared by later ones. It therefore outlives each
    // test's Space, and a test must not leave changes in it.
    if (!GalaxyGenerator::GetGalaxy()) {
        Economy::Init();
        GalaxyGenerator::Init("legacy", -1);
    }
    return GalaxyGenerator::GetGalaxy();
}

// The home system's Space with the script classes of bodies, a clock at 0
// and the event queue.
class LuaBodyTest : public BindingsTest {
protected:
    TestWorldGame worldGame;
    TestLuaGameClock clock;
    void SetUp() override {
        BindingsTest::SetUp();
        // Static because the cache keeps a pointer to the queue after this fixture is gone, and
        // the galaxy that uses it is shared between tests.
        static SyncJobQueue jobs;
        GalaxyCacheJobs::SetQueue(&jobs);
        // Frames live in global storage, not in the Space. Leftovers of another test would spoil
        // the frame count that the save test expects to be 0.
        Frame::DeleteFrames();
        BodyComponentDB::RegisterComponent<Beacon>("Beacon");
        BodyComponentDB::RegisterSerializer<Beacon>("");
        // Reads the pointer at each call, so lookups follow a test that deletes the Space or loads
        // another one.
        worldGame.currentSpace = [] { return s_space; };
        LuaBody::InstallRegistrations();
        LuaGalaxyClasses::InstallRegistrations();
        Lua::InitModules();
        // The list seen collects what the event handlers report; CargoValue is needed by AddCargo.
        ASSERT_EQ(Run("Event = require 'Event' CargoValue = require 'CargoValue' seen = {}"), "");
        s_space = new Space(nullptr, BodyTestGalaxy(), SystemPath(0, 0, 0, 0));
    }
    // The Space goes first, while the Lua modules and the component registrations that its bodies
    // use still exist. A test may already have deleted it, and deleting null does nothing.
    void TearDown() override {
        delete s_space;
        s_space = nullptr;
        Lua::UninitModules();
        BodyComponentDB::Uninit();
        BindingsTest::TearDown();
    }

    Star* TheStar() {
        for (Body* b : s_space->GetBodies())
            if (b->IsType(OBJECT_STAR))
                return static_cast<Star*>(b);
        return nullptr;
    }
    // Builds the cargo value in a script, takes a reference to it before popping it, and adds the
    // container to the root frame. The name is pasted between single quotes, so it must not
    // contain one. EXPECT is used because gtest's ASSERT cannot return from a function with a
    // result. The caller does not delete the body.
    CargoBody* AddCargo(const char* name) {
        EXPECT_EQ(Run(std::string("value = CargoValue.New('") + name + "')"), "");
        lua_getglobal(L, "value");
        LuaRef value(L, -1);
        lua_pop(L, 1);
        auto* cargo = new CargoBody(value);
        cargo->SetFrame(s_space->GetRootFrame());
        s_space->AddBody(cargo);
        return cargo;
    }
    // The body is pushed through the base type Body, yet the script gets its more specific class,
    // as the isa checks show.
    void Global(const char* name, Body* b) {
        LuaObject<Body>::PushToLua(L, b);
        lua_setglobal(L, name);
    }
    // One scope of table references must span both steps, the bodies and then their script
    // components, so that references are numbered consistently. The list filled by ToJson tells
    // SaveComponents which bodies were saved, and both parts are joined at the end.
    nlohmann::json Save() {
        nlohmann::json doc = nlohmann::json::object();
        SavedBodies list;
        Cv::luaSerializer->InitTableRefs();
        s_space->ToJson(doc, list);
        Cv::luaSerializer->SaveComponents(list, LuaBody::BodyByIndex(s_space));
        Cv::luaSerializer->UninitTableRefs();
        return WrittenSave(doc, list);
    }
};

} // namespace

TEST_F(LuaBodyTest, BodiesReachScriptsAsTheirClasses) {
    Star* star = TheStar();
    ASSERT_NE(star, nullptr);
    CargoBody* cargo = AddCargo("Water");
    auto* probe = new Probe;
    probe->SetFrame(s_space->GetRootFrame());
    s_space->AddBody(probe);
    Global("star", star);
    Global("cargo", cargo);
    Global("probe", probe);
    EXPECT_EQ(Eval("star:isa('Star') and not star:isa('ModelBody')"), "true");
    EXPECT_EQ(Eval("cargo:isa('CargoBody') and cargo:isa('ModelBody') and cargo:isa('Body')"), "true");
    // Probe has no script class of its own, so scripts see it as its ancestor ModelBody.
    EXPECT_EQ(Eval("probe:isa('ModelBody') and not probe:isa('CargoBody')"), "true");
    EXPECT_EQ(Eval("cargo:GetLabel()"), "Water");
    EXPECT_EQ(Eval("cargo.label"), "Water"); // the property map
    EXPECT_EQ(Eval("star:FindNearestTo('STAR') == star"), "true");
    EXPECT_EQ(Eval("star:IsMoreImportantThan(cargo) and not cargo:IsMoreImportantThan(star)"), "true");
    // The order is strict: a body is not more important than itself.
    EXPECT_EQ(Eval("cargo:IsMoreImportantThan(cargo)"), "false");
    EXPECT_EQ(Eval("cargo:IsCargoContainer() and not star:IsShip()"), "true");
    EXPECT_EQ(Eval("star.superType"), "STAR");
    EXPECT_EQ(Eval("cargo.seed"), "nil");
    EXPECT_EQ(Eval("probe.frameRotating"), "false");
    // Counting with select tells no values from a single nil, which would count as 1.
    EXPECT_EQ(Eval("select('#', star:GetAtmosphericState(cargo))"), "0"); // not a planet: no values
    // A body pushed again is the same userdata.
    LuaObject<Body>::PushToLua(L, cargo);
    lua_getglobal(L, "cargo");
    // The raw comparison skips any __eq metamethod, so it holds just for the very same userdata.
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_pop(L, 2);

    struct Case {
        const char* name;
        const char* result; // the value, or the error
    };
    for (const Case& c : {Case{"Body", "0"}, Case{"HyperspaceCloud", "12"}, Case{"Dynamic", "error"}}) {
        // The lookup raises a Lua error for an unknown name, so it is wrapped in a C function and
        // run under lua_pcall; outside a protected call the error would end the program.
        lua_pushcfunction(L, [](lua_State* L) {
            lua_pushinteger(L, LuaBody::LookupObjectType(L, 1));
            return 1;
        });
        lua_pushstring(L, c.name);
        // Success and failure both leave one value on the stack, the number or the message, so a
        // single pop at the end of the loop serves both.
        const int status = lua_pcall(L, 1, 1, 0);
        if (std::string(c.result) == "error") {
            ASSERT_NE(status, LUA_OK);
            EXPECT_STREQ(lua_tostring(L, -1), "Unknown Constants.ObjectType Dynamic");
        } else {
            ASSERT_EQ(status, LUA_OK);
            EXPECT_STREQ(lua_tostring(L, -1), c.result) << c.name;
        }
        lua_pop(L, 1);
    }
}

TEST_F(LuaBodyTest, ComponentsOfScriptsAndOfTheEngine) {
    CargoBody* cargo = AddCargo("Ore");
    Global("cargo", cargo);
    struct Case {
        const char* code;
        const char* error;
    };
    // Refused are a name that an engine component holds, a reserved name, and a value that is not
    // a table. Leaving the value out is an error too, while an explicit nil, used further down,
    // removes the component.
    for (const Case& c : {
             Case{"cargo:SetComponent('Beacon', {})",
                  "Cannot set C++ body component 'Beacon' to a lua value."},
             Case{"cargo:SetComponent('__properties', {})",
                  "'__properties' is a reserved name and cannot be used as a component."},
             Case{"cargo:SetComponent('notes')", "Cannot set body component 'notes' to non-table value."},
             Case{"cargo:SetComponent('notes', 5)", "Cannot set body component 'notes' to non-table value."},
         }) {
        const std::string error = Run(c.code);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.code << ": " << error;
    }
    EXPECT_EQ(Run("cargo:SetComponent('notes', {x = 4})"), "");
    EXPECT_EQ(Eval("cargo:GetComponent('notes').x"), "4");
    // Nil shows that the refused call above stored nothing under the engine's name.
    EXPECT_EQ(Eval("cargo:GetComponent('Beacon')"), "nil");
    EXPECT_EQ(Eval("cargo:GetComponent('__properties')"), "nil");
    EXPECT_EQ(Run("cargo:SetComponent('notes', nil)"), "");
    EXPECT_EQ(Eval("cargo:GetComponent('notes')"), "nil");
}

TEST_F(LuaBodyTest, EventsAndDeadBodies) {
    ASSERT_EQ(
        Run("Event.Register('onCargoDestroyed', function(c, a) "
            "  seen[#seen + 1] = c:GetLabel() .. ' ' .. tostring(a) end) "
            "Event.Register('onFrameChanged', function(b) seen[#seen + 1] = 'frame ' .. b:GetLabel() end)"),
        "");
    CargoBody* cargo = AddCargo("Fish");
    Global("cargo", cargo);
    const CollisionContact none;
    cargo->OnDamage(nullptr, 2000, none);
    cargo->OnDamage(nullptr, 2000, none); // already destroyed: nothing more
    // The step delivers the events, then removes the container.
    s_space->TimeStep(StepContext::AtRate(1));
    // Two hits but one entry: a second event for the destroyed container would make this 2. The
    // nil in the entry is the missing attacker, passed as nullptr.
    EXPECT_EQ(Eval("#seen"), "1");
    EXPECT_EQ(Eval("seen[1]"), "Fish nil");
    const std::string error = Run("cargo:GetLabel()");
    EXPECT_NE(error.find("Object is no longer valid"), std::string::npos) << error;
    // Unlike GetLabel, exists may be called on a dead body and answers instead of raising.
    EXPECT_EQ(Eval("cargo:exists()"), "false");

    // A body that leaves a planet's orbital frame reports it.
    CargoBody* drifter = AddCargo("Salt");
    const FrameId orbital = Frame::GetFrame(s_space->GetRootFrame())->GetChildren().front();
    drifter->SetFrame(orbital);
    // Twice the frame's radius puts the body well outside it, so the next step moves it to another
    // frame and sends the event.
    drifter->SetPosition(vector3d(Frame::GetFrame(orbital)->GetRadius() * 2, 0, 0));
    s_space->TimeStep(StepContext::AtRate(1));
    EXPECT_EQ(Eval("seen[2]"), "frame Salt");
}

TEST_F(LuaBodyTest, SaveLoadSaveKeepsBodiesValuesAndComponents) {
    CargoBody* cargo = AddCargo("Spice");
    cargo->AddComponent<Beacon>()->freq = 121;
    cargo->SetVelocity(vector3d(1, 2, 3));
    // The link component points back at its own container, so the save has to store a reference to
    // a body and the load has to resolve it to the new one.
    Global("cargo", cargo);
    // One key per table: a pickled table lists its keys in Lua's own order.
    ASSERT_EQ(Run("cargo:SetComponent('notes', {who = 'me'}) cargo:SetComponent('link', {ref = cargo})"), "");
    const nlohmann::json first = Save();
    ASSERT_TRUE(first["space"]["bodies"].back().contains("lua_components"));
    EXPECT_EQ(first["space"]["bodies"].back()["components"]["Beacon"]["freq"], 121);

    // The old Space must go before the load, because its frames are global and would be counted
    // with those of the new one.
    delete s_space;
    s_space = nullptr;
    ASSERT_EQ(Run("cargo = nil collectgarbage()"), "");
    // A cargo value that cannot name itself makes the save corrupt, and the
    // failed load leaves no frame behind.
    nlohmann::json nameless = first;
    // The path has to reach the cargo exactly: on a mutable document, operator[] quietly adds a
    // missing key instead of failing, and the load would then not be tested as meant.
    nameless["space"]["bodies"][1]["cargo_body"]["lua_ref_json"]["lua_class"] = "Nobody";
    Cv::luaSerializer->InitTableRefs();
    EXPECT_THROW(Space(nullptr, BodyTestGalaxy(), nameless, 0.0), SavedGameCorruptException);
    Cv::luaSerializer->UninitTableRefs();
    EXPECT_EQ(Frame::GetFrameCount(), 0u);

    Cv::luaSerializer->InitTableRefs();
    s_space = new Space(nullptr, BodyTestGalaxy(), first, 0.0);
    // Components come after the bodies, since they are attached by index to bodies that must
    // already exist, and within the same scope of table references.
    Cv::luaSerializer->LoadComponents(first, LuaBody::BodyByIndex(s_space), LuaBody::PushBody(s_space, L));
    Cv::luaSerializer->UninitTableRefs();

    // The container was added last and saving keeps the order, so it is the last body again.
    auto* loaded = static_cast<CargoBody*>(s_space->GetBodies().back());
    ASSERT_TRUE(loaded->IsType(OBJECT_CARGOBODY));
    EXPECT_EQ(loaded->GetLabel(), "Spice");
    EXPECT_EQ(loaded->GetComponent<Beacon>()->freq, 121);
    Global("loaded", loaded);
    EXPECT_EQ(Eval("loaded:GetComponent('notes').who"), "me");
    // Equality with loaded shows that the reference was bound to the new body and not to the
    // deleted one.
    EXPECT_EQ(Eval("loaded:GetComponent('link').ref == loaded"), "true");
    // Compared whole (a mismatch would print two very long documents).
    const nlohmann::json again = Canonical(Save());
    EXPECT_TRUE(again == Canonical(first)) << nlohmann::json::diff(Canonical(first), again).dump();
}

TEST_F(LuaBodyTest, SystemBodiesFindTheirSimulatedBodies) {
    Star* star = TheStar();
    LuaObject<SystemBody>::PushToLua(L, star->GetSystemBody());
    lua_setglobal(L, "sbody");
    Global("star", star);
    EXPECT_EQ(Eval("sbody.body == star and sbody.physicsBody == star"), "true");
    EXPECT_EQ(Eval("sbody.nearestJumpable == sbody"), "true");
    delete s_space;
    // Cleared before the script runs, or the lookup would follow a dangling pointer. The
    // SystemBody belongs to the galaxy and stays valid, so the property answers nil instead of
    // raising.
    s_space = nullptr;
    EXPECT_EQ(Eval("sbody.body"), "nil");
}
