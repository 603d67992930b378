/*
 * Keeps the raw key and mouse state, decides which chords an event presses or releases, and turns
 * the result into action and axis signals. The code expects NewFrame at the start of a frame, then
 * HandleSDLEvent for the events, then DispatchEvents: the events queue bits on the chords, and
 * dispatch consumes them. NewFrame flattens the frame stack into activeChords, activeActions,
 * activeAxes and modifiers, so a change to the stack reaches these lists only when it finds
 * frameListChanged set. Bindings live in std::map nodes, whose addresses stay put, which is why
 * frames and lists can hold plain pointers.
 */
#include "app/InputManager.h"

#include "app/Joystick.h"
#include "core/IniConfig.h"
#include "core/Log.h"

#include <algorithm>
#include <sstream>

using InputBindings::Action;
using InputBindings::Axis;
using InputBindings::KeyBinding;
using InputBindings::KeyChord;

namespace Cv {
Input::Manager* input = nullptr;
}

namespace Input {

namespace {

// Pressed and Released last until the next NewFrame, then become Held and Up, which stay until
// another event.
uint8_t Aged(uint8_t state) {
    if (state == Manager::Pressed)
        return Manager::Held;
    if (state == Manager::Released)
        return Manager::Up;
    return state;
}

bool IsDown(uint8_t state) {
    // The mask 3 covers Pressed (1) and Held (2). Released (4) already counts as up, so a key
    // pressed and let go between two NewFrame calls does not read as down once both events are
    // handled.
    return (state & 3) != 0;
}

// Takes over the node of an id handed out before it was registered, so that
// pointers already held to it lead to the registered binding.
template <typename Map>
void AdoptUnregistered(Map& registered, Map& unregistered, const std::string& id) {
    if (registered.count(id))
        return;
    // Moving the node keeps the binding's address and its connected signals; for an unknown id
    // extract gives an empty node and nothing is inserted.
    if (auto node = unregistered.extract(id))
        registered.insert(std::move(node));
}

} // namespace

Manager::Manager(IniConfig* config, SDL_Window* window) : window(window), config(config) {
    joystickEnabled = config->Int("", "EnableJoystick", 0) != 0;
    mouseYInverted = config->Int("", "InvertMouseY", 0) != 0;
    InitJoysticks(config);
}

void Manager::InitJoysticks(IniConfig* settings) {
    LoadJoysticks(settings);
}

void Manager::NewFrame() {
    mouseMotion = {0, 0};
    mouseWheel = 0;
    for (uint8_t& state : mouseButton)
        state = Aged(state);
    for (auto& entry : keyState)
        entry.second = Aged(entry.second);
    // The lists change here and not at the push or pop itself, so a slot that changes the frame
    // stack does not disturb the loops over them in HandleBindingEvent and DispatchEvents.
    if (frameListChanged)
        RebuildInputFrames();
}

void Manager::HandleSDLEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
        // SDL repeats a held key as further SDL_KEYDOWN events, so the state returns to Pressed
        // and onKeyPress fires again for each repeat.
        keyState[event.key.keysym.sym] = Pressed;
        keyModState = event.key.keysym.mod;
        onKeyPress.emit(&event.key.keysym);
        break;
    case SDL_KEYUP:
        keyState[event.key.keysym.sym] = Released;
        keyModState = event.key.keysym.mod;
        onKeyRelease.emit(&event.key.keysym);
        break;
    case SDL_MOUSEMOTION:
        mouseMotion[0] += event.motion.xrel;
        mouseMotion[1] += event.motion.yrel;
        break;
    case SDL_MOUSEBUTTONDOWN:
        // mouseButton has six entries, indexes 0 to 5; a higher button leaves raw state and
        // signals alone but still goes on to the bindings below.
        if (event.button.button < mouseButton.size()) {
            mouseButton[event.button.button] = Pressed;
            onMouseButtonDown.emit(event.button.button, event.button.x, event.button.y);
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button < mouseButton.size()) {
            mouseButton[event.button.button] = Released;
            onMouseButtonUp.emit(event.button.button, event.button.x, event.button.y);
        }
        break;
    case SDL_MOUSEWHEEL:
        if (event.wheel.y != 0) {
            mouseWheel = event.wheel.y;
            onMouseWheel.emit(event.wheel.y > 0);
        }
        break;
    case SDL_JOYAXISMOTION:
    case SDL_JOYHATMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
        HandleJoystickEvent(event, config);
        break;
    default:
        return;
    }
    // The raw state is up to date by now. While enableBindings is false the modifiers map does not
    // follow events either; it is read afresh from the raw state at the next rebuild.
    if (enableBindings)
        HandleBindingEvent(event);
}

