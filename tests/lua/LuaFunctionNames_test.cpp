// Argument errors of the engine's functions name the function where Lua
// alone would say '?': a function handed to pcall or xpcall, or called by
// the engine, is named as the scripts reach it ("Probe.Take"). What Lua
// names itself stays as it was, and pcall and xpcall otherwise behave as
// Lua's do.

#include "LuaTestEnvironment.h"
#include "lua/LuaObject.h"

namespace {

int l_take(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    return 0;
}

// A second function with the same check. Lua treats one plain C function stored in two places as a
// single value, so with l_take in both tables a lookup by value could not tell the two names
// apart.
int l_take_inner(lua_State* L) {
    return l_take(L);
}

class LuaFunctionNamesTest : public LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        static const luaL_Reg probe[] = {{"Take", l_take}, {nullptr, nullptr}};
        static const luaL_Reg inner[] = {{"Take", l_take_inner}, {nullptr, nullptr}};
        for (const auto& [name, methods] : {std::pair{"Probe", probe}, std::pair{"Outer.Inner", inner}}) {
            // Leaves the parent table and the last part of the name on the stack; CreateObject
            // adds the method table, rawset stores it under that name, and the pop drops the
            // parent.
            Lua::GetOrCreateCoreImport(L, name);
            LuaObjectBase::CreateObject(methods, nullptr, nullptr, false);
            lua_rawset(L, -3);
            lua_pop(L, 1);
        }
    }
};

const char* const TakeError = "bad argument #1 to 'Probe.Take' (table expected, got number)";

} // namespace

TEST_F(LuaFunctionNamesTest, ArgumentErrorsNameTheEngineFunction) {
    const std::pair<const char*, std::string> cases[] = {
        {"select(2, pcall(require('Probe').Take, 5))", TakeError},
        {"select(2, pcall(package.core.Probe.Take, 5))", TakeError},
        {"select(2, pcall(require('Outer.Inner').Take, 5))",
         "bad argument #1 to 'Outer.Inner.Take' (table expected, got number)"},
        {"select(2, xpcall(require('Probe').Take, function(m) return 'handled: ' .. m end, 5))",
         std::string("handled: ") + TakeError},
        // Lua names these itself.
        {"select(2, pcall(function() require('Probe').Take(5) end)):gsub('^%[T%] ', '')",
         "eval.lua:1: bad argument #1 to 'Take' (table expected, got number)"},
        {"select(2, pcall(string.rep))", "bad argument #1 to 'string.rep' (string expected, got no value)"},
        // Other errors stay as raised.
        {"select(2, pcall(error, 'plain ? text'))", "plain ? text"},
        {"select(2, pcall(error, {}))", "table"},
    };
    for (const auto& [expression, expected] : cases) {
        // Each expression runs once as game code and once as mod code; the gsub above strips the
        // "[T] " tag that would make the two positions differ.
        for (const bool isGame : {true, false}) {
            const std::string result = Eval(expression, isGame);
            // A table prints with its address, so only the leading word can be compared.
            EXPECT_EQ(expected == "table" ? result.substr(0, 5) : result, expected)
                << expression << (isGame ? "" : " (mod)");
        }
    }
}

TEST_F(LuaFunctionNamesTest, TheEnginesCallNamesTheFunctionToo) {
    lua_getfield(L, LUA_REGISTRYINDEX, "CoreImports");
    lua_getfield(L, -1, "Probe");
    lua_getfield(L, -1, "Take");
    lua_pushinteger(L, 5);
    FatalMessages().clear();
    // The failure is reported through FatalMessages() and not returned. The comparison below is a
    // prefix test, which leaves room for text after the error.
    cv_lua_checked_call(L, 1, 0);
    lua_settop(L, 0);
    ASSERT_EQ(FatalMessages().size(), 1u);
    EXPECT_EQ(FatalMessages()[0].rfind(TakeError, 0), 0u) << FatalMessages()[0];
}

TEST_F(LuaFunctionNamesTest, ProtectedCallsKeepTheirResultsAndYields) {
    // In the coroutine cases the first co() stops at the yield inside the protected call and the
    // second resumes it there: 'x' becomes pcall's second result, giving "truex", and the error
    // raised after the yield still reaches xpcall's handler. The bare pcall() fails on its own
    // missing argument, so it catches nothing and Eval reports an error.
    const std::pair<const char*, const char*> cases[] = {
        {"table.concat({tostring(pcall(function(a, b) return a, b end, 1, 2))}, ' ')", "true"},
        {"select('#', pcall(function(a, b) return a, b end, 1, 2))", "3"},
        {"select(3, pcall(function(a, b) return a, b end, 1, 2))", "2"},
        {"select(3, xpcall(function(a, b) return a, b end, print, 1, 2))", "2"},
        {"(function() local co = coroutine.wrap(function() local ok, v = pcall(coroutine.yield, 1) "
         "return tostring(ok) .. v end) co() return co('x') end)()",
         "truex"},
        {"(function() local co = coroutine.wrap(function() return select(2, xpcall(function() "
         "coroutine.yield() error('late', 0) end, function(m) return 'caught ' .. m end)) end) co() return "
         "co() "
         "end)()",
         "caught late"},
        {"select(2, pcall())", "<error> [T] eval.lua:1: bad argument #1 to 'pcall' (value expected)"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Eval(expression), expected) << expression;
}
