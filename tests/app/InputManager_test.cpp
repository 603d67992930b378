/*
 * Drives Input::Manager with synthetic SDL events, without a window, and checks both the raw
 * device state and what the bindings signal. A typical test registers bindings under ids, pushes
 * an input frame that lists those ids, and then runs frames of NewFrame, event delivery and
 * DispatchEvents. The listening lists are rebuilt while a frame runs, so many tests run an empty
 * one after a push before they send input. A recorder connected to the signals turns them into
 * short texts, whose order is part of the expectation. Registration reads the fixture's settings
 * object, so settings have to be written before it.
 */
#include "app/InputManager.h"
#include "core/IniConfig.h"
#include "core/Log.h"

#include "InputTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace InputBindings;
using InputTest::KeyEvent;
using InputTest::MouseButtonEvent;
using InputTest::Push;

namespace {

const KeyBinding kA = KeyBinding::Key(SDLK_a);
const KeyBinding kLCtrl = KeyBinding::Key(SDLK_LCTRL);
const KeyBinding kLShift = KeyBinding::Key(SDLK_LSHIFT);

// Records what the bindings signal, in order.
struct Recorder {
    // Entries look like "A+" for a press, "A-" for a release and "v=1.000000" for an axis. The six
    // decimals come from std::to_string.
    std::vector<std::string> log;

    // The slots keep a pointer to this recorder, so it has to stay alive and in place for as long
    // as the binding can signal.
    void Watch(Action* action, const std::string& name) {
        action->onPressed.connect([this, name] { log.push_back(name + "+"); });
        action->onReleased.connect([this, name] { log.push_back(name + "-"); });
    }
    void Watch(Axis* axis, const std::string& name) {
        axis->onValueChanged.connect(
            [this, name](float v) { log.push_back(name + "=" + std::to_string(v)); });
    }
    // Empties the log as it returns it, so each check sees just the signals since the previous
    // Take.
    std::vector<std::string> Take() { return std::exchange(log, {}); }
};

class InputManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        InputTest::StartSdl();
        manager = std::make_unique<Input::Manager>(&config, nullptr);
        // Without this the start-up events would be delivered in the first frame of a test, mixed
        // with its own input.
        InputTest::Deliver(*manager); // device events of the start-up
    }
    // Removing a frame releases its held bindings, which may still signal into the recorder. Doing
    // it here, before the members are destroyed, keeps manager, bindings and recorder alive for
    // that. A test may already have removed one of these frames itself.
    void TearDown() override {
        for (Input::InputFrame* frame : frames)
            manager->RemoveInputFrame(frame);
    }

    // Ids go into one common group, so a test must not use the same id for an action and an axis
    // through these helpers. The returned pointer is the manager's own object; it stays the same
    // when the id is registered again.
    Action* Register(const std::string& id, Action binding) {
        return manager->AddActionBinding(id, manager->bindingPages["Test"]["Group"], binding);
    }
    Axis* Register(const std::string& id, Axis binding) {
        return manager->AddAxisBinding(id, manager->bindingPages["Test"]["Group"], binding);
    }

    // A frame listening to the given actions, pushed on the stack.
    Input::InputFrame* Push(std::vector<std::string> actionIds, std::vector<std::string> axisIds = {},
                            bool modal = false) {
        // The manager works with a plain pointer while the fixture owns the frame. Holding frames
        // by unique_ptr keeps their addresses fixed when the vector grows.
        ownedFrames.push_back(std::make_unique<Input::InputFrame>(manager.get(), "", modal));
        Input::InputFrame* frame = ownedFrames.back().get();
        for (const std::string& id : actionIds)
            frame->AddAction(id);
        for (const std::string& id : axisIds)
            frame->AddAxis(id);
        manager->AddInputFrame(frame);
        frames.push_back(frame);
        return frame;
    }

    // One frame: NewFrame, the events through SDL's queue, DispatchEvents.
    void Frame(std::initializer_list<SDL_Event> events) {
        // Must come before the events: it ages the button states and clears motion and wheel, so a
        // later call would wipe out this frame's input.
        manager->NewFrame();
        // The fixture's own Push, which takes ids, hides the imported function of that name, hence
        // the qualified call.
        for (const SDL_Event& e : events)
            InputTest::Push(e);
        // Delivers what is waiting in SDL's queue, including events queued before Frame was
        // called. Tests use this to put held modifiers or joystick changes into the same frame.
        InputTest::Deliver(*manager);
        manager->DispatchEvents();
    }

    // Declared before the manager, which gets its address. Members are destroyed in reverse order,
    // so the settings outlive it.
    IniConfig config;
    std::unique_ptr<Input::Manager> manager;
    // Destroyed before the manager, by which time TearDown has taken these frames off the stack.
    std::vector<std::unique_ptr<Input::InputFrame>> ownedFrames;
    std::vector<Input::InputFrame*> frames;
    Recorder rec;
};

