// The controls panel script (data/cvgui/views/controls.lua) capturing a new
// key chord and joystick axis through the Input module and the UI's binding
// capture, in real ImGui frames.

#include "BindingsTest.h"
#include "bindings/gameui/GameUiServices.h"

#include "app/Joystick.h"
#include "bindings/LuaInputForms.h"
#include "bindings/LuaLang.h"
#include "ui/BindingCapture.h"
#include "ui/CvGuiLua.h"
#include "ui/ImGuiStyleStack.h"

#include <imgui.h>

namespace {

// Gives each test an open panel with two bindings, the action jump and the axis pitch, on top of
// the Lua state and input manager of the base class.
class ControlsPanelTest : public BindingsTest {
protected:
    void SetUp() override {
        // Comes first because it creates the Lua state L that the registrations below use.
        BindingsTest::SetUp();
        // The keymap that turns scancodes into keycodes comes with video.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        LuaLang::Register(L);
        CvGui::Lua::Init(CvGui::GameUiServices());
        // The capture works with Lua values through these three converters; TearDown empties them
        // again.
        CvGui::BindingCapture::SetForms(
            {LuaInputForms::PullKeyChord, LuaInputForms::PushKeyChord, LuaInputForms::PushJoyAxis});
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // Keeps ImGui from reading or writing a layout file in the working directory.
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(800, 600);
        // ImGui looks Escape up through this map; Hold sets KeysDown by scancode, so the two must
        // agree.
        io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        // Asked for its side effect: the font atlas has to be built before the first NewFrame, as
        // no renderer does it here.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        // The bindings are Lua globals so that the tests can read them with Eval. Key 32 is the
        // space bar.
        ASSERT_EQ(Run("Input = require 'Input' controls = require 'cvgui.views.controls' "
                      "jump = Input.RegisterActionBinding('Jump', 'Page.Group', {activator = {key = 32}}) "
                      "pitch = Input.RegisterAxisBinding('Pitch', 'Page.Group') "
                      "controls.Toggle()"),
                  "");
    }
    // Undoes SetUp in reverse; the base class closes the Lua state last, after the UI has let go
    // of it.
    void TearDown() override {
        ImGui::DestroyContext();
        CvGui::BindingCapture::SetForms({});
        CvGui::Lua::Uninit();
        BindingsTest::TearDown();
    }

    // One UI frame drawing the panel; answers the script's error.
    std::string Frame() {
        CvGui::StyleStack::Reset();
        ImGui::GetIO().DeltaTime = 0.1f;
        ImGui::NewFrame();
        const std::string error = Run("controls.Draw()");
        // Runs even if the script failed, because ImGui needs the frame closed before the next
        // NewFrame.
        ImGui::Render();
        return error;
    }
    void Hold(SDL_Scancode key, bool down) { ImGui::GetIO().KeysDown[key] = down; }
};

TEST_F(ControlsPanelTest, NewChordIsStoredWhenItsKeysAreLetGo) {
    ASSERT_EQ(Run("controls.Capture(jump)"), "");
    ASSERT_EQ(Frame(), "") << "nothing held yet";
    Hold(SDL_SCANCODE_LCTRL, true);
    ASSERT_EQ(Frame(), "");
    Hold(SDL_SCANCODE_S, true);
    ASSERT_EQ(Frame(), "");
    EXPECT_EQ(Eval("jump.binding.activator.key"), "32") << "not stored while held";
    // Both keys are let go between two frames, so the next frame sees the whole chord released at
    // once.
    Hold(SDL_SCANCODE_LCTRL, false);
    Hold(SDL_SCANCODE_S, false);
    ASSERT_EQ(Frame(), "");
    EXPECT_EQ(Eval("tostring(controls.IsCapturing())"), "false");
    // The key pressed last becomes the activator, and Ctrl, held before it, the modifier.
    EXPECT_EQ(Eval("jump.binding.activator.key .. ' ' .. jump.binding.modifier1.key"),
              std::to_string(SDLK_s) + " " + std::to_string(SDLK_LCTRL));

    // Escape gives up and keeps the chord.
    ASSERT_EQ(Run("controls.Capture(jump)"), "");
    Hold(SDL_SCANCODE_ESCAPE, true);
    ASSERT_EQ(Frame(), "");
    Hold(SDL_SCANCODE_ESCAPE, false);
    EXPECT_EQ(Eval("tostring(controls.IsCapturing()) .. ' ' .. jump.binding.activator.key"),
              "false " + std::to_string(SDLK_s));
}

TEST_F(ControlsPanelTest, AxisPushedPartWayIsStored) {
    InputTest::VirtualJoystick stick(0x0301, 2, 0, 0);
    InputTest::Deliver(*m_input);
    const int joystick = Input::JoystickFromID(stick.Instance());
    ASSERT_GE(joystick, 0);
    m_input->SetJoystickEnabled(true);
    ASSERT_EQ(Run("controls.Capture(pitch)"), "");
    // One frame with the axis at rest must not end the capture.
    ASSERT_EQ(Frame(), "") << "the axis at rest";
    EXPECT_EQ(Eval("tostring(controls.IsCapturing())"), "true");
    // Written straight into the record, past SDL events and the dead zone. Half deflection is
    // enough, and its sign gives the direction -1.
    Input::GetJoysticks()[size_t(joystick)].axes[1].value = -0.5f;
    ASSERT_EQ(Frame(), "");
    EXPECT_EQ(Eval("tostring(controls.IsCapturing())"), "false");
    EXPECT_EQ(Eval("pitch.axis.joystick .. ' ' .. pitch.axis.axis .. ' ' .. pitch.axis.direction"),
              std::to_string(joystick) + " 1 -1");
    // The record outlives this test, so its axis is put back to rest for later ones.
    Input::GetJoysticks()[size_t(joystick)].axes[1].value = 0.0f;
}

} // namespace
