// The script class name of stations, which their events push.

#include "lua/LuaObject.h"
#include "ship/SpaceStation.h"

template <>
const char* LuaObject<SpaceStation>::s_type = "SpaceStation";
template <>
const char* LuaObject<SpaceStation>::s_inherit = "ModelBody";
