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

// nil; true and nil (cancelled); or true and the chord.
int l_get_key_binding(lua_State* L) {
    CheckCapture(L, "GetKeyBinding", true);
    // Anything but a table is the empty chord.
    InputBindings::KeyChord chord =
        lua_istable(L, 1) ? Capture::GetForms().pullChord(L, 1) : InputBindings::KeyChord();
    switch (Capture::CaptureKeyChord(chord)) {
    case Capture::Outcome::Nothing:
        lua_pushnil(L);
        return 1;
    case Capture::Outcome::Cancelled:
        lua_pushboolean(L, true);
        lua_pushnil(L);
        return 2;
    case Capture::Outcome::Captured:
        break;
    }
    lua_pushboolean(L, true);
    Capture::GetForms().pushChord(L, chord);
    return 2;
}

int l_get_axis_binding(lua_State* L) {
    CheckCapture(L, "GetAxisBinding", false);
    InputBindings::JoyAxis axis;
    switch (Capture::CaptureJoyAxis(axis)) {
    case Capture::Outcome::Nothing:
        lua_pushnil(L);
        return 1;
    case Capture::Outcome::Cancelled:
        lua_pushboolean(L, true);
        lua_pushnil(L);
        return 2;
    case Capture::Outcome::Captured:
        break;
    }
    lua_pushboolean(L, true);
    Capture::GetForms().pushAxis(L, axis);
    return 2;
}

} // namespace

namespace CvGui::LuaFamilies {

const luaL_Reg captureFunctions[] = {
    {"GetKeyBinding", l_get_key_binding},
    {"GetAxisBinding", l_get_axis_binding},
    {nullptr, nullptr},
};

} // namespace CvGui::LuaFamilies
