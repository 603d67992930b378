/*
 * Checks how held keys, mouse buttons and joystick axes become bindings, both through the Lua
 * functions and by calling the capture directly. Send gives every event to ImGui's input state and
 * to the real input manager, then a capture inside an ImGui frame reads what is held. Input stays
 * held until a release is sent, so the tests release what they press before moving on. The chord
 * and axis forms registered in SetUp turn results into simple Lua values that can be compared as
 * text.
 */
#include "UiLuaTest.h"

#include "../app/InputTestSupport.h"
#include "app/InputManager.h"
#include "app/Joystick.h"
#include "core/IniConfig.h"
#include "ui/BindingCapture.h"
#include "ui/ImGuiStyleStack.h"

#include <string>

namespace {

using InputBindings::JoyAxis;
using InputBindings::KeyBinding;
using InputBindings::KeyChord;
namespace Capture = CvGui::BindingCapture;

// Simple Lua forms standing in for the Input module's: a chord is
// {activator = <key or "mouse<n>">, modifier1 = ...}.
std::string Name(const KeyBinding& b) {
    // Mouse buttons keep SDL's number. A disabled binding gives an empty string, so an unused
    // modifier leaves nothing after the plus sign in the expected text.
    if (b.type == KeyBinding::MouseButton)
        return "mouse" + std::to_string(b.mouse);
    if (b.type == KeyBinding::KeyboardKey)
        return SDL_GetKeyName(b.key);
    return b.Enabled() ? "other" : "";
}
// Leaves one table on the stack: lua_setfield pops the value, and -2 is the table beneath it.
void PushChord(lua_State* L, const KeyChord& chord) {
    lua_newtable(L);
    lua_pushstring(L, Name(chord.activator).c_str());
    lua_setfield(L, -2, "activator");
    lua_pushstring(L, Name(chord.modifier1).c_str());
    lua_setfield(L, -2, "modifier1");
}
// Ignores the Lua value, so a capture started from Lua begins with an empty chord whatever was
// passed.
KeyChord PullChord(lua_State*, int) {
    return KeyChord();
}
void PushAxis(lua_State* L, const JoyAxis& axis) {
    lua_pushinteger(L, axis.direction);
}

// Key and mouse events reach ImGui as the SDL platform layer hands them on
// (this ImGui keeps keys by scancode); joystick events reach the real input
// manager through SDL's queue.
class BindingCaptureTest : public UiLuaTest {
protected:
    void SetUp() override {
        UiLuaTest::SetUp();
        InputTest::StartSdl();
        // The keymap that turns scancodes into keycodes comes with video.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // The manager has to exist before the global pointer is set and before the first event is
        // delivered.
        manager = std::make_unique<Input::Manager>(&config, nullptr);
        Cv::input = manager.get();
        Capture::SetForms({PullChord, PushChord, PushAxis});
        ASSERT_EQ(Run("ui = require 'CvGui'"), "");
    }
    // Undoes SetUp in reverse; the global pointer is cleared before the manager it points to is
    // destroyed.
    void TearDown() override {
        Capture::SetForms({});
        Cv::input = nullptr;
        manager.reset();
        UiLuaTest::TearDown();
    }

    void Send(const SDL_Event& e) {
        ImGuiIO& io = ImGui::GetIO();
        if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP)
            io.KeysDown[e.key.keysym.scancode] = e.type == SDL_KEYDOWN;
        else if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
            // ImGui counts left, right, middle as 0, 1, 2, while SDL has left 1, middle 2, right
            // 3. Any other button is treated as the middle one.
            const int button = e.button.button == SDL_BUTTON_LEFT    ? 0
                               : e.button.button == SDL_BUTTON_RIGHT ? 1
                                                                     : 2;
            io.MouseDown[button] = e.type == SDL_MOUSEBUTTONDOWN;
        }
        // Pushed and delivered at once, so that the manager knows the event before the next frame
        // starts.
        InputTest::Push(e);
        InputTest::Deliver(*manager);
    }
    static SDL_Event Key(SDL_Scancode scancode, bool down) {
        SDL_Event e = InputTest::KeyEvent(SDL_GetKeyFromScancode(scancode), down);
        // Send indexes ImGui's key array by scancode, so the event needs it as well as the
        // keycode.
        e.key.keysym.scancode = scancode;
        return e;
    }

    // The Lua results of the capture inside a frame, as text.
    std::string CaptureKeys(const std::string& chord = "nil") {
        // The argument is Lua source text, with nil for no chord yet. The result is the first
        // return value, a space, then either the second value or, for a chord table,
        // activator+modifier1.
        CvGui::StyleStack::Reset();
        ImGui::NewFrame();
        const std::string result =
            Eval("(function(a, b) return tostring(a) .. ' ' .. (type(b) == 'table' and "
                 "b.activator .. '+' .. b.modifier1 or tostring(b)) end)(ui.GetKeyBinding(" +
                 chord + "))");
        ImGui::EndFrame();
        return result;
    }

    IniConfig config;
    std::unique_ptr<Input::Manager> manager;
};

