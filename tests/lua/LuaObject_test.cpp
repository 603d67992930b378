/*
 * Exercises the wrappers that carry C++ objects into Lua: identity, class lookup, properties,
 * lifetime and errors. Each fake class gets a Lua name and a parent name through LuaObject<T>'s
 * statics; class creation turns these into metatypes, SetGlobal pushes an object and names it, and
 * script text run through Eval and Run then drives it. How an object is held depends on its kind:
 * bodies stay with the test and go dead in Lua when deleted, RefCounted objects are kept alive by
 * their wrapper, and plain ones can be pushed as copies.
 */
#include "LuaTestEnvironment.h"
#include "core/PropertyMap.h"
#include "lua/LuaMetaType.h"
#include "lua/LuaObject.h"
#include "lua/LuaTable.h"

// A small class family standing in for the engine's bodies.
struct FakeBody : DeleteEmitter, PropertiedObject {};
// The derived bodies add no members: only the C++ type differs, which promotion has to recognise
// in an object pushed through a base pointer.
struct FakeModelBody : FakeBody {};
struct FakeShip : FakeModelBody {};
struct FakePlayer : FakeShip {};
struct FakeStar : FakeBody {};
// An engine object without properties.
struct FakeSystemBody : RefCounted {
    explicit FakeSystemBody(int* deleted) : deleted(deleted) {}
    ~FakeSystemBody() override { ++*deleted; }
    int* deleted;
};
struct FakeSkin : LuaWrappable {
    int colour = 0;
};

// Engine objects whose LuaWrappable part does not start the object.
struct FakePadding {
    // With this base first, the DeleteEmitter part lies at a non-zero offset, so a pointer to it
    // and a pointer to the whole object hold different addresses, and a cast that skips the
    // adjustment would give a wrong one.
    virtual ~FakePadding() = default;
    double pad = 0;
};
struct FakeProbe : FakePadding, DeleteEmitter {};
struct FakeDerivedProbe : FakeProbe {};

// s_inherit repeats the parent's s_type, and nullptr ends the chain: Player, Ship, ModelBody,
// Body. The link is by name only, so a misspelt parent still compiles. The specialisations come
// before the first use of these members, as C++ requires.
template <>
const char* LuaObject<FakeProbe>::s_type = "Probe";
template <>
const char* LuaObject<FakeProbe>::s_inherit = nullptr;
template <>
const char* LuaObject<FakeDerivedProbe>::s_type = "DerivedProbe";
template <>
const char* LuaObject<FakeDerivedProbe>::s_inherit = "Probe";
template <>
const char* LuaObject<FakeBody>::s_type = "Body";
template <>
const char* LuaObject<FakeBody>::s_inherit = nullptr;
template <>
const char* LuaObject<FakeModelBody>::s_type = "ModelBody";
template <>
const char* LuaObject<FakeModelBody>::s_inherit = "Body";
template <>
const char* LuaObject<FakeShip>::s_type = "Ship";
template <>
const char* LuaObject<FakeShip>::s_inherit = "ModelBody";
template <>
const char* LuaObject<FakePlayer>::s_type = "Player";
template <>
const char* LuaObject<FakePlayer>::s_inherit = "Ship";
template <>
const char* LuaObject<FakeStar>::s_type = "Star";
template <>
const char* LuaObject<FakeStar>::s_inherit = "Body";
template <>
const char* LuaObject<FakeSystemBody>::s_type = "SystemBody";
template <>
const char* LuaObject<FakeSystemBody>::s_inherit = nullptr;
template <>
const char* LuaObject<FakeSkin>::s_type = "ModelSkin";
template <>
const char* LuaObject<FakeSkin>::s_inherit = nullptr;

