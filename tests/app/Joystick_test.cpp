/*
 * Exercises the joystick code in two layers. The first tests call the axis response and the
 * settings-text parser directly on a bare axis state. The fixture tests then attach virtual
 * sticks, build a manager over an in-memory config and hand it SDL's queued events, checking the
 * records that come out. Those records sit in a list shared by the whole program and outlive a
 * manager, so a test finds its own by GUID or instance id and never assumes an index or a total
 * count.
 */
#include "app/InputManager.h"
#include "app/Joystick.h"
#include "core/IniConfig.h"

#include "InputTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Input::JoystickAxisState;
using InputTest::VirtualJoystick;

namespace {

// Sets just the two inputs that shape the curve; the other fields keep their defaults, so these
// cases run without half-axis mode being requested.
JoystickAxisState Response(float deadzone, float curve) {
    JoystickAxisState s;
    s.deadzone = deadzone;
    s.curve = curve;
    return s;
}

// Expected values from a separate float32 model of the response
// (joystick_model.py beside this file, rounded at every stage) and checked by
// hand where simple.
TEST(JoystickAxisResponseTest, MatchesIndependentlyComputedValues) {
    struct Case {
        float deadzone, curve, x, expected;
    };
    // The rows fit one scheme: the part beyond the dead zone is stretched to 0..1, shaped, then
    // given its sign back. Dead zone 0.1 and x 0.55 give 0.45 / 0.9 = 0.5. Curve 3 gives 0.5^3 =
    // 0.125. A curve between 0 and 1 bends the other way: 0.25 at a stretched 0.2 gives 1 - 0.8^4
    // = 0.5904. A negative curve makes an S: -2 at 0.25 gives 0.5 * 0.5^2 = 0.125, mirrored to
    // 0.875 at 0.75.
    const Case cases[] = {
        {0.1f, 1.0f, 0.1f, 0.0f},
        {0.1f, 1.0f, 0.05f, 0.0f},
        {0.1f, 1.0f, 0.55f, 0.5000000596046448f},
        {0.1f, 1.0f, 1.0f, 1.0f},
        {0.1f, 1.0f, -0.55f, -0.5000000596046448f},
        {0.0f, 2.0f, 0.5f, 0.25f},
        {0.0f, 0.5f, 0.5f, 0.75f},
        {0.0f, -2.0f, 0.25f, 0.125f},
        {0.0f, -2.0f, 0.75f, 0.875f},
        {0.0f, -2.0f, 0.5f, 0.5f},
        {0.0f, 0.0f, 0.7f, 0.0f},
        {0.2f, 3.0f, -0.6f, -0.12500004470348358f},
        {0.25f, 0.25f, 0.4f, 0.5904000997543335f},
        {0.1f, -3.0f, 0.9f, 0.9945130348205566f},
        {0.1f, 7.0f, -1.0f, -1.0f},
        {0.1f, 0.3f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        // EXPECT_FLOAT_EQ allows 4 units in the last place, enough for rounding differences
        // between the model and the C++ code but not for a different formula.
        EXPECT_FLOAT_EQ(Input::JoystickAxisResponse(Response(c.deadzone, c.curve), c.x), c.expected)
            << "dz " << c.deadzone << " curve " << c.curve << " x " << c.x;
    }
}

// A dead zone of 1 or more leaves nothing live: always 0, never a division
// by zero or a value beyond the range.
TEST(JoystickAxisResponseTest, DeadZoneOfOneOrMoreReadsZero) {
    // At dead zone 1 and x 1 the stretch would be 0 / 0, and above 1 its divisor would turn
    // negative, hence the exact comparison with zero.
    for (float deadzone : {1.0f, 1.5f, 100.0f}) {
        for (float x : {-1.0f, -0.3f, 0.0f, 0.99f, 1.0f}) {
            float r = Input::JoystickAxisResponse(Response(deadzone, 1.0f), x);
            EXPECT_EQ(r, 0.0f) << deadzone << " " << x;
        }
    }
    // A negative dead zone counts as 0. Used as it stands, -0.5 would turn x 0 into 0.5 / 1.5 =
    // 0.33 and x 0.5 into 0.67.
    EXPECT_FLOAT_EQ(Input::JoystickAxisResponse(Response(-0.5f, 1.0f), 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(Input::JoystickAxisResponse(Response(-0.5f, 1.0f), 0.5f), 0.5f);
}

TEST(ParseJoystickAxisConfigTest, ReadsResponseTexts) {
    struct Case {
        const char* text;
        float deadzone, curve;
        bool half;
    };
    // The rows show the text being found anywhere, in either letter case and with or without
    // spaces. Once DZ matches, the absent parts are reset instead of kept: "CV2 DZ0.3" ends with
    // curve 1 and no half mode, not with the earlier 3 and true.
    const Case cases[] = {
        {"DZ0.20 CV1.00", 0.2f, 1.0f, false},
        {"DZ0.10 CV-2.00 Half", 0.1f, -2.0f, true},
        {"dz0.25cv2half", 0.25f, 2.0f, true},
        // CV must follow DZ.
        {"CV2 DZ0.3", 0.3f, 1.0f, false},
        {"xx DZ.5", 0.5f, 1.0f, false},
        // No match: the previous settings stay.
        {"nothing here", 0.4f, 3.0f, true},
        // A number that is no number or too large keeps them too.
        {"DZ. CV2", 0.4f, 3.0f, true},
        {"DZ0.1 CV.", 0.4f, 3.0f, true},
        {"DZ1000000000000000000000000000000000000000000000 CV2", 0.4f, 3.0f, true},
    };
    // The state starts with values that differ from the defaults, so a kept setting can be told
    // from a reset one. The reading of 0.7 must drop to 0 in each row, also where the text is
    // rejected.
    for (const Case& c : cases) {
        JoystickAxisState s;
        s.value = 0.7f;
        s.deadzone = 0.4f;
        s.curve = 3.0f;
        s.zeroToOne = true;
        EXPECT_NO_THROW(Input::ParseJoystickAxisConfig(c.text, s));
        EXPECT_FLOAT_EQ(s.deadzone, c.deadzone) << c.text;
        EXPECT_FLOAT_EQ(s.curve, c.curve) << c.text;
        EXPECT_EQ(s.zeroToOne, c.half) << c.text;
        EXPECT_EQ(s.value, 0.0f) << c.text;
    }
}

// GoogleTest builds a new fixture for each test, so the config starts empty every time, while the
// joystick records of earlier tests remain.
class JoystickTest : public ::testing::Test {
protected:
    // A fatal failure in StartSdl makes GoogleTest skip the test body, so no test runs without the
    // joystick subsystem.
    void SetUp() override { InputTest::StartSdl(); }

    // Pumps SDL so that virtual joystick changes become events, and hands
    // them to the manager.
    static void Update(Input::Manager& manager) {
        // A value set on a virtual stick stays pending until SDL updates its joysticks; this turns
        // it into a queued event that Deliver can poll.
        SDL_JoystickUpdate();
        InputTest::Deliver(manager);
    }

    // Call this only while the stick is attached: the device index was taken at attach time, and
    // SDL renumbers the indices when devices go. Sticks with the same GUID cannot be told apart
    // here.
    static int RecordOf(const VirtualJoystick& stick) {
        return Input::JoystickFromGUID(SDL_JoystickGetDeviceGUID(stick.DeviceIndex()));
    }

    // Managers are locals of the tests and get a pointer to this member, which therefore outlives
    // them.
    IniConfig config;
};

TEST_F(JoystickTest, StartUpMakesRecordsAndWritesTheirSettings) {
    VirtualJoystick stick(0x0101, 3, 4, 1, "Start Stick");
    const std::string guid = [&] {
        // A GUID prints as 32 hex digits, plus the terminating zero.
        char text[33];
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(stick.DeviceIndex()), text, sizeof(text));
        return std::string(text);
    }();
    // This has to be in the config before the manager exists, because the settings are applied
    // while it is constructed.
    config.SetString("Joystick." + guid, "Axis1", "DZ0.30 CV-2.00 Half");

    Input::Manager manager(&config, nullptr);
    const int index = RecordOf(stick);
    ASSERT_GE(index, 0);
    const Input::JoystickInfo& record = Input::GetJoysticks()[index];
    EXPECT_NE(record.joystick, nullptr);
    EXPECT_EQ(record.name, "Start Stick");
    EXPECT_EQ(record.axes.size(), 3u);
    EXPECT_EQ(record.buttons.size(), 4u);
    EXPECT_EQ(record.hats.size(), 1u);
    EXPECT_FLOAT_EQ(record.axes[1].deadzone, 0.3f);
    EXPECT_FLOAT_EQ(record.axes[1].curve, -2.0f);
    EXPECT_TRUE(record.axes[1].zeroToOne);
    EXPECT_EQ(Input::JoystickGUIDString(index), guid);
    EXPECT_EQ(Input::JoystickName(index), "Start Stick");

    // The section now also holds what was not there before: the device's name and the default
    // response of axes 0 and 2. Axis 1 comes back in the same form it was given.
    const std::string section = "Joystick." + guid;
    EXPECT_EQ(config.String(section, "Name", ""), "Start Stick");
    EXPECT_EQ(config.String(section, "Axis0", ""), "DZ0.10 CV1.00");
    EXPECT_EQ(config.String(section, "Axis1", ""), "DZ0.30 CV-2.00 Half");
    EXPECT_EQ(config.String(section, "Axis2", ""), "DZ0.10 CV1.00");
}

TEST_F(JoystickTest, EventsUpdateAxesButtonsAndHats) {
    VirtualJoystick stick(0x0102, 2, 3, 1);
    Input::Manager manager(&config, nullptr);
    const int index = RecordOf(stick);
    ASSERT_GE(index, 0);
    Input::JoystickInfo& record = Input::GetJoysticks()[index];
    // Set straight on the live record, so axis 1 reads as a half axis while axis 0 stays a full
    // one.
    record.axes[1].zeroToOne = true;

    // SDL value, full-axis reading (inverted), half-axis reading; expected
    // values from the same independent model as above, dead zone 0.1.
    struct Case {
        int16_t sdl;
        float full, half;
    };
    // Half mode maps the inverted reading v to (1 + raw) / 2 before the dead zone is applied,
    // where raw is the SDL value scaled to -1..1. At rest that is 0.5, hence (0.5 - 0.1) / 0.9 =
    // 0.444 and not 0. For 16384 the full axis gives -(0.500015 - 0.1) / 0.9 = -0.44446, the half
    // axis (0.750008 - 0.1) / 0.9 = 0.72223.
    const Case cases[] = {
        {-32768, 1.0f, 0.0f},
        {32767, -1.0f, 1.0f},
        {0, 0.0f, 0.444444477558136f},
        {16384, -0.4444614350795746f, 0.7222307324409485f},
    };
    for (const Case& c : cases) {
        stick.SetAxis(0, c.sdl);
        stick.SetAxis(1, c.sdl);
        Update(manager);
        EXPECT_FLOAT_EQ(record.axes[0].value, c.full) << c.sdl;
        EXPECT_FLOAT_EQ(record.axes[1].value, c.half) << c.sdl;
    }

    stick.SetButton(2, true);
    stick.SetHat(0, SDL_HAT_LEFTUP);
    Update(manager);
    EXPECT_EQ(record.buttons, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(record.hats[0], SDL_HAT_LEFTUP);

    // A reset clears the live readings but must leave the response settings alone, or the player's
    // dead zones and half-axis choice would be lost.
    manager.ResetInputState();
    EXPECT_EQ(record.buttons, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(record.hats[0], 0);
    EXPECT_EQ(record.axes[0].value, 0.0f);
    EXPECT_FLOAT_EQ(record.axes[0].deadzone, 0.1f);
    EXPECT_TRUE(record.axes[1].zeroToOne);
}

TEST_F(JoystickTest, ReplugKeepsTheRecordIndexAndItsAxisCount) {
    Input::Manager manager(&config, nullptr);
    // Held by pointer so that the stick can be unplugged in mid-test. It is attached after the
    // manager was built, so its record comes from the device-added event.
    auto stick = std::make_unique<VirtualJoystick>(0x0103, 2, 2, 0, "Plug Stick");
    InputTest::Deliver(manager); // device added
    const int index = RecordOf(*stick);
    ASSERT_GE(index, 0);
    const size_t records = Input::GetJoysticks().size();
    ASSERT_NE(Input::GetJoysticks()[index].joystick, nullptr);

    // Destroying the stick detaches it, which makes SDL queue the removal. The record stays in the
    // list with a null handle, and bindings that refer to its index stay valid.
    stick.reset();
    SDL_PumpEvents();
    InputTest::Deliver(manager); // device removed
    EXPECT_EQ(Input::GetJoysticks()[index].joystick, nullptr);

    // Back with more controls: the same record, buttons grown, axes kept,
    // events of the extra axis ignored.
    VirtualJoystick again(0x0103, 4, 5, 1, "Plug Stick");
    InputTest::Deliver(manager);
    EXPECT_EQ(RecordOf(again), index);
    EXPECT_EQ(Input::GetJoysticks().size(), records);
    const Input::JoystickInfo& record = Input::GetJoysticks()[index];
    EXPECT_NE(record.joystick, nullptr);
    EXPECT_EQ(record.axes.size(), 2u);
    EXPECT_EQ(record.buttons.size(), 5u);
    EXPECT_EQ(record.hats.size(), 1u);
    // The setters need an open handle, which exists because the delivery above made the record
    // open the device. Axis 3 lies beyond the record's two axes and must be dropped before it is
    // used as an index; the changes to axis 1 and button 4 must still arrive.
    again.SetAxis(3, -32768);
    again.SetAxis(1, -32768);
    again.SetButton(4, true);
    Update(manager);
    EXPECT_FLOAT_EQ(record.axes[1].value, 1.0f);
    EXPECT_TRUE(record.buttons[4]);
}

TEST_F(JoystickTest, TwoDevicesWithOneGuidEndOnTheFirstRecord) {
    VirtualJoystick first(0x0104, 1, 1, 0), second(0x0104, 1, 1, 0);
    Input::Manager manager(&config, nullptr);
    const SDL_JoystickID firstId = first.Instance(), secondId = second.Instance();
    // At start-up each device gets a record of its own, even with equal GUIDs.
    const int a = Input::JoystickFromID(firstId), b = Input::JoystickFromID(secondId);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(a, b);

    // SDL also reports both devices as added: both are found by GUID.
    InputTest::Deliver(manager);
    EXPECT_EQ(Input::JoystickFromID(firstId), a);
    // The second stick moves from record b to a, so an index looked up by instance id may change
    // once events have been delivered.
    EXPECT_EQ(Input::JoystickFromID(secondId), a);
}

TEST_F(JoystickTest, JoystickKnownOnlyFromTheSettings) {
    const std::string section = "Joystick.03000000aabb0000ccdd0000000000aa";
    config.SetString(section, "Name", "Absent Stick");
    for (int i = 0; i < 4; i++)
        config.SetString(section, "Axis" + std::to_string(i), "DZ0.2" + std::to_string(i) + " CV2.00");
    Input::Manager manager(&config, nullptr);

    const int index = Input::JoystickFromGUIDString("03000000aabb0000ccdd0000000000aa");
    ASSERT_GE(index, 0);
    const Input::JoystickInfo& record = Input::GetJoysticks()[index];
    EXPECT_EQ(record.joystick, nullptr);
    EXPECT_EQ(record.name, "Absent Stick");
    EXPECT_TRUE(record.buttons.empty());
    EXPECT_TRUE(record.hats.empty());
    // The axis count comes from the number of keys in the section, "Name" included: four axis keys
    // and the name make 5. The surplus fifth axis simply keeps the default response.
    ASSERT_EQ(record.axes.size(), 5u);
    for (int i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(record.axes[i].deadzone, 0.2f + i * 0.01f);
    EXPECT_FLOAT_EQ(record.axes[4].deadzone, 0.1f);
    EXPECT_FLOAT_EQ(record.axes[4].curve, 1.0f);
}

// Axis keys from a hand-edited settings file that name no axis are skipped.
TEST_F(JoystickTest, BadAxisKeysOfAnAbsentJoystickAreIgnored) {
    const std::string guid = "03000000aabb0000ccdd0000000000bb";
    const std::string section = "Joystick." + guid;
    // These are a negative number, one past the six axes, one too large for an int and one that is
    // no number. They still count towards the number of axes, though none sets one.
    config.SetString(section, "Axis-1", "DZ0.5");
    config.SetString(section, "Axis7", "DZ0.5");
    config.SetString(section, "Axis99999999999", "DZ0.5");
    config.SetString(section, "Axisx", "DZ0.5");
    config.SetString(section, "Axis0", "DZ0.6");
    // The manager is a temporary that is gone after this statement; the checks below read records
    // that outlive it.
    ASSERT_NO_THROW(Input::Manager(&config, nullptr));

    const int index = Input::JoystickFromGUIDString(guid.c_str());
    ASSERT_GE(index, 0);
    const Input::JoystickInfo& record = Input::GetJoysticks()[index];
    // Five keys plus the added "Name".
    ASSERT_EQ(record.axes.size(), 6u);
    EXPECT_FLOAT_EQ(record.axes[0].deadzone, 0.6f);
    for (size_t i = 1; i < record.axes.size(); i++)
        EXPECT_FLOAT_EQ(record.axes[i].deadzone, 0.1f);
    EXPECT_TRUE(config.HasEntry(section, "Name"));
}

TEST_F(JoystickTest, SaveWritesTheResponseTexts) {
    VirtualJoystick stick(0x0105, 2, 0, 0, "Save Stick");
    Input::Manager manager(&config, nullptr);
    const int index = RecordOf(stick);
    ASSERT_GE(index, 0);
    Input::JoystickInfo& record = Input::GetJoysticks()[index];
    // 0.125 is exact in binary and lies halfway between two decimals; printf-style rounding goes
    // to the even digit, so the text says 0.12. A saved dead zone keeps two decimals only.
    record.axes[0].deadzone = 0.125f;
    record.axes[0].curve = -2.0f;
    record.axes[1].zeroToOne = true;
    Input::SaveJoystickConfig(index, &config);
    // One past the last index must be a no-op, not an access beyond the list.
    Input::SaveJoystickConfig(int(Input::GetJoysticks().size()), &config); // nothing

    const std::string section = "Joystick." + Input::JoystickGUIDString(index);
    EXPECT_EQ(config.String(section, "Name", ""), "Save Stick");
    EXPECT_EQ(config.String(section, "Axis0", ""), "DZ0.12 CV-2.00");
    EXPECT_EQ(config.String(section, "Axis1", ""), "DZ0.10 CV1.00 Half");
}

TEST_F(JoystickTest, EventsOfUnknownDevicesAreIgnored) {
    Input::Manager manager(&config, nullptr);
    const auto before = Input::GetJoysticks().size();
    // SDL hands out instance ids counting up from 0, so 1 << 20 belongs to no device of this run.
    EXPECT_EQ(Input::JoystickFromID(1 << 20), -1);
    SDL_Event e{};
    e.type = SDL_JOYBUTTONDOWN;
    e.jbutton.which = 1 << 20;
    e.jbutton.button = 1;
    e.jbutton.state = SDL_PRESSED;
    InputTest::Push(e);
    // Push takes the event by value, so the same variable can be refilled for the removal without
    // touching the queued one.
    e.type = SDL_JOYDEVICEREMOVED;
    e.jdevice.which = 1 << 20;
    InputTest::Push(e);
    EXPECT_NO_FATAL_FAILURE(InputTest::Deliver(manager));
    EXPECT_EQ(Input::GetJoysticks().size(), before);
}

} // namespace
