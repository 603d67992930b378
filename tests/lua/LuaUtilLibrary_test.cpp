/*
 * Checks the util library's functions and the Constants tables as scripts see them, against fixed
 * expected values. Good calls go through Eval and are compared as text. Bad calls go through Run,
 * whose result must contain the expected error; it is searched for, not compared whole, because
 * Lua may put the script's place in front.
 */
#include "LuaTestEnvironment.h"
#include "core/EnumStrings.h"
#include "lua/LuaConstants.h"

#include <ctime>

// Only the ends are trimmed: the blank between a and b stays. A text of nothing but blanks becomes
// empty.
TEST_F(LuaTest, TrimRemovesOuterWhiteSpace) {
    const std::pair<const char*, const char*> cases[] = {
        {"util.trim('   ')", ""},
        {"util.trim('\\t a b \\r\\n')", "a b"},
        {"util.trim('abc')", "abc"},
        {"util.trim('')", ""},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Eval(expression), expected) << expression;
}

// Expected values from an independent implementation of lookup3's
// hashlittle2 (checked against its published value for "Four score and seven
// years ago"): lua_random_model.py beside this file.
TEST_F(LuaTest, HashRandomMatchesLookup3) {
    // 17 significant digits tell any two doubles apart, so a change in the last bit shows. The
    // results with bounds are not the fraction scaled up: 'hello' gives 0.206, which would scale
    // to 2 in the range 1 to 6, while the expected value is 3. Equal bounds leave just one
    // possible result.
    const std::pair<const char*, const char*> cases[] = {
        {"string.format('%.17g', util.hash_random('hello'))", "0.20623376488273559"},
        {"string.format('%.17g', util.hash_random('Corvane'))", "0.54403195666925652"},
        {"string.format('%.17g', util.hash_random(''))", "0.8698386540251869"},
        {"string.format('%.17g', util.hash_random(42))", "0.31476788778133546"},
        {"util.hash_random('hello', 1, 6)", "3"},
        {"util.hash_random('hello', -10, 10)", "-2"},
        {"util.hash_random('Corvane', 0, 4294967295)", "2336599459"},
        {"util.hash_random(42, 1, 100)", "78"},
        {"util.hash_random('x', 5, 5)", "5"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Eval(expression), expected) << expression;
    // The sign of the lower bound picks the range. With -1 both bounds must fit a signed 32-bit
    // int, and 2^31 is one too many; with 0 they must fit an unsigned one, and 2^32 is one too
    // many.
    const std::pair<const char*, const char*> errors[] = {
        {"util.hash_random('x', 1, 0)", "arguments invalid (m > n not allowed)"},
        {"util.hash_random('x', -1, 2^31)", "arguments out of range for signed 32-bit int"},
        {"util.hash_random('x', 0, 2^32)", "arguments out of range for unsigned 32-bit int"},
        {"util.hash_random('x', 1)", "wrong number of arguments"},
        {"util.hash_random({})", "expected a string or a number for argument 1"},
    };
    for (const auto& [code, error] : errors)
        EXPECT_NE(Run(code).find(error), std::string::npos) << code;
}

TEST_F(LuaTest, GameTimeConvertsToCalendarPartsAndBack) {
    // Game time 0 is midnight on the first day of 3200; the conversion back must give 0 again.
    EXPECT_EQ(Eval("table.concat({util.gameTimeToTimeParts(0)}, ' ')"), "3200 1 1 0 0 0");
    EXPECT_EQ(Eval("util.timePartsToGameTime(3200, 1, 1, 0, 0, 0)"), "0");
    // 3200-03-01 12:30:15: 31 + 29 days (3200 is a leap year) plus the time of day.
    EXPECT_EQ(Eval("util.timePartsToGameTime(3200, 3, 1, 12, 30, 15)"), std::to_string(60 * 86400 + 45015));
    // The same moment the other way round. The 45015 seconds are 12 * 3600 + 30 * 60 + 15.
    EXPECT_EQ(Eval("table.concat({util.gameTimeToTimeParts(60 * 86400 + 45015)}, ' ')"), "3200 3 1 12 30 15");
    // Each date breaks one field just past its range; February 30 fails even though 3200 has a
    // February 29. The last two are a value that is not a number and one far too large for a
    // calendar.
    const char* refused[] = {
        "util.timePartsToGameTime(3200, 13, 1, 0, 0, 0)",
        "util.timePartsToGameTime(3200, 2, 30, 0, 0, 0)",
        "util.timePartsToGameTime(3200, 1, 1, 24, 0, 0)",
        "util.timePartsToGameTime(3200, 1, 1, 0, 0, 60)",
        "util.gameTimeToTimeParts(0/0)",
        "util.gameTimeToTimeParts(1e300)",
    };
    for (const char* code : refused)
        EXPECT_NE(Run(code), "") << code;
    // A new game starts at the clock's second of the call, counted from the
    // calendar's start: between the clock's readings around it.
    const double before = double(std::time(nullptr));
    const double start = std::stod(Eval("util.standardGameStartTime()"));
    const double after = double(std::time(nullptr));
    EXPECT_GE(start, before - 946684800.0);
    // std::time counts whole seconds, so a start taken from a finer clock may lie up to a second
    // past this reading; hence the added 1.
    EXPECT_LE(start, after - 946684800.0 + 1);
}

TEST_F(LuaTest, ConstantsListNamesAndCheckArguments) {
    EnumStrings::Init();
    LuaConstants::Register(L);
    const std::pair<const char*, const char*> cases[] = {
        {"#Constants.ShipFlightState", "7"},
        {"Constants.ShipFlightState[1]", "FLYING"},
        {"Constants.PhysicsObjectType[3]", "SHIP"},
        {"#Constants.PhysicsObjectType", "9"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Eval(expression), expected) << expression;
    EXPECT_NE(Run("Constants.X = 1").find("attempting to write to a read-only table"), std::string::npos);
    // Registering again must replace the lists, not append to them, which would give 14 names.
    LuaConstants::Register(L);
    EXPECT_EQ(Eval("#Constants.ShipFlightState"), "7");

    // GetConstantFromArg needs a running C function's arguments, so a small one is wrapped around
    // it. The lambda captures nothing, as a lua_CFunction requires.
    lua_pushcfunction(L, [](lua_State* L) {
        lua_pushinteger(L, LuaConstants::GetConstantFromArg(L, "ShipFlightState", 1));
        return 1;
    });
    lua_setglobal(L, "flightState");
    EXPECT_EQ(Eval("flightState('DOCKED')"), "3");
    // Names are matched with their case: 'DOCKED' is found, 'docked' is not.
    EXPECT_NE(Run("flightState('docked')")
                  .find("couldn't find constant with name 'docked' in namespace "
                        "'ShipFlightState"),
              std::string::npos);
    // A number is refused even though the function's result is a number, and with another message
    // than an unknown name gets.
    EXPECT_NE(Run("flightState(3)")
                  .find("argument #1 is invalid (expected a constant in namespace "
                        "'ShipFlightState')"),
              std::string::npos);
}
