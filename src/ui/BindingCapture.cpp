/*
 * Reads the inputs held at the moment of the call and stores them in the key chord or joystick
 * axis being edited. CaptureKeyChord builds on what the chord already contains, so repeated calls
 * extend it as more inputs go down, while CaptureJoyAxis simply overwrites its argument. Both
 * leave the argument unchanged unless they return Captured.
 */
#include "ui/BindingCapture.h"

#include "app/InputManager.h"
#include "app/Joystick.h"

#include <SDL.h>
#include <imgui.h>

#include <cmath>
#include <vector>

namespace CvGui::BindingCapture {

namespace {

using InputBindings::KeyBinding;

Forms s_forms;

constexpr size_t MaxHeld = 3;

// At most three held inputs, in a fixed order: keys by scancode, then (with
// joysticks enabled) each joystick's buttons and single-direction hats, then
// mouse buttons.
std::vector<KeyBinding> HeldBindings(bool& onlyEscape) {
    std::vector<KeyBinding> held;
    const ImGuiIO& io = ImGui::GetIO();
    // This ImGui keeps keys by SDL scancode.
    for (int scancode = 0; scancode < int(IM_ARRAYSIZE(io.KeysDown)) && held.size() < MaxHeld; ++scancode) {
        const SDL_Keycode key = SDL_GetKeyFromScancode(SDL_Scancode(scancode));
        if (key != SDLK_UNKNOWN && io.KeysDown[scancode])
            held.push_back(KeyBinding::Key(key));
    }
    // Decided after the key scan alone, so Escape cancels even while a mouse or joystick button is
    // down. Escape together with another key is an ordinary input.
    onlyEscape = held.size() == 1 && held[0].key == SDLK_ESCAPE;
    if (onlyEscape)
        return held;
    if (Cv::input && Cv::input->joystickEnabled) {
        const std::vector<Input::JoystickInfo>& joysticks = Input::GetJoysticks();
        for (size_t j = 0; j < joysticks.size() && held.size() < MaxHeld; ++j) {
            if (!joysticks[j].joystick)
                continue;
            const auto& buttons = joysticks[j].buttons;
            for (size_t b = 0; b < buttons.size() && held.size() < MaxHeld; ++b)
                if (buttons[b])
                    held.push_back(KeyBinding::JoyButton(uint16_t(j), uint8_t(b)));
            const auto& hats = joysticks[j].hats;
            for (size_t h = 0; h < hats.size() && held.size() < MaxHeld; ++h) {
                const int dir = hats[h];
                // A diagonal combines two direction bits and equals none of these four values, so
                // it is skipped, as is a centred hat.
                if (dir == SDL_HAT_UP || dir == SDL_HAT_RIGHT || dir == SDL_HAT_DOWN || dir == SDL_HAT_LEFT)
                    held.push_back(KeyBinding::JoyHat(uint16_t(j), uint8_t(h), uint8_t(dir)));
            }
        }
    }
    // ImGui's left, right, middle, X1, X2 are SDL's buttons 1, 3, 2, 4, 5.
    static const uint8_t sdlButton[5] = {1, 3, 2, 4, 5};
    for (int b = 0; b < 5 && held.size() < MaxHeld; ++b)
        if (io.MouseDown[b])
            held.push_back(KeyBinding::Mouse(sdlButton[b]));
    return held;
}

} // namespace

Outcome CaptureKeyChord(InputBindings::KeyChord& chord) {
    bool onlyEscape = false;
    std::vector<KeyBinding> held = HeldBindings(onlyEscape);
    if (onlyEscape)
        return Outcome::Cancelled;
    if (held.empty())
        return Outcome::Nothing;
    // A left click on its own is ignored, so it cannot be bound by itself; together with another
    // held input it counts.
    if (held.size() == 1 && held[0] == KeyBinding::Mouse(1))
        return Outcome::Nothing;

    bool activatorHeld = false;
    // Inputs already in the chord are taken out, leaving only new ones. If none are new, the chord
    // stays as it is and the result is still Captured.
    if (chord.activator.Enabled()) {
        std::vector<KeyBinding> rest;
        for (const KeyBinding& b : held) {
            if (b == chord.activator)
                activatorHeld = true;
            else if (!(b == chord.modifier1) && !(b == chord.modifier2))
                rest.push_back(b);
        }
        held.swap(rest);
    }
    for (const KeyBinding& b : held) {
        if (b == chord.activator)
            continue;
        // Holding A, then B, then C moves each older key down: activator A; then modifier1 A,
        // activator B; then modifier2 A, modifier1 B, activator C. If the old activator is no
        // longer held, the new input replaces it.
        if (!chord.modifier2.Enabled() && activatorHeld) {
            chord.modifier2 = chord.modifier1;
            chord.modifier1 = chord.activator;
        }
        chord.activator = b;
    }
    return Outcome::Captured;
}

Outcome CaptureJoyAxis(InputBindings::JoyAxis& axis) {
    if (ImGui::IsKeyDown(ImGui::GetKeyIndex(ImGuiKey_Escape)))
        return Outcome::Cancelled;
    if (!Cv::input || !Cv::input->joystickEnabled)
        return Outcome::Nothing;
    const std::vector<Input::JoystickInfo>& joysticks = Input::GetJoysticks();
    for (size_t j = 0; j < joysticks.size(); ++j) {
        if (!joysticks[j].joystick)
            continue;
        bool found = false;
        for (size_t a = 0; a < joysticks[j].axes.size(); ++a) {
            const float v = joysticks[j].axes[a].value;
            // Only a partial deflection counts, above 0.25 and below 0.9. The loop does not stop
            // at a match, so the last one wins: values 0.5 and -0.6 select axis 1 with direction
            // -1.
            if (std::fabs(v) > 0.25f && double(std::fabs(v)) < 0.9) {
                axis.joystick = uint16_t(j);
                axis.axis = uint8_t(a);
                axis.direction = v > 0.0f ? 1 : -1;
                found = true;
            }
        }
        // Checked after all axes of one joystick, so the first joystick with a match is used.
        if (found)
            return Outcome::Captured;
    }
    return Outcome::Nothing;
}

void SetForms(const Forms& forms) {
    s_forms = forms;
}

// The reference stays valid for the whole run and reflects later SetForms calls.
const Forms& GetForms() {
    return s_forms;
}

} // namespace CvGui::BindingCapture
