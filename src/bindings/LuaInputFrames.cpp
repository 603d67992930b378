// The value types "LuaInputFrame" (a set of bindings a script puts on the
// input stack) and "LuaInputCallback" (one connection, no members).

#include "bindings/LuaInputValues.h"
#include "core/Log.h"

using namespace LuaInputValues;

// Collect runs this destructor when the userdata is finalised. The input stack was given the
// address of the frame inside this userdata, so the frame must come off before the memory goes, or
// the manager would keep a pointer to freed memory. A frame without a manager, or one already
// removed, needs nothing.
LuaInputFrame::~LuaInputFrame() {
    if (frame.manager && frame.manager->HasInputFrame(&frame)) {
        Log::Warning("LuaInput: InputFrame {} being removed from input stack in __gc callback.", frame.name);
        frame.manager->RemoveInputFrame(&frame);
    }
}

namespace {

LuaInputFrame* CheckFrame(lua_State* L, int params = 0) {
    return static_cast<LuaInputFrame*>(CheckMethodSelf(L, FrameType, params));
}

int l_frame_id(lua_State* L) {
    void* self = nullptr;
    CheckPropertyCall(L, FrameType, &self, false);
    const std::string& name = static_cast<LuaInputFrame*>(self)->frame.name;
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

// The manager receives a pointer into the userdata, and no Lua reference is made here. A script
// must therefore keep the value reachable while the frame is on the stack, since collecting it
// takes the frame off again.
int l_frame_add_to_stack(lua_State* L) {
    Input::InputFrame& frame = CheckFrame(L)->frame;
    lua_pushboolean(L, frame.manager->AddInputFrame(&frame));
    return 1;
}

int l_frame_remove_from_stack(lua_State* L) {
    Input::InputFrame& frame = CheckFrame(L)->frame;
    frame.manager->RemoveInputFrame(&frame);
    return 0;
}

// The frame is given the action's id, not the userdata, so the script may drop its action value
// afterwards.
int l_frame_add_action(lua_State* L) {
    LuaInputFrame* self = CheckFrame(L, 1);
    auto* action = static_cast<LuaInputAction*>(CheckArgument(L, 2, ActionType));
    self->frame.AddAction(action->id);
    return 0;
}

int l_frame_add_axis(lua_State* L) {
    LuaInputFrame* self = CheckFrame(L, 1);
    auto* axis = static_cast<LuaInputAxis*>(CheckArgument(L, 2, AxisType));
    self->frame.AddAxis(axis->id);
    return 0;
}

} // namespace

namespace LuaInputValues {

// With no member list CreateMetaType skips its loop, and the metatype gets only the __gc that
// disconnects the connection.
void RegisterCallback(lua_State* L) {
    CreateMetaType(L, CallbackType, nullptr, Collect<LuaInputCallback>);
}

void RegisterFrame(lua_State* L) {
    static const Member members[] = {
        {"id", l_frame_id, true},
        {"AddToStack", l_frame_add_to_stack, false},
        {"RemoveFromStack", l_frame_remove_from_stack, false},
        {"AddAction", l_frame_add_action, false},
        {"AddAxis", l_frame_add_axis, false},
        {nullptr, nullptr, false},
    };
    CreateMetaType(L, FrameType, members, Collect<LuaInputFrame>);
}

} // namespace LuaInputValues
