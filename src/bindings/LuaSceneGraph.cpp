/*
 * Lets Lua scripts read and adjust models and edit model skins. Calls arrive through the method
 * and attribute tables that the two RegisterClass functions hand to CreateClass; the functions
 * take self from stack index 1, check their other arguments, then forward to the C++ object.
 * Pattern numbers are 1-based in Lua and 0-based in the model, so they are shifted at this
 * boundary. Skin setters cut the stack down to the skin and return it, which lets scripts chain
 * calls. Skins can also be written to JSON and rebuilt from it through the registered serializer.
 */
#include "bindings/LuaSceneGraph.h"

#include <cstring>

#include "core/Random.h"
#include "lua/LuaColor.h"
#include "lua/LuaConstants.h"
#include "lua/LuaObject.h"
#include "scenegraph/Model.h"
#include "scenegraph/ModelSkin.h"

using SceneGraph::Model;
using SceneGraph::ModelSkin;

template <>
const char* LuaObject<Model>::s_type = "SceneGraph.Model";
template <>
const char* LuaObject<Model>::s_inherit = nullptr;
template <>
const char* LuaObject<ModelSkin>::s_type = "SceneGraph.ModelSkin";
template <>
const char* LuaObject<ModelSkin>::s_inherit = nullptr;

namespace {

// Every error below is raised before anything with a destructor lives on
// the function's frame.

int a_model_name(lua_State* L) {
    lua_pushstring(L, LuaObject<Model>::CheckFromLua(L, 1)->GetName().c_str());
    return 1;
}

int a_num_patterns(lua_State* L) {
    const Model* model = LuaObject<Model>::CheckFromLua(L, 1);
    // A model without pattern support reports 0, so a script can loop from 1 to numPatterns
    // without a separate test.
    lua_pushinteger(L, model->SupportsPatterns() ? lua_Integer(model->GetNumPatterns()) : 0);
    return 1;
}

int a_pattern(lua_State* L) {
    const Model* model = LuaObject<Model>::CheckFromLua(L, 1);
    // No result is pushed here, so the attribute has no value for such a model. Otherwise index 0
    // reads as pattern 1.
    if (!model->SupportsPatterns())
        return 0;
    lua_pushinteger(L, lua_Integer(model->GetPatternIndex()) + 1);
    return 1;
}

int l_model_set_pattern(lua_State* L) {
    Model* model = LuaObject<Model>::CheckFromLua(L, 1);
    const lua_Integer number = luaL_checkinteger(L, 2);
    const char* name = model->GetName().c_str();
    if (!model->SupportsPatterns())
        return luaL_error(L, "model '%s' does not support patterns", name);
    // The range is tested while the number is still a signed Lua integer: with 3 patterns, 0 and 4
    // are refused and 3 becomes index 2. Casting without the test would wrap 0 - 1 to a huge
    // unsigned index.
    const lua_Integer count = model->GetNumPatterns();
    if (number < 1 || number > count)
        return luaL_error(L, "invalid pattern number '%d'; model '%s' has patterns 1-%d", int(number), name,
                          int(count));
    model->SetPattern(uint32_t(number - 1));
    return 0;
}

// Replaces the whole flag set with the OR of the table's values; the keys are ignored. Constants
// worth 1 and 4 give 5, and an empty table or a non-table argument gives 0, which clears the
// flags.
int l_set_debug_flags(lua_State* L) {
    Model* model = LuaObject<Model>::CheckFromLua(L, 1);
    uint32_t flags = 0;
    if (lua_istable(L, 2)) {
        lua_pushnil(L);
        while (lua_next(L, 2)) {
            // The value is on top of the stack and is passed by its absolute index. Only the value
            // is popped afterwards, because lua_next needs the key left in place to find the next
            // entry.
            flags |= uint32_t(LuaConstants::GetConstantFromArg(L, "ModelDebugFlags", lua_gettop(L)));
            lua_pop(L, 1);
        }
    }
    model->SetDebugFlags(flags);
    return 0;
}

ModelSkin* CheckSkin(lua_State* L) {
    return LuaObject<ModelSkin>::CheckFromLua(L, 1);
}

// A decal slot argument: 0 when absent, else 0 to 3.
unsigned OptSlot(lua_State* L, int index) {
    // Absence is judged by the argument count, so an explicit nil counts as given and is refused
    // by luaL_checkinteger.
    if (lua_gettop(L) < index)
        return 0;
    const lua_Integer slot = luaL_checkinteger(L, index);
    luaL_argcheck(L, slot >= 0 && slot <= 3, index, "decal slot must be 0 to 3");
    return unsigned(slot);
}

int l_skin_new(lua_State* L) {
    LuaObject<ModelSkin>::PushToLua(L, ModelSkin());
    return 1;
}

int l_skin_get_colors(lua_State* L) {
    const ModelSkin* skin = CheckSkin(L);
    const auto& colors = skin->GetColors();
    lua_createtable(L, int(colors.size()), 0);
    for (size_t i = 0; i < colors.size(); i++) {
        *LuaColor::PushNewToLua(L) = colors[i];
        // The new colour lies above the result table, hence -2; C++ index 0 goes to Lua index 1.
        lua_rawseti(L, -2, int(i + 1));
    }
    return 1;
}

// The colour of a field of the table at index 2, or null when the field is
// nil. The value stays alive in the caller's table.
const Color4ub* OptColorField(lua_State* L, const char* key) {
    lua_getfield(L, 2, key);
    const Color4ub* color = lua_isnil(L, -1) ? nullptr : LuaColor::CheckFromLua(L, lua_gettop(L));
    lua_pop(L, 1);
    return color;
}

int l_skin_set_colors(lua_State* L) {
    ModelSkin* skin = CheckSkin(L);
    luaL_checktype(L, 2, LUA_TTABLE);
    // All three fields are read before any is applied, so a wrong value in one raises an error
    // with the skin unchanged. A missing field keeps that colour as it was.
    const Color4ub* primary = OptColorField(L, "primary");
    const Color4ub* secondary = OptColorField(L, "secondary");
    const Color4ub* trim = OptColorField(L, "trim");
    if (primary)
        skin->SetPrimaryColor(*primary);
    if (secondary)
        skin->SetSecondaryColor(*secondary);
    if (trim)
        skin->SetTrimColor(*trim);
    lua_settop(L, 1);
    return 1;
}

int l_skin_set_random_colors(lua_State* L) {
    ModelSkin* skin = CheckSkin(L);
    skin->SetRandomColors(*LuaObject<Random>::CheckFromLua(L, 2));
    lua_settop(L, 1);
    return 1;
}

int l_skin_set_decal(lua_State* L) {
    ModelSkin* skin = CheckSkin(L);
    size_t length = 0;
    const char* name = luaL_checklstring(L, 2, &length);
    // Bytes are compared with fixed ranges, so the result does not depend on the locale. "hull_01"
    // passes, while a space, a slash, a zero byte or a non-ASCII byte is refused.
    for (size_t i = 0; i < length; i++) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             c == '_' || c == '-';
        luaL_argcheck(L, allowed, 2, "decal names hold only letters, digits, '_' and '-'");
    }
    // The slot is checked before the string is built: a Lua error raised as a long jump would skip
    // the string's destructor.
    const unsigned slot = OptSlot(L, 3);
    skin->SetDecal(std::string(name, length), slot);
    lua_settop(L, 1);
    return 1;
}