// No input frame is pushed here: raw state and raw signals do not depend on the bindings.
TEST_F(InputManagerTest, RawKeyAndMouseState) {
    std::vector<int> pressed, wheel;
    manager->onKeyPress.connect([&](const SDL_Keysym* k) { pressed.push_back(k->sym); });
    manager->onMouseWheel.connect([&](bool up) { wheel.push_back(up); });
    std::vector<std::array<int, 3>> downs;
    manager->onMouseButtonDown.connect([&](int b, int x, int y) { downs.push_back({b, x, y}); });

    // Motion adds up within the frame: 3 + 2 = 5 and -4 + 1 = -3. The wheel event of 0 emits no
    // signal, so only the turn by -2 is logged, as false for "not up".
    Frame({KeyEvent(SDLK_b, true), MouseButtonEvent(1, true, 10, 20), InputTest::MotionEvent(3, -4),
           InputTest::MotionEvent(2, 1), InputTest::WheelEvent(-2), InputTest::WheelEvent(0)});
    EXPECT_TRUE(manager->KeyState(SDLK_b));
    EXPECT_EQ(manager->mouseButton[1], Input::Manager::Pressed);
    EXPECT_EQ(manager->mouseMotion, (std::array<int, 2>{5, -3}));
    EXPECT_EQ(manager->mouseWheel, -2);
    EXPECT_EQ(pressed, std::vector<int>{SDLK_b});
    EXPECT_EQ(wheel, std::vector<int>{0});
    EXPECT_EQ(downs, (std::vector<std::array<int, 3>>{{1, 10, 20}}));

    // The next frame ages pressed to held and clears motion and wheel.
    Frame({});
    EXPECT_TRUE(manager->KeyState(SDLK_b));
    EXPECT_EQ(manager->mouseButton[1], Input::Manager::Held);
    EXPECT_EQ(manager->mouseMotion, (std::array<int, 2>{0, 0}));
    EXPECT_EQ(manager->mouseWheel, 0);

    Frame({KeyEvent(SDLK_b, false), MouseButtonEvent(1, false)});
    EXPECT_FALSE(manager->KeyState(SDLK_b));
    // Released lasts for one frame, just as Pressed does; the next NewFrame turns it into Up.
    EXPECT_EQ(manager->mouseButton[1], Input::Manager::Released);
    Frame({});
    EXPECT_EQ(manager->mouseButton[1], Input::Manager::Up);
    EXPECT_FALSE(manager->KeyState(SDLK_c)); // never seen

    // Buttons beyond the six tracked ones change nothing.
    Frame({MouseButtonEvent(9, true)});
    // Still the one entry from the first frame, so button 9 did not reach onMouseButtonDown.
    EXPECT_EQ(downs.size(), 1u);

    Frame({KeyEvent(SDLK_LSHIFT, true)});
    EXPECT_EQ(manager->GetMoveSpeedShiftModifier(), 100.0f);
    // The left key goes up before the right one goes down, so the factor of 10 comes from right
    // Shift alone.
    Frame({KeyEvent(SDLK_LSHIFT, false), KeyEvent(SDLK_RSHIFT, true)});
    EXPECT_EQ(manager->GetMoveSpeedShiftModifier(), 10.0f);
    // Right Shift never gets a release event here, so the factor of 1 shows that the reset itself
    // forgets held keys.
    manager->ResetInputState();
    EXPECT_EQ(manager->GetMoveSpeedShiftModifier(), 1.0f);
}

