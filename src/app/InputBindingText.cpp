// Text form of the input bindings, as stored in the settings file. The
// readers are forgiving: they overwrite only what the text names and skip
// what they do not recognise; the printers always write the full form.

#include "app/InputBindings.h"
#include "app/Joystick.h"
#include "core/Log.h"

#include <charconv>
#include <optional>
#include <ostream>
#include <regex>
#include <string>

namespace InputBindings {

namespace {

using std::regex_constants::icase;
using std::regex_constants::match_continuous;

// Matches `re` at the front of `text`.
bool MatchFront(std::string_view text, const std::regex& re, std::cmatch& m) {
    // match_continuous pins the match to the first character; without it the search would find a
    // binding further along and silently skip what stands before it. The range is given by
    // pointers because a view need not end in a null character.
    return std::regex_search(text.data(), text.data() + text.size(), m, re, match_continuous);
}

// What follows the match. The match must come from this same text, since its position is counted
// from the start of the range searched.
std::string_view After(std::string_view text, const std::cmatch& m) {
    return text.substr(m.position(0) + m.length(0));
}

// A digit group as a 32-bit int; empty when it does not fit.
std::optional<int> ToInt(const std::csub_match& group) {
    int value = 0;
    auto [end, ec] = std::from_chars(group.first, group.second, value, 10);
    // The regexes pass digits of any length, so "99999999999" gets this far and is refused here as
    // too large for an int.
    if (ec != std::errc() || end != group.second)
        return std::nullopt;
    return value;
}

void WarnOutOfRange(std::string_view text) {
    Log::Warning("Ignoring binding text with an out-of-range number: '{}'", text);
}

// A GUID that matches no joystick becomes UnknownJoystick, so the rest of the binding is still
// read.
uint16_t JoystickIndex(const std::csub_match& guid) {
    int index = Input::JoystickFromGUIDString(guid.str().c_str());
    return index < 0 ? UnknownJoystick : uint16_t(index);
}

// The text must be 32 characters long in either case, because the readers match exactly 32
// characters between "Joy" and the slash.
std::string GuidText(uint16_t joystick) {
    if (joystick < Input::GetJoysticks().size())
        return Input::JoystickGUIDString(joystick);
    // A joystick that matched no record has no GUID; an all-zero one
    // reads back as unknown again.
    return std::string(32, '0');
}

const std::regex& DisabledRegex() {
    static const std::regex re("^disabled", std::regex::ECMAScript | icase);
    return re;
}

const std::regex& ChordSeparator() {
    static const std::regex re("^\\s*,\\s*");
    return re;
}

} // namespace

// Stops at the first ")", so a nested chord must have consumed its own before an outer reader
// calls this. Text without one comes back unchanged.
std::string_view SkipPastCloseParen(std::string_view text) {
    auto pos = text.find(')');
    if (pos == std::string_view::npos)
        return text;
    return text.substr(pos + 1);
}

// Tries the key, joystick and mouse forms in turn and returns the text left after the one that
// matched. A matched form whose number does not fit is still consumed, with a warning, and leaves
// the binding as it was, so the caller can read on behind it.
std::string_view KeyBinding::FromString(std::string_view text, KeyBinding& binding) {
    static const std::regex keyRe("^Key(\\d+)");
    static const std::regex joyRe("^Joy([^/]{32})");
    static const std::regex buttonRe("^/B(\\d+)");
    static const std::regex hatRe("^/H(\\d+)/(\\d+)");
    static const std::regex mouseRe("^Mouse(\\d+)");

    std::cmatch m;
    if (MatchFront(text, keyRe, m)) {
        if (auto key = ToInt(m[1])) {
            binding.type = KeyboardKey;
            binding.key = *key;
        } else {
            WarnOutOfRange(text);
        }
        return After(text, m);
    }

    // The joystick form is read in two steps: the GUID, then what it names. After the GUID, "/B3"
    // means button 3 and "/H0/1" means hat 0 with direction 1.
    if (MatchFront(text, joyRe, m)) {
        const std::csub_match guid = m[1];
        std::string_view rest = After(text, m);
        std::cmatch n;
        if (MatchFront(rest, buttonRe, n)) {
            if (auto button = ToInt(n[1])) {
                binding.type = JoystickButton;
                binding.joystick = JoystickIndex(guid);
                binding.button = uint8_t(*button);
                binding.hat = 0;
            } else {
                WarnOutOfRange(text);
            }
            return After(rest, n);
        }
        if (MatchFront(rest, hatRe, n)) {
            auto hat = ToInt(n[1]);
            auto dir = ToInt(n[2]);
            // Both numbers must fit before a field is written, so a hat binding is never half
            // replaced.
            if (hat && dir) {
                binding.type = JoystickHat;
                binding.joystick = JoystickIndex(guid);
                binding.hat = uint8_t(*hat);
                binding.dir = uint8_t(*dir);
            } else {
                WarnOutOfRange(text);
            }
            return After(rest, n);
        }
        // A joystick that names neither a button nor a hat: the binding
        // stays as it was and nothing is consumed.
        return text;
    }

    if (MatchFront(text, mouseRe, m)) {
        if (auto mouse = ToInt(m[1])) {
            binding.type = MouseButton;
            binding.mouse = uint8_t(*mouse);
        } else {
            WarnOutOfRange(text);
        }
        return After(text, m);
    }

    // Text that matches none of the forms disables the binding, whether or not it says "disabled";
    // only that word is consumed.
    binding.type = Disabled;
    if (MatchFront(text, DisabledRegex(), m))
        return After(text, m);
    return text;
}

// "KeyChord(Key97 + Key306 + Key308)" sets the activator to key 97 and the modifiers to 306 and
// 308. Text that starts with neither "disabled" nor "KeyChord(" is returned whole and leaves the
// chord alone.
std::string_view KeyChord::FromString(std::string_view text, KeyChord& chord) {
    static const std::regex chordRe("^KeyChord\\(\\s*");
    static const std::regex plusRe("^\\s*\\+\\s*");

    std::cmatch m;
    if (MatchFront(text, DisabledRegex(), m)) {
        chord = KeyChord();
        return After(text, m);
    }
    if (!MatchFront(text, chordRe, m))
        return text;

    text = KeyBinding::FromString(After(text, m), chord.activator);
    // With a disabled activator the modifiers are not read and keep their old values.
    if (chord.activator.Enabled()) {
        // The text gives the whole chord: modifiers it does not name are
        // cleared, so that a saved chord reads back as it was saved.
        KeyBinding modifier1, modifier2;
        if (MatchFront(text, plusRe, m)) {
            text = KeyBinding::FromString(After(text, m), modifier1);
            // A second modifier is looked for only behind an enabled first one, which is also the
            // only way the printer writes it.
            if (modifier1.Enabled() && MatchFront(text, plusRe, m))
                text = KeyBinding::FromString(After(text, m), modifier2);
        }
        chord.modifier1 = modifier1;
        chord.modifier2 = modifier2;
    }
    // Drops whatever was not understood up to the ")", so that an outer reader goes on at its
    // comma.
    return SkipPastCloseParen(text);
}

std::string_view JoyAxis::FromString(std::string_view text, JoyAxis& axis) {
    static const std::regex axisRe("^Joy([^/]{32})/A(\\d+)");
    static const std::regex disabledRe("^disabled");

    // The sign stands before the "Joy" and is taken off first: "-Joy", a GUID and "/A2" give axis
    // 2 with direction -1.
    const bool reversed = !text.empty() && text.front() == '-';
    std::string_view body = reversed ? text.substr(1) : text;

    std::cmatch m;
    if (MatchFront(body, axisRe, m)) {
        if (auto number = ToInt(m[2])) {
            axis.joystick = JoystickIndex(m[1]);
            axis.axis = uint8_t(*number);
            axis.direction = reversed ? -1 : 1;
        } else {
            WarnOutOfRange(text);
        }
        return After(body, m);
    }

    // Without an axis in the text only the direction is reset; joystick and axis number keep their
    // values.
    axis.direction = 0;
    if (MatchFront(text, disabledRe, m))
        return After(text, m);
    return text;
}

// In "InputAction(KeyChord(Key97), disabled)" the first chord consumes its own ")", the separator
// takes the comma, the second chord reads "disabled" and the last ")" closes the action. With no
// comma, binding2 keeps its value.
std::string_view Action::FromString(std::string_view text, Action& action) {
    static const std::regex actionRe("^InputAction\\(\\s*");

    std::cmatch m;
    if (!MatchFront(text, actionRe, m))
        return text;
    text = KeyChord::FromString(After(text, m), action.binding);
    if (MatchFront(text, ChordSeparator(), m))
        text = KeyChord::FromString(After(text, m), action.binding2);
    return SkipPastCloseParen(text);
}

// The parts go by position: joystick axis, negative chord, positive chord, in the order the
// printer writes them. Reading stops at the first missing comma, and the parts after it keep their
// values.
std::string_view Axis::FromString(std::string_view text, Axis& axis) {
    static const std::regex axisRe("^InputAxis\\(\\s*");

    std::cmatch m;
    if (!MatchFront(text, axisRe, m))
        return text;
    text = JoyAxis::FromString(After(text, m), axis.axis);
    if (MatchFront(text, ChordSeparator(), m)) {
        text = KeyChord::FromString(After(text, m), axis.negative);
        if (MatchFront(text, ChordSeparator(), m))
            text = KeyChord::FromString(After(text, m), axis.positive);
    }
    return SkipPastCloseParen(text);
}

// The output must stay readable by KeyBinding::FromString, since saved settings come back through
// it.
std::ostream& operator<<(std::ostream& out, const KeyBinding& binding) {
    switch (binding.type) {
    case KeyBinding::KeyboardKey:
        out << "Key" << binding.key;
        break;
    case KeyBinding::JoystickButton:
        // The int casts make small integer fields print as numbers; a uint8_t would go out as a
        // character.
        out << "Joy" << GuidText(binding.joystick) << "/B" << int(binding.button);
        break;
    case KeyBinding::JoystickHat:
        out << "Joy" << GuidText(binding.joystick) << "/H" << int(binding.hat) << "/" << int(binding.dir);
        break;
    case KeyBinding::MouseButton:
        out << "Mouse" << int(binding.mouse);
        break;
    // Other types write nothing here; the word "disabled" comes from the chord's printer.
    default:
        break;
    }
    return out;
}

std::ostream& operator<<(std::ostream& out, const KeyChord& chord) {
    if (!chord.Enabled())
        return out << "disabled";
    out << "KeyChord(" << chord.activator;
    // The second modifier is nested under the first because the reader would not look for it
    // otherwise.
    if (chord.modifier1.Enabled()) {
        out << " + " << chord.modifier1;
        if (chord.modifier2.Enabled())
            out << " + " << chord.modifier2;
    }
    return out << ")";
}

std::ostream& operator<<(std::ostream& out, const JoyAxis& axis) {
    if (!axis.Enabled())
        return out << "disabled";
    // Only a negative direction is marked; the reader takes an unsigned axis as direction 1.
    if (axis.direction < 0)
        out << "-";
    return out << "Joy" << GuidText(axis.joystick) << "/A" << int(axis.axis);
}

std::ostream& operator<<(std::ostream& out, const Action& action) {
    return out << "InputAction(" << action.binding << ", " << action.binding2 << ")";
}

// A change of order or separator here has to be made in Axis::FromString too, or saved bindings
// read back into the wrong parts.
std::ostream& operator<<(std::ostream& out, const Axis& axis) {
    return out << "InputAxis(" << axis.axis << ", " << axis.negative << ", " << axis.positive << ")";
}

} // namespace InputBindings
