#pragma once

// Turns SDL's keyboard, mouse and joystick events into program input: raw
// state to poll, raw signals, and the named bindings of the listening input
// frames. Main thread only.

#include "app/InputBindings.h"
#include "app/InputFrame.h"

#include <SDL.h>
#include <sigc++/sigc++.h>

#include <array>
#include <map>
#include <string>
#include <vector>

class IniConfig;

namespace Input {

class Manager {
public:
    Manager(IniConfig* config, SDL_Window* window);
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    // Start of a frame: ages the raw state, rebuilds the listening lists
    // when the frame stack or a binding changed.
    void NewFrame();
    void HandleSDLEvent(const SDL_Event& event);
    // Turns this frame's chord changes into action and axis signals.
    void DispatchEvents();

    void ResetInputState();
    void ClearMouse();

    bool KeyState(SDL_Keycode key);
    float GetMoveSpeedShiftModifier();
    void SetCapturingMouse(bool capture);
    void SetJoystickEnabled(bool enabled);
    void SetMouseYInverted(bool inverted);

    void InitJoysticks(IniConfig* config);

    // Whether the physical input of a binding is down now.
    bool GetBindingState(const InputBindings::KeyBinding& binding);

    bool AddInputFrame(InputFrame* frame);
    void RemoveInputFrame(InputFrame* frame);
    bool HasInputFrame(InputFrame* frame) const;

    // Registers (or re-registers, keeping the stored object) a binding with
    // its default, overridden by its text in the settings section "Input".
    InputBindings::Action* AddActionBinding(const std::string& id, BindingGroup& group,
                                            InputBindings::Action binding);
    InputBindings::Axis* AddAxisBinding(const std::string& id, BindingGroup& group,
                                        InputBindings::Axis binding);
    // Never null: an id nobody registered gets its own unregistered binding,
    // which a later registration of the id takes over.
    InputBindings::Action* GetActionBinding(const std::string& id);
    InputBindings::Axis* GetAxisBinding(const std::string& id);
    bool HasActionBinding(const std::string& id) const { return actionBindings.count(id) != 0; }
    bool HasAxisBinding(const std::string& id) const { return axisBindings.count(id) != 0; }
    // Writes the binding's text form to the settings and saves them.
    void SaveBinding(const InputBindings::Action& binding, const std::string& id);
    void SaveBinding(const InputBindings::Axis& binding, const std::string& id);

    sigc::signal<void(const SDL_Keysym*)> onKeyPress;
    sigc::signal<void(const SDL_Keysym*)> onKeyRelease;
    sigc::signal<void(int, int, int)> onMouseButtonUp;
    sigc::signal<void(int, int, int)> onMouseButtonDown;
    // True when the wheel turned up.
    sigc::signal<void(bool)> onMouseWheel;

    SDL_Window* window;
    IniConfig* config;

    // State bytes of keys and mouse buttons.
    enum : uint8_t { Up = 0, Pressed = 1, Held = 2, Released = 4 };

    int keyModState = 0;
    // Indexed by SDL button number (1 left .. 5); the UI sets single bytes.
    std::array<uint8_t, 6> mouseButton{};
    std::array<int, 2> mouseMotion{};
    int mouseWheel = 0;
    bool mouseCaptured = false;
    bool joystickEnabled = false;
    bool mouseYInverted = false;

    std::map<std::string, BindingPage> bindingPages;
    // While false, events update the raw state only.
    bool enableBindings = true;
    // Set by whoever changes the frame stack or a binding in place.
    bool frameListChanged = false;

private:
    void RebuildInputFrames();
    void HandleBindingEvent(const SDL_Event& event);
    bool ModifierDown(const InputBindings::KeyBinding& modifier) const;

    std::map<SDL_Keycode, uint8_t> keyState;
    std::map<std::string, InputBindings::Action> actionBindings;
    std::map<std::string, InputBindings::Axis> axisBindings;
    // Bindings handed out for ids nobody registered, one per id.
    std::map<std::string, InputBindings::Action> unregisteredActions;
    std::map<std::string, InputBindings::Axis> unregisteredAxes;

    std::vector<InputFrame*> inputFrames;
    std::vector<InputBindings::Action*> activeActions;
    std::vector<InputBindings::Axis*> activeAxes;
    std::map<InputBindings::KeyBinding, bool> modifiers;
    std::vector<InputBindings::KeyChord*> activeChords;
};

} // namespace Input

namespace Cv {

// The program's one input manager, set while it exists; the script bindings
// and the UI reach it here.
extern Input::Manager* input;

} // namespace Cv