// Bindings follow the events, not the state at the end of the frame. A is up again by then, and a
// check of the state alone would miss the tap.
TEST_F(InputManagerTest, PressAndReleaseInOneFrame) {
    rec.Watch(Register("BindA", Action(KeyChord(kA))), "A");
    Push({"BindA"});
    Frame({}); // starts listening

    Frame({KeyEvent(SDLK_a, true), KeyEvent(SDLK_a, false)});
    EXPECT_FALSE(manager->KeyState(SDLK_a));
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"A+", "A-"}));

    // Held with auto-repeat: one press only.
    Frame({KeyEvent(SDLK_a, true)});
    // The last argument marks the event as an auto-repeat. The binding is already active, so the
    // repeats add no second press.
    Frame({KeyEvent(SDLK_a, true, true), KeyEvent(SDLK_a, true, true)});
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"A+"}));
    EXPECT_TRUE(manager->GetActionBinding("BindA")->active);
    Frame({KeyEvent(SDLK_a, false)});
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"A-"}));

    // The repeats of a key whose press the bindings did not see (the UI had
    // the keyboard) press nothing, nor does its release.
    Frame({KeyEvent(SDLK_a, true, true)});
    Frame({KeyEvent(SDLK_a, true, true), KeyEvent(SDLK_a, false)});
    EXPECT_EQ(rec.Take(), std::vector<std::string>{});
    EXPECT_FALSE(manager->GetActionBinding("BindA")->active);
}

// Chords with more modifiers win; a chord ends when a modifier goes up.
TEST_F(InputManagerTest, ChordPriorityByModifierCount) {
    rec.Watch(Register("BindCtrlShiftA", Action(KeyChord(kA, kLCtrl, kLShift))), "CSA");
    rec.Watch(Register("BindCtrlA", Action(KeyChord(kA, kLCtrl))), "CA");
    rec.Watch(Register("BindA", Action(KeyChord(kA))), "A");
    // A chord written by a script with modifier2 only counts as one modifier.
    rec.Watch(Register("BindShiftA", Action(KeyChord(kA, {}, kLShift))), "SA");
    // The chord without modifiers is listed first, so the order in the frame cannot explain why
    // the longer chords win.
    Push({"BindA", "BindCtrlA", "BindShiftA", "BindCtrlShiftA"});
    Frame({});

    // The held keys go down before A and up after it. The fired list is the whole log, so a second
    // chord firing along with the expected one would fail the case.
    struct Case {
        std::vector<SDL_Keycode> held;
        std::vector<std::string> fired;
    };
    const Case cases[] = {
        {{}, {"A+", "A-"}},
        {{SDLK_LCTRL}, {"CA+", "CA-"}},
        {{SDLK_LSHIFT}, {"SA+", "SA-"}},
        {{SDLK_LCTRL, SDLK_LSHIFT}, {"CSA+", "CSA-"}},
        // Only the left Ctrl key is a modifier of these chords.
        {{SDLK_RCTRL}, {"A+", "A-"}},
    };
    for (const Case& c : cases) {
        // Queued ahead of the events in Frame, so the modifiers are down by the time A arrives in
        // the same delivery.
        for (SDL_Keycode k : c.held)
            InputTest::Push(KeyEvent(k, true));
        Frame({KeyEvent(SDLK_a, true), KeyEvent(SDLK_a, false)});
        // A is already up at this point and its chord has ended, so these releases must not add
        // another entry.
        for (SDL_Keycode k : c.held)
            InputTest::Push(KeyEvent(k, false));
        Frame({});
        EXPECT_EQ(rec.Take(), c.fired) << c.held.size();
    }

    // Releasing Ctrl ends Ctrl+A while A stays down; A alone does not fire
    // until A is pressed again.
    Frame({KeyEvent(SDLK_LCTRL, true), KeyEvent(SDLK_a, true)});
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"CA+"}));
    Frame({KeyEvent(SDLK_LCTRL, false)});
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"CA-"}));
    // Ctrl going up has already ended the chord, so this release logs nothing. It only makes the
    // next event a real press of A.
    Frame({KeyEvent(SDLK_a, false)});
    Frame({KeyEvent(SDLK_a, true)});
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"A+"}));
}

