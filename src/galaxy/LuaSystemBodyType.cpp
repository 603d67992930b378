// The script class name of system bodies, which the libraries above push.

#include "galaxy/SystemBody.h"
#include "lua/LuaObject.h"

template <>
const char* LuaObject<SystemBody>::s_type = "SystemBody";
template <>
const char* LuaObject<SystemBody>::s_inherit = nullptr;
