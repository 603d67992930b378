#pragma once

// Hooks the script bindings' classes and modules into the Lua runtime's
// start-up and shutdown order; called once before Lua::Init.
namespace LuaBindings {

void InstallRegistrations();

} // namespace LuaBindings