void Manager::HandleBindingEvent(const SDL_Event& event) {
    for (auto& [binding, down] : modifiers) {
        if (int m = binding.Matches(event))
            down = m == 1;
    }

    int best = 0;
    for (KeyChord* chord : activeChords) {
        const int m = chord->activator.Matches(event);
        if (m == 0)
            continue;
        if (chord->IsActive()) {
            // A repeated press of a chord that is already down.
            if (m == 1)
                return;
            chord->active = false;
            chord->queuedEvents |= 2;
            continue;
        }
        if (m == 2)
            continue;
        // A key's repeat is no press: the press went elsewhere (to the UI,
        // which had the keyboard then), and so does this one.
        if (event.type == SDL_KEYDOWN && event.key.repeat)
            continue;
        const int count = 1 + chord->ModifierCount();
        // The list is sorted by falling modifier count, so the chord with the most modifiers wins:
        // with Ctrl held, A presses Ctrl+A (count 2), and the plain A chord (count 1) then ends
        // the loop. Satisfied chords of equal count can all be pressed.
        if (count < best)
            return;
        auto satisfied = [this](const KeyBinding& modifier) {
            return !modifier.Enabled() || ModifierDown(modifier);
        };
        if (satisfied(chord->modifier1) && satisfied(chord->modifier2)) {
            chord->active = true;
            chord->queuedEvents |= 1;
            best = count;
        }
    }
}

bool Manager::ModifierDown(const KeyBinding& modifier) const {
    auto it = modifiers.find(modifier);
    return it != modifiers.end() && it->second;
}

void Manager::DispatchEvents() {
    // Letting go of a modifier ends the chord even while its activator stays down, and key repeats
    // do not bring it back; the activator has to be pressed anew.
    for (KeyChord* chord : activeChords) {
        if (!chord->IsActive())
            continue;
        if ((chord->modifier1.Enabled() && !ModifierDown(chord->modifier1)) ||
            (chord->modifier2.Enabled() && !ModifierDown(chord->modifier2))) {
            chord->active = false;
            chord->queuedEvents |= 2;
        }
    }

    for (Action* action : activeActions) {
        const uint8_t queued = action->binding.queuedEvents | action->binding2.queuedEvents;
        if (!queued)
            continue;
        // The action is held while either chord is. A tap within one frame queues 3 with was and
        // now both false, so both signals fire; pressing the second chord while the first is held
        // queues 1 with was true, and nothing fires.
        const bool was = action->active;
        const bool now = action->binding.IsActive() || action->binding2.IsActive();
        action->active = now;
        action->binding.queuedEvents = 0;
        action->binding2.queuedEvents = 0;
        if ((queued & 1) && !was)
            action->onPressed.emit();
        if ((queued & 2) && !now)
            action->onReleased.emit();
    }

    const std::vector<JoystickInfo>& joysticks = GetJoysticks();
    for (Axis* axis : activeAxes) {
        float joystickPart = 0.0f;
        const InputBindings::JoyAxis& joyAxis = axis->axis;
        if (joyAxis.direction != 0 && joystickEnabled && joyAxis.joystick < joysticks.size() &&
            joyAxis.axis < joysticks[joyAxis.joystick].axes.size())
            joystickPart = joyAxis.direction * joysticks[joyAxis.joystick].axes[joyAxis.axis].value;

        // Keys, stick and manualValue add up and are clamped to -1..1: the positive key with a
        // stick part of 0.5 gives 1.5, stored as 1, and both keys together cancel out.
        float v = (axis->positive.IsActive() ? 1.0f : 0.0f) + joystickPart -
                  (axis->negative.IsActive() ? 1.0f : 0.0f) + axis->manualValue;
        if (v > 1.0f) {
            v = 1.0f;
        } else {
            if (v < -1.0f)
                v = -1.0f;
            // Zero is signalled once, on the return from another value; a non-zero value is
            // signalled at each dispatch, changed or not.
            if (v == 0.0f && axis->value == 0.0f)
                continue;
        }
        axis->value = v;
        axis->onValueChanged.emit(v);
    }
}

