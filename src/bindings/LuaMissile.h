#pragma once

struct lua_State;

// The script class "Missile" (child of "ModelBody"): arming, disarming and
// sending a missile at a ship. Made in the game's state at its start-up.
// Main thread only.
namespace LuaMissile {

void Register(lua_State* L);

} // namespace LuaMissile