// Modifier states are seeded from the devices when the lists are rebuilt.
TEST_F(InputManagerTest, ModifierHeldBeforeTheFrameIsPushed) {
    rec.Watch(Register("BindCtrlA", Action(KeyChord(kA, kLCtrl))), "CA");
    // Ctrl goes down while no frame is on the stack, so no listening chord can have followed this
    // event.
    Frame({KeyEvent(SDLK_LCTRL, true)});
    Push({"BindCtrlA"});
    Frame({});
    Frame({KeyEvent(SDLK_a, true)});
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"CA+"}));
}

TEST_F(InputManagerTest, ModalFrameHidesAndReleasesTheFramesBelow) {
    Action* below = Register("BindBelow", Action(KeyChord(kA)));
    // An empty JoyAxis means no joystick part, and a single chord is the positive one, so holding
    // W gives +1.
    Axis* belowAxis = Register("BindBelowAxis", Axis(JoyAxis{}, KeyChord(KeyBinding::Key(SDLK_w))));
    rec.Watch(below, "below");
    rec.Watch(belowAxis, "axis");
    rec.Watch(Register("BindTop", Action(KeyChord(KeyBinding::Key(SDLK_b)))), "top");
    Input::InputFrame* lower = Push({"BindBelow"}, {"BindBelowAxis"});
    Frame({});
    Frame({KeyEvent(SDLK_a, true), KeyEvent(SDLK_w, true)});
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"below+", "axis=1.000000"}));

    Input::InputFrame* top = Push({"BindTop"}, {}, true);
    EXPECT_TRUE(manager->HasInputFrame(top));
    // W is still held, but the axis drops to 0 because its frame is hidden. The new press of A
    // gives no second "below+". B already counts in this frame, after the releases of the hidden
    // bindings.
    Frame({KeyEvent(SDLK_a, false), KeyEvent(SDLK_a, true), KeyEvent(SDLK_b, true)});
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"below-", "axis=0.000000", "top+"}));
    EXPECT_FALSE(lower->active);
    EXPECT_TRUE(top->active);

    // Removing a frame releases its held bindings before returning.
    manager->RemoveInputFrame(top);
    // B is still down and no frame has run since, so this release can only come from the removal.
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"top-"}));
    EXPECT_FALSE(manager->HasInputFrame(top));
    EXPECT_FALSE(top->active);
    // The lower frame is checked after a full frame has run, since the lists are rebuilt there.
    Frame({});
    EXPECT_TRUE(lower->active);
}

TEST_F(InputManagerTest, AxisSumsKeysJoystickAndManualValue) {
    InputTest::VirtualJoystick stick(0x0201, 1, 0, 0);
    // Attaching the stick queues device events. They are delivered before its index is looked up
    // and used in a binding.
    InputTest::Deliver(*manager);
    const uint16_t joystick = uint16_t(Input::JoystickFromID(stick.Instance()));
    Axis* axis = Register("BindThrust", Axis(JoyAxis{joystick, 0, 1}, KeyChord(KeyBinding::Key(SDLK_w)),
                                             KeyChord(KeyBinding::Key(SDLK_s))));
    rec.Watch(axis, "v");
    Push({}, {"BindThrust"});
    // Joystick input is off unless the settings turn it on, and the fixture's settings are empty.
    manager->SetJoystickEnabled(true);
    Frame({});

    stick.SetAxis(0, -32768); // full deflection, reads +1
    // Makes SDL take over the virtual stick's new state and queue the matching events, which the
    // next Frame delivers.
    SDL_JoystickUpdate();
    // Stick and key would add up to 1 + 1 = 2; the sum is limited to 1.
    Frame({KeyEvent(SDLK_w, true)});
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"v=1.000000"}));
    // Now 1 + 1 - 1 = 1. The value has not changed, yet it is signalled again, so slots must
    // expect repeated calls while an axis is away from zero.
    Frame({KeyEvent(SDLK_s, true)});
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"v=1.000000"}));

    // Joystick off: both keys cancel; the return to 0 signals once.
    manager->SetJoystickEnabled(false);
    // The fallback of 7 tells a stored 0 apart from a setting that was never written.
    EXPECT_EQ(config.Int("", "EnableJoystick", 7), 0);
    // W and S are both still held and give 1 - 1 = 0. The second frame shows that an axis resting
    // at zero stays silent.
    Frame({});
    Frame({});
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"v=0.000000"}));

    // The manual value joins the same sum: 0 - 3 = -3, limited to -1.
    axis->manualValue = -3.0f;
    Frame({});
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"v=-1.000000"}));
    EXPECT_EQ(axis->value, -1.0f);
}

