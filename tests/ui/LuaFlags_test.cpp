/*
 * Checks how flag and enum arguments from Lua become numbers, and how those numbers map to the
 * ImGui in use. Two small C functions expose CheckFlags and CheckEnum as Lua globals, and Eval
 * runs an expression with them and returns its value or error as text. The translation tests call
 * ToNative directly, without Lua.
 */
#include "UiLuaTest.h"

#include "ui/LuaFlags.h"

namespace {

int CheckWindowFlags(lua_State* L) {
    // 99 is the default, distinct from 0, so that an omitted or nil argument can be told from an
    // empty list.
    lua_pushinteger(L, CvGui::imguiWindowFlags.CheckFlags(L, 1, 99));
    return 1;
}

int CheckCond(lua_State* L) {
    lua_pushinteger(L, CvGui::imguiCondTable.CheckEnum(L, 1));
    return 1;
}

class LuaFlagsTest : public UiLuaTest {
protected:
    void SetUp() override {
        UiLuaTest::SetUp();
        lua_register(L, "windowFlags", CheckWindowFlags);
        lua_register(L, "cond", CheckCond);
    }

    // The value of an expression, or the error it raised.
    std::string Eval(const std::string& expression) {
        // The "=" makes Lua use the chunk name as it stands, which gives errors their "eval:1:"
        // prefix.
        const std::string code = "return tostring(" + expression + ")";
        const int top = lua_gettop(L);
        std::string result;
        if (luaL_loadbuffer(L, code.data(), code.size(), "=eval") == LUA_OK &&
            lua_pcall(L, 0, 1, 0) == LUA_OK)
            result = lua_tostring(L, -1);
        else
            result = std::string("error: ") + lua_tostring(L, -1);
        // Drops the result or the error message alike, after its text has been copied.
        lua_settop(L, top);
        return result;
    }
};

TEST_F(LuaFlagsTest, ArgumentsGiveValues) {
    // The three names are bits 1, 2 and 4, so 7. A nil ends the list early, leaving 1 rather than
    // 5. A plain number passes as it is, but inside a list only names are taken, and their case
    // matters.
    const std::pair<const char*, const char*> cases[] = {
        {"windowFlags({'NoTitleBar', 'NoResize', 'NoMove'})", "7"},
        {"windowFlags({})", "0"},
        {"windowFlags(nil)", "99"},
        {"windowFlags()", "99"},
        {"windowFlags(5)", "5"},
        {"windowFlags(1e6)", "1000000"},
        {"windowFlags('NoInputs')", "197120"},
        {"windowFlags({'NoTitleBar', nil, 'NoMove'})", "1"},
        {"windowFlags({'NoTitleBar', 2})", "error: eval:1: Unknown ImGuiWindowFlags 2"},
        {"windowFlags('notitlebar')", "error: eval:1: Unknown ImGuiWindowFlags notitlebar"},
        {"cond('FirstUseEver')", "4"},
        {"cond(4)", "4"},
        {"cond('Appearing')", "8"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Eval(expression), expected) << expression;
}

// A value of another kind is the caller's Lua error, which its pcall sees.
TEST_F(LuaFlagsTest, WrongArgumentKindsAreLuaErrors) {
    // A nil is an error for cond, which has no default, while windowFlags takes it as omitted.
    const std::pair<const char*, const char*> cases[] = {
        {"cond(nil)", "bad argument #1 to 'cond' (ImGuiCond expected (a string or integer), got nil)"},
        {"cond({})", "bad argument #1 to 'cond' (ImGuiCond expected (a string or integer), got table)"},
        {"cond(debug.makenull())",
         "bad argument #1 to 'cond' (ImGuiCond expected (a string or integer), got userdata)"},
        {"windowFlags(true)",
         "bad argument #1 to 'windowFlags' (ImGuiWindowFlags expected (a table, string or integer), got "
         "boolean)"},
        {"windowFlags(coroutine.create(print))",
         "bad argument #1 to 'windowFlags' (ImGuiWindowFlags expected (a table, string or integer), got "
         "thread)"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Eval(expression), std::string("error: eval:1: ") + expected) << expression;
    EXPECT_TRUE(FatalMessages().empty());
}

TEST_F(LuaFlagsTest, SecondRegistrationThrows) {
    EXPECT_THROW(CvGui::imguiWindowFlags.Register(L, "ImGuiWindowFlags"), std::runtime_error);
}

TEST_F(LuaFlagsTest, ScriptValuesTranslateToThisImGui) {
    struct Case {
        const char* what;
        int native;
        int expected; // from this ImGui's header, worked out by hand
    };
    // Scripts keep one fixed numbering. 0x30200 is bits 9, 16 and 17; the upper two move to 18 and
    // 19 here. A flag this ImGui lacks is dropped, giving 0, but a missing colour or style gives
    // -1, because 0 is itself a valid index there.
    const Case cases[] = {
        {"window NoInputs", CvGui::imguiWindowFlags.ToNative(0x30200), (1 << 9) | (1 << 18) | (1 << 19)},
        {"window NoTitleBar|NoMove", CvGui::imguiWindowFlags.ToNative(5), 5},
        {"hovered AllowWhenDisabled", CvGui::imguiHoveredFlags.ToNative(1024), 1 << 9},
        {"hovered ForTooltip (absent here)", CvGui::imguiHoveredFlags.ToNative(0x1000), 0},
        {"colour TabSelected", CvGui::imguiColTable.ToNative(35), 35},
        {"colour PlotLines", CvGui::imguiColTable.ToNative(42), 38},
        {"colour TextLink (absent here)", CvGui::imguiColTable.ToNative(51), -1},
        {"style ButtonTextAlign", CvGui::imguiStyleVarTable.ToNative(29), 23},
        {"style SeparatorTextAlign (absent here)", CvGui::imguiStyleVarTable.ToNative(32), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.native, c.expected) << c.what;
}

} // namespace
