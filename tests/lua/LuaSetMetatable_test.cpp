#include "LuaTestEnvironment.h"

namespace {

using LuaSetMetatableTest = LuaTest;

} // namespace

TEST_F(LuaSetMetatableTest, FinalizersOnlyFromGameScripts) {
    // A game class whose constructor sets the class as the metatable, as
    // the game's libraries do, or a class its caller gives.
    ASSERT_EQ(Run("Class = {} Class.__index = Class "
                  "function Class.New() return setmetatable({}, Class) end "
                  "function Class.NewOf(class) return setmetatable({}, class) end "
                  "function gameFinalizer() finalized = 'game' end",
                  true, "class.lua"),
              "");
    const char* refused = "a __gc metamethod is not accepted from this script";
    struct Case {
        const char* code;
        bool isGame;
        const char* error; // empty: accepted
    };
    const Case cases[] = {
        {"setmetatable({}, {__gc = function() finalized = 'mod' end})", false, refused},
        // Any value marks the object for finalizing; the function could come later.
        {"local mt = {__gc = true} setmetatable({}, mt) mt.__gc = function() finalized = 'mod' end", false,
         refused},
        {"setmetatable({}, {__gc = gameFinalizer})", false, refused},
        {"setmetatable({}, {__gc = print})", false, refused},
        // A mod's finalizer handed to the game's code that sets the metatable.
        {"Class.NewOf({__gc = function() finalized = 'mod' end})", false, refused},
        {"Class.__gc = function() finalized = 'mod' end Class.New() Class.__gc = nil", false,
         "attempt to change shared table 'Class'"},
        // A __gc reached through __index is no finalizer.
        {"setmetatable({}, setmetatable({}, {__index = {__gc = true}}))", false, ""},
        {"setmetatable({}, {__index = {}}) setmetatable({}, nil)", false, ""},
    };
    for (const Case& c : cases) {
        const std::string error = Run(c.code, c.isGame, "mod.lua");
        if (*c.error == '\0')
            EXPECT_EQ(error, "") << c.code;
        else
            EXPECT_NE(error.find(c.error), std::string::npos) << c.code << "\n" << error;
        lua_gc(L, LUA_GCCOLLECT, 0);
        EXPECT_EQ(Eval("finalized"), "nil") << c.code;
    }
    // The game's own scripts keep their finalizers; the result is the table.
    ASSERT_EQ(Run("local t = {} assert(setmetatable(t, {__gc = gameFinalizer}) == t)", true, "own.lua"), "");
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(Eval("finalized"), "game");
}