TEST_F(InputManagerTest, JoystickButtonsAndHatsPressChords) {
    InputTest::VirtualJoystick stick(0x0202, 0, 2, 1);
    InputTest::Deliver(*manager);
    const uint16_t joystick = uint16_t(Input::JoystickFromID(stick.Instance()));
    // The binding tests one direction bit. SDL_HAT_LEFTUP combines the up and left bits, so a
    // diagonal presses this chord, and moving on to plain left releases it.
    rec.Watch(Register("BindHatUp", Action(KeyChord(KeyBinding::JoyHat(joystick, 0, SDL_HAT_UP)))), "up");
    rec.Watch(Register("BindButton", Action(KeyChord(KeyBinding::JoyButton(joystick, 1)))), "b1");
    Push({"BindHatUp", "BindButton"});
    Frame({});

    // Joystick events press chords even while joystick input is disabled.
    const std::pair<uint8_t, std::vector<std::string>> hats[] = {{SDL_HAT_LEFTUP, {"up+"}},
                                                                 {SDL_HAT_LEFT, {"up-"}},
                                                                 {SDL_HAT_RIGHTUP, {"up+"}},
                                                                 {SDL_HAT_CENTERED, {"up-"}}};
    for (const auto& [value, fired] : hats) {
        stick.SetHat(0, value);
        SDL_JoystickUpdate();
        Frame({});
        EXPECT_EQ(rec.Take(), fired) << int(value);
    }
    stick.SetButton(1, true);
    SDL_JoystickUpdate();
    Frame({});
    stick.SetButton(1, false);
    // Button 0 has no binding. Its press arrives along with the release of button 1 and must leave
    // no trace in the log.
    stick.SetButton(0, true);
    SDL_JoystickUpdate();
    Frame({});
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"b1+", "b1-"}));
}

// The state is asked for directly, without registered bindings or a frame on the stack.
TEST_F(InputManagerTest, GetBindingStateOfEveryKind) {
    InputTest::VirtualJoystick stick(0x0203, 0, 2, 1);
    InputTest::Deliver(*manager);
    const uint16_t joystick = uint16_t(Input::JoystickFromID(stick.Instance()));
    stick.SetButton(1, true);
    stick.SetHat(0, SDL_HAT_LEFTUP);
    SDL_JoystickUpdate();
    Frame({KeyEvent(SDLK_q, true), MouseButtonEvent(3, true)});

    struct Case {
        KeyBinding binding;
        bool enabled, disabled; // with joystick input enabled / disabled
    };
    // The stick has two buttons and one hat, so button 200 and hat 5 do not exist and must read as
    // up. With the hat at left-up, the up direction is down and right is not.
    const Case cases[] = {
        {KeyBinding::Key(SDLK_q), true, true},
        {KeyBinding::Key(SDLK_e), false, false},
        {KeyBinding::Mouse(3), true, true},
        {KeyBinding::Mouse(1), false, false},
        // Button numbers from the settings beyond the tracked six.
        {KeyBinding::Mouse(9), false, false},
        {KeyBinding::Mouse(255), false, false},
        {KeyBinding::JoyButton(joystick, 1), true, false},
        {KeyBinding::JoyButton(joystick, 0), false, false},
        {KeyBinding::JoyButton(joystick, 200), false, false},
        {KeyBinding::JoyButton(UnknownJoystick, 1), false, false},
        {KeyBinding::JoyHat(joystick, 0, SDL_HAT_UP), true, false},
        {KeyBinding::JoyHat(joystick, 0, SDL_HAT_RIGHT), false, false},
        // The centred position counts as down whenever it is looked up.
        {KeyBinding::JoyHat(joystick, 0, 0), true, true},
        {KeyBinding::JoyHat(joystick, 5, SDL_HAT_UP), false, false},
        {KeyBinding(), false, false},
    };
    for (bool enabled : {true, false}) {
        // Only joystick rows may differ between the two rounds; keys and mouse buttons ignore this
        // switch.
        manager->SetJoystickEnabled(enabled);
        for (const Case& c : cases) {
            std::ostringstream name;
            name << c.binding;
            EXPECT_EQ(manager->GetBindingState(c.binding), enabled ? c.enabled : c.disabled)
                << name.str() << " joystick input " << enabled;
        }
    }
}

