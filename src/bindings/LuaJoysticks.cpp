// The value type "LuaJoystickInfo": one joystick record, read again by index
// on every use. Button, hat and axis numbers out of range answer false or 0.

#include "app/Joystick.h"
#include "bindings/LuaFiniteArgs.h"
#include "bindings/LuaInputValues.h"

using namespace LuaInputValues;

namespace {

// The record of a value; null for an index the list does not have.
Input::JoystickInfo* RecordOf(const LuaJoystickInfo* value) {
    // The pointer leads into the joystick vector itself, so it is good only until that list
    // changes. Fetch it anew in each call and never store it.
    std::vector<Input::JoystickInfo>& joysticks = Input::GetJoysticks();
    return value->index >= 0 && size_t(value->index) < joysticks.size() ? &joysticks[size_t(value->index)]
                                                                        : nullptr;
}

// A wrong self raises an error, but a proper value whose index is no longer in the list gives
// null, which the callers must handle.
Input::JoystickInfo* CheckRecord(lua_State* L, int params) {
    return RecordOf(static_cast<LuaJoystickInfo*>(CheckMethodSelf(L, JoystickType, params)));
}

Input::JoystickInfo* PropertyRecord(lua_State* L) {
    void* self = nullptr;
    CheckPropertyCall(L, JoystickType, &self, false);
    return RecordOf(static_cast<LuaJoystickInfo*>(self));
}

// Argument 2 as an unsigned number below count, or -1.
int CheckNumber(lua_State* L, size_t count) {
    // Numbers count from 0, unlike Lua's arrays: with count 4, 0 to 3 pass while 4 and -1 give -1.
    // An argument that is not an integer raises an error instead.
    const lua_Integer n = luaL_checkinteger(L, 2);
    return n >= 0 && size_t(n) < count ? int(n) : -1;
}

int l_name(lua_State* L) {
    const Input::JoystickInfo* record = PropertyRecord(L);
    lua_pushstring(L, record ? record->name.c_str() : "");
    return 1;
}

int l_num_buttons(lua_State* L) {
    const Input::JoystickInfo* record = PropertyRecord(L);
    lua_pushinteger(L, record ? lua_Integer(record->buttons.size()) : 0);
    return 1;
}

int l_num_hats(lua_State* L) {
    const Input::JoystickInfo* record = PropertyRecord(L);
    lua_pushinteger(L, record ? lua_Integer(record->hats.size()) : 0);
    return 1;
}

int l_num_axes(lua_State* L) {
    const Input::JoystickInfo* record = PropertyRecord(L);
    lua_pushinteger(L, record ? lua_Integer(record->axes.size()) : 0);
    return 1;
}

int l_get_button_state(lua_State* L) {
    const Input::JoystickInfo* record = CheckRecord(L, 1);
    // A missing record counts as having 0 buttons, so b is then -1 and the test below stops before
    // it touches the null record. The hat and axis lookups rely on the same rule.
    const int b = CheckNumber(L, record ? record->buttons.size() : 0);
    lua_pushboolean(L, b >= 0 && record->buttons[size_t(b)]);
    return 1;
}

int l_get_hat_state(lua_State* L) {
    const Input::JoystickInfo* record = CheckRecord(L, 1);
    const int h = CheckNumber(L, record ? record->hats.size() : 0);
    // Any nonzero hat state answers true; the direction is not passed on.
    lua_pushboolean(L, h >= 0 && record->hats[size_t(h)] != 0);
    return 1;
}

// The axis named by argument 2, or null.
Input::JoystickAxisState* CheckJoystickAxis(lua_State* L, int params) {
    // The count covers what follows self: 1 for the getters (axis), 2 for the setters (axis and
    // value).
    Input::JoystickInfo* record = CheckRecord(L, params);
    const int a = CheckNumber(L, record ? record->axes.size() : 0);
    return a >= 0 ? &record->axes[size_t(a)] : nullptr;
}

// The field is a template argument, so each instance is a separate plain C function that can stand
// in the member table. A missing axis reads as 0, which a script cannot tell from a real 0.
template <float Input::JoystickAxisState::*Field>
int GetAxisNumber(lua_State* L) {
    const Input::JoystickAxisState* axis = CheckJoystickAxis(L, 1);
    lua_pushnumber(L, axis ? axis->*Field : 0.0f);
    return 1;
}

template <float Input::JoystickAxisState::*Field>
int SetAxisNumber(LuaRights::Asker L) {
    // The rights check comes before any argument is looked at, so a mod gets the refusal whatever
    // it passes.
    RequireGame(L, MemberName(L));
    Input::JoystickAxisState* axis = CheckJoystickAxis(L, 2);
    // The axis response of a NaN dead zone or curve is NaN, which would
    // reach the ship's controls.
    const float value = LuaFiniteArgs::CheckFloat(L, 3, "value");
    // The value has been checked by now even when the axis is missing, so a bad number raises an
    // error and leaves the axis unchanged. A good number for a missing axis is dropped, and the
    // false pushed below reports it.
    if (axis)
        axis->*Field = value;
    lua_pushboolean(L, axis != nullptr);
    return 1;
}

int l_get_axis_zero_to_one(lua_State* L) {
    const Input::JoystickAxisState* axis = CheckJoystickAxis(L, 1);
    lua_pushboolean(L, axis && axis->zeroToOne);
    return 1;
}

int l_set_axis_zero_to_one(LuaRights::Asker L) {
    RequireGame(L, MemberName(L));
    Input::JoystickAxisState* axis = CheckJoystickAxis(L, 2);
    // Lua's truth rules apply: only false and nil clear the flag, so the number 0 sets it. The
    // argument must be present, though an explicit nil will do.
    if (axis)
        axis->zeroToOne = lua_toboolean(L, 3) != 0;
    lua_pushboolean(L, axis != nullptr);
    return 1;
}

} // namespace

namespace LuaInputValues {

void RegisterJoystick(lua_State* L) {
    using S = Input::JoystickAxisState;
    // The setters take an Asker, which RequireGame needs, and so go in through LuaRights::Asking;
    // the getters are open to mods and stand as they are. GetAxisValue has no setter beside it.
    static const Member members[] = {
        {"name", l_name, true},
        {"numButtons", l_num_buttons, true},
        {"numHats", l_num_hats, true},
        {"numAxes", l_num_axes, true},
        {"GetButtonState", l_get_button_state, false},
        {"GetHatState", l_get_hat_state, false},
        {"GetAxisValue", GetAxisNumber<&S::value>, false},
        {"GetAxisDeadzone", GetAxisNumber<&S::deadzone>, false},
        {"SetAxisDeadzone", LuaRights::Asking<SetAxisNumber<&S::deadzone>>, false},
        {"GetAxisCurve", GetAxisNumber<&S::curve>, false},
        {"SetAxisCurve", LuaRights::Asking<SetAxisNumber<&S::curve>>, false},
        {"GetAxisZeroToOne", l_get_axis_zero_to_one, false},
        {"SetAxisZeroToOne", LuaRights::Asking<l_set_axis_zero_to_one>, false},
        {nullptr, nullptr, false},
    };
    CreateMetaType(L, JoystickType, members, Collect<LuaJoystickInfo>);
}

} // namespace LuaInputValues
