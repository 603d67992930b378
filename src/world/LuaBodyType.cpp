// The script class name of bodies, which the world's events push.

#include "lua/LuaObject.h"
#include "world/Body.h"

template <>
const char* LuaObject<Body>::s_type = "Body";
template <>
const char* LuaObject<Body>::s_inherit = nullptr;
