/*
 * Checks the scripts' "fixed" numbers from three sides: raw values against a reference table,
 * results against the engine's own fixed type, and the errors given for bad arguments. A value is
 * a signed 64-bit integer counting units of 2^-32, so 1/2 is stored as 2147483648. SetUp registers
 * the type into the fixture's state, Raw() evaluates an expression there and reads that integer
 * back, and the last test repeats the registration in a state it opens and closes itself.
 */
#include "LuaValueTypeTest.h"
#include "core/Fixed.h"
#include "lua/LuaFixed.h"
#include "lua/LuaVector3.h"

namespace {

// The type belongs to the custom-system scripts' own state; here it is
// registered into the test's state.
class LuaFixedTest : public LuaValueTest {
protected:
    void SetUp() override {
        LuaValueTest::SetUp();
        const int top = lua_gettop(L);
        LuaFixed::Register(L);
        EXPECT_EQ(lua_gettop(L), top);
        ASSERT_EQ(Run("function raw(x) return x:tonumber() * 2^32 end"), "");
    }

    // The raw value of the "fixed" an expression gives.
    int64_t Raw(const std::string& expression) {
        // The expression has to yield a fixed: CheckFromLua runs after the pcall has returned, so
        // an error it raised would have no protected call to land in. A failed load or call leaves
        // one message where the result would be, so the single pop suits both paths.
        const std::string code = "return " + expression;
        int64_t raw = 0;
        if (Lua::LoadChunk(L, code.data(), code.size(), "raw.lua", true) == LUA_OK &&
            lua_pcall(L, 0, 1, 0) == LUA_OK)
            raw = LuaFixed::CheckFromLua(L, -1).v;
        else
            ADD_FAILURE() << expression << ": " << lua_tostring(L, -1);
        lua_pop(L, 1);
        return raw;
    }
};

// Raw values worked out independently with Python's exact integers
// (lua_fixed_model.py beside this file).
TEST_F(LuaFixedTest, ArithmeticMatchesExactReferenceValues) {
    // Fractions are dropped toward zero: 1/3 is 1431655765, and three of them add up to
    // 4294967295, one short of 2^32. Arguments lose their own fraction first, so new(1.9, 2.9) is
    // 1/2. Results keep only the low 64 bits: 2^20 * 2^20 needs raw 2^72 and comes out as 0.
    // Division by zero raises nothing; it gives raw 1 for -5 and raw -1 for 1/2.
    const std::vector<std::pair<const char*, int64_t>> cases = {
        {"fixed.new(1, 3)", 1431655765},
        {"fixed.new(-1, 2)", -2147483648},
        {"fixed.new(1.9, 2.9)", 2147483648},
        {"fixed.new(22, 7)", 13498468644},
        {"fixed.new(7, 3) * fixed.new(-5, 7)", -7158278824},
        {"fixed.new(22, 7) * fixed.new(22, 7)", 42423758593},
        {"fixed.new(2^20, 1) * fixed.new(2^20, 1)", 0},
        {"fixed.new(7, 1) / fixed.new(-2, 1)", -15032385536},
        {"fixed.new(1, 3) / fixed.new(2, 7)", 5010795178},
        {"fixed.new(-5, 1) / fixed.new(0, 1)", 1},
        {"fixed.new(1, 2) / fixed.new(0, 1)", -1},
        {"fixed.deg2rad(fixed.new(180, 1))", 13493069100},
        {"fixed.deg2rad(fixed.new(-45, 1))", -3373267275},
        {"fixed.new(1, 3) + fixed.new(1, 3) + fixed.new(1, 3)", 4294967295},
        {"fixed.new(3, 1) - fixed.new(1, 3)", 11453246123},
        {"-fixed.new(1, 2)", -2147483648},
        {"fixed.new(2^31 - 1, 1) + fixed.new(1, 1)", INT64_MIN},
        {"fixed.new(5e9, 1)", 3028092406290448384},
        {"fixed.new(-2^31, 1)", INT64_MIN},
        // The one quotient that overflows 64 bits wraps instead of trapping.
        {"fixed.new(-2^31, -1)", INT64_MIN},
    };
    for (const auto& [expression, raw] : cases)
        EXPECT_EQ(Raw(expression), raw) << expression;
}

TEST_F(LuaFixedTest, ConvertsComparesAndPrints) {
    ExpectValues({
        {"fixed.new(1, 4)", "fixed(0.25)"},
        {"fixed.new(1, 4):tonumber()", "0.25"},
        {"raw(fixed.new(-3, 4))", "-3221225472"},
        {"fixed.new(1, 2) == fixed.new(2, 4)", "true"},
        {"fixed.new(1, 2) == 0.5", "false"},
        {"fixed.new(1, 3) < fixed.new(1, 2)", "true"},
        {"fixed.new(-1, 2) <= fixed.new(-1, 2)", "true"},
        {"fixed.new(-1, 2) > fixed.new(0, 1)", "false"},
        {"getmetatable(fixed.new(1, 2))", "false"},
    });
}

// Scripts and the engine compute the same star-system quantities.
TEST_F(LuaFixedTest, OperationsEqualTheEngineType) {
    // The values are paired in both orders, so {0, 1} also serves as a divisor and the script's
    // division by zero has to match the engine's.
    const int64_t values[][2] = {{1, 3}, {-7, 2}, {22, 7}, {1000, 3}, {-1, 1000}, {0, 1}, {123456, 789}};
    for (const auto& a : values)
        for (const auto& b : values) {
            const std::string fa = "fixed.new(" + std::to_string(a[0]) + ", " + std::to_string(a[1]) + ")";
            const std::string fb = "fixed.new(" + std::to_string(b[0]) + ", " + std::to_string(b[1]) + ")";
            const fixed x(a[0], a[1]), y(b[0], b[1]);
            EXPECT_EQ(Raw(fa + " * " + fb), (x * y).v) << fa << " * " << fb;
            EXPECT_EQ(Raw(fa + " / " + fb), (x / y).v) << fa << " / " << fb;
            EXPECT_EQ(Raw(fa + " + " + fb), (x + y).v) << fa << " + " << fb;
            EXPECT_EQ(Eval(fa + " < " + fb), x < y ? "true" : "false") << fa << " < " << fb;
        }
}

TEST_F(LuaFixedTest, RefusesBadArguments) {
    // A fraction is cut before the zero check, so 0.5 counts as a zero denominator. Unlike ==,
    // which is just false for a plain number, < and arithmetic raise when one operand is not a
    // fixed.
    ExpectErrors({
        {"fixed.new(3, 0)", "cannot construct a fixed-point value with a zero denominator"},
        {"fixed.new(3, 0.5)", "cannot construct a fixed-point value with a zero denominator"},
        {"fixed.new(0/0, 1)", "number has no integer representation"},
        {"fixed.new(1, math.huge)", "number has no integer representation"},
        {"fixed.new('a', 1)", "number expected, got string"},
        {"fixed.new(1)", "number expected, got no value"},
        {"return fixed.new(1, 2) < 1", "fixed expected, got number"},
        {"return fixed.new(1, 2) + 1", "fixed expected, got number"},
        {"return 2 * fixed.new(1, 2)", "fixed expected, got number"},
        {"fixed.deg2rad(1)", "fixed expected, got number"},
        {"fixed.new(1, 2).tonumber(Vector3(1, 1, 1))", "fixed expected, got userdata"},
    });
}

} // namespace

namespace {

// The custom-system loader's own short-lived state: standard libraries,
// "fixed" and "Vector3", with the loader's short forms.
TEST_F(LuaFixedTest, WorksInASeparateDefinitionState) {
    lua_State* S = luaL_newstate();
    Lua::OpenStandardLibs(S);
    LuaFixed::Register(S);
    LuaVector3::Register(S);
    const char* script = "f = fixed.new v = Vector3.New "
                         "mass = f(3, 2) * f(2, 1) pos = v(1, 2, 3):cross(v(0, 0, 1)) "
                         "return mass, tostring(pos)";
    ASSERT_EQ(luaL_loadstring(S, script), LUA_OK);
    ASSERT_EQ(lua_pcall(S, 0, 2, 0), LUA_OK) << lua_tostring(S, -1);
    // Results sit in return order, mass at -2 and the text at -1: 3/2 * 2 is 3, stored as 3 *
    // 2^32.
    EXPECT_EQ(LuaFixed::CheckFromLua(S, -2).v, int64_t(3) << 32);
    EXPECT_STREQ(lua_tostring(S, -1), "Vector3(2, -1, 0)");
    // The string compared above belongs to this state, so the close has to come after it.
    lua_close(S);
}

} // namespace
