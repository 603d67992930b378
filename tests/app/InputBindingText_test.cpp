/*
 * Checks the text form of key, chord, action and axis bindings by printing values with operator<<,
 * reading text with FromString and comparing the results. FromString fills an object that already
 * exists, so many cases read over a prefilled default, which shows what a text replaces and what
 * it leaves alone. The fixture first loads one joystick from settings, because a GUID in a text
 * has to resolve to a joystick record. The tests at the end need no fixture: they check the
 * equality and order of bindings and the priority of chords.
 */
#include "app/InputBindings.h"
#include "app/Joystick.h"
#include "core/IniConfig.h"

#include "InputTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace InputBindings;

namespace {

// A joystick known only from the settings gives a record with this GUID.
const std::string kGuid = "03000000aabb0000ccdd000000000000";
// No record is loaded for this GUID, so a binding that names it prints back with the 32 zeros of
// kZeroGuid.
const std::string kUnknownGuid = "0300000011110000222200000000ffff";
const std::string kZeroGuid(32, '0');

class BindingTextTest : public ::testing::Test {
protected:
    // The final assertion stops a test early if the GUID did not resolve. Later code casts this
    // index to uint16_t, where a negative result would wrap into a large, plausible index.
    void SetUp() override {
        InputTest::StartSdl();
        IniConfig config;
        config.SetString("Joystick." + kGuid, "Name", "Settings Stick");
        Input::LoadJoysticks(&config);
        ASSERT_GE(Input::JoystickFromGUIDString(kGuid.c_str()), 0);
    }

    template <typename T>
    static std::string Print(const T& value) {
        std::ostringstream out;
        out << value;
        return out.str();
    }

