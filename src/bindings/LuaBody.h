#pragma once

#include <lua.hpp>

#include "lua/LuaSerializer.h"

class Body;
class Space;

// The scripts' body classes ("Body", "ModelBody", "CargoBody", "Star"), their
// promotions, the save form of body references and "Constants.ObjectType".
// Main thread only.
namespace LuaBody {

// The class "Body" with the save form of bodies and "Constants.ObjectType".
void Register(lua_State* L);
void RegisterCargoBody(lua_State* L);
void RegisterStar(lua_State* L);
// The value of the object-type name (or number) at a stack index in
// "Constants.ObjectType": 0 for a value that is neither; a Lua error for a
// name the table lacks.
int LookupObjectType(lua_State* L, int index);
// Pushes a body (not null) as the class of its type; every type has one
// (bodies without a class of their own go as "Body"). Answers true.
bool PushByType(lua_State* L, Body* body);
// The body of a save index in a Space and its push, for the serializer's
// Lua components of bodies.
LuaSerializer::BodyByIndex BodyByIndex(Space* space);
LuaSerializer::PushBody PushBody(Space* space, lua_State* L);

} // namespace LuaBody
