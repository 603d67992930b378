// The value types "LuaInputAction" and "LuaInputAxis": a script's handle on
// one action or axis of the input manager, found again by id on every use.

#include "bindings/LuaFiniteArgs.h"
#include "bindings/LuaInputCallbacks.h"
#include "bindings/LuaInputForms.h"
#include "bindings/LuaInputValues.h"

using InputBindings::KeyChord;
using namespace LuaInputValues;

namespace {

// Looks the action up anew for each call. A script may keep its handle for long, so the handle
// stores the id and the pointer found here is used only within the current call.
InputBindings::Action* ActionOf(lua_State* L, const LuaInputAction* value) {
    return Manager(L)->GetActionBinding(value->id);
}

InputBindings::Axis* AxisOf(lua_State* L, const LuaInputAxis* value) {
    return Manager(L)->GetAxisBinding(value->id);
}

// Assigning an equal chord keeps its run-time state (a held key stays held);
// another chord replaces it with its state cleared and makes the manager
// rebuild its lookup.
void ReplaceChord(lua_State* L, KeyChord& chord, const KeyChord& replacement) {
    if (chord.activator == replacement.activator && chord.modifier1 == replacement.modifier1 &&
        chord.modifier2 == replacement.modifier2)
        return;
    chord = replacement;
    chord.active = false;
    // Queued bits are 1 for a press and 2 for a release. They are cleared so that events of the
    // old keys are not reported for the new ones.
    chord.queuedEvents = 0;
    Manager(L)->frameListChanged = true;
}

// The id property of both types: what the handle stands for, which no script
// changes (a changed id would make SaveBinding write any key, of any size).
template <typename T>
int IdProperty(lua_State* L, const char* type) {
    // The final false and the unused result make this a read-only property. Properties that accept
    // assignment pass true and branch on the result.
    void* self = nullptr;
    CheckPropertyCall(L, type, &self, false);
    // A reference rather than a copy: if lua_pushlstring runs out of memory and raises an error,
    // no local string is skipped over.
    const std::string& id = static_cast<T*>(self)->id;
    lua_pushlstring(L, id.data(), id.size());
    return 1;
}

int TypeProperty(lua_State* L, const char* type, const char* name) {
    void* self = nullptr;
    CheckPropertyCall(L, type, &self, false);
    lua_pushstring(L, name);
    return 1;
}

// Serves both "binding" and "binding2"; the member pointer selects the chord. A true result from
// CheckPropertyCall means an assignment with the new value at index 2, otherwise the property is
// being read.
template <typename T, KeyChord InputBindings::Action::*Chord>
int ActionChordProperty(LuaRights::Asker L) {
    void* self = nullptr;
    if (CheckPropertyCall(L, ActionType, &self, true)) {
        RequireGame(L, MemberName(L));
        // The new chord is read completely before the action is touched. If a field raises an
        // error, the old chord remains as it was. Assigning nil gives a default chord.
        const KeyChord chord = LuaInputForms::PullKeyChord(L, 2);
        ReplaceChord(L, ActionOf(L, static_cast<T*>(self))->*Chord, chord);
        return 0;
    }
    // A read builds a new table. Changing a field of that table has no effect on the binding until
    // the table is assigned back.
    LuaInputForms::PushKeyChord(L, ActionOf(L, static_cast<T*>(self))->*Chord);
    return 1;
}

// The counterpart for "positive" and "negative" of an axis, with the same order of reading first
// and replacing afterwards.
template <KeyChord InputBindings::Axis::*Chord>
int AxisChordProperty(LuaRights::Asker L) {
    void* self = nullptr;
    if (CheckPropertyCall(L, AxisType, &self, true)) {
        RequireGame(L, MemberName(L));
        const KeyChord chord = LuaInputForms::PullKeyChord(L, 2);
        ReplaceChord(L, AxisOf(L, static_cast<LuaInputAxis*>(self))->*Chord, chord);
        return 0;
    }
    LuaInputForms::PushKeyChord(L, AxisOf(L, static_cast<LuaInputAxis*>(self))->*Chord);
    return 1;
}

// Actions.

int l_action_id(lua_State* L) {
    return IdProperty<LuaInputAction>(L, ActionType);
}

int l_action_type(lua_State* L) {
    return TypeProperty(L, ActionType, "Action");
}

// The params value is the number of arguments expected after the handle: 0 for the queries, 1 for
// OnPressed and OnReleased, which find their function at index 2.
LuaInputAction* CheckAction(lua_State* L, int params = 0) {
    return static_cast<LuaInputAction*>(CheckMethodSelf(L, ActionType, params));
}

int l_action_set_pressed(LuaRights::Asker L) {
    const LuaInputAction* self = CheckAction(L);
    RequireGameOrModsOwn(L, ActionType, self->id);
    InputBindings::Action* action = ActionOf(L, self);
    action->binding.active = true;
    // The bit is added to what is queued. After a release in the same period the value becomes 2 |
    // 1 = 3, and both events remain visible.
    action->binding.queuedEvents |= 1;
    return 0;
}

// Clears the state of the first chord only, so the action can still be active through binding2. A
// press bit already queued stays, and IsJustActive keeps returning true for it.
int l_action_set_released(LuaRights::Asker L) {
    const LuaInputAction* self = CheckAction(L);
    RequireGameOrModsOwn(L, ActionType, self->id);
    InputBindings::Action* action = ActionOf(L, self);
    action->binding.active = false;
    action->binding.queuedEvents |= 2;
    return 0;
}

int l_action_is_active(lua_State* L) {
    const InputBindings::Action* action = ActionOf(L, CheckAction(L));
    lua_pushboolean(L, action->binding.IsActive() || action->binding2.IsActive());
    return 1;
}

int l_action_is_just_active(lua_State* L) {
    const InputBindings::Action* action = ActionOf(L, CheckAction(L));
    // Either chord may supply the press bit. Queues of 2 and 1 give (2 | 1) & 1 = 1, so true; two
    // releases give 2 & 1 = 0, so false.
    lua_pushboolean(L, ((action->binding.queuedEvents | action->binding2.queuedEvents) & 1) != 0);
    return 1;
}

// The function is called without arguments and stays connected until DisconnectCallback or Uninit
// removes it.
int l_action_on_pressed(lua_State* L) {
    InputBindings::Action* action = ActionOf(L, CheckAction(L, 1));
    LuaInputCallbacks::Connect(L, 2, action->onPressed);
    return 0;
}

int l_action_on_released(lua_State* L) {
    InputBindings::Action* action = ActionOf(L, CheckAction(L, 1));
    LuaInputCallbacks::Connect(L, 2, action->onReleased);
    return 0;
}

// Axes.

int l_axis_id(lua_State* L) {
    return IdProperty<LuaInputAxis>(L, AxisType);
}

int l_axis_type(lua_State* L) {
    return TypeProperty(L, AxisType, "Axis");
}

int l_axis_axis(LuaRights::Asker L) {
    void* self = nullptr;
    if (CheckPropertyCall(L, AxisType, &self, true)) {
        RequireGame(L, MemberName(L));
        const InputBindings::JoyAxis axis = LuaInputForms::PullJoyAxis(L, 2);
        AxisOf(L, static_cast<LuaInputAxis*>(self))->axis = axis;
        // Set on every assignment, since there is no comparison with the old axis as there is for
        // chords.
        Manager(L)->frameListChanged = true;
        return 0;
    }
    // A disabled axis reads as nil, and assigning nil stores a default JoyAxis.
    LuaInputForms::PushJoyAxis(L, AxisOf(L, static_cast<LuaInputAxis*>(self))->axis);
    return 1;
}

LuaInputAxis* CheckInputAxis(lua_State* L, int params = 0) {
    return static_cast<LuaInputAxis*>(CheckMethodSelf(L, AxisType, params));
}

// Writes manualValue, whereas GetValue reads value. This call does not change value itself, so a
// script should not expect to read its number back immediately.
int l_axis_set_value(LuaRights::Asker L) {
    LuaInputAxis* self = CheckInputAxis(L, 1);
    RequireGameOrModsOwn(L, AxisType, self->id);
    // The axis clamps the sum to -1..1, which a NaN passes.
    const float value = LuaFiniteArgs::CheckFloat(L, 2, "value");
    AxisOf(L, self)->manualValue = value;
    return 0;
}

int l_axis_get_value(lua_State* L) {
    lua_pushnumber(L, AxisOf(L, CheckInputAxis(L))->value);
    return 1;
}

// The connected function receives the signal's float as its one argument.
int l_axis_on_value_changed(lua_State* L) {
    InputBindings::Axis* axis = AxisOf(L, CheckInputAxis(L, 1));
    LuaInputCallbacks::Connect(L, 2, axis->onValueChanged);
    return 0;
}

} // namespace

