/*
 * Calls methods and attributes of C++ objects from the main Lua thread and from coroutines, and
 * expects the same values and errors in each. The fixture registers a small class family, a craft,
 * a fighter derived from it and a badge passed by value, and puts a carrier and a fighter into Lua
 * as globals. Lua helpers then run an expression in a coroutine, in a nested one or after a yield.
 * The last test keeps a reference made on a coroutine's stack after that coroutine is collected.
 */
#include <string>

#include "LuaTestEnvironment.h"
#include "core/PropertyMap.h"
#include "lua/LuaObject.h"

// Engine objects used from coroutines: a C function reads its arguments from,
// and pushes its results onto, the stack of the thread that called it.
struct CoCraft : DeleteEmitter, PropertiedObject {
    std::string name;
    // Null unless a test sets it; only m_fighter gets one, so Wingman is called on the fighter
    // alone.
    CoCraft* wingman = nullptr;
};
// Adds no data. It is there so that a craft can be told from a fighter when a method is called on
// the wrong one.
struct CoFighter : CoCraft {};
struct CoBadge : LuaWrappable {
    int number = 0;
};

// These strings are what scripts and error messages see: s_type is the class name and s_inherit
// the name of the parent class, or null for a class without one.
template <>
const char* LuaObject<CoCraft>::s_type = "Craft";
template <>
const char* LuaObject<CoCraft>::s_inherit = nullptr;
template <>
const char* LuaObject<CoFighter>::s_type = "Fighter";
template <>
const char* LuaObject<CoFighter>::s_inherit = "Craft";
template <>
const char* LuaObject<CoBadge>::s_type = "Badge";
template <>
const char* LuaObject<CoBadge>::s_inherit = nullptr;

namespace {

// The lua_State given here belongs to the calling thread, which may be a coroutine. Arguments and
// results must go through it, not through the fixture's main state.
int l_craft_get_name(lua_State* L) {
    lua_pushstring(L, LuaObject<CoCraft>::CheckFromLua(L, 1)->name.c_str());
    return 1;
}

// Answers the second craft, pulled as an argument and pushed back.
int l_craft_escort(lua_State* L) {
    // Called for its check alone: a wrong first argument raises its error before the second is
    // read.
    LuaObject<CoCraft>::CheckFromLua(L, 1);
    LuaObject<CoCraft>::PushToLua(L, LuaObject<CoCraft>::CheckFromLua(L, 2));
    return 1;
}

int l_craft_wingman(lua_State* L) {
    // The pointer's static type is the base class, yet the script must receive a Fighter: the
    // tests call Fly on the result and read the type in its printed name.
    LuaObject<CoCraft>::PushToLua(L, LuaObject<CoCraft>::CheckFromLua(L, 1)->wingman);
    return 1;
}

int l_craft_badge(lua_State* L) {
    // The badge lives only until this function returns, so it is pushed by value and the script
    // keeps a copy. Its number is the length of the name, 7 for "fighter".
    CoBadge badge;
    badge.number = int(LuaObject<CoCraft>::CheckFromLua(L, 1)->name.size());
    LuaObject<CoBadge>::PushToLua(L, badge);
    return 1;
}

int l_craft_is_craft(lua_State* L) {
    // GetFromLua answers null for an object of another type, where CheckFromLua would raise an
    // error, so the script gets false for a Rand.
    lua_pushboolean(L, LuaObject<CoCraft>::GetFromLua(L, 2) != nullptr);
    return 1;
}

int a_craft_name(lua_State* L) {
    return l_craft_get_name(L);
}

int l_fighter_fly(lua_State* L) {
    lua_pushfstring(L, "%s flies", LuaObject<CoFighter>::CheckFromLua(L, 1)->name.c_str());
    return 1;
}

int a_badge_number(lua_State* L) {
    lua_pushinteger(L, LuaObject<CoBadge>::CheckFromLua(L, 1)->number);
    return 1;
}

class LuaCoroutineTest : public LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        const luaL_Reg craftMethods[] = {{"GetName", l_craft_get_name}, {"Escort", l_craft_escort},
                                         {"Wingman", l_craft_wingman},  {"Badge", l_craft_badge},
                                         {"IsCraft", l_craft_is_craft}, {nullptr, nullptr}};
        const luaL_Reg craftAttrs[] = {{"name", a_craft_name}, {nullptr, nullptr}};
        const luaL_Reg fighterMethods[] = {{"Fly", l_fighter_fly}, {nullptr, nullptr}};
        const luaL_Reg badgeAttrs[] = {{"number", a_badge_number}, {nullptr, nullptr}};
        LuaObject<CoCraft>::CreateClassWithPromotion(craftMethods, craftAttrs);
        LuaObject<CoFighter>::CreateClassWithPromotion(fighterMethods, nullptr);
        LuaObject<CoBadge>::CreateClassWithPromotion(nullptr, badgeAttrs);
        m_carrier.name = "carrier";
        m_fighter.name = "fighter";
        m_wingman.name = "wingman";
        m_fighter.wingman = &m_wingman;
        Set("c", &m_carrier);
        Set("f", &m_fighter);
        // inNested starts one coroutine inside another. afterYield calls its coroutine twice: the
        // first call runs up to the yield, the second resumes it and returns what f gives.
        ASSERT_EQ(Run("Rand = require 'Rand' "
                      "function inCoroutine(f) return coroutine.wrap(f)() end "
                      "function inNested(f) return inCoroutine(function() return inCoroutine(f) end) end "
                      "function afterYield(f) "
                      "  local co = coroutine.wrap(function() coroutine.yield() return f() end) "
                      "  co() return co() end"),
                  "");
    }

    // Takes the base pointer for fighters too, so "f" is a Fighter in Lua only because the push
    // finds the object's real class.
    void Set(const char* name, CoCraft* craft) {
        LuaObject<CoCraft>::PushToLua(craft);
        lua_setglobal(L, name);
    }

    CoCraft m_carrier;
    CoFighter m_fighter;
    CoFighter m_wingman;
};

