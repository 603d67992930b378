// The functions of the Lua class "CvGui" that capture a new key chord or
// joystick axis for the settings screen.

#include "ui/BindingCapture.h"
#include "ui/lua/CvGuiLuaFamilies.h"
#include "ui/lua/CvGuiLuaGuards.h"

#include <imgui.h>
#include <imgui_internal.h>

using namespace CvGui;
namespace Capture = CvGui::BindingCapture;

namespace {

void CheckCapture(lua_State* L, const char* function, bool needsPull) {
    const Capture::Forms& forms = Capture::GetForms();
    if (!forms.pushChord || !forms.pushAxis || (needsPull && !forms.pullChord))
        luaL_error(L, "%s: the input binding forms are not registered", function);
    if (!ImGui::GetCurrentContext() || !ImGui::GetCurrentContext()->WithinFrameScope)
        luaL_error(L, "%s: no UI frame is running", function);
}

// Nothing captured: nil. Cancelled: true, nil. Captured: true and what push
// pushes.
template <typename Push>
int PushOutcome(lua_State* L, Capture::Outcome outcome, Push push) {
    if (outcome == Capture::Outcome::Nothing) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushboolean(L, true);
    if (outcome == Capture::Outcome::Cancelled)
        lua_pushnil(L);
    else
        push();
    return 2;
}

// nil; true and nil (cancelled); or true and the chord.
int l_get_key_binding(lua_State* L) {
    CheckCapture(L, "GetKeyBinding", true);
    // Anything but a table is the empty chord.
    InputBindings::KeyChord chord =
        lua_istable(L, 1) ? Capture::GetForms().pullChord(L, 1) : InputBindings::KeyChord();
    const Capture::Outcome outcome = Capture::CaptureKeyChord(chord);
    return PushOutcome(L, outcome, [&] { Capture::GetForms().pushChord(L, chord); });
}

int l_get_axis_binding(lua_State* L) {
    CheckCapture(L, "GetAxisBinding", false);
    InputBindings::JoyAxis axis;
    const Capture::Outcome outcome = Capture::CaptureJoyAxis(axis);
    return PushOutcome(L, outcome, [&] { Capture::GetForms().pushAxis(L, axis); });
}

} // namespace

namespace CvGui::LuaFamilies {

const luaL_Reg captureFunctions[] = {
    {"GetKeyBinding", l_get_key_binding},
    {"GetAxisBinding", l_get_axis_binding},
    {nullptr, nullptr},
};

} // namespace CvGui::LuaFamilies
