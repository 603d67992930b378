/*
 * Builds the script module "Input" and holds the functions behind it. Register fills the module
 * and its key table, creates the callback registry and then has the value types registered; from
 * then on each function reads its Lua arguments, goes to the input manager or the joystick list,
 * and pushes plain values or handles. An action or axis handle carries an id, so the binding data
 * itself stays with the manager. Functions that take a LuaRights::Asker enter the module through
 * LuaRights::Asking, while the others are plain Lua functions. Uninit has to run while the Lua
 * state is still open.
 */
#include "bindings/LuaInput.h"

#include <iterator>
#include <string>

#include <SDL.h>

#include "app/Joystick.h"
#include "bindings/LuaInputCallbacks.h"
#include "bindings/LuaInputForms.h"
#include "bindings/LuaInputValues.h"
#include "core/Log.h"
#include "lua/LuaObject.h"
#include "lua/LuaRights.h"
#include "lua/LuaRun.h"

using namespace LuaInputValues;

namespace {

// One row of the key table: the field name a script uses and the SDL keycode it yields. For
// example keys.a is 97, the number a script puts in the "key" field of a key binding.
struct KeyName {
    const char* name;
    SDL_Keycode code;
};

// The module's "keys" table: lower-case SDL key names without their prefix.
const KeyName s_keyNames[] = {
    {"exclaim", SDLK_EXCLAIM},
    {"quotedbl", SDLK_QUOTEDBL},
    {"hash", SDLK_HASH},
    {"percent", SDLK_PERCENT},
    {"dollar", SDLK_DOLLAR},
    {"ampersand", SDLK_AMPERSAND},
    {"quote", SDLK_QUOTE},
    {"leftparen", SDLK_LEFTPAREN},
    {"rightparen", SDLK_RIGHTPAREN},
    {"asterisk", SDLK_ASTERISK},
    {"plus", SDLK_PLUS},
    {"comma", SDLK_COMMA},
    {"minus", SDLK_MINUS},
    {"period", SDLK_PERIOD},
    {"slash", SDLK_SLASH},
    {"colon", SDLK_COLON},
    {"semicolon", SDLK_SEMICOLON},
    {"less", SDLK_LESS},
    {"equals", SDLK_EQUALS},
    {"greater", SDLK_GREATER},
    {"question", SDLK_QUESTION},
    {"at", SDLK_AT},
    {"leftbracket", SDLK_LEFTBRACKET},
    {"backslash", SDLK_BACKSLASH},
    {"rightbracket", SDLK_RIGHTBRACKET},
    {"caret", SDLK_CARET},
    {"underscore", SDLK_UNDERSCORE},
    {"backquote", SDLK_BACKQUOTE},
    {"return", SDLK_RETURN},
    {"escape", SDLK_ESCAPE},
    {"backspace", SDLK_BACKSPACE},
    {"tab", SDLK_TAB},
    {"space", SDLK_SPACE},
    {"capslock", SDLK_CAPSLOCK},
    {"printscreen", SDLK_PRINTSCREEN},
    {"scrolllock", SDLK_SCROLLLOCK},
    {"pause", SDLK_PAUSE},
    {"insert", SDLK_INSERT},
    {"home", SDLK_HOME},
    {"pageup", SDLK_PAGEUP},
    {"delete", SDLK_DELETE},
    {"end", SDLK_END},
    {"pagedown", SDLK_PAGEDOWN},
    {"right", SDLK_RIGHT},
    {"left", SDLK_LEFT},
    {"down", SDLK_DOWN},
    {"up", SDLK_UP},
    {"numlockclear", SDLK_NUMLOCKCLEAR},
    {"kp_divide", SDLK_KP_DIVIDE},
    {"kp_multiply", SDLK_KP_MULTIPLY},
    {"kp_minus", SDLK_KP_MINUS},
    {"kp_plus", SDLK_KP_PLUS},
    {"kp_enter", SDLK_KP_ENTER},
    {"kp_1", SDLK_KP_1},
    {"kp_2", SDLK_KP_2},
    {"kp_3", SDLK_KP_3},
    {"kp_4", SDLK_KP_4},
    {"kp_5", SDLK_KP_5},
    {"kp_6", SDLK_KP_6},
    {"kp_7", SDLK_KP_7},
    {"kp_8", SDLK_KP_8},
    {"kp_9", SDLK_KP_9},
    {"kp_0", SDLK_KP_0},
    {"kp_period", SDLK_KP_PERIOD},
    {"lctrl", SDLK_LCTRL},
    {"lshift", SDLK_LSHIFT},
    {"lalt", SDLK_LALT},
    {"lgui", SDLK_LGUI},
    {"rctrl", SDLK_RCTRL},
    {"rshift", SDLK_RSHIFT},
    {"ralt", SDLK_RALT},
    {"rgui", SDLK_RGUI},
    {"f1", SDLK_F1},
    {"f2", SDLK_F2},
    {"f3", SDLK_F3},
    {"f4", SDLK_F4},
    {"f5", SDLK_F5},
    {"f6", SDLK_F6},
    {"f7", SDLK_F7},
    {"f8", SDLK_F8},
    {"f9", SDLK_F9},
    {"f10", SDLK_F10},
    {"f11", SDLK_F11},
    {"f12", SDLK_F12},
    {"a", SDLK_a},
    {"b", SDLK_b},
    {"c", SDLK_c},
    {"d", SDLK_d},
    {"e", SDLK_e},
    {"f", SDLK_f},
    {"g", SDLK_g},
    {"h", SDLK_h},
    {"i", SDLK_i},
    {"j", SDLK_j},
    {"k", SDLK_k},
    {"l", SDLK_l},
    {"m", SDLK_m},
    {"n", SDLK_n},
    {"o", SDLK_o},
    {"p", SDLK_p},
    {"q", SDLK_q},
    {"r", SDLK_r},
    {"s", SDLK_s},
    {"t", SDLK_t},
    {"u", SDLK_u},
    {"v", SDLK_v},
    {"w", SDLK_w},
    {"x", SDLK_x},
    {"y", SDLK_y},
    {"z", SDLK_z},
    {"0", SDLK_0},
    {"1", SDLK_1},
    {"2", SDLK_2},
    {"3", SDLK_3},
    {"4", SDLK_4},
    {"5", SDLK_5},
    {"6", SDLK_6},
    {"7", SDLK_7},
    {"8", SDLK_8},
    {"9", SDLK_9},
};

// Functions that build C++ values read all their Lua arguments first, so
// that an argument error never jumps over a live object.

int l_enable_bindings(lua_State* L) {
    // A call without arguments enables the bindings. An explicit nil counts as an argument and is
    // false, so EnableBindings(nil) disables them.
    Manager(L)->enableBindings = lua_gettop(L) == 0 || lua_toboolean(L, 1);
    return 0;
}

// Appends one handle per binding of the group to the table on top of the stack, at keys 1, 2, 3
// and so on. The caller must have left that table on top; rawseti pops each handle, so the table
// is on top again afterwards. A type other than Axis is pushed as an action.
void PushValuesOfGroup(lua_State* L, const Input::BindingGroup& group) {
    int i = 0;
    for (const auto& [id, type] : group) {
        if (type == Input::BindingType::Axis)
            Push<LuaInputAxis>(L, AxisType, id);
        else
            Push<LuaInputAction>(L, ActionType, id);
        lua_rawseti(L, -2, ++i);
    }
}

// Returns an array of pages, each holding its groups in its array part, and each group its handles
// likewise; "id" and "type" sit beside the array entries. The tables are new on every call, so a
// script that edits them does not rearrange the manager's pages.
int l_get_binding_pages(lua_State* L) {
    lua_newtable(L);
    int pageIndex = 0;
    for (const auto& [pageId, page] : Manager(L)->bindingPages) {
        lua_newtable(L);
        lua_pushlstring(L, pageId.data(), pageId.size());
        lua_setfield(L, -2, "id");
        lua_pushliteral(L, "page");
        lua_setfield(L, -2, "type");
        int groupIndex = 0;
        for (const auto& [groupId, group] : page) {
            lua_newtable(L);
            lua_pushlstring(L, groupId.data(), groupId.size());
            lua_setfield(L, -2, "id");
            lua_pushliteral(L, "group");
            lua_setfield(L, -2, "type");
            PushValuesOfGroup(L, group);
            // The finished group table is on top and its page just below, so this stores the group
            // in the page and pops it. Page tables go into the result the same way.
            lua_rawseti(L, -2, ++groupIndex);
        }
        lua_rawseti(L, -2, ++pageIndex);
    }
    return 1;
}

// Copies by length, so a string with embedded zeros arrives whole. The argument is checked before
// the std::string exists; a wrong type therefore raises its error with nothing to destroy.
std::string CheckString(lua_State* L, int index) {
    size_t len = 0;
    const char* text = luaL_checklstring(L, index, &len);
    return std::string(text, len);
}

// Makes the handle from the id alone; the binding is looked up when the handle is used. Checking
// the argument first means that CheckString cannot raise a type error while Push is being
// prepared.
int l_get_action_binding(lua_State* L) {
    luaL_checkstring(L, 1);
    Push<LuaInputAction>(L, ActionType, CheckString(L, 1));
    return 1;
}

int l_get_axis_binding(lua_State* L) {
    luaL_checkstring(L, 1);
    Push<LuaInputAxis>(L, AxisType, CheckString(L, 1));
    return 1;
}

// The group named by a path "page.group[.more]"; runs of dots separate like
// one. A path without a group is refused (there is nowhere to list the id).
Input::BindingGroup* GroupOfPath(lua_State* L, const char* function) {
    // Only this plain pointer leaves the inner block. The strings are destroyed at its end, before
    // luaL_error can jump out of the function.
    Input::BindingGroup* group = nullptr;
    {
        const std::string path = CheckString(L, 2);
        std::string pieces[2];
        int count = 0;
        // Collects at most two non-empty pieces. With "..ship..fire.x" the two leading dots give
        // empty pieces that are skipped, then "ship" and "fire" are stored and the loop stops
        // before "x". With "ship." only one piece is found, so the path is refused.
        for (size_t at = 0; at < path.size() && count < 2;) {
            const size_t dot = path.find('.', at);
            const size_t end = dot == std::string::npos ? path.size() : dot;
            if (end > at)
                pieces[count++] = path.substr(at, end - at);
            at = end + 1;
        }
        // Indexing creates the page and the group when they do not exist yet, so registering a
        // binding is also how new pages come about. The pointer refers to the manager's own group,
        // to which the caller then adds the id.
        if (count == 2)
            group = &Manager(L)->bindingPages[pieces[0]][pieces[1]];
    }
    if (!group)
        luaL_error(L, "%s: group path '%s' names no page and group", function, lua_tostring(L, 2));
    return group;
}

// Argument index read as a chord when present and not nil.
InputBindings::KeyChord OptionalChord(lua_State* L, int index) {
    // The count is tested before the nil, so an argument left out and an explicit nil both give a
    // default chord. That lets a script pass nil for the first chord and still set the second.
    if (lua_gettop(L) >= index && !lua_isnil(L, index))
        return LuaInputForms::PullKeyChord(L, index);
    return {};
}

// Registers an action once and returns its handle in either case. If the id exists, the chords
// passed are ignored and the present binding is kept, so a script may repeat the call.
int l_register_action_binding(LuaRights::Asker L) {
    const char* id = luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    if (Manager(L)->HasActionBinding(id)) {
        Log::Info("LuaInput: action binding {} already exists, not overwriting.", id);
    } else {
        Input::BindingGroup* group = GroupOfPath(L, "RegisterActionBinding");
        const InputBindings::KeyChord binding = OptionalChord(L, 3);
        const InputBindings::KeyChord binding2 = OptionalChord(L, 4);
        Manager(L)->AddActionBinding(CheckString(L, 1), *group, InputBindings::Action(binding, binding2));
        // The id is marked only when this call has created the binding. Registering an existing id
        // must not mark it, because SetPressed and SetReleased later consult that ownership
        // through RequireGameOrModsOwn.
        MarkIfModsOwn(L, ActionType, CheckString(L, 1));
    }
    Push<LuaInputAction>(L, ActionType, CheckString(L, 1));
    return 1;
}

// Works like l_register_action_binding, with a positive chord, a negative chord and an optional
// joystick axis as arguments 3 to 5. An axis left out or nil stays a default JoyAxis.
int l_register_axis_binding(LuaRights::Asker L) {
    const char* id = luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    if (Manager(L)->HasAxisBinding(id)) {
        Log::Info("LuaInput: axis binding {} already exists, not overwriting.", id);
    } else {
        Input::BindingGroup* group = GroupOfPath(L, "RegisterAxisBinding");
        const InputBindings::KeyChord positive = OptionalChord(L, 3);
        const InputBindings::KeyChord negative = OptionalChord(L, 4);
        InputBindings::JoyAxis axis;
        if (lua_gettop(L) >= 5 && !lua_isnil(L, 5))
            axis = LuaInputForms::PullJoyAxis(L, 5);
        Manager(L)->AddAxisBinding(CheckString(L, 1), *group, InputBindings::Axis(axis, positive, negative));
        MarkIfModsOwn(L, AxisType, CheckString(L, 1));
    }
    Push<LuaInputAxis>(L, AxisType, CheckString(L, 1));
    return 1;
}

// Test yields null for a value of another type instead of raising an error, so the argument can be
// tried first as an action and then as an axis. A value that is neither is ignored. The id serves
// both to find the binding and as the name it is saved under.
int l_save_binding(LuaRights::Asker L) {
    RequireGame(L, "Input.SaveBinding");
    if (auto* action = static_cast<LuaInputAction*>(Test(L, 1, ActionType)))
        Manager(L)->SaveBinding(*Manager(L)->GetActionBinding(action->id), action->id);
    else if (auto* axis = static_cast<LuaInputAxis*>(Test(L, 1, AxisType)))
        Manager(L)->SaveBinding(*Manager(L)->GetAxisBinding(axis->id), axis->id);
    return 0;
}

int l_get_key_name(lua_State* L) {
    // SDL keeps ownership of the returned text and may reuse its buffer; lua_pushstring copies it
    // at once.
    lua_pushstring(L, SDL_GetKeyName(SDL_Keycode(luaL_checkinteger(L, 1))));
    return 1;
}

int l_get_mouse_y_inverted(lua_State* L) {
    lua_pushboolean(L, Manager(L)->mouseYInverted);
    return 1;
}

int l_set_mouse_y_inverted(LuaRights::Asker L) {
    RequireGame(L, "Input.SetMouseYInverted");
    // Only a missing argument is an error. An explicit nil passes the count and is stored as
    // false.
    if (lua_gettop(L) < 1)
        return luaL_error(L, "SetMouseYInverted takes one boolean argument");
    Manager(L)->SetMouseYInverted(lua_toboolean(L, 1) != 0);
    return 0;
}

int l_get_mouse_captured(lua_State* L) {
    lua_pushboolean(L, Manager(L)->mouseCaptured);
    return 1;
}

// The name is required, while the modal flag is false when left out. Both are read before the
// frame object is built.
int l_create_input_frame(lua_State* L) {
    luaL_checkstring(L, 1);
    const bool modal = lua_gettop(L) >= 2 && lua_toboolean(L, 2);
    Push<LuaInputFrame>(L, FrameType, Input::InputFrame(Manager(L), CheckString(L, 1), modal));
    return 1;
}

int l_disconnect_callback(lua_State* L) {
    // The function is read at index 2, which fits a colon call where the module is argument 1.
    // With fewer than two arguments nothing happens.
    if (lua_gettop(L) >= 2)
        LuaInputCallbacks::Disconnect(L, 2);
    return 0;
}

// Joysticks: an index is a position in the list of records, from 0.

int JoystickIndex(lua_State* L) {
    const lua_Integer index = luaL_checkinteger(L, 1);
    // The range is tested on the full lua_Integer before the cast to int; a huge number is thus
    // rejected rather than cut down to a valid index.
    return index >= 0 && size_t(index) < Input::GetJoysticks().size() ? int(index) : -1;
}

int l_get_joystick_count(lua_State* L) {
    lua_pushinteger(L, lua_Integer(Input::GetJoysticks().size()));
    return 1;
}

int l_get_joystick_name(lua_State* L) {
    const int index = JoystickIndex(L);
    if (index < 0)
        lua_pushnil(L);
    else
        lua_pushstring(L, Input::JoystickName(index).c_str());
    return 1;
}

// False means either an index out of range or a record whose joystick pointer is null. Such a
// record still counts in GetJoystickCount.
int l_is_joystick_connected(lua_State* L) {
    const int index = JoystickIndex(L);
    lua_pushboolean(L, index >= 0 && Input::GetJoysticks()[size_t(index)].joystick != nullptr);
    return 1;
}

int l_get_joystick(lua_State* L) {
    const int index = JoystickIndex(L);
    if (index < 0)
        lua_pushnil(L);
    else
        Push<LuaJoystickInfo>(L, JoystickType, index);
    return 1;
}

int l_save_joystick_config(LuaRights::Asker L) {
    RequireGame(L, "Input.SaveJoystickConfig");
    const int index = JoystickIndex(L);
    // An index out of range saves nothing and raises no error.
    if (index >= 0)
        Input::SaveJoystickConfig(index, Manager(L)->config);
    return 0;
}

int l_get_joystick_enabled(lua_State* L) {
    lua_pushboolean(L, Manager(L)->joystickEnabled);
    return 1;
}

int l_set_joystick_enabled(LuaRights::Asker L) {
    RequireGame(L, "Input.SetJoystickEnabled");
    if (lua_gettop(L) < 1)
        return luaL_error(L, "SetJoystickEnabled takes one boolean argument");
    Manager(L)->SetJoystickEnabled(lua_toboolean(L, 1) != 0);
    return 0;
}

} // namespace

