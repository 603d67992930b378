/*
 * Builds the physical inputs that bindings are made of, tests them against SDL events and puts
 * them in order. The factories set the type tag and the union fields that go with it; Matches and
 * both comparisons look at that tag before they read the union. The manager builds on this:
 * Matches drives its chords and modifiers, operator< keys its modifier map, and ChordHasPriority
 * sorts its listening chords.
 */
#include "app/InputBindings.h"

#include "app/Joystick.h"

namespace InputBindings {

KeyBinding KeyBinding::Key(SDL_Keycode key) {
    KeyBinding b;
    b.type = KeyboardKey;
    b.key = key;
    return b;
}

KeyBinding KeyBinding::JoyButton(uint16_t joystick, uint8_t button) {
    KeyBinding b;
    b.type = JoystickButton;
    b.joystick = joystick;
    b.button = button;
    b.hat = 0;
    return b;
}

KeyBinding KeyBinding::JoyHat(uint16_t joystick, uint8_t hat, uint8_t dir) {
    KeyBinding b;
    b.type = JoystickHat;
    b.joystick = joystick;
    b.hat = hat;
    b.dir = dir;
    return b;
}

KeyBinding KeyBinding::Mouse(uint8_t button) {
    KeyBinding b;
    b.type = MouseButton;
    b.mouse = button;
    return b;
}

int KeyBinding::Matches(const SDL_Event& event) const {
    switch (type) {
    case KeyboardKey:
        if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP)
            return 0;
        if (event.key.keysym.sym != key)
            return 0;
        return event.type == SDL_KEYDOWN ? 1 : 2;
    case JoystickButton:
        if (event.type != SDL_JOYBUTTONDOWN && event.type != SDL_JOYBUTTONUP)
            return 0;
        // An instance id without a record gives -1, which cannot equal the unsigned 16-bit
        // joystick once both are ints, so even UnknownJoystick (65535) finds no match.
        if (Input::JoystickFromID(event.jbutton.which) != joystick || event.jbutton.button != button)
            return 0;
        return event.type == SDL_JOYBUTTONDOWN ? 1 : 2;
    case JoystickHat:
        if (event.type != SDL_JOYHATMOTION)
            return 0;
        if (Input::JoystickFromID(event.jhat.which) != joystick || event.jhat.hat != hat)
            return 0;
        // A hat reports its whole position as a bit mask, so a diagonal counts for both
        // directions: with dir 1, a value of 3 gives 1 (press), while 2 or the centred 0 gives 2
        // (release), even if the hat was not at dir before.
        return (event.jhat.value & dir) == dir ? 1 : 2;
    case MouseButton:
        if (event.type != SDL_MOUSEBUTTONDOWN && event.type != SDL_MOUSEBUTTONUP)
            return 0;
        if (event.button.button != mouse)
            return 0;
        return event.type == SDL_MOUSEBUTTONDOWN ? 1 : 2;
    default:
        return 0;
    }
}

bool operator==(const KeyBinding& a, const KeyBinding& b) {
    if (a.type != b.type)
        return false;
    switch (a.type) {
    case KeyBinding::KeyboardKey:
        return a.key == b.key;
    case KeyBinding::JoystickButton:
        return a.joystick == b.joystick && a.button == b.button;
    case KeyBinding::JoystickHat:
        return a.joystick == b.joystick && a.hat == b.hat && a.dir == b.dir;
    case KeyBinding::MouseButton:
        return a.mouse == b.mouse;
    default:
        return true;
    }
}

// Agrees with operator==: when neither binding is less, the two are equal, so a std::map holds one
// entry per physical input.
bool operator<(const KeyBinding& a, const KeyBinding& b) {
    if (a.type != b.type)
        return a.type < b.type;
    switch (a.type) {
    case KeyBinding::KeyboardKey:
        return a.key < b.key;
    case KeyBinding::JoystickButton:
        if (a.joystick != b.joystick)
            return a.joystick < b.joystick;
        return a.button < b.button;
    case KeyBinding::JoystickHat:
        if (a.joystick != b.joystick)
            return a.joystick < b.joystick;
        if (a.hat != b.hat)
            return a.hat < b.hat;
        return a.dir < b.dir;
    case KeyBinding::MouseButton:
        return a.mouse < b.mouse;
    default:
        return false;
    }
}

bool ChordHasPriority(const KeyChord* a, const KeyChord* b) {
    return a->ModifierCount() > b->ModifierCount();
}

Action& Action::operator=(const Action& other) {
    // The whole chord is copied, its active flag and queuedEvents included; the action's own
    // active flag and its signal connections stay.
    binding = other.binding;
    binding2 = other.binding2;
    return *this;
}

Axis& Axis::operator=(const Axis& other) {
    axis = other.axis;
    positive = other.positive;
    negative = other.negative;
    return *this;
}

} // namespace InputBindings
