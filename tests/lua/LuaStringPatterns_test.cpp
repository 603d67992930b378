/*
 * Holds the game state's string functions against those of a plain Lua state. Both states get the
 * same helper functions in SetUp and run the same script text, and Answer turns each result or
 * error into a string, so most cases need no expected value written down. Expected values appear
 * only for repeat counts past an int, where the two are meant to differ. One further test checks
 * that a pattern search that would run for hours is ended by the script watch's time limit.
 */
#include "../support/StepDeadline.h"
#include "LuaTestEnvironment.h"
#include "lua/LuaScriptWatch.h"

namespace {

// Every result of the call as "type:value|...", the same in any state.
const char SHOW[] = "function show(...) local t = {select('#', ...)} "
                    "for i = 1, select('#', ...) do local v = select(i, ...) t[#t + 1] = type(v) .. ':' .. "
                    "tostring(v) end return table.concat(t, '|') end "
                    "function all(s, p) local t = {} for a, b in string.gmatch(s, p) do "
                    "t[#t + 1] = tostring(a) .. ',' .. tostring(b) end return table.concat(t, ';') end";

// Compiles and runs the code and gives its first result as text. A failed load or a failed call
// leaves its error on top of the stack, so one branch serves both, and the prefix keeps an error
// from passing for a result. luaL_loadstring names the chunk after its own text, so both states
// build the same places into their messages.
std::string Answer(lua_State* L, const std::string& code) {
    if (luaL_loadstring(L, code.c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
        const std::string error = std::string("<error> ") + lua_tostring(L, -1);
        lua_pop(L, 1);
        return error;
    }
    // Copied into a std::string before the pop, since the pointer belongs to Lua's string. Numbers
    // are converted; a nil, boolean or table result gives "<not text>".
    const std::string result = lua_tostring(L, -1) ? lua_tostring(L, -1) : "<not text>";
    lua_pop(L, 1);
    return result;
}

// The standard library's own functions, the oracle.
class LuaStringPatternsTest : public LuaTest {
protected:
    // The base class comes first, because it makes L. The helpers are globals, so they are loaded
    // once into each state and every later call of the test finds them there.
    void SetUp() override {
        LuaTest::SetUp();
        m_reference = luaL_newstate();
        luaL_openlibs(m_reference);
        // The chunk ends by returning an empty string, so an empty answer proves that the helpers
        // compiled and ran; a failure would start with "<error>".
        ASSERT_EQ(Answer(m_reference, std::string(SHOW) + " return ''"), "");
        ASSERT_EQ(Answer(L, std::string(SHOW) + " return ''"), "");
    }
    void TearDown() override {
        // Closed in the reverse order of SetUp. The reference state shares nothing with L.
        lua_close(m_reference);
        LuaTest::TearDown();
    }
    // Owned by the fixture: opened in SetUp, closed in TearDown.
    lua_State* m_reference = nullptr;
};

} // namespace

// Each call's results are written out with their count and types. For instance,
// string.find('hello', 'l+') under pcall gives "3|boolean:true|number:3|number:4": pcall's own
// true, then the first and last position. A number in place of a string, or one nil more,
// therefore shows as a difference.
TEST_F(LuaStringPatternsTest, ResultsAndErrorsAreTheStandardLibrarys) {
    // The doubled backslashes leave the escapes to Lua: a single \0 would end the C string here.
    // Several cases sit on a boundary. Position -2 in 'abcabc' is 5, where the second b is; -10
    // lies before the start and counts as 1; an empty pattern still matches 'abc' at 4, one past
    // its end, but not at 5; and 33 captures are one more than the standard library's 32.
    const char* calls[] = {
        // find: plain, positions, anchors, captures
        "show(pcall(string.find, 'hello world', 'o w'))",
        "show(pcall(string.find, 'hello', 'l+'))",
        "show(pcall(string.find, 'hello', '(h)(e)'))",
        "show(pcall(string.find, 'hello', '()ll()'))",
        "show(pcall(string.find, 'abcabc', 'b', -2))",
        "show(pcall(string.find, 'abc', 'b', -10))",
        "show(pcall(string.find, 'abc', '', 4))",
        "show(pcall(string.find, 'abc', '', 5))",
        "show(pcall(string.find, 'a.b+c', '.', 1, true))",
        "show(pcall(string.find, 'a.b+c', 'b+', 1, true))",
        "show(pcall(string.find, 'x\\0y.z', '\\0y.'))",
        "show(pcall(string.find, 'x\\0y.z', '%z'))",
        "show(pcall(string.find, 'abc', '^b'))",
        "show(pcall(string.find, 'a^b', 'a^b'))",
        "show(pcall(string.find, 'a$b', 'a$b'))",
        "show(pcall(string.find, 'ab', 'b$'))",
        "show(pcall(string.find, 12345, 34))",
        // match: classes, sets, quantifiers, balance, frontier, back-references
        "show(pcall(string.match, '  trim me  ', '^%s*(.-)%s*$'))",
        "show(pcall(string.match, 'key = value', '(%w+)%s*=%s*(%w+)'))",
        "show(pcall(string.match, 'THE (quick) fox', '%((%a+)%)'))",
        "show(pcall(string.match, 'f(a(b)c)d', '%b()'))",
        "show(pcall(string.match, 'f(a(b c', '%b()'))",
        "show(pcall(string.match, 'THE (quick) fox', '%f[%a]%a+', 5))",
        "show(pcall(string.match, 'hello yellow', '(l+)o.-%1'))",
        "show(pcall(string.match, 'on 2024-01-02.', '(%d+)-(%d+)-(%d+)'))",
        "show(pcall(string.match, 'x[y]z', '[%[%]]'))",
        "show(pcall(string.match, 'za-b', '[a%-b]+'))",
        "show(pcall(string.match, 'abc', '[^b]+'))",
        "show(pcall(string.match, 'b-q', '[a-c]-[p-r]'))",
        "show(pcall(string.match, ']x', '[]]'))",
        "show(pcall(string.match, 'abc', 'a?b?c?d?'))",
        "show(pcall(string.match, 'aaa', '^(a-)$'))",
        "show(pcall(string.match, 'Tab\\tEnd', '%u%l+%c(%U+)'))",
        "show(pcall(string.match, '0x1F;', '%x+'))",
        "show(pcall(string.match, 'a,b!', '%p'))",
        "show(pcall(string.match, 'x', '()'))",
        "show(pcall(string.match, '\\200\\255', '[\\128-\\255]+'))",
        "show(pcall(string.match, 'abc', '.-b', -2))",
        // errors, raised where the standard library raises them
        "show(pcall(string.match, 'abc', '%'))",
        "show(pcall(string.match, 'abc', '[a'))",
        "show(pcall(string.match, 'abc', '[a%'))",
        "show(pcall(string.match, 'abc', '%f'))",
        "show(pcall(string.match, 'abc', '%fa'))",
        "show(pcall(string.match, 'abc', '(a'))",
        "show(pcall(string.match, 'abc', 'a)'))",
        "show(pcall(string.match, 'abc', '%1'))",
        "show(pcall(string.match, 'abc', '(a%1)'))",
        "show(pcall(string.match, 'abc', '%0'))",
        "show(pcall(string.match, 'abc', '%b'))",
        "show(pcall(string.match, 'abc', 'x%'))",
        "show(pcall(string.match, 'abc', string.rep('()', 33)))",
        "show(pcall(string.match, string.rep('a', 300), string.rep('a?', 300)))",
        "show(pcall(string.find, nil, 'a'))",
        "show(pcall(string.find, 'a', {}))",
        // gmatch: every match, empty ones, "^" as a plain character
        "all('one two  three', '%a+')",
        "all('a,b,,c', '([^,]*)')",
        "all('abc', '')",
        "all('k=v, a=b', '(%w+)=(%w+)')",
        "all('^a^a', '^a')",
        "all('hello', '()l')",
        "show(pcall(all, 'abc', '[a'))",
        // gsub: strings, captures, tables, functions, counts, anchors
        "show(pcall(string.gsub, 'hello world', 'o', '0'))",
        "show(pcall(string.gsub, 'hello', '', '-'))",
        "show(pcall(string.gsub, 'abc', '%w', '%0%0'))",
        "show(pcall(string.gsub, 'abc', '(a)(b)', '%2%1'))",
        "show(pcall(string.gsub, 'abc', 'b', '%%'))",
        "show(pcall(string.gsub, 'abc', 'b', '%x'))",
        "show(pcall(string.gsub, 'abc', 'b', '%2'))",
        "show(pcall(string.gsub, 'abc', '^a', 'X'))",
        "show(pcall(string.gsub, 'aaa', '^a', 'X'))",
        "show(pcall(string.gsub, 'aaa', 'a', 'b', 2))",
        "show(pcall(string.gsub, 'aaa', 'a', 'b', -1))",
        "show(pcall(string.gsub, 'abc', '%w', 5))",
        "show(pcall(string.gsub, 'hello world', '%w+', {hello = 'HI', world = false}))",
        "show(pcall(string.gsub, 'abc', '.', {a = 1, b = true}))",
        "show(pcall(string.gsub, 'a=1, b=2', '(%w+)=(%w+)', function(k, v) return v .. k end))",
        "show(pcall(string.gsub, 'abc', '%w', function(c) if c == 'b' then return nil end return c:upper() "
        "end))",
        "show(pcall(string.gsub, 'abc', '()', function(p) return p end))",
        "show(pcall(string.gsub, 'abc', 'b', {}))",
        "show(pcall(string.gsub, 'abc', 'b', true))",
        "show(pcall(string.gsub, 'abc', '(b', 'x'))",
        "show(('x y'):gsub('%s', '_'))",
        "show(('x y'):find('y'))",
    };
    for (const char* call : calls) {
        const std::string code = std::string("return ") + call;
        // Errors are compared by their wording too, since pcall hands the message to show as an
        // ordinary result.
        EXPECT_EQ(Answer(L, code), Answer(m_reference, code)) << call;
    }
}

// The b at the end of each pattern never matches, so the matcher tries every way to share out the
// letters. For sixty 'a*' over sixty letters these are about 10^35. The plain search fails at some
// three million starting points, each after a million equal characters. No Lua code runs
// meanwhile, so the limit has to take effect inside the C function.
TEST_F(LuaStringPatternsTest, BacktrackingWithoutEndIsStoppedLikeALoop) {
    // SetLimit returns the limit that was in force, kept to be put back at the end. The message
    // expected below repeats the 50 ms, so the two change together.
    const std::chrono::milliseconds limit = LuaScriptWatch::SetLimit(std::chrono::milliseconds(50));
    // Little processor time: a step within its deadline even on a loaded machine.
    // Each would run for hours in one C call: exponential backtracking, or
    // a long plain search.
    const char* calls[] = {
        "string.find(string.rep('a', 60), string.rep('a*', 60) .. 'b')",
        "string.match(string.rep('a', 60), string.rep('a-', 60) .. 'b')",
        "string.gsub(string.rep('a', 60), string.rep('.*', 60) .. 'b', '')",
        "for w in string.gmatch(string.rep('a', 60), string.rep('a?', 60) .. 'b') do end",
        "string.find(string.rep('a', 2^22), string.rep('a', 2^20) .. 'b', 1, true)",
        "local s = string.rep('a', 60) s:find(string.rep('a*', 60) .. 'b')",
    };
    for (const char* call : calls) {
        const std::string code = std::string("local x = 1\n") + call;
        ASSERT_EQ(Lua::LoadChunk(L, code.data(), code.size(), "patterns.lua", false), LUA_OK);
        // The checks read the first message, which has to be this call's and not one of the call
        // before.
        FatalMessages().clear();
        {
            // The inner block ends the deadline right after the call, so the checks that follow do
            // not count against it.
            StepDeadline deadline(call);
            cv_lua_checked_call(L, 0, 0);
        }
        // Stops the test here, because the next check reads element 0 and an empty list has none.
        ASSERT_FALSE(FatalMessages().empty()) << call;
        EXPECT_NE(FatalMessages()[0].find("patterns.lua:2: script stopped: one call ran longer than 50 ms"),
                  std::string::npos)
            << FatalMessages()[0];
    }
    // The limit belongs to the watch and not to this test's state, so later tests would run under
    // 50 ms without this.
    LuaScriptWatch::SetLimit(limit);
}

// Covers counts with a fraction, zero, negative ones, one that is not a number, and arguments
// given as the other type, such as '3' for a count or 12 for the text. The separator stands
// between copies only: 'ab' three times with ', ' is "ab, ab, ab", and a single copy has none.
TEST_F(LuaStringPatternsTest, RepGivesTheStandardResultsForCountsAnIntHolds) {
    const char* calls[] = {
        "show(pcall(string.rep, 'ab', 3))",
        "show(pcall(string.rep, 'ab', 3, ', '))",
        "show(pcall(string.rep, 'abc', 1, 'sep'))",
        "show(pcall(string.rep, '', 5, '-'))",
        "show(pcall(string.rep, 'x', 2.7))",
        "show(pcall(string.rep, 'x', 1.5, 5))",
        "show(pcall(string.rep, 'x', 0.5))",
        "show(pcall(string.rep, 'x', 0))",
        "show(pcall(string.rep, 'x', -1))",
        "show(pcall(string.rep, 'x', 0/0))",
        "show(pcall(string.rep, 'x', '3'))",
        "show(pcall(string.rep, 12, 2))",
        "show(pcall(string.rep, 'x', 'a'))",
        "show(pcall(string.rep, 'x'))",
        "show(pcall(string.rep, {}, 2))",
        "show(pcall(string.rep, 'x', 2, {}))",
        "show(('ab'):rep(2))",
    };
    for (const char* call : calls) {
        const std::string code = std::string("return ") + call;
        EXPECT_EQ(Answer(L, code), Answer(m_reference, code)) << call;
    }
    // Counts past an int, which the standard one cuts to an int (2^31 and
    // 2^32 gave the empty string); what memory holds is the scripts' bound's
    // to refuse (LuaMemoryLimit's test).
    const std::pair<const char*, const char*> large[] = {
        {"show(pcall(string.rep, '', 2^40))", "2|boolean:true|string:"},
        {"show(pcall(string.rep, '', 2^40, ''))", "2|boolean:true|string:"},
        {"show(pcall(string.rep, 'ab', 2^62))", "2|boolean:false|string:resulting string too large"},
        {"show(pcall(string.rep, 'x', 1e300, 'yy'))", "2|boolean:false|string:resulting string too large"},
        {"show(pcall(string.rep, 'x', 1/0, 'y'))", "2|boolean:false|string:resulting string too large"},
        {"show(pcall(string.rep, 'x', -2^63))", "2|boolean:true|string:"},
    };
    // These go to the game's state alone, against written values. An empty text stays empty
    // however often it is repeated, and a negative count gives an empty string. 'ab' repeated 2^62
    // times would be 2^63 bytes, which is refused with an error. The leading 2 counts pcall's
    // status and the one value after it.
    for (const auto& [call, expected] : large)
        EXPECT_EQ(Answer(L, std::string("return ") + call), expected) << call;
}
