// The script class name of ships, which their events and method calls push.

#include "lua/LuaObject.h"
#include "ship/Ship.h"

template <>
const char* LuaObject<Ship>::s_type = "Ship";
template <>
const char* LuaObject<Ship>::s_inherit = "ModelBody";