    // No separator is added, so rest must bring its own slash: "/B7" is button 7, "/H0/9" is hat 0
    // with value 9, and "/A1" is axis 1.
    static std::string Joy(const std::string& guid, const std::string& rest) { return "Joy" + guid + rest; }
};

// Every printed form reads back to the same text, over a fresh value and
// over a default that has modifiers and a joystick axis of its own.
TEST_F(BindingTextTest, PrintedFormsReadBackExactly) {
    // Key numbers are SDL keycodes in decimal: Key13 is Return and Key1073742048 is the left Ctrl
    // key. The part before the first plus is the activator, and the modifiers follow in the order
    // they are stored.
    const std::string actions[] = {
        "InputAction(KeyChord(Key97), KeyChord(Key13 + Key1073742048))",
        "InputAction(KeyChord(Key1073741912), disabled)",
        "InputAction(KeyChord(Key97 + Key1073742048), disabled)",
        "InputAction(KeyChord(Mouse3 + Key1073742049 + Key1073742048), KeyChord(" + Joy(kGuid, "/B7") + "))",
        "InputAction(KeyChord(" + Joy(kGuid, "/H0/9") + " + Mouse1), disabled)",
        "InputAction(disabled, disabled)",
    };
    // Both chords carry modifiers so that leftovers show. Reading "KeyChord(Key97)" over the first
    // chord must clear Ctrl and Alt, or the printed text would gain two extra parts.
    const Action busyDefault(
        KeyChord(KeyBinding::Key('x'), KeyBinding::Key(SDLK_LCTRL), KeyBinding::Key(SDLK_LALT)),
        KeyChord(KeyBinding::Mouse(2), KeyBinding::Key(SDLK_RSHIFT)));
    for (const std::string& text : actions) {
        Action fresh;
        Action::FromString(text, fresh);
        EXPECT_EQ(Print(fresh), text);
        // A new copy for each text keeps the result of one case out of the next.
        Action over = busyDefault;
        Action::FromString(text, over);
        EXPECT_EQ(Print(over), text);
    }

    // The order in the text is joystick axis, negative chord, positive chord. A minus before the
    // joystick stands for direction -1, and no sign means +1.
    const std::string axes[] = {
        "InputAxis(-" + Joy(kGuid, "/A1") + ", KeyChord(Key115), KeyChord(Key119))",
        "InputAxis(" + Joy(kGuid, "/A0") + ", disabled, disabled)",
        "InputAxis(disabled, KeyChord(Key97 + Mouse2), disabled)",
    };
    // Direction -1 matters here: the second text has no minus sign, so reading it must set the
    // direction back to +1 instead of keeping the default's.
    const Axis busyAxis(JoyAxis{0, 3, -1}, KeyChord(KeyBinding::Key('u'), KeyBinding::Key(SDLK_LCTRL)),
                        KeyChord(KeyBinding::Key('d'), KeyBinding::Key(SDLK_LCTRL)));
    for (const std::string& text : axes) {
        Axis fresh;
        Axis::FromString(text, fresh);
        EXPECT_EQ(Print(fresh), text);
        Axis over = busyAxis;
        Axis::FromString(text, over);
        EXPECT_EQ(Print(over), text);
    }
}

// Looks at the fields themselves, because a round trip through text would still pass if reading
// and printing swapped the same two fields.
TEST_F(BindingTextTest, ReadsPrintedExamplesIntoFields) {
    Action action;
    Action::FromString("InputAction(KeyChord(Key97), KeyChord(Key13 + Key1073742048))", action);
    EXPECT_EQ(action.binding.activator, KeyBinding::Key(SDLK_a));
    EXPECT_FALSE(action.binding.modifier1.Enabled());
    EXPECT_EQ(action.binding2.activator, KeyBinding::Key(SDLK_RETURN));
    EXPECT_EQ(action.binding2.modifier1, KeyBinding::Key(SDLK_LCTRL));

    Axis axis;
    Axis::FromString("InputAxis(-" + Joy(kGuid, "/A1") + ", KeyChord(Key115), KeyChord(Key119))", axis);
    EXPECT_EQ(axis.axis.joystick, Input::JoystickFromGUIDString(kGuid.c_str()));
    EXPECT_EQ(axis.axis.axis, 1);
    EXPECT_EQ(axis.axis.direction, -1);
    EXPECT_EQ(axis.negative.activator, KeyBinding::Key(SDLK_s));
    EXPECT_EQ(axis.positive.activator, KeyBinding::Key(SDLK_w));

    // A chord can also be read by itself. The bindings land in activator, modifier1 and modifier2
    // in text order, whatever device each one belongs to.
    KeyChord chord;
    KeyChord::FromString("KeyChord(Key97 + Mouse3 + " + Joy(kGuid, "/H0/1") + ")", chord);
    EXPECT_EQ(chord.activator, KeyBinding::Key(SDLK_a));
    EXPECT_EQ(chord.modifier1, KeyBinding::Mouse(3));
    EXPECT_EQ(chord.modifier2,
              KeyBinding::JoyHat(uint16_t(Input::JoystickFromGUIDString(kGuid.c_str())), 0, 1));
}

// Texts that are partial, malformed or out of range: the reader keeps what
// the text does not give and never throws.
TEST_F(BindingTextTest, ForgivingReadsOverADefault) {
    // Prints as Key98 + Key1073742048 and Key99, so these numbers in an expected text mark what
    // was kept from the default.
    const Action def(KeyChord(KeyBinding::Key('b'), KeyBinding::Key(SDLK_LCTRL)),
                     KeyChord(KeyBinding::Key('c')));
    struct Case {
        std::string text;
        std::string printed;
    };
    // Mouse260 becomes Mouse4 because 260 - 256 = 4. For the oversized key number the activator 98
    // survives, but the default's Ctrl does not: the chord was still read, and its text names no
    // modifier. The "/X1" case ends the same way.
    const Case cases[] = {
        // No second chord: the default's stays.
        {"InputAction(KeyChord(Key97))", "InputAction(KeyChord(Key97), KeyChord(Key99))"},
        // A missing binding after "+" ends the chord.
        {"InputAction(KeyChord(Key97 + + Key98), disabled)", "InputAction(KeyChord(Key97), disabled)"},
        {"InputAction(DISABLED, Disabled)", "InputAction(disabled, disabled)"},
        // Leading blanks: not an action text at all.
        {" InputAction(KeyChord(Key97), disabled)",
         "InputAction(KeyChord(Key98 + Key1073742048), KeyChord(Key99))"},
        {"", "InputAction(KeyChord(Key98 + Key1073742048), KeyChord(Key99))"},
        // Numbers wrap to their field's width.
        {"InputAction(KeyChord(Mouse260), disabled)", "InputAction(KeyChord(Mouse4), disabled)"},
        // Numbers beyond 32 bits keep the previous binding.
        {"InputAction(KeyChord(Key99999999999), KeyChord(Mouse99999999999))",
         "InputAction(KeyChord(Key98), KeyChord(Key99))"},
        // Something that is no binding disables the chord; the rest is skipped.
        {"InputAction(KeyChord(garbage), KeyChord(Key5))", "InputAction(disabled, KeyChord(Key5))"},
        // A GUID without a record reads as the unknown joystick.
        {"InputAction(KeyChord(" + Joy(kUnknownGuid, "/B2") + "), disabled)",
         "InputAction(KeyChord(" + Joy(kZeroGuid, "/B2") + "), disabled)"},
        // A joystick naming neither button nor hat leaves the binding alone.
        {"InputAction(KeyChord(" + Joy(kGuid, "/X1") + "), disabled)",
         "InputAction(KeyChord(Key98), disabled)"},
    };
    for (const Case& c : cases) {
        Action action = def;
        // A throw is recorded as a failure and the loop goes on, so one bad text does not hide the
        // results of the others.
        EXPECT_NO_THROW(Action::FromString(c.text, action)) << c.text;
        EXPECT_EQ(Print(action), c.printed) << c.text;
    }
}

// Axis texts are read part by part from the left. Parts that the reader does not reach keep the
// default's values, as the last case shows with both of its chords.
TEST_F(BindingTextTest, ForgivingAxisReads) {
    // The constructor takes the positive chord first, while the text puts the negative one first.
    // So 'w' prints last as Key119, and 's' before it as Key115.
    const Axis def(JoyAxis{0, 1, 1}, KeyChord(KeyBinding::Key('w')), KeyChord(KeyBinding::Key('s')));
    struct Case {
        std::string text;
        std::string printed;
    };
    // The default axis lies on joystick 0, which need not be the one from the settings, so its
    // GUID is looked up.
    const std::string joy0 = Joy(Input::JoystickGUIDString(0), "/A1");
    // Axis 300 wraps to 300 - 256 = 44. An oversized axis number keeps the default's joystick
    // axis, yet reading goes on: the negative chord is disabled and the positive one, absent from
    // the text, stays.
    const Case cases[] = {
        // "disabled" for a joystick axis is lower case only: the capitalised
        // word disables the axis but stops the reading there.
        {"InputAxis(Disabled, disabled, disabled)",
         "InputAxis(disabled, KeyChord(Key115), KeyChord(Key119))"},
        {"InputAxis(" + Joy(kGuid, "/A300") + ", disabled, disabled)",
         "InputAxis(" + Joy(kGuid, "/A44") + ", disabled, disabled)"},
        {"InputAxis(" + Joy(kGuid, "/A99999999999") + ", disabled)",
         "InputAxis(" + joy0 + ", disabled, KeyChord(Key119))"},
        {"InputAxis(" + Joy(kUnknownGuid, "/A2") + ")",
         "InputAxis(" + Joy(kZeroGuid, "/A2") + ", KeyChord(Key115), KeyChord(Key119))"},
    };
    for (const Case& c : cases) {
        Axis axis = def;
        EXPECT_NO_THROW(Axis::FromString(c.text, axis)) << c.text;
        EXPECT_EQ(Print(axis), c.printed) << c.text;
    }
}

// The return value is the text left after the binding, which lets a caller continue with the
// separator. Text that holds no binding comes back whole.
TEST_F(BindingTextTest, ConsumesExactlyWhatItReads) {
    struct Case {
        std::string text;
        std::string rest;
    };
    // The blank before a plus is left unread. In the last case "Joy" and the GUID are well formed,
    // but no button or hat follows, so even that prefix is handed back.
    const Case cases[] = {
        {"Key97 + Key98", " + Key98"},
        {"Mouse3)", ")"},
        {"disabled, x", ", x"},
        {"DisAbled", ""},
        {"nothing", "nothing"},
        {Joy(kGuid, "/H1/4") + "/rest", "/rest"},
        {Joy(kGuid, "") + "junk", Joy(kGuid, "") + "junk"},
    };
    for (const Case& c : cases) {
        KeyBinding binding;
        EXPECT_EQ(KeyBinding::FromString(c.text, binding), c.rest) << c.text;
    }
    // Cuts after the first closing parenthesis, and returns the text unchanged if there is none.
    EXPECT_EQ(SkipPastCloseParen("abc) def)"), " def)");
    EXPECT_EQ(SkipPastCloseParen("no paren"), "no paren");
}

// Equality and operator< must agree: bindings that compare equal may not be ordered either way, or
// sorted containers would treat them as different.
TEST(KeyBindingTest, EqualityAndOrderLookOnlyAtTheFieldsOfTheType) {
    KeyBinding mouseA = KeyBinding::Mouse(3), mouseB = KeyBinding::Mouse(3);
    mouseB.hat = 7;
    mouseB.button = 9;
    EXPECT_EQ(mouseA, mouseB);
    EXPECT_FALSE(mouseA < mouseB || mouseB < mouseA);

    KeyBinding buttonA = KeyBinding::JoyButton(1, 4), buttonB = KeyBinding::JoyButton(1, 4);
    buttonB.hat = 2;
    EXPECT_EQ(buttonA, buttonB);
    EXPECT_FALSE(buttonA < buttonB || buttonB < buttonA);

    EXPECT_EQ(KeyBinding(), KeyBinding());
    EXPECT_FALSE(KeyBinding() < KeyBinding());

    // Ascending: by type first, then the type's fields.
    const KeyBinding ordered[] = {
        KeyBinding(),
        KeyBinding::Key(-5),
        KeyBinding::Key(97),
        KeyBinding::JoyButton(0, 9),
        KeyBinding::JoyButton(1, 0),
        KeyBinding::JoyHat(0, 1, 8),
        KeyBinding::JoyHat(1, 0, 1),
        KeyBinding::JoyHat(1, 0, 4),
        KeyBinding::Mouse(1),
    };
    // Compares each pair in both directions, so position in the table is the whole expectation.
    // Key -5 before 97 shows a signed comparison, and button 9 of joystick 0 before button 0 of
    // joystick 1 shows that the joystick outweighs the button.
    for (size_t i = 0; i < std::size(ordered); i++) {
        for (size_t j = 0; j < std::size(ordered); j++) {
            EXPECT_EQ(ordered[i] < ordered[j], i < j) << i << " " << j;
            EXPECT_EQ(ordered[i] == ordered[j], i == j) << i << " " << j;
        }
    }
}

// Sorting needs a strict weak order even for chords that scripts wrote
// with modifier2 but no modifier1.
TEST(KeyChordTest, PriorityIsAStrictOrderByModifierCount) {
    const KeyBinding a = KeyBinding::Key('a'), ctrl = KeyBinding::Key(SDLK_LCTRL),
                     shift = KeyBinding::Key(SDLK_LSHIFT);
    const KeyChord chords[] = {
        KeyChord(a), KeyChord(a, ctrl), KeyChord(a, {}, shift), KeyChord(a, ctrl, shift), KeyChord(a, {}, {}),
    };
    // The number of enabled modifiers of the chord at the same index. Modifiers given as {} are
    // disabled and count as none.
    const int modifiers[] = {0, 1, 1, 2, 0};
    for (size_t i = 0; i < std::size(chords); i++) {
        for (size_t j = 0; j < std::size(chords); j++) {
            // Equal counts must give false both ways, also for a chord against itself. Chords 1
            // and 2 have one modifier each, so neither goes before the other.
            EXPECT_EQ(ChordHasPriority(&chords[i], &chords[j]), modifiers[i] > modifiers[j]) << i << " " << j;
        }
    }
}

} // namespace