namespace LuaInput {

// Leaves the stack as it found it, whatever the helpers push. The callback registry is created
// here, before any script can connect, because a connection made without it is undone at once.
void Register(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"EnableBindings", l_enable_bindings},
        {"GetBindingPages", l_get_binding_pages},
        {"GetActionBinding", l_get_action_binding},
        {"GetAxisBinding", l_get_axis_binding},
        {"RegisterActionBinding", LuaRights::Asking<l_register_action_binding>},
        {"RegisterAxisBinding", LuaRights::Asking<l_register_axis_binding>},
        {"SaveBinding", LuaRights::Asking<l_save_binding>},
        {"GetKeyName", l_get_key_name},
        {"GetMouseYInverted", l_get_mouse_y_inverted},
        {"SetMouseYInverted", LuaRights::Asking<l_set_mouse_y_inverted>},
        {"GetMouseCaptured", l_get_mouse_captured},
        {"CreateInputFrame", l_create_input_frame},
        {"DisconnectCallback", l_disconnect_callback},
        {"GetJoystickCount", l_get_joystick_count},
        {"GetJoystickName", l_get_joystick_name},
        {"IsJoystickConnected", l_is_joystick_connected},
        {"GetJoystick", l_get_joystick},
        {"SaveJoystickConfig", LuaRights::Asking<l_save_joystick_config>},
        {"GetJoystickEnabled", l_get_joystick_enabled},
        {"SetJoystickEnabled", LuaRights::Asking<l_set_joystick_enabled>},
        {nullptr, nullptr},
    };
    static const luaL_Reg noAttributes[] = {{nullptr, nullptr}};
    const int top = lua_gettop(L);

    Lua::GetOrCreateCoreImport(L, "Input");
    LuaObjectBase::CreateObject(functions, noAttributes, nullptr);
    // An absolute index, so the module can still be addressed while the key table and its name lie
    // above it.
    const int module = lua_gettop(L);

    lua_createtable(L, 0, int(std::size(s_keyNames)));
    for (const KeyName& key : s_keyNames) {
        lua_pushinteger(L, key.code);
        lua_setfield(L, -2, key.name);
    }
    // The table is already on the stack, but rawset wants the key below the value, hence the
    // insert.
    lua_pushliteral(L, "keys");
    lua_insert(L, -2);
    lua_rawset(L, module);
    // The module is on top with its key and the receiving table below it, so this stores the
    // module there and pops both key and module.
    lua_rawset(L, -3);

    LuaInputCallbacks::InitRegistry(L);
    RegisterCallback(L);
    RegisterActionAndAxis(L);
    RegisterJoystick(L);
    RegisterFrame(L);
    lua_settop(L, top);
}

// The connected slots hold references into this Lua state, while the signals belong to the
// manager's actions and axes. Slots left connected would reach into a closed state.
void Uninit(lua_State* L) {
    LuaInputCallbacks::Uninit(L);
}

} // namespace LuaInput