namespace LuaInputValues {

// In both tables true marks a property, whose function handles reading and perhaps assignment, and
// false marks a method. A null row ends each table.
void RegisterActionAndAxis(lua_State* L) {
    static const Member actionMembers[] = {
        {"id", l_action_id, true},
        {"type", l_action_type, true},
        {"binding", LuaRights::Asking<ActionChordProperty<LuaInputAction, &InputBindings::Action::binding>>,
         true},
        {"binding2", LuaRights::Asking<ActionChordProperty<LuaInputAction, &InputBindings::Action::binding2>>,
         true},
        {"SetPressed", LuaRights::Asking<l_action_set_pressed>, false},
        {"SetReleased", LuaRights::Asking<l_action_set_released>, false},
        {"IsActive", l_action_is_active, false},
        {"IsJustActive", l_action_is_just_active, false},
        {"OnPressed", l_action_on_pressed, false},
        {"OnReleased", l_action_on_released, false},
        {nullptr, nullptr, false},
    };
    static const Member axisMembers[] = {
        {"id", l_axis_id, true},
        {"type", l_axis_type, true},
        {"axis", LuaRights::Asking<l_axis_axis>, true},
        {"positive", LuaRights::Asking<AxisChordProperty<&InputBindings::Axis::positive>>, true},
        {"negative", LuaRights::Asking<AxisChordProperty<&InputBindings::Axis::negative>>, true},
        {"SetValue", LuaRights::Asking<l_axis_set_value>, false},
        {"GetValue", l_axis_get_value, false},
        {"OnValueChanged", l_axis_on_value_changed, false},
        {nullptr, nullptr, false},
    };
    // Collect must be instantiated with the same type that Push stores under this name, because
    // the handles contain a std::string.
    CreateMetaType(L, ActionType, actionMembers, Collect<LuaInputAction>);
    CreateMetaType(L, AxisType, axisMembers, Collect<LuaInputAxis>);
}

} // namespace LuaInputValues
