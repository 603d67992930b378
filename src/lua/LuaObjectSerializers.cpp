// The serializers engine classes register for their values in saves: a saved
// value names its class ("cpp_class") and holds what the class's serializer
// wrote ("inner").
#include "lua/LuaObject.h"

#include <string>

void LuaObjectBase::RegisterSerializer(const char* type, SerializerPair pair) {
    lua_State* L = State();
    luaL_getsubtable(L, LUA_REGISTRYINDEX, "LuaObjectSerializers");
    lua_newtable(L);
    lua_pushlightuserdata(L, reinterpret_cast<void*>(pair.serialize));
    lua_setfield(L, -2, "serializer");
    lua_pushlightuserdata(L, reinterpret_cast<void*>(pair.deserialize));
    lua_setfield(L, -2, "deserializer");
    lua_setfield(L, -2, type);
    lua_pop(L, 1);
}

namespace {

// Pushes the serializer entry of a class, or answers false with nothing pushed.
bool PushSerializerEntry(lua_State* L, const char* type) {
    luaL_getsubtable(L, LUA_REGISTRYINDEX, "LuaObjectSerializers");
    lua_getfield(L, -1, type);
    lua_remove(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

} // namespace

bool LuaObjectBase::SerializeComponent(lua_State* L, nlohmann::json& out) {
    if (!lua_getmetatable(L, -1))
        return false;
    lua_getfield(L, -1, "type");
    if (lua_type(L, -1) != LUA_TSTRING) {
        lua_pop(L, 2);
        return false;
    }
    const std::string type = lua_tostring(L, -1);
    lua_pop(L, 2);
    out["cpp_class"] = type;
    if (!PushSerializerEntry(L, type.c_str()))
        return false;
    lua_getfield(L, -1, "serializer");
    auto serialize = reinterpret_cast<SerializerFunction>(lua_touserdata(L, -1));
    lua_pop(L, 2);
    return serialize && serialize(L, out["inner"]);
}

bool LuaObjectBase::DeserializeComponent(lua_State* L, const nlohmann::json& in) {
    // A value whose serializer wrote nothing (a zero vector) keeps a null
    // "inner"; its deserializer reads that back.
    if (!in.is_object() || !in.contains("cpp_class") || !in["cpp_class"].is_string() || !in.contains("inner"))
        return false;
    const std::string type = in["cpp_class"].get<std::string>();
    if (!PushSerializerEntry(L, type.c_str()))
        return false;
    lua_getfield(L, -1, "deserializer");
    auto deserialize = reinterpret_cast<DeserializerFunction>(lua_touserdata(L, -1));
    lua_pop(L, 2);
    return deserialize && deserialize(L, in["inner"]);
}
