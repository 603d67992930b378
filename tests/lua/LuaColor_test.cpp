/*
 * Checks the Lua Color type by running short scripts and comparing the printed colour or the error
 * text with an expected one. The value tables go through ExpectValues and the failures through
 * ExpectErrors, so a new case is one more row. The last test goes the other way and hands a colour
 * made in C++ to Lua.
 */
#include "LuaValueTypeTest.h"
#include "lua/LuaColor.h"

namespace {

using LuaColorTest = LuaValueTest;

TEST_F(LuaColorTest, ConstructsFromNumbersAndHexStrings) {
    // A three-digit string doubles each digit, so 'f80' reads as ff, 88, 00. Strings of other
    // lengths, such as 'ff88' or the empty one, give opaque black and no error. Numbers are
    // clamped and cut: 300 becomes 255, -5 becomes 0, 12.9 becomes 12, and NaN becomes 0.
    ExpectValues({
        {"Color('f80')", "Color(255, 136, 0, 255)"},
        {"Color('FF8800')", "Color(255, 136, 0, 255)"},
        {"Color('aBc')", "Color(170, 187, 204, 255)"},
        {"Color.New('ff880080')", "Color(255, 136, 0, 128)"},
        {"Color('ff88')", "Color(0, 0, 0, 255)"},
        {"Color('')", "Color(0, 0, 0, 255)"},
        {"Color(300, -5, 12.9)", "Color(255, 0, 12, 255)"},
        {"Color(1, 2, 3, 4)", "Color(1, 2, 3, 4)"},
        {"Color(0/0, 254.5, 1e300)", "Color(0, 254, 255, 255)"},
    });
}

TEST_F(LuaColorTest, ArithmeticWrapsAndMethodsDerive) {
    // Operators wrap at 256 where the constructor clamps: 200 + 100 = 300 leaves 44, and the two
    // alphas 255 + 255 = 510 leave 254. tint moves each channel towards 255, 100 + 155 * 0.5 =
    // 177.5, cut to 177. opacity(0.5) gives 127, half of 255, but opacity(2) sets the alpha to 2
    // itself.
    ExpectValues({
        {"Color(200, 0, 0) + Color(100, 0, 0)", "Color(44, 0, 0, 254)"},
        {"Color(10, 20, 30, 255) * 0.5", "Color(5, 10, 15, 127)"},
        {"2 * Color(200, 10, 0)", "Color(144, 20, 0, 254)"},
        {"Color(100, 100, 100):tint(0.5)", "Color(177, 177, 177, 255)"},
        {"Color(100, 100, 100):shade(0.5)", "Color(50, 50, 50, 255)"},
        {"Color(100, 100, 100):opacity(0.5)", "Color(100, 100, 100, 127)"},
        {"Color(100, 100, 100):opacity(2)", "Color(100, 100, 100, 2)"},
        {"Color(1, 2, 3, 4).a", "4"},
        {"Color(1, 2, 3).x", "nil"},
        {"Color(1, 2, 3).red", "nil"},
        {"type(Color(1, 2, 3).tint)", "function"},
        {"getmetatable(Color(1, 2, 3))", "false"},
        {"Color.__sub", "nil"},
    });
}

TEST_F(LuaColorTest, ChannelAssignmentKeepsTheLowByteInPlace) {
    // Assignment keeps the value modulo 256: 300 leaves 44, -1 leaves 255 and 256 leaves 0. d is
    // the same object as c, so it shows the changes, and calling it with a hex string rewrites
    // that object and returns it.
    EXPECT_EQ(Run("local c = Color(0, 0, 0, 0) local d = c "
                  "c.r = 300 c.g = -1 c.b = 12.9 c.a = 256 "
                  "assert(tostring(d) == 'Color(44, 255, 12, 0)', tostring(d)) "
                  "assert(rawequal(d('102030'), c) and tostring(c) == 'Color(16, 32, 48, 255)')"),
              "");
}

TEST_F(LuaColorTest, RefusesBadArguments) {
    // The Lua literal with the escape holds f, f, a zero byte and 0, so the check must look past
    // the zero byte. NaN is refused when assigned to a channel, although the constructor turns it
    // into 0.
    ExpectErrors({
        {"Color('#ff8800')", "Color string '#ff8800' cannot contain non-hexadecimal characters!"},
        {"Color('12 34 56')", "Color string '12 34 56' cannot contain non-hexadecimal characters!"},
        {"Color('ff\\0000')", "cannot contain non-hexadecimal characters!"},
        {"Color(1, 2)", "number expected, got no value"},
        {"return Color(1, 1, 1) * Color(1, 1, 1)",
         "Attempt to multiply a Color with an incompatible value (userdata * userdata)"},
        {"return Color(1, 1, 1) * 'x'",
         "Attempt to multiply a Color with an incompatible value (userdata * string)"},
        {"return Color(1, 1, 1) - Color(1, 1, 1)", "attempt to perform arithmetic"},
        {"return Color(1, 1, 1) + 1", "Color expected, got number"},
        {"Color(1, 2, 3):shade()", "Invalid number of arguments for function Color.shade"},
        {"Color.tint(Vector3(1, 1, 1), 0.5)", "Color expected, got userdata"},
        {"local c = Color(1, 2, 3) return c[1]", "Attempted to index Color with a non-string type 'number'"},
        {"local c = Color(1, 2, 3) c[1] = 0", "Attempted to index Color with a non-string type 'number'."},
        {"local c = Color(1, 2, 3) c.x = 1", "Index 'x' is not available: use 'r', 'g', 'b' or 'a'"},
        {"local c = Color(1, 2, 3) c.r = 0/0", "number has no integer representation"},
    });
}

TEST_F(LuaColorTest, EngineSideAccessors) {
    *LuaColor::PushNewToLua(L) = Color4ub(1, 2, 3, 4);
    // The new colour is still on top of the stack here; lua_setglobal below pops it.
    EXPECT_EQ(*LuaColor::CheckFromLua(L, -1), Color4ub(1, 2, 3, 4));
    lua_setglobal(L, "fromEngine");
    EXPECT_EQ(Eval("fromEngine + Color(1, 1, 1, 1)"), "Color(2, 3, 4, 5)");
}

} // namespace