TEST_F(BindingCaptureTest, KeysAndMouseButtons) {
    EXPECT_EQ(CaptureKeys(), "nil nil") << "nothing held";
    Send(Key(SDL_SCANCODE_ESCAPE, true));
    // A cancel also reports true, but with nil in place of a chord; that is how a script tells it
    // from a capture.
    EXPECT_EQ(CaptureKeys(), "true nil") << "cancelled";
    Send(Key(SDL_SCANCODE_ESCAPE, false));
    Send(InputTest::MouseButtonEvent(SDL_BUTTON_LEFT, true));
    EXPECT_EQ(CaptureKeys(), "nil nil") << "a plain left click";
    Send(InputTest::MouseButtonEvent(SDL_BUTTON_LEFT, false));
    Send(InputTest::MouseButtonEvent(SDL_BUTTON_RIGHT, true));
    // SDL's right button is number 3, and the text ends in a plus because no modifier was held.
    EXPECT_EQ(CaptureKeys(), "true mouse3+");
    Send(InputTest::MouseButtonEvent(SDL_BUTTON_RIGHT, false));
}

// Ctrl, then Ctrl and S over two frames: S with Ctrl; again with that
// chord, unchanged.
TEST_F(BindingCaptureTest, ChordGrowsWhileItsKeysAreHeld) {
    KeyChord chord;
    Send(Key(SDL_SCANCODE_LCTRL, true));
    CvGui::StyleStack::Reset();
    ImGui::NewFrame();
    ASSERT_EQ(Capture::CaptureKeyChord(chord), Capture::Outcome::Captured);
    EXPECT_EQ(chord.activator, KeyBinding::Key(SDLK_LCTRL));
    ImGui::EndFrame();
    Send(Key(SDL_SCANCODE_S, true));
    ImGui::NewFrame();
    // The chord still holds Ctrl from the frame before. The newly held S becomes the activator and
    // Ctrl moves to modifier1.
    ASSERT_EQ(Capture::CaptureKeyChord(chord), Capture::Outcome::Captured);
    EXPECT_EQ(chord.activator, KeyBinding::Key(SDLK_s));
    EXPECT_EQ(chord.modifier1, KeyBinding::Key(SDLK_LCTRL));
    const KeyChord again = chord;
    // A second capture with the same keys held must not shift the keys round again or fill
    // modifier2.
    ASSERT_EQ(Capture::CaptureKeyChord(chord), Capture::Outcome::Captured);
    EXPECT_EQ(chord.activator, again.activator);
    EXPECT_EQ(chord.modifier1, again.modifier1);
    EXPECT_FALSE(chord.modifier2.Enabled());
    ImGui::EndFrame();
    // Only the first three held keys count: A, B, C and D make C the activator.
    Send(Key(SDL_SCANCODE_LCTRL, false));
    Send(Key(SDL_SCANCODE_S, false));
    for (SDL_Scancode s : {SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_C, SDL_SCANCODE_D})
        Send(Key(s, true));
    ImGui::NewFrame();
    // A fresh chord, so that nothing from Ctrl and S takes part.
    KeyChord four;
    ASSERT_EQ(Capture::CaptureKeyChord(four), Capture::Outcome::Captured);
    EXPECT_EQ(four.activator, KeyBinding::Key(SDLK_c));
    ImGui::EndFrame();
    for (SDL_Scancode s : {SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_C, SDL_SCANCODE_D})
        Send(Key(s, false));
}

TEST_F(BindingCaptureTest, AxisPushedPartWay) {
    InputTest::VirtualJoystick stick(0x0301, 2, 0, 0);
    // Lets the manager handle the new device before its index is looked up.
    InputTest::Deliver(*manager);
    const int joystick = Input::JoystickFromID(stick.Instance());
    ASSERT_GE(joystick, 0);
    // Writes the axis value straight into the joystick state, without an event, so the exact float
    // reaches the comparison.
    auto axisResult = [&](float value, bool enabled) {
        manager->SetJoystickEnabled(enabled);
        Input::GetJoysticks()[size_t(joystick)].axes[1].value = value;
        CvGui::StyleStack::Reset();
        ImGui::NewFrame();
        const std::string result = Eval("(function(a, b) return tostring(a) .. ' ' .. tostring(b) end)"
                                        "(ui.GetAxisBinding())");
        ImGui::EndFrame();
        return result;
    };
    // The upper limit is compared in double: the float nearest 0.9 lies below it.
    const struct {
        float value;
        const char* result;
    } cases[] = {{0.2f, "nil nil"},  {0.25f, "nil nil"}, {0.5f, "true 1"},
                 {-0.5f, "true -1"}, {0.9f, "true 1"},   {0.95f, "nil nil"}};
    for (const auto& c : cases)
        EXPECT_EQ(axisResult(c.value, true), c.result) << c.value;
    EXPECT_EQ(axisResult(0.5f, false), "nil nil") << "joysticks disabled";
    Input::GetJoysticks()[size_t(joystick)].axes[1].value = 0.0f;
    // Escape is set directly in ImGui's state, together with the key map entry that tells ImGui
    // which index means Escape. It cancels even while joysticks are disabled.
    ImGui::GetIO().KeysDown[SDL_SCANCODE_ESCAPE] = true;
    ImGui::GetIO().KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
    EXPECT_EQ(axisResult(0.5f, false), "true nil") << "cancelled";
    ImGui::GetIO().KeysDown[SDL_SCANCODE_ESCAPE] = false;
}

TEST_F(BindingCaptureTest, WithoutFormsOrFrameALuaError) {
    // Called outside a frame with the forms still registered, so the missing frame is what gets
    // reported.
    EXPECT_NE(Run("ui.GetKeyBinding()").find("no UI frame is running"), std::string::npos);
    Capture::SetForms({});
    // With a frame running, the call gets as far as needing the forms, which are now empty.
    ImGui::NewFrame();
    EXPECT_NE(Run("ui.GetAxisBinding()").find("input binding forms are not registered"), std::string::npos);
    ImGui::EndFrame();
}

} // namespace