// A mouse button beyond the six tracked ones still goes through the
// bindings, and as a modifier it reads as up instead of indexing past the end.
TEST_F(InputManagerTest, HighMouseButtonsInBindings) {
    // Written before the registration that reads it. The second chord has Mouse9 as a modifier, so
    // rebuilding the lists has to look up the state of a button that is not tracked.
    config.SetString("Input", "BindMouse9", "InputAction(KeyChord(Mouse9), KeyChord(Key97 + Mouse9))");
    Action* mouse9 = Register("BindMouse9", Action());
    rec.Watch(mouse9, "m9");
    Push({"BindMouse9"});
    Frame({});
    Frame({MouseButtonEvent(9, true), MouseButtonEvent(9, false)});
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"m9+", "m9-"}));
    // Button 9 worked through its chord while all six tracked states stayed at zero.
    EXPECT_EQ(manager->mouseButton, (std::array<uint8_t, 6>{}));
}

TEST_F(InputManagerTest, DisabledBindingsKeepTheirState) {
    rec.Watch(Register("BindA", Action(KeyChord(kA))), "A");
    Push({"BindA"});
    Frame({});
    Frame({KeyEvent(SDLK_a, true)});
    manager->enableBindings = false;
    // The raw key state follows this release, but the binding does not see it and stays active
    // while the key is up.
    Frame({KeyEvent(SDLK_a, false)});
    EXPECT_FALSE(manager->KeyState(SDLK_a));
    manager->enableBindings = true;
    Frame({KeyEvent(SDLK_a, true)}); // a press first changes nothing
    // The binding was still active, so the press before added no second "A+". This release is the
    // one that ends it.
    Frame({KeyEvent(SDLK_a, false)});
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"A+", "A-"}));
}

TEST_F(InputManagerTest, RegistrationReadsTheSettingsOverTheDefault) {
    config.SetString("Input", "BindFire", "InputAction(KeyChord(Key97), disabled)");
    // The number does not fit in 32 bits, so the default's activator stays. The text ends after
    // the comma, so the second chord stays as well.
    config.SetString("Input", "BindGarbage", "InputAction(KeyChord(Key99999999999999), ");
    // The negative chord comes first in the text, so Key97 is negative and Key100 positive.
    config.SetString("Input", "BindYaw", "InputAxis(disabled, KeyChord(Key97), KeyChord(Key100))");

    Action def(KeyChord(KeyBinding::Key(SDLK_SPACE)), KeyChord(KeyBinding::Mouse(1)));
    Action* fire = Register("BindFire", def);
    EXPECT_EQ(fire->binding.activator, kA);
    EXPECT_FALSE(fire->binding2.Enabled());
    Action* garbage = Register("BindGarbage", def);
    EXPECT_EQ(garbage->binding.activator, KeyBinding::Key(SDLK_SPACE));
    EXPECT_EQ(garbage->binding2.activator, KeyBinding::Mouse(1));
    Action* untouched = Register("BindUntouched", def);
    EXPECT_EQ(untouched->binding.activator, KeyBinding::Key(SDLK_SPACE));
    Axis* yaw = Register("BindYaw", Axis());
    EXPECT_EQ(yaw->negative.activator, kA);
    EXPECT_EQ(yaw->positive.activator, KeyBinding::Key(SDLK_d));

    // Re-registration keeps the object, its state and its slots.
    rec.Watch(fire, "fire");
    // Set by hand, without an event, to show that registering again does not reset it.
    fire->active = true;
    // An empty text gives nothing to read, so the new registration falls back to the default
    // passed in, Space, and not to the earlier Key97.
    config.SetString("Input", "BindFire", "");
    EXPECT_EQ(Register("BindFire", def), fire);
    EXPECT_TRUE(fire->active);
    EXPECT_EQ(fire->binding.activator, KeyBinding::Key(SDLK_SPACE));
    // Emitted directly: the slot connected before the second registration is still there.
    fire->onPressed.emit();
    EXPECT_EQ(rec.Take(), std::vector<std::string>{"fire+"});

    // One id may be an action in one group and an axis in another.
    Input::BindingGroup& other = manager->bindingPages["Test"]["Other"];
    // The clash of types is checked per group. Actions and axes are looked up separately, so the
    // same id can exist as both.
    manager->AddAxisBinding("BindFire", other, Axis());
    EXPECT_TRUE(manager->HasActionBinding("BindFire"));
    EXPECT_TRUE(manager->HasAxisBinding("BindFire"));
    EXPECT_FALSE(manager->HasAxisBinding("BindUntouched"));
}