void Manager::RebuildInputFrames() {
    activeChords.clear();
    activeActions.clear();
    activeAxes.clear();

    // A copy: release signals of hidden frames may push or pop frames.
    const std::vector<InputFrame*> frames = inputFrames;
    bool blocked = false;
    // Goes from the top of the stack down: a modal frame still listens itself but hides the frames
    // below it, whose held bindings are released here.
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        InputFrame* frame = *it;
        frame->active = !blocked;
        if (blocked) {
            frame->ClearBindingState();
            continue;
        }
        for (Action* action : frame->actions) {
            if (!action->binding.Enabled() && !action->binding2.Enabled())
                continue;
            activeActions.push_back(action);
            for (KeyChord* chord : {&action->binding, &action->binding2}) {
                if (chord->Enabled())
                    activeChords.push_back(chord);
            }
        }
        for (Axis* axis : frame->axes) {
            if (!axis->axis.Enabled() && !axis->positive.Enabled() && !axis->negative.Enabled())
                continue;
            activeAxes.push_back(axis);
            for (KeyChord* chord : {&axis->positive, &axis->negative}) {
                if (chord->Enabled())
                    activeChords.push_back(chord);
            }
        }
        if (frame->modal)
            blocked = true;
    }

    // Puts the chords in the order HandleBindingEvent needs; being stable, the sort keeps chords
    // of upper frames ahead among those with equally many modifiers.
    std::stable_sort(activeChords.begin(), activeChords.end(), InputBindings::ChordHasPriority);

    modifiers.clear();
    for (const KeyChord* chord : activeChords) {
        for (const KeyBinding* modifier : {&chord->modifier1, &chord->modifier2}) {
            // Seeded from the raw state, so a modifier already held when its chord starts
            // listening counts without a new press.
            if (modifier->Enabled() && !modifiers.count(*modifier))
                modifiers.emplace(*modifier, GetBindingState(*modifier));
        }
    }
    frameListChanged = false;
}

bool Manager::GetBindingState(const KeyBinding& binding) {
    const std::vector<JoystickInfo>& joysticks = GetJoysticks();
    switch (binding.type) {
    case KeyBinding::KeyboardKey:
        return KeyState(binding.key);
    case KeyBinding::JoystickButton:
        if (joystickEnabled && binding.joystick < joysticks.size() &&
            binding.button < joysticks[binding.joystick].buttons.size())
            return joysticks[binding.joystick].buttons[binding.button];
        return false;
    case KeyBinding::JoystickHat:
        if (joystickEnabled && binding.joystick < joysticks.size() &&
            binding.hat < joysticks[binding.joystick].hats.size())
            return (binding.dir & joysticks[binding.joystick].hats[binding.hat]) == binding.dir;
        // With no hat to read, a real direction is not held, while an empty dir is, just as the
        // mask test above would answer for any position.
        return binding.dir == 0;
    case KeyBinding::MouseButton:
        // The button number comes from the settings and may be any byte.
        return binding.mouse < mouseButton.size() && IsDown(mouseButton[binding.mouse]);
    default:
        return false;
    }
}

void Manager::ResetInputState() {
    keyState.clear();
    keyModState = 0;
    mouseButton.fill(Up);
    mouseMotion = {0, 0};
    // Makes the next NewFrame read the modifiers again, from the state cleared here.
    frameListChanged = true;
    ResetJoystickState();
}

void Manager::ClearMouse() {
    mouseButton.fill(Up);
    mouseMotion = {0, 0};
}

bool Manager::KeyState(SDL_Keycode key) {
    return IsDown(keyState[key]);
}

float Manager::GetMoveSpeedShiftModifier() {
    if (KeyState(SDLK_LSHIFT))
        return 100.0f;
    if (KeyState(SDLK_RSHIFT))
        return 10.0f;
    return 1.0f;
}

