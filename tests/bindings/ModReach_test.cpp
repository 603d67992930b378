// Every function a mod can reach, walked from its globals, the modules it can
// require (every module the program registers, from the program's own lists)
// and the members of the engine objects it meets: an engine function that
// asks who calls it reaches the mod only as a carrier, which keeps the mod's
// rights wherever the function is later called.

#include <set>
#include <string>
#include <vector>

#include "EngineTest.h"
#include "bindings/LuaBindings.h"
#include "bindings/gameui/GameUiServices.h"
#include "lua/LuaRights.h"
#include "lua/LuaRightsRecords.h"
#include "ui/CvGuiLua.h"

namespace {

// What the walk met: each function that asks who calls, by path, and those
// of them that reached the mod as they are.
struct Met {
    std::set<std::string> asking;
    std::vector<std::string> bare;
};

Met& TheMet() {
    static Met met;
    return met;
}

// Whether the walk met an asker by a path ending so.
bool MetAsker(const std::string& end) {
    for (const std::string& path : TheMet().asking)
        if (path.size() >= end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0)
            return true;
    return false;
}

// check(f, path), for the walk: records f when it asks who calls.
int l_check(lua_State* L) {
    const lua_CFunction function = lua_tocfunction(L, 1);
    if (!function || !LuaRights::JudgesCaller(function))
        return 0;
    const std::string path = luaL_checkstring(L, 2);
    TheMet().asking.insert(path);
    if (!LuaRightsRecords::IsCarrier(L, 1))
        TheMet().bare.push_back(path);
    return 0;
}

// members(object): the names of the methods and attributes of the class of
// the engine object or module (or the module a view shows) and its parents.
int l_members(lua_State* L) {
    if (LuaRightsRecords::PushViewed(L, 1))
        lua_replace(L, 1);
    lua_newtable(L);
    const int names = lua_gettop(L);
    if (!lua_getmetatable(L, 1))
        return 1;
    int n = 0;
    for (int depth = 0; depth < 16 && lua_istable(L, -1); ++depth) {
        const int meta = lua_gettop(L);
        for (const char* part : {"methods", "attrs"}) {
            lua_getfield(L, meta, part);
            if (lua_istable(L, -1)) {
                lua_pushnil(L);
                while (lua_next(L, -2)) {
                    lua_pop(L, 1);
                    if (lua_type(L, -1) == LUA_TSTRING) {
                        lua_pushvalue(L, -1);
                        lua_rawseti(L, names, ++n);
                    }
                }
            }
            lua_pop(L, 1);
        }
        lua_getfield(L, meta, "parent");
        if (!lua_isstring(L, -1))
            break;
        lua_getfield(L, LUA_REGISTRYINDEX, "LuaMetaTypes");
        lua_insert(L, -2);
        lua_rawget(L, -2);
        lua_replace(L, meta);
        lua_settop(L, meta);
    }
    lua_settop(L, names);
    return 1;
}

// Engine functions of the test's that ask who calls, each a value of its own.
template <int N>
int l_asks(LuaRights::Asker L) {
    lua_pushboolean(L, Lua::CallerIsGame(L));
    return 1;
}

// The walk, run as a mod's file.
const char* const kWalk = R"(
local seen = {}
local function walk(value, path)
	local kind = type(value)
	if (kind ~= 'table' and kind ~= 'userdata' and kind ~= 'function') or seen[value] then return end
	seen[value] = true
	if kind == 'function' then
		check(value, path)
		return
	end
	if kind ~= 'function' then
		for _, name in ipairs(members(value)) do
			local ok, member = pcall(function() return value[name] end)
			if ok then walk(member, path .. '.' .. name) end
		end
	end
	local ok, iterate, state, first = pcall(pairs, value)
	if not ok then return end
	local walked, entries = pcall(function()
		local list = {}
		for k, v in iterate, state, first do list[#list + 1] = { k, v } end
		return list
	end)
	if not walked then return end
	for _, entry in ipairs(entries) do
		walk(entry[1], path .. '[key]')
		walk(entry[2], path .. '.' .. tostring(entry[1]))
	end
end
walk(_G, '_G')
walk(string, 'string')
walk(getmetatable(''), 'string metatable')
for _, name in ipairs(coreNames) do
	local ok, module = pcall(require, name)
	if ok then walk(module, name) end
end
)";

class ModReachTest : public EngineTest {
protected:
    void SetUp() override {
        // Every class and module the program registers, from its own lists.
        static const LuaBindings::Program program;
        bindings.classes.push_back([](lua_State* L) { program.RegisterClasses(L); });
        bindings.firstModules.push_back([](lua_State* L) { program.RegisterFirstModules(L); });
        bindings.modules.push_back([](lua_State* L) { program.RegisterModules(L); });
        bindings.stopServices.push_back([](lua_State* L) { program.StopServices(L); });
        EngineTest::SetUp();
        CvGui::Lua::Init(CvGui::GameUiServices());
        m_gui = RefCountedPtr<CvGui::Instance>(new CvGui::Instance(nullptr));
        Cv::gui = m_gui.Get();
        Lua::InitModules();
        // The interface's script modules need a running interface.
        FatalMessages().clear();
        TheMet() = {};
    }