// Each expression gives the same value directly, in a coroutine, in a
// coroutine inside a coroutine and in a coroutine resumed after a yield.
TEST_F(LuaCoroutineTest, ObjectsWorkInEveryThread) {
    // Rand, Vector3 and Color are here beside the test's own classes, so the engine's value types
    // are held to the same rule. The cross product is (2*0 - 3*1, 3*0 - 1*0, 1*1 - 2*0) = (-3, 0,
    // 1).
    const std::pair<const char*, const char*> cases[] = {
        {"f:Fly()", "fighter flies"},
        {"f:GetName()", "fighter"},
        {"f.name", "fighter"},
        {"c:Escort(f):Fly()", "fighter flies"},
        {"rawequal(c:Escort(f), f)", "true"},
        {"f:Wingman():Fly()", "wingman flies"},
        {"tostring(f:Wingman()):match('%[(%a+)%]')", "Fighter"},
        {"c:IsCraft(f) and not c:IsCraft(Rand.New(1))", "true"},
        {"f:Badge().number", "7"},
        {"f:isa('Craft') and f:exists()", "true"},
        {"(function() f:setprop('speed', 3) return f:hasprop('speed') end)()", "true"},
        {"Rand.New(42):Integer()", "3127159515"},
        {"Vector3(1, 2, 3):cross(Vector3(0, 1, 0))", "Vector3(-3, 0, 1)"},
        {"Color(10, 20, 30).g", "20"},
    };
    const char* contexts[] = {"%s", "inCoroutine(function() return %s end)",
                              "inNested(function() return %s end)", "afterYield(function() return %s end)"};
    for (const char* context : contexts)
        for (const auto& [expression, expected] : cases) {
            std::string code(context);
            code.replace(code.find("%s"), 2, expression);
            EXPECT_EQ(Eval(code), expected) << code;
        }
    // A value left on the main stack by any of the calls would show here.
    EXPECT_EQ(lua_gettop(L), 0);
}

// A failed check raises its error in the coroutine that made the call, where
// resume catches it; the main thread goes on.
TEST_F(LuaCoroutineTest, FailedChecksRaiseInTheCallingCoroutine) {
    // The script's handle is made while the fighter lives and outlasts it, so a later call through
    // it must report the object as gone.
    auto* gone = new CoFighter();
    Set("gone", gone);
    delete gone;
    // Lua does not count the self of a method call, so the craft at stack index 2 in Escort is
    // named argument #1.
    const std::pair<const char*, const char*> cases[] = {
        {"c:Escort(42)", "bad argument #1 to 'Escort' (userdata expected, got number)"},
        {"c:Escort()", "bad argument #1 to 'Escort' (userdata expected, got no value)"},
        {"c:Escort(Rand.New(1))", "can not be used as type Craft"},
        {"package.core.Fighter.Fly(c)",
         "Object on stack has type Craft which can not be used as type Fighter"},
        {"gone:Fly()", "Object is no longer valid"},
        {"Rand.New(1).Integer(c)", "type Craft which can not be used as type Rand"},
        {"Vector3(1, 2, 3):cross(5)", "Vector3 expected"},
    };
    for (const auto& [call, expected] : cases) {
        // The script joins resume's success flag, the coroutine's status and the message. A call
        // that wrongly passes would return 'no error' with true in front, and so fail the prefix
        // check.
        const std::string code = std::string("local co = coroutine.create(function() local x = ") + call +
                                 " return 'no error' end) "
                                 "local ok, message = coroutine.resume(co) "
                                 "return tostring(ok) .. ' ' .. coroutine.status(co) .. ' ' .. message";
        const std::string result = Eval("(function() " + code + " end)()");
        EXPECT_EQ(result.rfind("false dead ", 0), 0u) << call << " -> " << result;
        EXPECT_NE(result.find(expected), std::string::npos) << call << " -> " << result;
        // Asked after each failure, to show that the error did not leave the main thread unusable.
        EXPECT_EQ(Eval("f:Fly()"), "fighter flies");
    }
    EXPECT_TRUE(FatalMessages().empty());
    EXPECT_EQ(lua_gettop(L), 0);
}

// A handle made on a coroutine (the copy of a value pushed by a C function
// called there) keeps working after the coroutine is collected.
TEST_F(LuaCoroutineTest, HandlesMadeInACoroutineOutliveIt) {
    // The new thread sits on L's stack, which is all that keeps it from the collector. Emptying
    // that stack and collecting removes it while ref still exists.
    lua_State* co = lua_newthread(L);
    lua_pushliteral(co, "kept");
    LuaRef ref(co, -1);
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    // The reference must hold the main state, not the coroutine it was made on, or the push below
    // would use a dead thread.
    EXPECT_EQ(ref.GetLua(), L);
    ref.PushCopyToStack();
    EXPECT_STREQ(lua_tostring(L, -1), "kept");
    lua_settop(L, 0);
    ref.Unref();
}

} // namespace