namespace {

// The result of the check is not needed: the call is there to raise an error unless argument 1 is
// a live Body or of a class derived from it.
int l_body_get_label(lua_State* L) {
    LuaObject<FakeBody>::CheckFromLua(1);
    lua_pushliteral(L, "a body");
    return 1;
}

// Serves both as the method Fly and as the getter of flight; in both uses the object is argument
// 1.
int l_ship_fly(lua_State* L) {
    LuaObject<FakeShip>::CheckFromLua(1);
    lua_pushliteral(L, "flying");
    return 1;
}

class LuaObjectTest : public LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        const luaL_Reg bodyMethods[] = {{"GetLabel", l_body_get_label}, {nullptr, nullptr}};
        const luaL_Reg shipMethods[] = {{"Fly", l_ship_fly}, {nullptr, nullptr}};
        const luaL_Reg shipAttrs[] = {{"flight", l_ship_fly}, {nullptr, nullptr}};
        // Registered before their parents, as the start-up order allows.
        LuaObject<FakePlayer>::CreateClassWithPromotion(nullptr, nullptr);
        LuaObject<FakeShip>::CreateClassWithPromotion(shipMethods, shipAttrs);
        LuaObject<FakeModelBody>::CreateClassWithPromotion(nullptr, nullptr);
        LuaObject<FakeBody>::CreateClassWithPromotion(bodyMethods, nullptr);
        LuaObject<FakeStar>::CreateClassWithPromotion(nullptr, nullptr);
        LuaObject<FakeSystemBody>::CreateClassWithPromotion(nullptr, nullptr);
        LuaObject<FakeSkin>::CreateClassWithPromotion(nullptr, nullptr);
    }

    // T decides which class the push starts from: SetGlobal<FakeBody> with a FakePlayer hands over
    // a base pointer and leaves the rest to promotion.
    template <typename T>
    void SetGlobal(const char* name, T* object) {
        LuaObject<T>::PushToLua(object);
        lua_setglobal(L, name);
    }
};

} // namespace

TEST_F(LuaObjectTest, OneUserdataPerLiveObjectAndDeadAfterDeletion) {
    auto* ship = new FakeShip();
    SetGlobal("a", ship);
    SetGlobal("b", ship);
    EXPECT_EQ(Eval("rawequal(a, b)"), "true");
    EXPECT_EQ(Eval("a:Fly()"), "flying");
    delete ship;
    EXPECT_EQ(Eval("a:exists()"), "false");
    EXPECT_NE(Run("a:Fly()").find("Object is no longer valid"), std::string::npos);
    // The allocator may reuse the address just freed, and even then the new ship must not be given
    // the dead userdata that a still holds.
    auto* other = new FakeShip();
    SetGlobal("c", other);
    EXPECT_EQ(Eval("rawequal(a, c)"), "false");
    delete other;
}

