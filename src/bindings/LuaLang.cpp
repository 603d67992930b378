#include "bindings/LuaLang.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/CvGlobals.h"
#include "app/GameConfig.h"
#include "core/Lang.h"
#include "core/Log.h"
#include "lua/LuaObject.h"
#include "lua/LuaRights.h"
#include "lua/LuaRun.h"
#include "lua/LuaTableNames.h"
#include "lua/LuaViews.h"

namespace {

const char* const cacheName = "LangCache";

// resource table.get(t, token): the text, or nil, without a warning. A
// mod's script's t is the table's view.
int l_resource_get(lua_State* L) {
    LuaRights::ReadThrough(L, 1);
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 2);
    lua_rawget(L, 1);
    return 1;
}

// A token the resource lacks: "[NO_JSON]" and the token, kept in the table
// so that each is reported once. Upvalues: resource and language.
int l_resource_index(lua_State* L) {
    if (lua_type(L, 2) != LUA_TSTRING && lua_type(L, 2) != LUA_TNUMBER)
        return 0;
    const char* token = lua_tostring(L, 2);
    lua_pushfstring(L, "[NO_JSON]%s", token);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, -2);
    lua_rawset(L, 1);
    Log::Warning("Missing translation token '{}' in resource '{}/{}.json'.\n", token,
                 lua_tostring(L, lua_upvalueindex(1)), lua_tostring(L, lua_upvalueindex(2)));
    return 1;
}

// What a mod's script's read of a missing token through the resource's
// view gives: the same text, neither kept nor reported, so that a mod's reads
// change nothing the game holds.
int l_resource_missing(lua_State* L) {
    if (lua_type(L, 2) != LUA_TSTRING && lua_type(L, 2) != LUA_TNUMBER)
        return 0;
    lua_pushfstring(L, "[NO_JSON]%s", lua_tostring(L, 2));
    return 1;
}

int l_resource_newindex(lua_State* L) {
    return luaL_error(L, "not allowed to add new translation tokens on-the-fly");
}

// Fills the new table on top of the stack; false when the resource has no
// file for the language (nor the English one).
bool FillResource(lua_State* L, const char* resource, const char* language) {
    Lang::Resource& res = Lang::GetResource(resource, language);
    if (!res.Load())
        return false;
    for (const auto& [token, text] : res.tokens) {
        lua_pushlstring(L, token.data(), token.size());
        const std::string& shown = text.empty() ? token : text;
        lua_pushlstring(L, shown.data(), shown.size());
        lua_rawset(L, -3);
    }
    return true;
}

int l_get_resource(LuaRights::Asker L) {
    const char* resource = luaL_checkstring(L, 1);
    const char* language = lua_gettop(L) >= 2 && !lua_isnil(L, 2) ? luaL_checkstring(L, 2) : nullptr;
    // Slot 2 exists before the current language goes into it.
    lua_settop(L, 2);
    if (!language) {
        lua_pushstring(L, Lang::GetCore().language.c_str());
        lua_replace(L, 2);
        language = lua_tostring(L, 2);
    }
    lua_settop(L, 2);

    luaL_getsubtable(L, LUA_REGISTRYINDEX, cacheName); // 3
    lua_pushfstring(L, "%s_%s", resource, language);   // 4: key
    lua_pushvalue(L, 4);
    lua_rawget(L, 3);
    if (!lua_isnil(L, -1)) {
        LuaRights::HandOutToCaller(L);
        return 1;
    }
    lua_pop(L, 1);

    lua_newtable(L); // 5
    if (!FillResource(L, resource, language))
        Log::Warning("Translation module {0} not found! This should be in data/lang/{0}/{1}.json. Returning "
                     "dummy resource.\n",
                     resource, language);
    lua_pushcfunction(L, l_resource_get);
    lua_setfield(L, 5, "get");
    lua_createtable(L, 0, 2);
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_pushcclosure(L, l_resource_index, 2);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, l_resource_newindex);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, 5);

    lua_pushvalue(L, 4);
    lua_pushvalue(L, 5);
    lua_rawset(L, 3);
    // Every caller gets the same table: the game's scripts share it.
    const std::string name = std::string("Lang.GetResource('") + resource + "')";
    LuaTableNames::Share(L, 5, name.c_str());
    LuaRights::HandOutToCaller(L);
    return 1;
}

void PushTexts(lua_State* L, const std::vector<std::string>& texts) {
    lua_createtable(L, int(texts.size()), 0);
    for (size_t i = 0; i < texts.size(); ++i) {
        lua_pushlstring(L, texts[i].data(), texts[i].size());
        lua_rawseti(L, -2, int(i) + 1);
    }
}

int l_get_available_languages(lua_State* L) {
    const char* resource = luaL_checkstring(L, 1);
    PushTexts(L, Lang::GetAvailableLanguages(resource));
    return 1;
}

bool IsCoreLanguage(const char* code) {
    const std::vector<std::string> languages = Lang::GetAvailableLanguages("core");
    return std::find(languages.begin(), languages.end(), code) != languages.end();
}

// The language is a setting: mods read it but don't change it.
int l_set_current_language(LuaRights::Asker L) {
    if (!Lua::CallerIsGame(L))
        return luaL_error(L, "Lang.SetCurrentLanguage: a mod may read the settings but not change them");
    const char* code = luaL_checkstring(L, 1);
    if (!Cv::config || !IsCoreLanguage(code))
        return luaL_error(L, "The language '%s' is not known.", code);
    Cv::config->SetString("", "Lang", code);
    return 0;
}

int l_attr_current_language(lua_State* L) {
    const std::string language = Cv::config ? Cv::config->String("Lang", "") : std::string();
    lua_pushlstring(L, language.data(), language.size());
    return 1;
}

} // namespace

namespace LuaLang {

void Register(lua_State* L) {
    static const luaL_Reg methods[] = {
        {"GetResource", LuaRights::Asking<l_get_resource>},
        {"GetAvailableLanguages", l_get_available_languages},
        {"SetCurrentLanguage", LuaRights::Asking<l_set_current_language>},
        {nullptr, nullptr},
    };
    static const luaL_Reg attrs[] = {
        {"currentLanguage", l_attr_current_language},
        {nullptr, nullptr},
    };
    const int top = lua_gettop(L);
    LuaViews::SetViewReader(L, l_resource_index, l_resource_missing);
    Lua::GetOrCreateCoreImport(L, "Lang");
    LuaObjectBase::CreateObject(methods, attrs, nullptr);
    lua_rawset(L, -3);
    lua_settop(L, top);
}

} // namespace LuaLang
