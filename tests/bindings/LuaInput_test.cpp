/*
 * Runs scripts against the Input module and checks what they do to the input manager, its config
 * and the scripts' own callbacks. Scripts register actions and axes, which the manager keeps by
 * id, and work on them through handles. A press or axis value set on a handle is stored at once,
 * but callbacks hear of it in a later Frame(), and then through an input frame on the stack that
 * no modal frame hides. Run returns the error text, empty on success, and a false second argument
 * runs the code as a mod, which may read the bindings but not change them.
 */
#include "BindingsTest.h"

namespace {

// Keeps the module in the global Input for scripts run as the game. Mod scripts in the tests call
// require for themselves instead of relying on that global.
class LuaInputTest : public BindingsTest {
protected:
    void SetUp() override {
        // The base fixture has to be set up first, because Run needs its Lua state.
        BindingsTest::SetUp();
        ASSERT_EQ(Run("Input = require 'Input'"), "");
    }
    // One frame of the input manager: lookup rebuild, then dispatch.
    void Frame() {
        // The rebuild comes before the dispatch so that input frames put on or taken off the stack
        // since the last call already count in this one.
        m_input->NewFrame();
        m_input->DispatchEvents();
    }
};

// Key codes are SDL2's published values, written out here by hand.
TEST_F(LuaInputTest, KeyNamesTable) {
    // The entries are counted with pairs because the keys are names: the length operator sees only
    // a sequence from 1 upwards and would not count them.
    EXPECT_EQ(Eval("(function() local n = 0 for _ in pairs(Input.keys) do n = n + 1 end return n end)()"),
              "120");
    // Keys that produce a character have that character's code, such as 97 for a. The others are
    // the keyboard scancode with bit 30 set: f1 is scancode 58, or 0x3A, and so 0x4000003A.
    const std::pair<const char*, long long> keys[] = {
        {"a", 97},
        {"z", 122},
        {"0", 48},
        {"return", 13},
        {"escape", 27},
        {"backspace", 8},
        {"tab", 9},
        {"space", 32},
        {"delete", 127},
        {"capslock", 0x40000039},
        {"f1", 0x4000003A},
        {"f12", 0x40000045},
        {"kp_enter", 0x40000058},
        {"lctrl", 0x400000E0},
        {"rgui", 0x400000E7},
        {"exclaim", 33},
        {"backquote", 96},
        {"kp_0", 0x40000062},
    };
    for (const auto& [name, code] : keys)
        EXPECT_EQ(Eval(std::string("Input.keys['") + name + "']"), std::to_string(code)) << name;
    EXPECT_EQ(Eval("Input.GetKeyName(Input.keys.space)"), "Space");
}

// Describes a chord table as text, fields in a fixed order.
const char* const s_describe = R"(
    function kb(b)
        if not b then return '-' end
        local parts = {}
        for _, f in ipairs({'key', 'joystick', 'button', 'hat', 'dir', 'mouse'}) do
            if b[f] ~= nil then parts[#parts + 1] = f .. '=' .. tostring(b[f]) end
        end
        return table.concat(parts, ',')
    end
    function chord(c)
        return tostring(c.enabled) .. ' ' .. kb(c.activator) .. ' ' .. kb(c.modifier1) .. ' ' .. kb(c.modifier2)
    end
    function axis(a)
        if a == nil then return 'nil' end
        return a.joystick .. ',' .. a.axis .. ',' .. a.direction
    end
    act = Input.GetActionBinding('forms')
    ax = Input.GetAxisBinding('forms')
)";

// Writes a table through the property setter and reads it back through the getter, so the
// comparison covers both conversions. The id forms is not registered, yet its handles hold what is
// assigned to them.
TEST_F(LuaInputTest, BindingTablesReadAndWriteBack) {
    ASSERT_EQ(Run(s_describe), "");
    // The expected text is the enabled flag, then activator, modifier1 and modifier2, with a dash
    // for an empty one. A chord is enabled by its activator alone, so a modifier without one reads
    // back as false. A field set to false counts as absent, which is why {key = false, mouse = 2}
    // becomes a mouse binding.
    const std::pair<const char*, const char*> chords[] = {
        {"{activator = {key = Input.keys.f}}", "true key=102 - -"},
        // "key" is tried first and 0 is truthy in Lua.
        {"{activator = {key = 0, mouse = 1}}", "true key=0 - -"},
        {"{activator = {joystick = 2, button = 7}, modifier1 = {key = 1073742049}}",
         "true joystick=2,button=7 key=1073742049 -"},
        {"{activator = {joystick = 1, hat = 0, dir = 4}}", "true joystick=1,hat=0,dir=4 - -"},
        {"{activator = {mouse = 3}, modifier2 = {key = 9}}", "true mouse=3 - key=9"},
        {"{activator = {key = false, mouse = 2}}", "true mouse=2 - -"},
        {"{modifier1 = {key = 5}}", "false - key=5 -"},
        {"nil", "false - - -"},
        {"'not a table'", "false - - -"},
    };
    // One handle serves all the cases, so they also show that an assignment replaces the whole
    // chord: the modifier2 of one case is gone in the next.
    for (const auto& [value, expected] : chords) {
        ASSERT_EQ(Run(std::string("act.binding = ") + value), "") << value;
        EXPECT_EQ(Eval("chord(act.binding)"), expected) << value;
    }
    // A direction of 0 means no axis at all, and the property then reads back as nil and not as a
    // table.
    const std::pair<const char*, const char*> axes[] = {
        {"{joystick = 1, axis = 3, direction = -1}", "1,3,-1"},
        {"{joystick = 1, axis = 3, direction = 0}", "nil"},
        {"nil", "nil"},
    };
    for (const auto& [value, expected] : axes) {
        ASSERT_EQ(Run(std::string("ax.axis = ") + value), "") << value;
        EXPECT_EQ(Eval("axis(ax.axis)"), expected) << value;
    }
    // A field the kind needs is missing: the integer argument error, raised
    // inside a property assignment and so the assigning script's own error.
    for (const char* code :
         {"act.binding = {activator = {button = 1}}", "ax.axis = {joystick = 0, axis = 1}"}) {
        // A button needs its joystick and an axis its direction; neither has a default, so the
        // missing field is an error and not a 0.
        EXPECT_NE(Run(code).find("number expected, got nil"), std::string::npos) << code;
        EXPECT_TRUE(FatalMessages().empty()) << code;
    }
}

TEST_F(LuaInputTest, RegistrationPagesAndExistingIds) {
    EXPECT_EQ(Eval("#Input.GetBindingPages()"), "0");
    ASSERT_EQ(Run(R"(
        Input.RegisterActionBinding('Zoom', 'View..Camera', {activator = {key = 122}})
        Input.RegisterAxisBinding('Pitch', 'Flight.Axes.ignored', {activator = {key = 119}},
                                  {activator = {key = 115}}, {joystick = 0, axis = 1, direction = 1})
        Input.RegisterActionBinding('Fire', 'Flight.Weapons')
        Input.RegisterActionBinding('Aim', 'Flight.Weapons', nil, {activator = {mouse = 3}})
        local parts = {}
        for _, page in ipairs(Input.GetBindingPages()) do
            parts[#parts + 1] = page.type .. ':' .. page.id
            for _, group in ipairs(page) do
                parts[#parts + 1] = group.type .. ':' .. group.id
                for _, b in ipairs(group) do parts[#parts + 1] = b.type .. ':' .. b.id end
            end
        end
        listing = table.concat(parts, ' ')
    )"),
              "");
    // Pages, groups and bindings come out sorted by name, not in order of registration: Aim
    // precedes Fire though it was registered later. The path is split at dots, the empty part in
    // View..Camera is skipped, and anything after page and group, like ignored, is dropped.
    EXPECT_EQ(Eval("listing"),
              "page:Flight group:Axes Axis:Pitch group:Weapons Action:Aim Action:Fire page:View group:Camera "
              "Action:Zoom");
    // Aim was registered with nil as its first chord, so the mouse button must land in the second
    // and not move up.
    EXPECT_EQ(Eval("Input.GetActionBinding('Aim').binding2.activator.mouse"), "3");
    EXPECT_EQ(Eval("Input.GetAxisBinding('Pitch').axis.axis"), "1");

    // An existing id keeps its bindings; the new defaults are not even read.
    EXPECT_EQ(Eval("Input.RegisterActionBinding('Zoom', 'Other.Group', {activator = {key = "
                   "1}}).binding.activator.key"),
              "122");
    EXPECT_TRUE(
        Logged(Log::Severity::Info, "LuaInput: action binding Zoom already exists, not overwriting."));
    // The path given with an existing id is not used either, so no page called Other appears.
    EXPECT_EQ(m_input->bindingPages.count("Other"), 0u);
    // For a new id the path 'bad' would be refused, as it has no group. Pitch exists already, so
    // it is returned before the path matters.
    EXPECT_EQ(Eval("Input.RegisterAxisBinding('Pitch', 'bad').axis.joystick"), "0");
    EXPECT_TRUE(Logged(Log::Severity::Info, "LuaInput: axis binding Pitch already exists, not overwriting."));

    // A path that names no group is refused.
    EXPECT_NE(Run("Input.RegisterActionBinding('New', 'OnlyPage')").find("names no page and group"),
              std::string::npos);
}

TEST_F(LuaInputTest, SavedBindingReplacesTheDefaultNextRun) {
    // Saving something that is not a binding, or nothing at all, is accepted without an error and
    // has no effect on the script.
    ASSERT_EQ(Run(R"(
        local a = Input.RegisterActionBinding('Jump', 'Page.Group', {activator = {key = 32}})
        a.binding = {activator = {key = 106}, modifier1 = {key = 1073742049}}
        Input.SaveBinding(a)
        Input.SaveBinding('not a binding')
        Input.SaveBinding()
    )"),
              "");
    // The entry is filed under the binding's id in the Input section, and keys are written as
    // numbers: Key106 is the j assigned above, in place of the default 32.
    const std::string saved = m_config.String("Input", "Jump", "");
    EXPECT_NE(saved.find("KeyChord(Key106 + Key1073742049)"), std::string::npos) << saved;

    // The next run registers the same default and gets the saved chord.
    Input::Manager next(&m_config, nullptr);
    // A second manager on the same config plays the part of the next run. It must share m_config,
    // since the saved text is all that carries over from the first.
    Input::BindingGroup group;
    InputBindings::Action* action = next.AddActionBinding(
        "Jump", group, InputBindings::Action(InputBindings::KeyChord(InputBindings::KeyBinding::Key(32))));
    EXPECT_EQ(action->binding.activator.key, 106);
}

TEST_F(LuaInputTest, PressesFromScriptsReachCallbacksThroughActiveFrames) {
    ASSERT_EQ(Run(R"(
        pressed, released, values = 0, 0, {}
        act = Input.RegisterActionBinding('Go', 'P.G', {activator = {key = 103}})
        ax = Input.RegisterAxisBinding('Turn', 'P.G', nil, {activator = {key = 116}})
        frame = Input.CreateInputFrame('script')
        frame:AddAction(act)
        frame:AddAxis(ax)
        onPress = function() pressed = pressed + 1 end
        act:OnPressed(onPress)
        act:OnReleased(function() released = released + 1 end)
        ax:OnValueChanged(function(v) values[#values + 1] = v end)
        assert(frame:AddToStack() == true)
    )"),
              "");
    // The input frame was only just put on the stack, so this dispatch lets it start listening
    // before the first press.
    Frame();
    ASSERT_EQ(Run("act:SetPressed()"), "");
    // Both flags are true as soon as SetPressed returns, before any dispatch has told the
    // callbacks.
    EXPECT_EQ(Eval("tostring(act:IsActive()) .. tostring(act:IsJustActive())"), "truetrue");
    Frame();
    // Reads as one press, no release, just active false and active true: the dispatch ends the
    // just active state, while the press lasts until SetReleased.
    EXPECT_EQ(Eval("pressed .. released .. tostring(act:IsJustActive()) .. tostring(act:IsActive())"),
              "10falsetrue");
    ASSERT_EQ(Run("act:SetReleased()"), "");
    Frame();
    EXPECT_EQ(Eval("pressed .. released"), "11");

    // Axis offsets: fired on every dispatch while not 0, once more at 0.
    ASSERT_EQ(Run("ax:SetValue(0.5)"), "");
    Frame();
    Frame();
    // 2 is beyond the axis range, so the callback gets 1, but the handle keeps the 2, which
    // matters for the next step.
    ASSERT_EQ(Run("ax:SetValue(2)"), "");
    Frame();
    // The negative key takes 1 off the stored 2 and the callback gets 1. Were the stored value
    // clamped before the sum, the result would be 1 - 1 = 0, so this pins the order: add first,
    // then clamp.
    m_input->GetAxisBinding("Turn")->negative.active = true;
    Frame();
    m_input->GetAxisBinding("Turn")->negative.active = false;
    ASSERT_EQ(Run("ax:SetValue(0)"), "");
    Frame();
    Frame();
    // Six dispatches give five values. The one after SetValue(0) still reports the 0, so that a
    // script sees the axis come to rest, and the last one is silent.
    EXPECT_EQ(Eval("table.concat(values, ' ')"), "0.5 0.5 1 1 0");
    EXPECT_EQ(Eval("ax:GetValue()"), "0");

    // Disconnecting a function removes all its connections; a second
    // connection made afterwards starts afresh.
    ASSERT_EQ(Run("act:OnPressed(onPress) Input.DisconnectCallback(nil, onPress) "
                  "Input.DisconnectCallback(nil, function() end) act:SetPressed()"),
              "");
    // onPress was connected twice at this point and one call removed both, so this press adds
    // nothing. Disconnecting a function that was never connected is accepted.
    Frame();
    EXPECT_EQ(Eval("pressed"), "1");
    ASSERT_EQ(Run("act:SetReleased() act:OnPressed(onPress) act:OnPressed(onPress)"), "");
    Frame();
    ASSERT_EQ(Run("act:SetPressed()"), "");
    Frame();
    // Two fresh connections call onPress twice for this one press, taking the count from 1 to 3.
    EXPECT_EQ(Eval("pressed"), "3");
}

TEST_F(LuaInputTest, ModalFramesAndRemoval) {
    ASSERT_EQ(Run(R"(
        count = 0
        a = Input.RegisterActionBinding('Low', 'P.G', {activator = {key = 108}})
        low = Input.CreateInputFrame('low')
        low:AddAction(a)
        a:OnPressed(function() count = count + 1 end)
        low:AddToStack()
        modal = Input.CreateInputFrame('modal', true)
        modal:AddToStack()
        assert(low.id == 'low' and modal.id == 'modal')
    )"),
              "");
    Frame();
    // The modal frame lies above low on the stack, so this press gets no further than the
    // binding's own state.
    ASSERT_EQ(Run("a:SetPressed()"), "");
    Frame();
    EXPECT_EQ(Eval("count"), "0");
    // The edges made while hidden wait for the frame to listen again.
    ASSERT_EQ(Run("a:SetReleased()"), "");
    Frame();
    EXPECT_EQ(Eval("count"), "0");
    // The second removal finds the frame already off the stack and must do nothing.
    ASSERT_EQ(Run("modal:RemoveFromStack() modal:RemoveFromStack()"), "");
    Frame();
    // Low listens again and receives the press that was held back, although the action has been
    // released since.
    EXPECT_EQ(Eval("count"), "1");
    ASSERT_EQ(Run("a:SetPressed()"), "");
    Frame();
    EXPECT_EQ(Eval("count"), "2");

    // A frame whose value is collected while on the stack leaves it.
    ASSERT_EQ(Run("low = nil collectgarbage() collectgarbage()"), "");
    // The script still holds the action in a, but the input frame has lost its last reference, so
    // its finalizer runs during the collection. It has to take the frame off the stack, or the
    // manager would go on using a deleted one.
    EXPECT_TRUE(Logged(Log::Severity::Warning,
                       "LuaInput: InputFrame low being removed from input stack in __gc callback."));
    Frame();
    ASSERT_EQ(Run("a:SetReleased()"), "");
    Frame();
    ASSERT_EQ(Run("a:SetPressed()"), "");
    Frame();
    // The callback is still connected, but no input frame on the stack carries the action any
    // more, so the new press is not counted.
    EXPECT_EQ(Eval("count"), "2");
}

TEST_F(LuaInputTest, ArgumentAndMemberErrors) {
    ASSERT_EQ(Run("act = Input.GetActionBinding('e') ax = Input.GetAxisBinding('e') fr = "
                  "Input.CreateInputFrame('f')"),
              "");
    // Calls written with a dot, such as act.IsActive(ax), pass a handle of the wrong type as self
    // and must be refused by type. The misspelt bindnig is deliberate: an unknown property has to
    // be an error, or a typing mistake in a script would go unnoticed.
    const std::pair<const char*, const char*> cases[] = {
        {"ax:SetValue()", "Invalid number of arguments for function LuaInputAxis.SetValue"},
        {"ax:SetValue('x')", "number expected, got string"},
        // The axis clamps its sum to -1..1, which a NaN would pass.
        {"ax:SetValue(0/0)", "bad argument #1 to 'SetValue' (value must be finite)"},
        {"fr:AddAction()", "Invalid number of arguments for function LuaInputFrame.AddAction"},
        {"fr:AddAction(ax)",
         "Object on stack has type LuaInputAxis which can not be used as type LuaInputAction"},
        {"fr:AddAxis(5)", "userdata expected, got number"},
        {"act.IsActive(ax)",
         "Object on stack has type LuaInputAxis which can not be used as type LuaInputAction"},
        {"act.IsActive(Vector2(1, 2))",
         "Object on stack has type Vector2 which can not be used as type LuaInputAction"},
        {"act.bindnig = {}", "Attempt to set undefined property bindnig"},
        {"Input.SetMouseYInverted()", "SetMouseYInverted takes one boolean argument"},
        {"Input.SetJoystickEnabled()", "SetJoystickEnabled takes one boolean argument"},
        {"Input.CreateInputFrame()", "bad argument #1"},
        {"Input.GetActionBinding({})", "bad argument #1"},
        {"Input.RegisterActionBinding('x')", "bad argument #2"},
        {"Input.GetKeyName('a')", "number expected"},
        {"act:OnPressed(nil)", "function expected, got nil"},
    };
    for (const auto& [code, message] : cases) {
        const std::string error = Run(code);
        EXPECT_NE(error.find(message), std::string::npos) << code << " -> " << error;
    }
    // A setter's error is the assigning script's own, which its pcall sees.
    const std::pair<const char*, const char*> assignments[] = {
        {"act.type = 'x'", "Attempt to call undefined setter for property LuaInputAction.type"},
        {"fr.id = 'x'", "Attempt to call undefined setter for property LuaInputFrame.id"},
        // What a handle stands for is fixed, for every script.
        {"act.id = 'x'", "Attempt to call undefined setter for property LuaInputAction.id"},
        {"ax.id = 'x'", "Attempt to call undefined setter for property LuaInputAxis.id"},
        {"Input.GetJoystick = 1 ax.negative = {activator = {hat = 1}}", "number expected, got nil"},
    };
    // In the last case the write to the module table raises nothing, and the error comes from the
    // statement after it, where a hat is given without its joystick.
    for (const auto& [code, message] : assignments) {
        const std::string error = Run(code);
        EXPECT_NE(error.find(message), std::string::npos) << code << " -> " << error;
        EXPECT_TRUE(FatalMessages().empty()) << code;
    }
}

TEST_F(LuaInputTest, IdsFlagsAndSettings) {
    ASSERT_EQ(Run(R"(
        a = Input.RegisterActionBinding('One', 'P.G', {activator = {key = 49}})
        Input.RegisterActionBinding('Two', 'P.G', {activator = {key = 50}})
    )"),
              "");
    // Joined together these are the key 49, the id One, the type Action and the type Axis.
    EXPECT_EQ(Eval("a.binding.activator.key .. a.id .. a.type .. Input.GetAxisBinding('x').type"),
              "49OneActionAxis");
    // Asking for an unknown id gives a usable handle with a disabled chord and not nil.
    EXPECT_EQ(Eval("Input.GetActionBinding('nobody').binding.enabled"), "false");

    // An explicit nil switches the bindings off while no argument switches them on, so the binding
    // must look at the argument count and not only at the value.
    ASSERT_EQ(Run("Input.EnableBindings(nil)"), "");
    EXPECT_FALSE(m_input->enableBindings);
    ASSERT_EQ(Run("Input.EnableBindings()"), "");
    EXPECT_TRUE(m_input->enableBindings);
    // These setters take Lua truth, not strictly booleans: 1 counts as true and nil as false.
    ASSERT_EQ(Run("Input.SetMouseYInverted(1) Input.SetJoystickEnabled(nil)"), "");
    EXPECT_EQ(Eval("tostring(Input.GetMouseYInverted()) .. tostring(Input.GetJoystickEnabled())"),
              "truefalse");
    // The default of -1 can be told apart from a stored 0 or 1, so these also prove that the
    // entries were written.
    EXPECT_EQ(m_config.Int("", "InvertMouseY", -1), 1);
    EXPECT_EQ(m_config.Int("", "EnableJoystick", -1), 0);
    EXPECT_EQ(Eval("Input.GetMouseCaptured()"), "false");
}

// A mod reads the player's bindings and controls but changes and saves none
// of them: each refusal names the function and comes before anything is
// stored, so the next save of the settings, the game's own included, keeps
// nothing of the mod's. It presses only what a mod registered: a press acts
// as the player's key (the console's opens the console).
TEST_F(LuaInputTest, ModsReadTheBindingsButChangeNone) {
    ::InputTest::VirtualJoystick stick(0x6a02, 2, 1, 0, "Mod Stick");
    ::InputTest::Deliver(*m_input);
    // Other joysticks may be connected to the machine, so the index is looked up from the instance
    // and not assumed to be 0.
    const int index = Input::JoystickFromID(stick.Instance());
    ASSERT_GE(index, 0);
    // Registered as the game, which makes both bindings the game's own for the rest of the test.
    ASSERT_EQ(Run("fire = Input.RegisterActionBinding('Fire', 'P.G', {activator = {key = 32}}) "
                  "pitch = Input.RegisterAxisBinding('Pitch', 'P.G', {activator = {key = 119}})"),
              "");
    // Put in front of every refused line so that it runs in the same chunk and can use these
    // locals.
    const std::string mod =
        "local Input = require 'Input' "
        "local fire, pitch = Input.GetActionBinding('Fire'), Input.GetAxisBinding('Pitch') "
        "local j = Input.GetJoystick(" +
        std::to_string(index) + ") ";
    const std::pair<const char*, const char*> refused[] = {
        {"Input.SaveBinding(fire)", "Input.SaveBinding"},
        {"Input.SetMouseYInverted(true)", "Input.SetMouseYInverted"},
        {"Input.SetJoystickEnabled(false)", "Input.SetJoystickEnabled"},
        {"Input.SaveJoystickConfig(0)", "Input.SaveJoystickConfig"},
        {"fire.binding = {}", "LuaInputAction.binding"},
        {"fire.binding2 = {activator = {key = 97}}", "LuaInputAction.binding2"},
        {"pitch.positive = {}", "LuaInputAxis.positive"},
        {"pitch.negative = {activator = {key = 97}}", "LuaInputAxis.negative"},
        {"pitch.axis = {joystick = 0, axis = 1}", "LuaInputAxis.axis"},
        {"j:SetAxisDeadzone(0, 0.9)", "LuaJoystickInfo.SetAxisDeadzone"},
        {"j:SetAxisCurve(0, 3)", "LuaJoystickInfo.SetAxisCurve"},
        {"j:SetAxisZeroToOne(0, true)", "LuaJoystickInfo.SetAxisZeroToOne"},
    };
    // The message must carry the name from the table, so that the author of a mod can tell which
    // call was refused.
    for (const auto& [code, function] : refused) {
        const std::string error = Run(mod + code, false);
        EXPECT_NE(
            error.find(std::string(function) +
                       ": a mod may read the player's bindings and controls but not change or save them"),
            std::string::npos)
            << code << " -> " << error;
    }
    // Presses and axis values have a rule of their own with its own message: they depend on who
    // registered the binding.
    const std::pair<const char*, const char*> pressed[] = {
        {"fire:SetPressed()", "LuaInputAction.SetPressed"},
        {"fire:SetReleased()", "LuaInputAction.SetReleased"},
        {"pitch:SetValue(1)", "LuaInputAxis.SetValue"},
    };
    for (const auto& [code, function] : pressed) {
        const std::string error = Run(mod + code, false);
        EXPECT_NE(error.find(std::string(function) +
                             ": a mod may press or move only the bindings a mod registered"),
                  std::string::npos)
            << code << " -> " << error;
    }
    // The refusals have to come before the change, so the config and the live state are both
    // looked at: the key is still 32, nothing is pressed, and the deadzone is 0.1 and not the 0.9
    // asked for.
    EXPECT_FALSE(m_config.HasEntry("Input", "Fire"));
    EXPECT_FALSE(m_config.HasEntry("", "InvertMouseY"));
    EXPECT_FALSE(m_config.HasEntry("", "EnableJoystick"));
    EXPECT_EQ(m_input->GetActionBinding("Fire")->binding.activator.key, 32);
    EXPECT_FALSE(m_input->GetActionBinding("Fire")->binding.active);
    EXPECT_EQ(m_input->GetAxisBinding("Pitch")->manualValue, 0.0f);
    EXPECT_FLOAT_EQ(Input::GetJoysticks()[size_t(index)].axes[0].deadzone, 0.1f);

    // Reading is open, and a mod presses and moves what it registered; a
    // name the game registered stays the game's when a mod registers it again.
    EXPECT_EQ(Eval("require('Input').GetActionBinding('Fire').binding.activator.key .. "
                   "tostring(require('Input').GetMouseYInverted())",
                   false),
              "32false");
    // The mod registered both of these itself, so pressing, releasing and moving them is accepted.
    EXPECT_EQ(Run("local Input = require 'Input' "
                  "local own = Input.RegisterActionBinding('ModGo', 'Mods.G', {activator = {key = 103}}) "
                  "own:SetPressed() own:SetReleased() "
                  "Input.RegisterAxisBinding('ModTurn', 'Mods.G'):SetValue(0.5)",
                  false),
              "");
    // Registering Fire again returns the game's existing binding, and that gives the mod no right
    // to press it.
    EXPECT_NE(Run("require('Input').RegisterActionBinding('Fire', 'Mods.G'):SetPressed()", false)
                  .find("not 'Fire'"),
              std::string::npos);
    EXPECT_EQ(m_input->GetAxisBinding("ModTurn")->manualValue, 0.5f);
}

TEST_F(LuaInputTest, JoysticksByIndex) {
    ::InputTest::VirtualJoystick stick(0x6a01, 3, 2, 1, "Lua Stick");
    ::InputTest::Deliver(*m_input);
    // The stick has 3 axes, 2 buttons and 1 hat, so the expected text below ends in 213: buttons,
    // hats, axes.
    const int index = Input::JoystickFromID(stick.Instance());
    ASSERT_GE(index, 0);
    ASSERT_EQ(Run("j = Input.GetJoystick(" + std::to_string(index) + ") n = Input.GetJoystickCount()"), "");
    EXPECT_EQ(Eval("j.name .. j.numButtons .. j.numHats .. j.numAxes"), "Lua Stick213");
    // n is the joystick count and so one past the last index. It and -1 give nil, not an error.
    EXPECT_EQ(Eval("Input.GetJoystick(n) == nil and Input.GetJoystick(-1) == nil"), "true");
    EXPECT_EQ(Eval("Input.IsJoystickConnected(" + std::to_string(index) + ")"), "true");
    EXPECT_EQ(Eval("Input.GetJoystickName(n)"), "nil");

    stick.SetButton(1, true);
    stick.SetHat(0, SDL_HAT_UP);
    // SDL applies the values set on a virtual joystick at its next update, so without this call
    // there would be no events to deliver.
    SDL_JoystickUpdate();
    ::InputTest::Deliver(*m_input);
    // Button 2 does not exist on a stick with buttons 0 and 1, and reads as not pressed.
    EXPECT_EQ(Eval("tostring(j:GetButtonState(1)) .. tostring(j:GetButtonState(0)) .. "
                   "tostring(j:GetButtonState(2))"),
              "truefalsefalse");
    EXPECT_EQ(Eval("tostring(j:GetHatState(0)) .. tostring(j:GetHatState(1))"), "truefalse");

    ASSERT_EQ(Run("for a = 0, 2 do assert(j:SetAxisDeadzone(a, 0.2)) assert(j:SetAxisCurve(a, 1)) "
                  "assert(j:SetAxisZeroToOne(a, false)) end"),
              "");
    // Axis numbers run from 0 to numAxes - 1. Outside that range the setters return false and the
    // getters give 0, without raising an error.
    EXPECT_EQ(Eval("j:SetAxisDeadzone(j.numAxes, 0.1)"), "false");
    EXPECT_EQ(Eval("j:GetAxisDeadzone(3) .. ' ' .. j:GetAxisCurve(-1)"), "0 0");
    EXPECT_EQ(Eval("tostring(j:GetAxisZeroToOne(0))"), "false");
    ASSERT_EQ(Run("Input.SaveJoystickConfig(" + std::to_string(index) + ") Input.SaveJoystickConfig(n)"), "");
    // The section is named after the device's GUID, because an index depends on what else is
    // connected and would not find the same stick again.
    const std::string section = "Joystick." + Input::JoystickGUIDString(index);
    EXPECT_EQ(m_config.String(section, "Name", ""), "Lua Stick");
    // Both numbers are written with two decimals, and the zero-to-one setting leaves no mark when
    // it is off.
    for (const char* key : {"Axis0", "Axis1", "Axis2"})
        EXPECT_EQ(m_config.String(section, key, ""), "DZ0.20 CV1.00") << key;

    const std::pair<const char*, const char*> errors[] = {
        {"j:GetButtonState()", "Invalid number of arguments for function LuaJoystickInfo.GetButtonState"},
        {"j:SetAxisCurve(0)", "Invalid number of arguments for function LuaJoystickInfo.SetAxisCurve"},
        {"j:GetAxisValue('x')", "number expected, got string"},
        {"j:SetAxisDeadzone(0, 0/0)", "bad argument #2 to 'SetAxisDeadzone' (value must be finite)"},
        {"j:SetAxisCurve(0, 1/0)", "bad argument #2 to 'SetAxisCurve' (value must be finite)"},
    };
    for (const auto& [code, message] : errors) {
        const std::string error = Run(code);
        EXPECT_NE(error.find(message), std::string::npos) << code << " -> " << error;
    }

    // A setter's refusal is the script's own Lua error, which its pcall sees.
    EXPECT_NE(
        Run("j.numAxes = 4").find("Attempt to call undefined setter for property LuaJoystickInfo.numAxes"),
        std::string::npos);
    // pcall returns false and then the message, so select(2, ...) picks out the message to search.
    EXPECT_EQ(Eval("select(2, pcall(function() j.numAxes = 4 end)):match('undefined setter') ~= nil"),
              "true");
    EXPECT_TRUE(FatalMessages().empty());

    stick.Detach();
    ::InputTest::Deliver(*m_input);
    // After unplugging, the index reports no connection but the handle still answers with the old
    // button count, so a script holding j does not break.
    EXPECT_EQ(Eval("Input.IsJoystickConnected(" + std::to_string(index) + ")"), "false");
    EXPECT_EQ(Eval("j.numButtons"), "2");
}

} // namespace