int l_skin_clear_decal(lua_State* L) {
    ModelSkin* skin = CheckSkin(L);
    skin->ClearDecal(OptSlot(L, 2));
    lua_settop(L, 1);
    return 1;
}

int l_skin_clear_decals(lua_State* L) {
    CheckSkin(L)->ClearDecals();
    lua_settop(L, 1);
    return 1;
}

int l_skin_set_label(lua_State* L) {
    ModelSkin* skin = CheckSkin(L);
    size_t length = 0;
    const char* label = luaL_checklstring(L, 2, &length);
    skin->SetLabel(std::string(label, length));
    lua_settop(L, 1);
    return 1;
}

// Works on the value at the top of the stack and leaves it there. Returns false, with out
// untouched, when that value is not a skin.
bool SerializeSkin(lua_State* L, nlohmann::json& out) {
    const ModelSkin* skin = LuaObject<ModelSkin>::GetFromLua(L, -1);
    if (!skin)
        return false;
    skin->SaveToJson(out);
    return true;
}

// Fills a default skin from the JSON and pushes it as one new value, the counterpart of
// SerializeSkin.
bool DeserializeSkin(lua_State* L, const nlohmann::json& in) {
    ModelSkin skin;
    skin.LoadFromJson(in);
    LuaObject<ModelSkin>::PushToLua(L, skin);
    return true;
}

} // namespace

template <>
void LuaObject<Model>::RegisterClass() {
    static const luaL_Reg methods[] = {
        {"SetPattern", l_model_set_pattern},
        {"SetDebugFlags", l_set_debug_flags},
        {nullptr, nullptr},
    };
    static const luaL_Reg attrs[] = {
        {"name", a_model_name},
        {"pattern", a_pattern},
        {"numPatterns", a_num_patterns},
        {nullptr, nullptr},
    };
    CreateClass(s_type, nullptr, methods, attrs, nullptr);
}

template <>
void LuaObject<ModelSkin>::RegisterClass() {
    static const luaL_Reg methods[] = {
        {"New", l_skin_new},
        {"GetColors", l_skin_get_colors},
        {"SetColors", l_skin_set_colors},
        {"SetRandomColors", l_skin_set_random_colors},
        {"SetDecal", l_skin_set_decal},
        {"ClearDecal", l_skin_clear_decal},
        {"ClearDecals", l_skin_clear_decals},
        {"SetLabel", l_skin_set_label},
        {nullptr, nullptr},
    };
    CreateClass(s_type, nullptr, methods, nullptr, nullptr);
    RegisterSerializer(s_type, {SerializeSkin, DeserializeSkin});
}

namespace LuaSceneGraph {

void Register(lua_State*) {
    LuaObject<Model>::RegisterClass();
    LuaObject<ModelSkin>::RegisterClass();
}

} // namespace LuaSceneGraph
