// The script class name of missiles, which launches and events push.

#include "lua/LuaObject.h"
#include "ship/Missile.h"

template <>
const char* LuaObject<Missile>::s_type = "Missile";
template <>
const char* LuaObject<Missile>::s_inherit = "ModelBody";