    void TearDown() override {
        Lua::UninitModules();
        CvGui::Lua::Uninit();
        EngineTest::TearDown();
        m_gui.Reset();
    }

    // Runs the walk as a mod does, with the engine's module names and the
    // test's helpers in the mods' globals.
    void Walk() {
        lua_getfield(L, LUA_REGISTRYINDEX, "ModGlobals");
        const int globals = lua_gettop(L);
        lua_pushcfunction(L, l_check);
        lua_setfield(L, globals, "check");
        lua_pushcfunction(L, l_members);
        lua_setfield(L, globals, "members");
        lua_newtable(L);
        lua_getfield(L, LUA_REGISTRYINDEX, "CoreImports");
        int n = 0;
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            lua_pop(L, 1);
            if (lua_type(L, -1) == LUA_TSTRING) {
                lua_pushvalue(L, -1);
                lua_rawseti(L, -4, ++n);
            }
        }
        lua_pop(L, 1);
        lua_setfield(L, globals, "coreNames");
        lua_pop(L, 1);
        ASSERT_EQ(Run(kWalk, false, "mods/walk/walk.lua"), "");
    }

    RefCountedPtr<CvGui::Instance> m_gui;
};

} // namespace

TEST_F(ModReachTest, EveryFunctionThatAsksWhoCallsReachesModsAsACarrier) {
    Walk();
    EXPECT_TRUE(TheMet().bare.empty()) << "reached as they are: " << ::testing::PrintToString(TheMet().bare);
    // The walk met the engine's askers: the interface's, saving, the
    // settings, the language resources, the files.
    for (const char* end :
         {".PushFont", ".SaveGame", ".SettingsSetBool", ".GetResource", "io.lines", "io.open"})
        EXPECT_TRUE(MetAsker(end)) << end << " not met among " << TheMet().asking.size();
}

// The walk finds an asker a mod holds as it is: one planted in the mods' own
// globals, past every hand-out. Those the game holds in its globals, a
// library or a module reach the mod as carriers.
TEST_F(ModReachTest, AnAskerReachedAsItIsIsFound) {
    lua_pushcfunction(L, LuaRights::Asking<l_asks<1>>);
    lua_setglobal(L, "asksWhoCalls");
    lua_getglobal(L, "string");
    lua_pushcfunction(L, LuaRights::Asking<l_asks<2>>);
    lua_setfield(L, -2, "asks");
    lua_pop(L, 1);
    Lua::GetOrCreateCoreImport(L, "AskingModule");
    lua_newtable(L);
    lua_pushcfunction(L, LuaRights::Asking<l_asks<3>>);
    lua_setfield(L, -2, "Asks");
    lua_rawset(L, -3);
    lua_pop(L, 1);
    lua_getfield(L, LUA_REGISTRYINDEX, "ModGlobals");
    lua_pushcfunction(L, LuaRights::Asking<l_asks<4>>);
    lua_setfield(L, -2, "planted");
    lua_pop(L, 1);
    Walk();
    EXPECT_EQ(TheMet().bare, std::vector<std::string>{"_G.planted"});
    for (const char* end : {"_G.asksWhoCalls", "string.asks", "AskingModule.Asks"})
        EXPECT_TRUE(MetAsker(end)) << end;
}
