#pragma once

#include <cstdint>

#include <lua.hpp>

#include "core/PropertyMap.h"

class LuaWrappable;

// The Lua class "PropertyMap" and the conversions between Lua values and
// Property values that the object model uses for objects' properties.
namespace LuaPropertyMap {

void Register(lua_State* L);

void PushValue(lua_State* L, const Property& value);
void PullValue(lua_State* L, int index, Property& out);

// The object's PropertiedObject part, or null.
PropertiedObject* AsPropertied(LuaWrappable* object);
// Pushes the value of the property with that key hash and answers true when
// it holds a value other than null.
bool PushProperty(lua_State* L, PropertiedObject* object, uint32_t hash);
bool HasProperty(PropertiedObject* object, uint32_t hash);
// Sets the property named by the string at keyIndex from the value at
// valueIndex when the object already holds it; answers whether it did.
bool AssignExisting(lua_State* L, PropertiedObject* object, int keyIndex, int valueIndex);
// Sets (or, for a null value, clears) a property from the value at valueIndex.
void SetProperty(lua_State* L, PropertiedObject* object, const char* name, int valueIndex);
void UnsetProperty(PropertiedObject* object, const char* name);

} // namespace LuaPropertyMap