TEST_F(LuaObjectTest, PushedBodiesArePromotedToTheirMostDerivedClass) {
    FakePlayer player;
    SetGlobal<FakeBody>("p", &player);
    FakeStar star;
    SetGlobal<FakeBody>("s", &star);
    // The pattern picks the class name out of a text that starts "userdata [Player]". For p, Fly
    // is found on the direct parent and GetLabel three levels up.
    const std::pair<const char*, const char*> cases[] = {
        {"tostring(p):match('^userdata %[(%a+)%]')", "Player"},
        {"p:isa('Body') and p:isa('ModelBody') and p:isa('Ship')", "true"},
        {"s:isa('Ship')", "false"},
        {"p:GetLabel()", "a body"},
        {"p:Fly()", "flying"},
        {"s:GetLabel()", "a body"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Eval(expression), expected) << expression;
    EXPECT_NE(Run("package.core.Ship.Fly(s)")
                  .find("Object on stack has type Star which can not be used as type Ship"),
              std::string::npos);
    // A method a script adds to a class reaches its derived classes.
    ASSERT_EQ(Run("package.core.Ship.Hail = function(self) return 'hello' end"), "");
    EXPECT_EQ(Eval("p:Hail()"), "hello");
}

TEST_F(LuaObjectTest, AStateWithoutTheDerivedClassKeepsTheObjectInTheClassItHas) {
    // The promotion to Player, registered by the first state, outlives it; a
    // later state that never made the Player class pushes players as ships.
    StopLua();
    // The new state gets Body, ModelBody and Ship but no Player, so promotion has to stop at Ship,
    // the nearest class that exists here.
    StartLua();
    const luaL_Reg shipMethods[] = {{"Fly", l_ship_fly}, {nullptr, nullptr}};
    LuaObject<FakeShip>::CreateClassWithPromotion(shipMethods, nullptr);
    LuaObject<FakeModelBody>::CreateClassWithPromotion(nullptr, nullptr);
    LuaObject<FakeBody>::CreateClassWithPromotion(nullptr, nullptr);
    FakePlayer player;
    SetGlobal<FakeBody>("p", &player);
    EXPECT_EQ(Eval("tostring(p):match('^userdata %[(%a+)%]')"), "Ship");
    EXPECT_EQ(Eval("p:Fly()"), "flying");
    EXPECT_EQ(Eval("p:isa('Body')"), "true");
}

TEST_F(LuaObjectTest, ValuesThatAreNotEngineObjectsAreRefusedNotTrusted) {
    // Userdata of other kinds must never be read as a wrapper.
    ASSERT_EQ(Run("fake = package.core"), "");
    lua_newuserdata(L, 64);
    lua_newtable(L);
    lua_setmetatable(L, -2);
    lua_setglobal(L, "plain");
    // Some error is required, but not the one for dead objects: that text would mean the value had
    // been read as a wrapper.
    for (const char* value : {"fake", "plain", "1", "{}"}) {
        const std::string error = Run(std::string("package.core.Ship.Fly(") + value + ")");
        EXPECT_NE(error, "") << value;
        EXPECT_EQ(error.find("Object is no longer valid"), std::string::npos) << value;
    }
    EXPECT_EQ(Eval("package.core.Ship.exists(fake)"), "false");
}

TEST_F(LuaObjectTest, ConstructorRunsOncePerNewObject) {
    // Set on Body and inherited by Ship and Star. The second push of ship finds its existing
    // userdata and runs nothing, so two objects make two calls.
    ASSERT_EQ(Run("made = 0 package.core.Body.Constructor = function(self) made = made + 1 end"), "");
    FakeShip ship;
    SetGlobal<FakeShip>("x", &ship);
    SetGlobal<FakeShip>("x", &ship);
    FakeStar star;
    SetGlobal<FakeStar>("y", &star);
    EXPECT_EQ(Eval("made"), "2");
}

TEST_F(LuaObjectTest, PropertiesReadAndWriteAsFields) {
    FakeShip ship;
    ship.properties.Set("label", std::string("Eagle"));
    SetGlobal<FakeShip>("s", &ship);
    int deleted = 0;
    SetGlobal<FakeSystemBody>("sb", new FakeSystemBody(&deleted));
    // These run in order on one ship: cargo is missing, is created by setprop, and then accepts
    // plain assignment, which fails for an unknown name such as nosuchthing below. On an object
    // without properties hasprop is just false, while setprop raises.
    const std::pair<const char*, const char*> cases[] = {
        {"s.label", "Eagle"},
        {"s:hasprop('label')", "true"},
        {"s:hasprop('cargo')", "false"},
        {"(function() s:setprop('cargo', 5) return s.cargo end)()", "5"},
        {"(function() s.cargo = 7 return s.cargo end)()", "7"},
        {"(function() s:unsetprop('cargo') return s:hasprop('cargo') end)()", "false"},
        {"sb:hasprop('x')", "false"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Eval(expression), expected) << expression;
    EXPECT_NE(Run("s:setprop('x', {})").find("Bad argument #2 to 'setprop', got table"), std::string::npos);
    EXPECT_NE(Run("sb:setprop('x', 1)").find("Object has no property map"), std::string::npos);
    EXPECT_NE(Run("s.nosuchthing = 1").find("Attempt to set undefined property nosuchthing"),
              std::string::npos);
    // A property named like a method hides it on that object only.
    ship.properties.Set("GetLabel", std::string("shadow"));
    EXPECT_EQ(Eval("s.GetLabel"), "shadow");
}

TEST_F(LuaObjectTest, PropertiesStayAheadOfMethodsAfterRepeatedLookups) {
    FakeShip ship;
    SetGlobal<FakeShip>("s", &ship);
    // The loop first looks GetLabel up as a method several times, so a remembered answer would
    // show if it hid the property set afterwards. Body[1] stores a value under a number in the
    // class, which s[1] finds until a property named '1' exists.
    ASSERT_EQ(Run("package.core.Body[1] = 'one' for i = 1, 3 do assert(s:GetLabel() == 'a body') end"), "");
    const std::pair<const char*, const char*> cases[] = {
        {"s[1]", "one"},
        {"(function() s:setprop('GetLabel', 'shadow') return s.GetLabel end)()", "shadow"},
        // A number key names a property by its text, and still finds the
        // method stored under the number.
        {"s[1]", "one"},
        {"(function() s:setprop('1', 'property') return s[1] end)()", "property"},
        {"(function() s:unsetprop('GetLabel') return s:GetLabel() end)()", "a body"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Eval(expression), expected) << expression;
    // Many names, some long, each read back twice: no name answers for another.
    ASSERT_EQ(
        Run("local function name(i) return (i % 3 == 0 and 'a_rather_long_property_name_' or 'p') .. i end "
            "for i = 1, 300 do s:setprop(name(i), i) end "
            "for round = 1, 2 do for i = 1, 300 do "
            "  assert(s[name(i)] == i, name(i) .. ' read ' .. tostring(s[name(i)])) end end"),
        "");
}

TEST_F(LuaObjectTest, MembersResolveAlongTheParentChain) {
    LuaMetaType base("Base");
    base.CreateMetaType(L);
    base.StartBuilding();
    // One function serves reading and writing: a read passes the object alone, a write passes the
    // object and the new value. With two arguments the value is on top, and setglobal pops it into
    // levelSet, which is how d.level = 5 is observed.
    base.AddAttribute("level", [](lua_State* L) {
        if (lua_gettop(L) == 2)
            lua_setglobal(L, "levelSet");
        lua_pushliteral(L, "base level");
        return 1;
    });
    base.EndBuilding();
    LuaMetaType derived("Derived", "Base");
    derived.CreateMetaType(L);
    // An unknown parent is accepted at creation; the error comes when a lookup has to go past
    // Orphan's own members.
    LuaMetaType orphan("Orphan", "Missing");
    orphan.CreateMetaType(L);
    for (auto [name, metaType] : {std::pair{"d", &derived}, std::pair{"o", &orphan}}) {
        lua_newuserdata(L, 4);
        metaType->GetMetatable();
        lua_setmetatable(L, -2);
        lua_setglobal(L, name);
    }
    EXPECT_EQ(Eval("d.level"), "base level");
    EXPECT_EQ(Eval("d.other"), "nil");
    ASSERT_EQ(Run("d.level = 5"), "");
    EXPECT_EQ(Eval("levelSet"), "5");
    const std::pair<const char*, const char*> errors[] = {
        {"d.other = 1", "Attempt to set undefined property other on (null)"},
        {"local x = o.level", "Encountered invalid parent metatype name Missing"},
        {"o.level = 1", "Encountered invalid parent metatype name Missing"},
    };
    for (const auto& [code, error] : errors)
        EXPECT_NE(Run(code).find(error), std::string::npos) << code << ": " << Run(code);
}

TEST_F(LuaObjectTest, ObjectsComeBackAsTheirClassWhereverTheirWrappablePartSits) {
    LuaObject<FakeProbe>::CreateClassWithPromotion(nullptr, nullptr);
    LuaObject<FakeDerivedProbe>::CreateClassWithPromotion(nullptr, nullptr);
    FakeProbe probe;
    FakeDerivedProbe derived;
    FakeShip ship;
    // The indexes 1 to 3 below are absolute and rely on the stack being empty here.
    LuaObject<FakeProbe>::PushToLua(&probe);
    LuaObject<FakeProbe>::PushToLua(&derived);
    LuaObject<FakeShip>::PushToLua(&ship);
    EXPECT_EQ(LuaObject<FakeProbe>::CheckFromLua(1), &probe);
    EXPECT_EQ(LuaObject<FakeProbe>::GetFromLua(1), &probe);
    EXPECT_EQ(LuaObject<FakeProbe>::CheckFromLua(2), static_cast<FakeProbe*>(&derived));
    EXPECT_EQ(LuaObject<FakeDerivedProbe>::CheckFromLua(2), &derived);
    // GetFromLua answers nullptr for a wrong class where CheckFromLua raises, so a mismatch can be
    // tested here outside a protected call.
    EXPECT_EQ(LuaObject<FakeDerivedProbe>::GetFromLua(1), nullptr);
    EXPECT_EQ(LuaObject<FakeProbe>::GetFromLua(3), nullptr);
    lua_settop(L, 0);
}

TEST_F(LuaObjectTest, SharedOwnedAndCopiedWrappersReleaseTheirObjects) {
    int deleted = 0;
    // The wrapper holds the only reference, so collecting it deletes the object.
    SetGlobal<FakeSystemBody>("sb", new FakeSystemBody(&deleted));
    ASSERT_EQ(Run("sb = nil collectgarbage()"), "");
    EXPECT_EQ(deleted, 1);

    FakeSkin skin;
    skin.colour = 3;
    // Passing a reference and not a pointer copies the skin: each push makes its own userdata,
    // unlike a body's.
    LuaObject<FakeSkin>::PushToLua(skin);
    lua_setglobal(L, "k1");
    LuaObject<FakeSkin>::PushToLua(skin);
    lua_setglobal(L, "k2");
    EXPECT_EQ(Eval("rawequal(k1, k2)"), "false");
    lua_getglobal(L, "k1");
    EXPECT_EQ(LuaObject<FakeSkin>::CheckFromLua(-1)->colour, 3);
    lua_pop(L, 1);
}

// The wrappers' finaliser (a metamethod the game's code can reach) destroys
// only a wrapper, and each one once: any other value (a vector whose bytes
// hold an address) is the caller's argument error.
TEST_F(LuaObjectTest, TheFinaliserTakesOnlyWrappersAndEachOnce) {
    int deleted = 0;
    SetGlobal<FakeSystemBody>("sb", new FakeSystemBody(&deleted));
    ASSERT_TRUE(LuaMetaType::GetMetatableFromName(L, "SystemBody"));
    // GetMetatableFromName left the metatable on the stack. Its finaliser goes into a global so
    // that scripts can call it by hand, and the pop removes the metatable.
    lua_getfield(L, -1, "__gc");
    lua_setglobal(L, "finalise");
    lua_pop(L, 1);
    for (const char* value :
         {"5", "'\\1\\2\\3\\4\\5\\6\\7\\8'", "Vector3(1, 2, 3)", "{}", "debug.makenull()", "nil"}) {
        const std::string error = Run(std::string("finalise(") + value + ")");
        EXPECT_NE(error.find("bad argument #1 to 'finalise' ("), std::string::npos) << value << ": " << error;
    }
    // The first call releases the object and the second is refused; the collector's own call on
    // the spent wrapper must not raise the count either.
    EXPECT_EQ(Run("finalise(sb)"), "");
    EXPECT_EQ(deleted, 1);
    EXPECT_NE(Run("finalise(sb)"), "");
    ASSERT_EQ(Run("sb = nil collectgarbage() collectgarbage()"), "");
    EXPECT_EQ(deleted, 1);
}

TEST_F(LuaObjectTest, ModuleObjectsReadAttributesThroughGetters) {
    const luaL_Reg attrs[] = {{"answer",
                               [](lua_State* L) {
                                   // Gives true only if the getter was handed the module table
                                   // itself as its first argument.
                                   lua_pushboolean(L, lua_istable(L, 1));
                                   return 1;
                               }},
                              {nullptr, nullptr}};
    LuaObjectBase::CreateObject(nullptr, attrs, nullptr);
    lua_setglobal(L, "Module");
    EXPECT_EQ(Eval("Module.answer"), "true");
    EXPECT_EQ(Eval("Module.missing"), "nil");
    ASSERT_EQ(Run("Module.extra = 1"), "");
    EXPECT_EQ(Eval("rawget(Module, 'extra')"), "1");
}

// A getter's error (a dead object's, one the getter raises) is the reading
// script's own, as a method's is: its pcall sees it, and nothing ends the
// game.
TEST_F(LuaObjectTest, AGettersErrorIsTheReadingScriptsOwn) {
    auto* player = new FakePlayer();
    SetGlobal<FakeShip>("p", player);
    ASSERT_EQ(Eval("p.flight"), "flying"); // the attribute of a parent class
    delete player;
    const luaL_Reg attrs[] = {{"reading", [](lua_State* L) { return luaL_error(L, "the gauge is off"); }},
                              {nullptr, nullptr}};
    LuaObjectBase::CreateObject(nullptr, attrs, nullptr);
    lua_setglobal(L, "Gauge");
    const std::pair<const char*, const char*> cases[] = {
        {"p.flight", "Object is no longer valid"},
        {"Gauge.reading", "the gauge is off"},
    };
    for (const auto& [read, error] : cases) {
        // Joins pcall's two results into one string, since Eval returns a single text; "false " at
        // the start proves that the script's own pcall caught the error.
        const std::string caught =
            Eval("(function(ok, message) return tostring(ok) .. ' ' .. tostring(message) end)"
                 "(pcall(function() return " +
                 std::string(read) + " end))");
        EXPECT_EQ(caught.rfind("false ", 0), 0u) << read << ": " << caught;
        EXPECT_NE(caught.find(error), std::string::npos) << read << ": " << caught;
    }
    EXPECT_TRUE(FatalMessages().empty());
}

TEST_F(LuaObjectTest, MetaTypeLookupsByName) {
    LuaMetaType color("Color");
    color.CreateMetaType(L);
    LuaMetaType vector("Vector3");
    vector.CreateMetaType(L);
    lua_newuserdata(L, 4);
    color.GetMetatable();
    lua_setmetatable(L, -2);
    // TestUserdata compares the metatype and returns nullptr on a mismatch; on a match it gives
    // the userdata's own block.
    EXPECT_EQ(LuaMetaType::TestUserdata(L, -1, "Vector3"), nullptr);
    EXPECT_EQ(LuaMetaType::TestUserdata(L, -1, "Color"), lua_touserdata(L, -1));
    lua_pop(L, 1);

    LuaMetaType again("Color");
    again.CreateMetaType(L);
    EXPECT_TRUE(Logged(Log::Severity::Info, "Double-initialization of lua metatype Color"));
    ASSERT_TRUE(LuaMetaType::GetMetatableFromName(L, "Color"));
    // A second metatype of the same name has to share the existing metatable, so that objects made
    // under the first keep their class.
    again.GetMetatable();
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_pop(L, 2);
}

TEST_F(LuaObjectTest, CompletionNamesWalkTheParents) {
    FakeShip ship;
    SetGlobal<FakeShip>("s", &ship);
    lua_getglobal(L, "s");
    std::vector<std::string> names;
    LuaMetaType::GetNames(L, names, "Get");
    lua_pop(L, 1);
    // GetLabel sits on Body, so the walk from Ship has to pass ModelBody. Names come back without
    // the prefix that was asked for.
    EXPECT_EQ(names, std::vector<std::string>{"Label"});
    lua_getglobal(L, "s");
    names.clear();
    LuaMetaType::GetNames(L, names, "_");
    EXPECT_TRUE(names.empty());
    lua_pop(L, 1);
}

TEST_F(LuaObjectTest, TablesFillAsArrays) {
    FakeShip ship;
    {
        LuaTable table(L);
        table.PushBack(&ship, 3, std::string("text"));
        // A null object is pushed as nil, which leaves the length at 3, so the 4 takes slot 4 and
        // no gap appears.
        table.PushBack(static_cast<FakeShip*>(nullptr), 4);
        // A copy goes to the global because LuaTable removes its own stack entry when the scope
        // ends, which the height of 0 below checks.
        lua_pushvalue(L, table.GetIndex());
        lua_setglobal(L, "t");
    }
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(Eval("#t"), "4");
    EXPECT_EQ(Eval("t[1]:isa('Ship') and t[2] .. t[3] .. t[4]"), "3text4");
    lua_pushinteger(L, 12);
    // The pull runs inside a C function under pcall, so an error would be caught. The number 12
    // reads as the string "12", whose length is 2.
    lua_pushcfunction(L, [](lua_State* L) {
        std::string text;
        LuaPull(L, 1, text);
        lua_pushinteger(L, lua_Integer(text.size()));
        return 1;
    });
    lua_insert(L, -2);
    ASSERT_EQ(lua_pcall(L, 1, 1, 0), LUA_OK);
    EXPECT_EQ(lua_tointeger(L, -1), 2);
    lua_pop(L, 1);
}