void Manager::SetCapturingMouse(bool capture) {
    if (capture == mouseCaptured)
        return;
    SDL_SetWindowGrab(window, capture ? SDL_TRUE : SDL_FALSE);
    SDL_SetRelativeMouseMode(capture ? SDL_TRUE : SDL_FALSE);
    mouseCaptured = capture;
}

void Manager::SetJoystickEnabled(bool enabled) {
    // DispatchEvents and GetBindingState check this flag; the joystick records follow events
    // whether it is set or not. The setting is changed in config without a Save here.
    joystickEnabled = enabled;
    config->SetInt("", "EnableJoystick", enabled ? 1 : 0);
}

void Manager::SetMouseYInverted(bool inverted) {
    mouseYInverted = inverted;
    config->SetInt("", "InvertMouseY", inverted ? 1 : 0);
}

bool Manager::AddInputFrame(InputFrame* frame) {
    auto it = std::find(inputFrames.begin(), inputFrames.end(), frame);
    // A frame already on the stack moves to the top instead of appearing twice; its bindings start
    // listening at the next NewFrame.
    if (it != inputFrames.end())
        inputFrames.erase(it);
    inputFrames.push_back(frame);
    frame->active = true;
    frameListChanged = true;
    return true;
}

void Manager::RemoveInputFrame(InputFrame* frame) {
    auto it = std::find(inputFrames.begin(), inputFrames.end(), frame);
    if (it == inputFrames.end())
        return;
    // The frame leaves the stack before its bindings are released, so a slot that asks
    // HasInputFrame gets false.
    inputFrames.erase(it);
    frame->ClearBindingState();
    frame->active = false;
    frameListChanged = true;
}

bool Manager::HasInputFrame(InputFrame* frame) const {
    return std::find(inputFrames.begin(), inputFrames.end(), frame) != inputFrames.end();
}

Action* Manager::AddActionBinding(const std::string& id, BindingGroup& group, Action binding) {
    auto known = group.find(id);
    if (known != group.end() && known->second != BindingType::Action)
        Log::FatalPrintf("Attempt to bind already-registered axis %s as an action.\n", id.c_str());
    group[id] = BindingType::Action;

    const std::string text = config->String("Input", id, "");
    if (!text.empty())
        Action::FromString(text, binding);

    AdoptUnregistered(actionBindings, unregisteredActions, id);
    Action& stored = actionBindings[id];
    // Assignment replaces the chords only, so slots connected to the stored or adopted object
    // survive another registration, and a pointer returned earlier stays good.
    stored = binding;
    frameListChanged = true;
    return &stored;
}

Axis* Manager::AddAxisBinding(const std::string& id, BindingGroup& group, Axis binding) {
    auto known = group.find(id);
    if (known != group.end() && known->second != BindingType::Axis)
        Log::FatalPrintf("Attempt to bind already-registered action %s as an axis.\n", id.c_str());
    group[id] = BindingType::Axis;

    const std::string text = config->String("Input", id, "");
    if (!text.empty())
        Axis::FromString(text, binding);

    AdoptUnregistered(axisBindings, unregisteredAxes, id);
    Axis& stored = axisBindings[id];
    stored = binding;
    frameListChanged = true;
    return &stored;
}

Action* Manager::GetActionBinding(const std::string& id) {
    auto it = actionBindings.find(id);
    if (it != actionBindings.end())
        return &it->second;
    // operator[] creates the placeholder on the first request and returns the same one afterwards,
    // until a registration moves its node over.
    return &unregisteredActions[id];
}

Axis* Manager::GetAxisBinding(const std::string& id) {
    auto it = axisBindings.find(id);
    if (it != axisBindings.end())
        return &it->second;
    return &unregisteredAxes[id];
}

void Manager::SaveBinding(const Action& binding, const std::string& id) {
    std::ostringstream text;
    text << binding;
    config->SetString("Input", id, text.str());
    if (config->IsDirty())
        config->Save();
}

void Manager::SaveBinding(const Axis& binding, const std::string& id) {
    std::ostringstream text;
    text << binding;
    config->SetString("Input", id, text.str());
    if (config->IsDirty())
        config->Save();
}

} // namespace Input
