#pragma once

#include "core/Vector2.h"
#include "core/Vector3.h"

struct lua_State;

namespace CvGui {

// A point projected by the world view, placed in the window.
struct ProjectedPoint {
    bool onScreen = false;
    vector2d screenPosition;
    vector3d direction; // unit vector from the screen centre, turned round when behind
};

// A point as the world view projects it (x, y window pixels from the top
// left; z -1 in front of the camera, 1 behind; the zero vector for none) in
// a window of the given size. Off screen the screen position is the
// projected (x, y): callers that want (0, 0) set it.
ProjectedPoint ProjectPoint(const vector3d& projected, double width, double height);

// Hands a point projected by the world view (x, y window pixels from the top
// left, z -1 in front of the camera and 1 behind; the zero vector for no
// projection) to Lua as four values: on screen (boolean), the screen
// position (Vector2), the unit direction from the screen centre (Vector3,
// turned round for a point behind) and behind (boolean). Returns 4.
int PushScreenProjection(lua_State* L, const vector3d& projected);
// The same for a window of the given size.
int PushScreenProjection(lua_State* L, const vector3d& projected, double width, double height);

} // namespace CvGui