TEST_F(InputManagerTest, RegisteringTheOtherTypeInOneGroupIsFatal) {
    // Throwing turns the fatal error into something the test can catch, with the message as its
    // text.
    Log::SetFatalHandler([](const std::string& message) { throw std::runtime_error(message); });
    Register("BindThing", Action());
    Register("BindStick", Axis());
    Input::BindingGroup& group = manager->bindingPages["Test"]["Group"];
    try {
        manager->AddAxisBinding("BindThing", group, Axis());
        ADD_FAILURE() << "no fatal error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Attempt to bind already-registered action BindThing as an axis.\n");
    }
    try {
        manager->AddActionBinding("BindStick", group, Action());
        ADD_FAILURE() << "no fatal error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Attempt to bind already-registered axis BindStick as an action.\n");
    }
    // The handler is not tied to the fixture, so it would otherwise stay in force for the tests
    // that run later.
    Log::SetFatalHandler(nullptr);
}

// Ids nobody registered: each id has its own object, so a script that edits
// one changes no other; a later registration takes the object over.
TEST_F(InputManagerTest, UnregisteredIdsDoNotShareOneObject) {
    // Asking for an unknown id creates an object and never returns null. The id still does not
    // count as registered, and later calls get the same object.
    Action* one = manager->GetActionBinding("BindNobody");
    Action* two = manager->GetActionBinding("BindNobodyElse");
    Axis* axisOne = manager->GetAxisBinding("BindNobody");
    ASSERT_NE(one, nullptr);
    EXPECT_NE(one, two);
    EXPECT_NE(axisOne, manager->GetAxisBinding("BindNobodyElse"));
    EXPECT_EQ(one, manager->GetActionBinding("BindNobody"));
    EXPECT_FALSE(manager->HasActionBinding("BindNobody"));

    one->binding = KeyChord(kA);
    EXPECT_FALSE(two->binding.Enabled());

    // The frame takes the pointer of an object that is not registered yet. Registration must fill
    // that same object, or this frame would go on listening to a dead binding.
    Input::InputFrame* frame = Push({"BindNobodyElse"});
    EXPECT_EQ(frame->actions, std::vector<Action*>{two});
    // Connected before the registration, so the slot must survive it too.
    rec.Watch(two, "late");
    EXPECT_EQ(Register("BindNobodyElse", Action(KeyChord(KeyBinding::Key(SDLK_z)))), two);
    Frame({});
    Frame({KeyEvent(SDLK_z, true)});
    EXPECT_EQ(rec.Take(), std::vector<std::string>{"late+"});
}

TEST_F(InputManagerTest, AddedBindingsFillPagesAndGroups) {
    // Pages and groups come into being when first indexed, so no separate set-up call is needed.
    Input::BindingPage& page = manager->bindingPages["MapControls"];
    manager->AddActionBinding(
        "BindMapToggleSelectionFollowView", page["SectorMapViewControls"],
        Action(KeyChord(KeyBinding::Key(SDLK_RETURN)), KeyChord(KeyBinding::Key(SDLK_KP_ENTER))));
    // The group stores only the type under the id; the binding itself is fetched from the manager
    // by id.
    EXPECT_EQ(
        manager->bindingPages["MapControls"]["SectorMapViewControls"]["BindMapToggleSelectionFollowView"],
        Input::BindingType::Action);
    EXPECT_EQ(manager->GetActionBinding("BindMapToggleSelectionFollowView")->binding2.activator,
              KeyBinding::Key(SDLK_KP_ENTER));
}

