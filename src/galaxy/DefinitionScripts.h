#pragma once

#include <string>

#include <lua.hpp>

// Running the galaxy's definition scripts (custom systems, factions) in the
// short-lived state of their loader. A script that raises an error is
// reported with its location and traceback and the next file runs: what it
// defined before the error is kept, the object it was building is dropped.
namespace DefinitionScripts {
// Every ".lua" file of the folder and its subfolders, in path order.
void RunDirectory(lua_State* L, const std::string& path, const char* what);
// One chunk of text, named "text" in messages: a name no game file has, so
// that it runs as a mod's script does; false (and the warning) when it
// failed.
bool RunString(lua_State* L, const std::string& code, const char* what);
// Setters return the object, so calls chain; so do the setters that refuse
// a value with a warning, or the next call of a chain would fail.
int ReturnSelf(lua_State* L);
// Publishes a class as the global of its name: the table of its methods
// (null-terminated). Its objects' metatable, the registry's entry of that
// name, is another table, which scripts cannot reach: it holds the finaliser,
// which takes only an object of the class.
void RegisterClass(lua_State* L, const char* name, const luaL_Reg* methods, lua_CFunction finaliser);
} // namespace DefinitionScripts
