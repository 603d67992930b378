/*
 * Converts key bindings, chords and joystick axes between C++ values and Lua tables. The Push
 * functions and SetKeyBindingField write the field names that the Pull functions read, so a table
 * read from a property can be assigned back. Chords are built from three key bindings, each in its
 * own nested table.
 */
#include "bindings/LuaInputForms.h"

using InputBindings::JoyAxis;
using InputBindings::KeyBinding;
using InputBindings::KeyChord;

namespace {

// t[field] read as an integer; a missing or non-numeric field raises the
// integer argument error.
lua_Integer CheckIntegerField(lua_State* L, int table, const char* field) {
    lua_getfield(L, table, field);
    const lua_Integer value = luaL_checkinteger(L, -1);
    lua_pop(L, 1);
    return value;
}

// Only nil and false fail this test. Zero is truthy in Lua, so button = 0 still selects a joystick
// button.
bool FieldIsTruthy(lua_State* L, int table, const char* field) {
    lua_getfield(L, table, field);
    const bool truthy = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return truthy;
}

void SetIntegerField(lua_State* L, int table, const char* field, lua_Integer value) {
    lua_pushinteger(L, value);
    lua_setfield(L, table, field);
}

} // namespace

namespace LuaInputForms {

// A disabled binding leaves the field unset, so a script reads nil there.
void SetKeyBindingField(lua_State* L, int tableIndex, const char* field, const KeyBinding& binding) {
    if (!binding.Enabled())
        return;
    // Made absolute before the new table is pushed; otherwise an index of -1 would then mean the
    // new table.
    tableIndex = lua_absindex(L, tableIndex);
    lua_newtable(L);
    const int t = lua_gettop(L);
    switch (binding.type) {
    case KeyBinding::KeyboardKey:
        SetIntegerField(L, t, "key", binding.key);
        break;
    case KeyBinding::JoystickButton:
        SetIntegerField(L, t, "joystick", binding.joystick);
        SetIntegerField(L, t, "button", binding.button);
        break;
    case KeyBinding::JoystickHat:
        SetIntegerField(L, t, "joystick", binding.joystick);
        SetIntegerField(L, t, "hat", binding.hat);
        SetIntegerField(L, t, "dir", binding.dir);
        break;
    case KeyBinding::MouseButton:
        SetIntegerField(L, t, "mouse", binding.mouse);
        break;
    }
    lua_setfield(L, tableIndex, field);
}

// Anything but a table gives a default binding, as does a table with none of the deciding fields.
// If both "key" and "mouse" are present, "key" wins.
KeyBinding PullKeyBinding(lua_State* L, int index) {
    if (!lua_istable(L, index))
        return {};
    const int t = lua_absindex(L, index);
    // The first truthy field of these decides the kind.
    if (FieldIsTruthy(L, t, "key"))
        return KeyBinding::Key(SDL_Keycode(int32_t(CheckIntegerField(L, t, "key"))));
    if (FieldIsTruthy(L, t, "button")) {
        // Read in its own statement because C++ does not fix the order of function arguments. A
        // missing joystick is therefore reported before a bad button.
        const auto joystick = uint16_t(CheckIntegerField(L, t, "joystick"));
        return KeyBinding::JoyButton(joystick, uint8_t(CheckIntegerField(L, t, "button")));
    }
    if (FieldIsTruthy(L, t, "hat")) {
        const auto joystick = uint16_t(CheckIntegerField(L, t, "joystick"));
        const auto hat = uint8_t(CheckIntegerField(L, t, "hat"));
        return KeyBinding::JoyHat(joystick, hat, uint8_t(CheckIntegerField(L, t, "dir")));
    }
    if (FieldIsTruthy(L, t, "mouse"))
        return KeyBinding::Mouse(uint8_t(CheckIntegerField(L, t, "mouse")));
    return {};
}

void PushKeyChord(lua_State* L, const KeyChord& chord) {
    lua_newtable(L);
    const int t = lua_gettop(L);
    // Information for scripts only: PullKeyChord does not read "enabled" back.
    lua_pushboolean(L, chord.Enabled());
    lua_setfield(L, t, "enabled");
    SetKeyBindingField(L, t, "activator", chord.activator);
    SetKeyBindingField(L, t, "modifier1", chord.modifier1);
    SetKeyBindingField(L, t, "modifier2", chord.modifier2);
}

KeyChord PullKeyChord(lua_State* L, int index) {
    KeyChord chord;
    if (!lua_istable(L, index))
        return chord;
    const int t = lua_absindex(L, index);
    const char* const fields[] = {"activator", "modifier1", "modifier2"};
    KeyBinding* const bindings[] = {&chord.activator, &chord.modifier1, &chord.modifier2};
    for (int i = 0; i < 3; ++i) {
        // A missing field arrives as nil and becomes a default binding, so { activator = { key =
        // 97 } } is a complete chord without modifiers.
        lua_getfield(L, t, fields[i]);
        *bindings[i] = PullKeyBinding(L, -1);
        lua_pop(L, 1);
    }
    return chord;
}

void PushJoyAxis(lua_State* L, const JoyAxis& axis) {
    if (!axis.Enabled()) {
        lua_pushnil(L);
        return;
    }
    lua_newtable(L);
    const int t = lua_gettop(L);
    SetIntegerField(L, t, "joystick", axis.joystick);
    SetIntegerField(L, t, "axis", axis.axis);
    SetIntegerField(L, t, "direction", axis.direction);
}

// A table must have all three integers: { joystick = 0, axis = 1 } raises an error at "direction".
// The signed cast there preserves a value of -1.
JoyAxis PullJoyAxis(lua_State* L, int index) {
    JoyAxis axis;
    if (!lua_istable(L, index))
        return axis;
    const int t = lua_absindex(L, index);
    axis.joystick = uint16_t(CheckIntegerField(L, t, "joystick"));
    axis.axis = uint8_t(CheckIntegerField(L, t, "axis"));
    axis.direction = int8_t(CheckIntegerField(L, t, "direction"));
    return axis;
}

} // namespace LuaInputForms