TEST_F(InputManagerTest, SaveBindingWritesTheTextForm) {
    Action* action = Register("BindSave", Action(KeyChord(kA, kLCtrl)));
    // Replaces the whole chord, so the Ctrl modifier from the registration is gone and must not
    // appear in the saved text.
    action->binding = KeyChord(KeyBinding::Key(SDLK_b));
    manager->SaveBinding(*action, "BindSave");
    EXPECT_EQ(config.String("Input", "BindSave", ""), "InputAction(KeyChord(Key98), disabled)");

    // Only the positive chord is given, which the text puts last, after the disabled joystick axis
    // and negative chord.
    Axis* axis = Register("BindSaveAxis", Axis(JoyAxis{}, KeyChord(KeyBinding::Key(SDLK_w))));
    manager->SaveBinding(*axis, "BindSaveAxis");
    EXPECT_EQ(config.String("Input", "BindSaveAxis", ""), "InputAxis(disabled, disabled, KeyChord(Key119))");

    // The saved text reads back as saved, over the registration's default.
    EXPECT_EQ(Register("BindSave", Action(KeyChord(kA, kLCtrl)))->binding.modifier1, KeyBinding());
}

} // namespace

namespace {

// Without a window every SDL call of mouse capture fails and says so in
// SDL's error text: that shows whether a call was made.
TEST_F(InputManagerTest, CapturingMouseCallsSdlOnlyOnChange) {
    SDL_ClearError();
    // Capture is already off, so no SDL call is made and the error text stays empty.
    manager->SetCapturingMouse(false);
    EXPECT_STREQ(SDL_GetError(), "");
    EXPECT_FALSE(manager->mouseCaptured);
    manager->SetCapturingMouse(true);
    EXPECT_STRNE(SDL_GetError(), "");
    // The flag records the request even though the SDL calls failed.
    EXPECT_TRUE(manager->mouseCaptured);
    SDL_ClearError();
    // The error was cleared just before, so an empty text now means that asking for the same state
    // again made no call.
    manager->SetCapturingMouse(true);
    EXPECT_STREQ(SDL_GetError(), "");
}

TEST_F(InputManagerTest, SettingsFlags) {
    manager->SetMouseYInverted(true);
    EXPECT_TRUE(manager->mouseYInverted);
    EXPECT_EQ(config.Int("", "InvertMouseY", 0), 1);

    IniConfig flags;
    flags.SetString("", "EnableJoystick", "1");
    flags.SetString("", "InvertMouseY", "1");
    // A second manager with its own settings: the flags are read in the constructor, and the
    // fixture's manager keeps its own values.
    Input::Manager configured(&flags, nullptr);
    EXPECT_TRUE(configured.joystickEnabled);
    EXPECT_TRUE(configured.mouseYInverted);
    EXPECT_FALSE(manager->joystickEnabled);
}

} // namespace

namespace {

// Release signals sent while the lists are rebuilt may push frames; the
// stack being walked must not change under the walk.
TEST_F(InputManagerTest, SlotPushingAFrameDuringTheRebuild) {
    Action* below = Register("BindBelow", Action(KeyChord(kA)));
    Push({"BindBelow"});
    Frame({});
    Frame({KeyEvent(SDLK_a, true)});
    ASSERT_TRUE(below->active);

    Input::InputFrame late(manager.get());
    // Runs in the middle of the rebuild, when the modal frame hides the binding while A is still
    // held, and changes the stack at that moment.
    below->onReleased.connect([&] { manager->AddInputFrame(&late); });
    Push({}, {}, true);
    Frame({});
    EXPECT_FALSE(below->active);
    EXPECT_TRUE(manager->HasInputFrame(&late));
    // This frame is a local variable unknown to TearDown, so it must leave the stack before it
    // goes out of scope, or the manager would keep a dangling pointer.
    manager->RemoveInputFrame(&late);
}

} // namespace
