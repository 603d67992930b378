/*
 * Checks the two vector userdata as scripts see them and as C++ code reaches them. The value and
 * error tables run through the fixture's ExpectValues and ExpectErrors, where results are compared
 * as printed text, so number formatting is checked along with the arithmetic. Scripts that change
 * a vector use Lua's own assert and pass when Run returns an empty string. The last test goes
 * through the Lua stack directly, pushing a vector from C++ and reading back ones a script made.
 */
#include "LuaValueTypeTest.h"
#include "lua/LuaVector2.h"
#include "lua/LuaVector3.h"

namespace {

using LuaVectorTest = LuaValueTest;

// A single number fills all three components, and a Vector2 leaves z at 0 unless a number follows
// it. Reading an unknown key such as xx gives nil, while writing one can raise an error.
TEST_F(LuaVectorTest, Vector3ConstructsComputesAndPrints) {
    // Negation flips the sign of each component, so a zero prints as -0, which subtracting from 0
    // would not give. Normalizing divides by the length, so (3, 0, 4) with length 5 gives (0.6, 0,
    // 0.8); a zero or tiny vector such as 1e-10 yields the x axis instead.
    ExpectValues({
        {"Vector3(2)", "Vector3(2, 2, 2)"},
        {"Vector3.New(1, 2.5, 0)", "Vector3(1, 2.5, 0)"},
        {"Vector3.New(Vector2(1, 2))", "Vector3(1, 2, 0)"},
        {"Vector3(Vector2(1, 2), 5)", "Vector3(1, 2, 5)"},
        {"Vector3(1, 2, 3) + Vector3(1, 1, 1)", "Vector3(2, 3, 4)"},
        {"Vector3(1, 2, 3) - Vector3(1, 1, 1)", "Vector3(0, 1, 2)"},
        {"Vector3(1, 2, 3) * Vector3(2, 2, 2)", "Vector3(2, 4, 6)"},
        {"2 * Vector3(1, 2, 3)", "Vector3(2, 4, 6)"},
        {"Vector3(1, 2, 3) * -1", "Vector3(-1, -2, -3)"},
        {"-Vector3(0, 1, 0)", "Vector3(-0, -1, -0)"},
        // Division multiplies by the reciprocal: 49 * (1 / 49) is just below 1.
        {"(Vector3(49, 0, 0) / 49).x == 49 * (1 / 49)", "true"},
        {"(Vector3(49, 0, 0) / 49).x < 1", "true"},
        {"Vector3(0, 0, 0):normalized()", "Vector3(1, 0, 0)"},
        {"Vector3(1e-10, 0, 0):normalised()", "Vector3(1, 0, 0)"},
        {"Vector3(3, 0, 4):normalised()", "Vector3(0.6, 0, 0.8)"},
        {"Vector3(1, 2, 2):length()", "3"},
        {"Vector3(1, 2, 2):lengthSqr()", "9"},
        {"Vector3(1, 2, 3):dot(Vector3(4, 5, 6))", "32"},
        {"Vector3(1, 0, 0):cross(Vector3(0, 1, 0))", "Vector3(0, 0, 1)"},
        {"Vector3(0, 1, 0):cross(Vector3(1, 0, 0), 'ignored')", "Vector3(0, 0, -1)"},
        {"Vector3(1, 2, 3).y", "2"},
        {"Vector3(1, 2, 3).xx", "nil"},
        {"type(Vector3(1, 2, 3).cross)", "function"},
        {"getmetatable(Vector3(1, 2, 3))", "false"},
        {"Vector3.New == Vector3.New", "true"},
    });
}

// Assignment copies the reference, so v and w are one userdata, while + makes a new one.
TEST_F(LuaVectorTest, Vector3FieldsAndCallChangeTheSameUserdata) {
    // Writing xray sets x to 5, so a longer key starting with x is accepted here. Calling v(4)
    // then overwrites all three components and returns v itself. The sum holds 4 + 4 = 8 and keeps
    // it after v.x becomes 0.
    EXPECT_EQ(Run("local v = Vector3(1, 2, 3) local w = v "
                  "w.xray = 5 w.z = 7 assert(v.x == 5 and v.y == 2 and v.z == 7) "
                  "assert(rawequal(v(4), v) and tostring(w) == 'Vector3(4, 4, 4)') "
                  "local sum = v + w assert(not rawequal(sum, v)) v.x = 0 assert(sum.x == 8)"),
              "");
}

// New needs all three numbers, unlike the one-number call. Another userdata, be it Color or
// Vector2, is reported only as "userdata".
TEST_F(LuaVectorTest, Vector3RefusesBadArguments) {
    ExpectErrors({
        {"Vector3.New(1, 2)", "number expected, got no value"},
        {"Vector3('a')", "number expected, got string"},
        {"local v = Vector3(1, 2, 3) return v[1]", "Expected Vector, but type is 'number'"},
        {"local v = Vector3(1, 2, 3) v[1] = 0", "Expected Vector3, but type is 'number'"},
        {"local v = Vector3(1, 2, 3) v.w = 0", "Index 'w' is not available: use 'x', 'y' or 'z'"},
        {"local v = Vector3(1, 2, 3) v.x = 'a'", "number expected, got string"},
        {"return 2 / Vector3(1, 1, 1)", "cannot divide a scalar by a vector"},
        {"return Vector3(1, 1, 1) / Vector3(1, 1, 1)", "Vector3 div not involving a vector (huh?)"},
        {"return Vector3(1, 1, 1) + 1", "Vector3 expected, got number"},
        {"return Vector3(1, 1, 1) * Color(1, 1, 1)", "Vector3 expected, got userdata"},
        {"Vector3(1, 1, 1):dot()", "Invalid number of arguments for function Vector3.dot"},
        {"Vector3(1, 1, 1):cross(Vector2(1, 1))", "Vector3 expected, got userdata"},
        {"Vector3.length(Vector2(1, 1))", "Vector3 expected, got userdata"},
        {"Vector3.normalized({})", "Vector3 expected, got table"},
    });
}

// left maps (x, y) to (-y, x) and right to (y, -x), hence the -0 in left's result. Rotating by
// math.pi / 2 leaves a tiny x because the cosine of that double isn't exactly 0. Both angles fit a
// count anticlockwise from +y: -y is at pi and +x at 3 * pi / 2.
TEST_F(LuaVectorTest, Vector2ConstructsComputesAndPrints) {
    ExpectValues({
        {"Vector2(3)", "Vector2(3, 3)"},
        {"Vector2.New(1, 2)", "Vector2(1, 2)"},
        {"Vector2(1, 2) + Vector2(3, 4)", "Vector2(4, 6)"},
        {"Vector2(1, 2) - Vector2(3, 4)", "Vector2(-2, -2)"},
        {"Vector2(1, 2) * Vector2(3, 4)", "Vector2(3, 8)"},
        {"0.5 * Vector2(1, 2)", "Vector2(0.5, 1)"},
        {"-Vector2(1, -2)", "Vector2(-1, 2)"},
        // A true division, unlike Vector3's.
        {"(Vector2(49, 0) / 49).x", "1"},
        {"Vector2(1, 2) / 0", "Vector2(inf, inf)"},
        {"Vector2(1, 0):rotate(math.pi / 2)", "Vector2(6.1232339957368e-17, 1)"},
        {"Vector2(1, 0):left()", "Vector2(-0, 1)"},
        {"Vector2(1, 2):right()", "Vector2(2, -1)"},
        {"Vector2(1, 0):angle() == 3 * math.pi / 2", "true"},
        {"Vector2(0, -1):angle() == math.pi", "true"},
        {"Vector2(0, 0):normalized()", "Vector2(1, 0)"},
        {"Vector2(3, 4):normalised()", "Vector2(0.6, 0.8)"},
        {"Vector2(3, 4):length()", "5"},
        {"Vector2(3, 4):lengthSqr()", "25"},
        {"Vector2(1, 2).z", "nil"},
        {"Vector2(1, 2).xx", "nil"},
        {"getmetatable(Vector2(1, 2))", "false"},
    });
    // Calling an instance with one number sets both components in place, and a write through w
    // shows in v.
    EXPECT_EQ(Run("local v = Vector2(5, 6) local w = v assert(rawequal(v(1), v)) "
                  "assert(w.x == 1 and w.y == 1) w.y = 3 assert(v.y == 3)"),
              "");
}

// Unlike Vector3, a write here needs the exact key: xy is refused though it starts with x.
TEST_F(LuaVectorTest, Vector2RefusesBadArguments) {
    ExpectErrors({
        {"Vector2.New(3)", "number expected, got no value"},
        {"local v = Vector2(1, 2) return v[1]", "Expected a string as argument, but type is 'number'"},
        {"local v = Vector2(1, 2) v[1] = 2", "Attempted to index Vector2 with a non-string type 'number'"},
        {"local v = Vector2(1, 2) v.z = 1", "Index 'z' is not available: use 'x' or 'y'"},
        {"local v = Vector2(1, 2) v.xy = 1", "Index 'xy' is not available: use 'x' or 'y'"},
        {"return 2 / Vector2(1, 1)", "cannot divide a scalar by a vector"},
        {"return Vector2(1, 1) / Vector2(1, 1)", "vector div not involving a vector (huh?)"},
        {"Vector2(1, 0):rotate()", "Invalid number of arguments for function Vector2.rotate"},
        {"Vector2(1, 0):rotate('left')", "number expected, got string"},
        {"Vector2.left(Vector3(1, 1, 1))", "Vector2 expected, got userdata"},
    });
}

// PushNewToLua leaves the new userdata on the stack and returns a pointer to its vector, which the
// assignment fills in.
TEST_F(LuaVectorTest, EngineSideAccessors) {
    *LuaVector3::PushNewToLua(L) = vector3d(1, 2, 3);
    // Pops the userdata, leaving the stack as it was.
    lua_setglobal(L, "fromEngine");
    EXPECT_EQ(Eval("fromEngine * 2"), "Vector3(2, 4, 6)");

    // Stops the test if the script fails, since the pointers read below are dereferenced.
    ASSERT_EQ(Run("v3, v2 = Vector3(7, 8, 9), Vector2(4, 5)"), "");
    lua_getglobal(L, "v3");
    lua_getglobal(L, "v2");
    // v3 was pushed first, so it lies at -2 and v2 at -1.
    EXPECT_EQ(*LuaVector3::GetFromLua(L, -2), vector3d(7, 8, 9));
    EXPECT_EQ(*LuaVector2::GetFromLua(L, -1), vector2d(4, 5));
    // Asking for the wrong vector type gives a null pointer and raises no Lua error.
    EXPECT_EQ(LuaVector3::GetFromLua(L, -1), nullptr);
    EXPECT_EQ(LuaVector2::GetFromLua(L, -2), nullptr);
    lua_pop(L, 2);
}

} // namespace
