#pragma once

// The value types of the Input module: each is a full userdata holding its
// structure directly under a metatype of the same name (not a class: no
// built-in methods, not in "CoreImports"). Actions, axes and joysticks hold
// only an id or an index and look their target up again on every use.

#include <string>

#include <lua.hpp>
#include <sigc++/sigc++.h>

#include "app/InputFrame.h"
#include "app/InputManager.h"
#include "core/LuaWrappable.h"
#include "lua/LuaRights.h"

struct LuaInputAction : LuaWrappable {
    explicit LuaInputAction(std::string id) : id(std::move(id)) {}
    std::string id;
};

struct LuaInputAxis : LuaWrappable {
    explicit LuaInputAxis(std::string id) : id(std::move(id)) {}
    std::string id;
};

struct LuaInputFrame : LuaWrappable {
    explicit LuaInputFrame(Input::InputFrame frame) : frame(std::move(frame)) {}
    // A frame still on the input stack leaves it, with a warning.
    ~LuaInputFrame() override;
    Input::InputFrame frame;
};

struct LuaInputCallback : LuaWrappable {
    explicit LuaInputCallback(sigc::connection connection) : connection(connection) {}
    ~LuaInputCallback() override { connection.disconnect(); }
    sigc::connection connection;
};

struct LuaJoystickInfo : LuaWrappable {
    explicit LuaJoystickInfo(int index) : index(index) {}
    int index;
};

namespace LuaInputValues {

inline constexpr const char* ActionType = "LuaInputAction";
inline constexpr const char* AxisType = "LuaInputAxis";
inline constexpr const char* FrameType = "LuaInputFrame";
inline constexpr const char* CallbackType = "LuaInputCallback";
inline constexpr const char* JoystickType = "LuaJoystickInfo";

// Pushes a new value of the type, constructed in place from the arguments
// (a temporary would disconnect a callback's connection when it dies).
template <typename T, typename... Args>
T* Push(lua_State* L, const char* type, Args&&... args);

// The value at the index when it is one of the type, else null.
void* Test(lua_State* L, int index, const char* type);

// Members: C closures whose upvalue 1 is the qualified name
// ("LuaInputAxis.SetValue") that their errors show.
const char* MemberName(lua_State* L);
// Self (argument 1) of a method with `params` parameters after it: the
// object check, then "Invalid userdata accessed for function %s", then
// "Invalid number of arguments for function %s".
void* CheckMethodSelf(lua_State* L, const char* type, int params);
// An argument of the type for a method (same checks, without the count).
void* CheckArgument(lua_State* L, int index, const char* type);
// Self of a property accessor; answers whether a value is being assigned.
// A read-only property raises "Attempt to call undefined setter for
// property %s" on assignment.
bool CheckPropertyCall(lua_State* L, const char* type, void** self, bool writable);

struct Member {
    const char* name;
    lua_CFunction function;
    bool property;
};
// Creates the metatype with its members (in order) and a __gc that runs
// T's destructor (gc: Collect<T>, a closure over the type's name).
void CreateMetaType(lua_State* L, const char* type, const Member* members, lua_CFunction gc);

// Finalises a value of the type named by upvalue 1, once; any other value
// is refused, so that no other memory is taken for a T.
template <typename T>
int Collect(lua_State* L) {
    T* value = static_cast<T*>(Test(L, 1, lua_tostring(L, lua_upvalueindex(1))));
    if (!value)
        return luaL_argerror(L, 1, "a value of the type expected");
    value->~T();
    lua_pushnil(L);
    lua_setmetatable(L, 1);
    return 0;
}

// Refuses a mod, naming the function: the player's bindings and controls are
// the game's to change and save (its Controls screen), since the next save of
// the settings keeps them for every later start. The C function running must
// be an asker (LuaRights::Asking).
void RequireGame(LuaRights::Asker L, const char* function);
// Marks the binding of the kind (ActionType or AxisType) that a mod's
// registration made as the mods' own, when the caller is a mod.
void MarkIfModsOwn(LuaRights::Asker L, const char* kind, const std::string& id);
// A press or value set by a script acts as the player's input would (the
// console's key opens the console, the fire key fires): a mod gives it only
// to bindings a mod registered; any other refuses it, naming the function.
void RequireGameOrModsOwn(LuaRights::Asker L, const char* kind, const std::string& id);

// The input manager the module serves (Cv::input); a Lua error while the
// program has none.
Input::Manager* Manager(lua_State* L);

// Registration of each value type's members (LuaInput.cpp orders them).
void RegisterCallback(lua_State* L);
void RegisterActionAndAxis(lua_State* L);
void RegisterJoystick(lua_State* L);
void RegisterFrame(lua_State* L);

} // namespace LuaInputValues

template <typename T, typename... Args>
T* LuaInputValues::Push(lua_State* L, const char* type, Args&&... args) {
    T* object = new (lua_newuserdata(L, sizeof(T))) T(std::forward<Args>(args)...);
    luaL_getsubtable(L, LUA_REGISTRYINDEX, "LuaMetaTypes");
    lua_getfield(L, -1, type);
    lua_setmetatable(L, -3);
    lua_pop(L, 1);
    return object;
}
