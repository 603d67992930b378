// The script class name of star systems, which exploring pushes with its
// event and the libraries above push.

#include "galaxy/StarSystem.h"
#include "lua/LuaObject.h"

template <>
const char* LuaObject<StarSystem>::s_type = "StarSystem";
template <>
const char* LuaObject<StarSystem>::s_inherit = nullptr;
