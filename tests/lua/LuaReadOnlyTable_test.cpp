#include "LuaTestEnvironment.h"
#include "lua/LuaReadOnlyTable.h"

TEST_F(LuaTest, ReadOnlyTablesRefuseWrites) {
    lua_newtable(L);
    for (int i = 1; i <= 3; ++i) {
        lua_pushinteger(L, i * 10);
        lua_rawseti(L, -2, i);
    }
    Lua::MakeReadOnlyTable(L, -1);
    lua_setglobal(L, "ro");
    lua_pop(L, 1);
    EXPECT_EQ(Eval("#ro"), "3");
    EXPECT_EQ(Eval("ro[2]"), "20");
    EXPECT_EQ(Eval("getmetatable(ro)"), "false");
    EXPECT_EQ(Eval("(function() local s = 0 for _, v in ipairs(ro) do s = s + v end return s end)()"), "60");
    EXPECT_EQ(Eval("(function() local n = 0 for _ in pairs(ro) do n = n + 1 end return n end)()"), "3");
    EXPECT_NE(Run("ro.x = 1").find("attempting to write to a read-only table"), std::string::npos);
    EXPECT_NE(Run("setmetatable(ro, {})"), "");
}

// What the proxy's iterators hand out is never the table behind it, which a
// script could change through rawset.
TEST_F(LuaTest, ReadOnlyTablesHandOutNotTheirTableToIterators) {
    lua_newtable(L);
    lua_pushinteger(L, 10);
    lua_rawseti(L, -2, 1);
    Lua::MakeReadOnlyTable(L, -1);
    lua_setglobal(L, "ro");
    lua_pop(L, 1);
    for (const char* iterate : {"pairs", "ipairs"}) {
        const std::string code = std::string("local step, state = ") + iterate +
                                 "(ro) if type(state) == 'table' then rawset(state, 1, 0) end";
        EXPECT_EQ(Run(code, false), "") << iterate;
        EXPECT_EQ(Eval("ro[1]"), "10") << iterate;
    }
}
