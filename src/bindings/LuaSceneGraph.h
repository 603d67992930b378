#pragma once

#include <lua.hpp>

// The script classes "SceneGraph.Model" (an engine-owned model: its name,
// patterns and debug drawing) and "SceneGraph.ModelSkin" (a private copy of
// a skin that scripts edit and hand to the body bindings).
namespace LuaSceneGraph {

// Registers both classes and the skin's serializer.
void Register(lua_State* L);

} // namespace LuaSceneGraph
