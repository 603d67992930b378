#pragma once

#include "game/ui/ProjectedBodies.h"

#include <lua.hpp>

#include <vector>

// The scripts' forms of the HUD's projections, pushed onto the stack of a
// Lua state whose "Body" classes are registered. Main thread only.
namespace CvGui::LuaProjection {

// A table keyed by each body: {onscreen = true, screenCoordinates, body}.
void PushProjectedBodies(lua_State* L, const std::vector<ScreenProjection>& bodies);
// An array of {screenCoordinates, mainBody, bodies, multiple, hasNavTarget,
// hasFollowTarget}.
void PushBodyGroups(lua_State* L, const std::vector<BodyGroup>& groups);

} // namespace CvGui::LuaProjection
