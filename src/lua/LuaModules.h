#pragma once

#include <string>

#include <lua.hpp>

// The program's own module system: require and import, a cache of module files
// run once, module names relative to the calling file and a fall-back to the
// engine's modules and classes in "CoreImports".
namespace LuaModules {

int OpenPackageLib(lua_State* L);
// Sets "require", "import" and "package" in the mods' globals at index:
// the same loaders, handing out the stand-ins of withheld modules.
void AddModLoaders(lua_State* L, int globals);
// Pushes the module value and answers true, or pushes the search report and
// answers false.
bool Require(lua_State* L, const std::string& name);

// The file a chunk name (a function's source) names, or the empty text.
std::string FileOfSource(const char* source);
// "libs/missions/Foo.lua" -> "libs.missions"
std::string ModuleOfPath(const std::string& path);
// "libs/missions/Foo.lua" -> "libs.missions.Foo"
std::string NameOfFileModule(const std::string& path);

} // namespace LuaModules

namespace Lua {

// Requires a module; on failure logs the search report and answers false.
bool Import(lua_State* L, const std::string& name, bool popModule = false);
// Requires every module file below a dotted directory, breadth first.
void ImportDirectory(lua_State* L, const std::string& dottedName);

} // namespace Lua
