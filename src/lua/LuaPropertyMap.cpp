/*
 * Converts values between Lua and the engine's Property type, and gives scripts indexing, length
 * and iteration on a PropertyMap. Reading goes through GetEntry and PushValue; writing goes
 * through PullValue, which turns a Lua table into a new nested map, so later changes to the table
 * do not reach the stored value. The functions on PropertiedObject apply the same two conversions
 * to an object's own properties, where a value of std::monostate counts as absent.
 */
#include "lua/LuaPropertyMap.h"

#include <string_view>

#include "core/PropertyMap.h"
#include "lua/LuaColor.h"
#include "lua/LuaMetaType.h"
#include "lua/LuaObject.h"
#include "lua/LuaVector2.h"
#include "lua/LuaVector3.h"

template <>
const char* LuaObject<PropertyMap>::s_type = "PropertyMap";
template <>
const char* LuaObject<PropertyMap>::s_inherit = nullptr;

namespace LuaPropertyMap {

namespace {

const size_t MaxNesting = 64;

void Pull(lua_State* L, int index, Property& out, size_t depth);

// A table becomes a nested map of its string-keyed entries. A table that
// contains itself (or nests deeper than any script needs) stops there: the
// inner reference becomes null instead of recursing for ever.
RefCountedPtr<PropertyMap> PullTable(lua_State* L, int index, size_t depth) {
    RefCountedPtr<PropertyMap> map(new PropertyMap());
    lua_checkstack(L, 4);
    lua_pushnil(L);
    while (lua_next(L, index)) {
        // Tests the type before asking for text, because lua_tolstring would turn a number key
        // into a string in place and confuse lua_next. Entries with other keys are dropped, so
        // {10, 20} becomes an empty map.
        if (lua_type(L, -2) == LUA_TSTRING) {
            size_t len = 0;
            const char* key = lua_tolstring(L, -2, &len);
            Property value;
            Pull(L, lua_gettop(L), value, depth + 1);
            map->Set(StringName(std::string_view(key, len)), value);
        }
        lua_pop(L, 1);
    }
    return map;
}

bool TableBeingPulled(lua_State* L, int index) {
    luaL_getsubtable(L, LUA_REGISTRYINDEX, "LuaPropertyMapPulling");
    lua_pushvalue(L, index);
    lua_rawget(L, -2);
    const bool pulling = !lua_isnil(L, -1);
    lua_pop(L, 2);
    return pulling;
}

void MarkPulling(lua_State* L, int index, bool pulling) {
    luaL_getsubtable(L, LUA_REGISTRYINDEX, "LuaPropertyMapPulling");
    lua_pushvalue(L, index);
    if (pulling)
        lua_pushboolean(L, 1);
    else
        lua_pushnil(L);
    // Storing nil removes the entry, so the registry does not keep the table alive once it is
    // converted.
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void Pull(lua_State* L, int index, Property& out, size_t depth) {
    // A relative index would point elsewhere as soon as PullTable or the mark functions push
    // something.
    index = lua_absindex(L, index);
    out = std::monostate();
    switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
        out = bool(lua_toboolean(L, index));
        break;
    case LUA_TNUMBER:
        out = double(lua_tonumber(L, index));
        break;
    case LUA_TSTRING: {
        size_t len = 0;
        const char* text = lua_tolstring(L, index, &len);
        out = StringName(std::string_view(text, len));
        break;
    }
    case LUA_TTABLE:
        // The outermost table has depth 0, so 64 levels are converted and a table at depth 64
        // becomes null.
        if (depth >= MaxNesting || TableBeingPulled(L, index))
            break;
        MarkPulling(L, index, true);
        out = PullTable(L, index, depth);
        // The mark lasts just while the table's entries are converted, so a table that appears
        // twice side by side is converted both times and is not mistaken for a cycle.
        MarkPulling(L, index, false);
        break;
    case LUA_TUSERDATA:
        if (const auto* v = LuaVector2::GetFromLua(L, index))
            out = *v;
        else if (const auto* v = LuaVector3::GetFromLua(L, index))
            out = *v;
        else if (const auto* c = LuaColor::GetFromLua(L, index))
            out = *c;
        break;
    default:
        break;
    }
}

PropertyMap* CheckMap(lua_State* L, const char* function) {
    PropertyMap* map = LuaObject<PropertyMap>::CheckFromLua(L, 1);
    if (!map)
        luaL_error(L, "Invalid userdata accessed for function PropertyMap.%s", function);
    return map;
}

// luaL_checklstring also accepts a number and turns it into text, so map[1] means the key "1",
// whereas number keys inside a pulled table are skipped. Other types raise an error.
uint32_t KeyHash(lua_State* L, int index, const char** text, size_t* len) {
    *text = luaL_checklstring(L, index, len);
    return StringName::Hash(std::string_view(*text, *len));
}

int l_index(lua_State* L) {
    PropertyMap* map = CheckMap(L, "__index");
    const char* key;
    size_t len;
    const uint32_t hash = KeyHash(L, 2, &key, &len);
    LuaPropertyMap::PushValue(L, map->GetEntry(hash).value);
    return 1;
}

int l_newindex(lua_State* L) {
    PropertyMap* map = CheckMap(L, "__newindex");
    const char* key;
    size_t len;
    KeyHash(L, 2, &key, &len);
    Property value;
    LuaPropertyMap::PullValue(L, 3, value);
    map->Set(StringName(std::string_view(key, len)), value);
    return 0;
}

int l_len(lua_State* L) {
    lua_pushinteger(L, CheckMap(L, "__len")->Count());
    return 1;
}

// Iteration state: the map and the slot to continue from. The iterator
// pairs hands out is a closure over it (upvalue 1) and over the map's
// userdata (upvalue 2), which keeps the map alive while a loop runs; it reads
// no argument, so no value a script passes it is taken for its state.
struct PairsState {
    PropertyMap* map;
    uint32_t slot;
};

int l_pairs_step(lua_State* L) {
    auto* state = static_cast<PairsState*>(lua_touserdata(L, lua_upvalueindex(1)));
    // The loop body may change the map between two steps, so the stored slot is compared with the
    // present count before an iterator is made from it.
    if (state->slot > state->map->SlotCount())
        return 0;
    const PropertyMap* map = state->map;
    const PropertyMap::Iterator current(map, state->slot);
    if (current == map->end())
        return 0;
    uint32_t slot = state->slot;
    // Walks to the last slot that still gives the current entry, so the next step begins after it:
    // if iterators made at 0, 1 and 2 are equal and the one at 3 differs, 3 is stored.
    while (PropertyMap::Iterator(map, slot + 1) == current)
        ++slot;
    state->slot = slot + 1;
    const std::string_view key = current->key.sv();
    lua_pushlstring(L, key.data(), key.size());
    LuaPropertyMap::PushValue(L, current->value);
    return 2;
}

int l_pairs(lua_State* L) {
    PropertyMap* map = CheckMap(L, "__pairs");
    auto* state = static_cast<PairsState*>(lua_newuserdata(L, sizeof(PairsState)));
    state->map = map;
    state->slot = 0;
    lua_pushvalue(L, 1);
    lua_pushcclosure(L, l_pairs_step, 2);
    return 1;
}

} // namespace

void PushValue(lua_State* L, const Property& value) {
    struct Pusher {
        lua_State* L;
        void operator()(std::monostate) const { lua_pushnil(L); }
        void operator()(bool b) const { lua_pushboolean(L, b); }
        void operator()(double d) const { lua_pushnumber(L, d); }
        // Pull stores Lua numbers as double, so an integer property changes its type when a script
        // reads it and writes it back.
        void operator()(int64_t i) const { lua_pushnumber(L, lua_Number(i)); }
        void operator()(const vector2d& v) const { *LuaVector2::PushNewToLua(L) = v; }
        void operator()(const vector3d& v) const { *LuaVector3::PushNewToLua(L) = v; }
        void operator()(const Color4ub& c) const { *LuaColor::PushNewToLua(L) = c; }
        // Has no Lua form here: PushProperty pushes nil for it and still answers true, as the
        // property is not null.
        void operator()(const Quaternionf&) const { lua_pushnil(L); }
        void operator()(const StringName& s) const {
            const std::string_view text = s.sv();
            lua_pushlstring(L, text.data(), text.size());
        }
        void operator()(const RefCountedPtr<PropertyMap>& map) const {
            LuaObject<PropertyMap>::PushToLua(L, map.Get());
        }
    };
    std::visit(Pusher{L}, value);
}

void PullValue(lua_State* L, int index, Property& out) {
    Pull(L, index, out, 0);
}

// The cast is settled at run time by the object's actual type, and a null object gives null.
PropertiedObject* AsPropertied(LuaWrappable* object) {
    return dynamic_cast<PropertiedObject*>(object);
}

bool PushProperty(lua_State* L, PropertiedObject* object, uint32_t hash) {
    const Property& value = object->properties.GetEntry(hash).value;
    if (std::holds_alternative<std::monostate>(value))
        return false;
    PushValue(L, value);
    return true;
}

bool HasProperty(PropertiedObject* object, uint32_t hash) {
    return !std::holds_alternative<std::monostate>(object->properties.GetEntry(hash).value);
}

// The value at keyIndex must be a string. Assigning nil clears the property, which then counts as
// absent, so the next call for that name answers false and leaves the properties as they were.
bool AssignExisting(lua_State* L, PropertiedObject* object, int keyIndex, int valueIndex) {
    size_t len = 0;
    const char* key = lua_tolstring(L, keyIndex, &len);
    const std::string_view name(key, len);
    if (!HasProperty(object, StringName::Hash(name)))
        return false;
    Property value;
    PullValue(L, valueIndex, value);
    object->properties.Set(StringName(name), value);
    return true;
}

void SetProperty(lua_State* L, PropertiedObject* object, const char* name, int valueIndex) {
    Property value;
    PullValue(L, valueIndex, value);
    object->properties.Set(StringName(name), value);
}

// Clears by storing null, which HasProperty and PushProperty treat as absent.
void UnsetProperty(PropertiedObject* object, const char* name) {
    object->properties.Set(StringName(name), Property());
}

void Register(lua_State* L) {
    LuaMetaType metaType("PropertyMap");
    metaType.CreateMetaType(L);
    metaType.StartBuilding();
    metaType.AddMetaMethod("__len", l_len);
    metaType.AddMetaMethod("__index", l_index);
    metaType.AddMetaMethod("__newindex", l_newindex);
    metaType.AddMetaMethod("__pairs", l_pairs);
    metaType.EndBuilding();
    LuaObjectBase::FinishClass(metaType);
}

} // namespace LuaPropertyMap
