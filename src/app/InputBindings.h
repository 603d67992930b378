#pragma once

// Named input bindings: one physical input (KeyBinding), up to three of them
// pressed together (KeyChord), a joystick axis (JoyAxis), and the digital
// Action and analog Axis that the rest of the program listens to.

#include "core/DeleteEmitter.h"

#include <SDL.h>
#include <sigc++/sigc++.h>

#include <cstdint>
#include <iosfwd>
#include <string_view>

namespace InputBindings {

// Joystick index stored for a joystick whose GUID matched no record; such a
// binding never matches an event.
constexpr uint16_t UnknownJoystick = 0xffff;

struct KeyBinding {
    enum Type : uint8_t {
        Disabled = 0,
        KeyboardKey = 1,
        JoystickButton = 2,
        JoystickHat = 3,
        MouseButton = 4,
    };

    uint8_t type = Disabled;
    // The meaning of the fields depends on type; mouse shares its byte
    // with the low byte of joystick and dir shares its byte with button.
    union {
        int32_t key = 0;
        struct {
            union {
                uint16_t joystick;
                uint8_t mouse;
            };
            union {
                uint8_t button;
                uint8_t dir;
            };
            uint8_t hat;
        };
    };

    static KeyBinding Key(SDL_Keycode key);
    static KeyBinding JoyButton(uint16_t joystick, uint8_t button);
    static KeyBinding JoyHat(uint16_t joystick, uint8_t hat, uint8_t dir);
    static KeyBinding Mouse(uint8_t button);

    bool Enabled() const { return type != Disabled; }

    // 0 when the event does not concern this input, 1 when it presses
    // it, 2 when it releases it.
    int Matches(const SDL_Event& event) const;

    // Reads a binding's text form over `binding`; returns the rest.
    static std::string_view FromString(std::string_view text, KeyBinding& binding);

    friend bool operator==(const KeyBinding& a, const KeyBinding& b);
    friend bool operator<(const KeyBinding& a, const KeyBinding& b);
};

struct KeyChord {
    KeyBinding activator;
    KeyBinding modifier1;
    KeyBinding modifier2;
    bool active = false;
    // Bit 1: pressed, bit 2: released since the last dispatch.
    uint8_t queuedEvents = 0;

    KeyChord() = default;
    KeyChord(KeyBinding activator, KeyBinding modifier1 = {}, KeyBinding modifier2 = {})
        : activator(activator), modifier1(modifier1), modifier2(modifier2) {}

    bool Enabled() const { return activator.Enabled(); }
    bool IsActive() const { return Enabled() && active; }
    int ModifierCount() const { return modifier1.Enabled() + modifier2.Enabled(); }

    static std::string_view FromString(std::string_view text, KeyChord& chord);
    // A chord of one key without modifiers.
    static KeyChord Key(SDL_Keycode key) { return KeyChord(KeyBinding::Key(key)); }
};

// Sort order of listening chords: more modifiers first. Counting the
// enabled modifiers keeps the order strict even for a chord whose
// modifier2 is set without modifier1.
bool ChordHasPriority(const KeyChord* a, const KeyChord* b);

struct JoyAxis {
    uint16_t joystick = 0;
    uint8_t axis = 0;
    // 1 normal, -1 reversed, 0 no joystick axis.
    int8_t direction = 0;

    bool Enabled() const { return direction != 0; }

    static std::string_view FromString(std::string_view text, JoyAxis& axis);
};

struct Action : public DeleteEmitter {
    KeyChord binding;
    KeyChord binding2;
    bool active = false;
    sigc::signal<void()> onPressed;
    sigc::signal<void()> onReleased;

    Action() = default;
    Action(KeyChord first, KeyChord second = {}) : binding(first), binding2(second) {}
    // Copies carry the chords only: state, signals and slots stay with
    // the object.
    Action(const Action& other) : DeleteEmitter(), binding(other.binding), binding2(other.binding2) {}
    Action& operator=(const Action& other);

    static std::string_view FromString(std::string_view text, Action& action);
};

struct Axis : public DeleteEmitter {
    JoyAxis axis;
    KeyChord positive;
    KeyChord negative;
    float value = 0.0f;
    float manualValue = 0.0f;
    sigc::signal<void(float)> onValueChanged;

    Axis() = default;
    Axis(JoyAxis joyAxis, KeyChord positive = {}, KeyChord negative = {})
        : axis(joyAxis), positive(positive), negative(negative) {}
    Axis(const Axis& other)
        : DeleteEmitter(), axis(other.axis), positive(other.positive), negative(other.negative) {}
    Axis& operator=(const Axis& other);

    static std::string_view FromString(std::string_view text, Axis& axis);
    // An axis driven by two keys only, no joystick axis.
    static Axis Keys(SDL_Keycode positive, SDL_Keycode negative) {
        return Axis(JoyAxis(), KeyChord::Key(positive), KeyChord::Key(negative));
    }
};

// An axis's value, 0 for a missing axis.
inline float AxisValue(const Axis* axis) {
    return axis ? axis->value : 0.0f;
}

// The text after the first ")" of `text`, or `text` when it has none.
std::string_view SkipPastCloseParen(std::string_view text);

std::ostream& operator<<(std::ostream& out, const KeyBinding& binding);
std::ostream& operator<<(std::ostream& out, const KeyChord& chord);
std::ostream& operator<<(std::ostream& out, const JoyAxis& axis);
std::ostream& operator<<(std::ostream& out, const Action& action);
std::ostream& operator<<(std::ostream& out, const Axis& axis);

} // namespace InputBindings
