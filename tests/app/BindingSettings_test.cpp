/*
 * Checks that key, mouse and axis bindings survive a trip through a settings file on disk. Each
 * test writes config.ini, builds a Start that reads it and registers three bindings, and compares
 * their printed form, which is also the form stored in the file. One test saves changes and starts
 * again; the other feeds in malformed text and expects defaults to fill the gaps.
 */
#include "app/InputManager.h"
#include "core/FileSystem.h"
#include "core/IniConfig.h"

#include "InputTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace InputBindings;

namespace {

// Bindings in a real settings file in a fresh host folder: read at
// registration, written by SaveBinding, read back by the next start.
class BindingSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InputTest::StartSdl();
        // mkdtemp replaces the six X characters in place, so the path must be a writable string
        // and is usable only after the call succeeds.
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-input-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        source = std::make_unique<FileSystem::FileSourceFS>(dir.string());
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // later read.
    void WriteFile(const std::string& text) { std::ofstream(dir / "config.ini") << text; }
    std::string ReadFile() {
        std::ifstream in(dir / "config.ini");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // What a start-up does: read the settings, make the manager, register.
    struct Start {
        explicit Start(FileSystem::FileSourceFS& source) {
            // The settings must be read before the bindings are registered, because registration
            // is when a stored text replaces the default given here.
            config.Read(source, "config.ini");
            manager = std::make_unique<Input::Manager>(&config, nullptr);
            Input::BindingGroup& group = manager->bindingPages["ShipControls"]["Weapons"];
            fire = manager->AddActionBinding(
                "BindPrimaryFire", group,
                Action(KeyChord(KeyBinding::Key(SDLK_SPACE), KeyBinding::Key(SDLK_LCTRL)),
                       KeyChord(KeyBinding::Mouse(1))));
            target =
                manager->AddActionBinding("BindTarget", group, Action(KeyChord(KeyBinding::Key(SDLK_t))));
            pitch = manager->AddAxisBinding(
                "BindPitch", group,
                Axis(JoyAxis{}, KeyChord(KeyBinding::Key(SDLK_w)), KeyChord(KeyBinding::Key(SDLK_s))));
        }
        // Declared before the manager, which is given its address, so it is destroyed after the
        // manager.
        IniConfig config;
        std::unique_ptr<Input::Manager> manager;
        Action* fire;
        Action* target;
        Axis* pitch;
    };

    template <typename T>
    static std::string Print(const T& value) {
        std::ostringstream out;
        out << value;
        return out.str();
    }

    std::filesystem::path dir;
    // Made in SetUp because the folder has no path until then.
    std::unique_ptr<FileSystem::FileSourceFS> source;
};

TEST_F(BindingSettingsTest, SavedBindingsComeBackAsSaved) {
    WriteFile("EnableJoystick=0\n");
    {
        // The inner scope destroys the first manager and its settings, so the second start can
        // learn of the changes only through the file.
        Start first(*source);
        EXPECT_EQ(Print(*first.fire), "InputAction(KeyChord(Key32 + Key1073742048), KeyChord(Mouse1))");
        // The player drops the modifier and the second chord, and swaps the
        // axis keys.
        first.fire->binding = KeyChord(KeyBinding::Key(SDLK_f));
        // An empty chord is written as `disabled`.
        first.fire->binding2 = KeyChord();
        first.manager->SaveBinding(*first.fire, "BindPrimaryFire");
        std::swap(first.pitch->positive, first.pitch->negative);
        first.manager->SaveBinding(*first.pitch, "BindPitch");
    }
    const std::string file = ReadFile();
    // BindPitch is expected first although it was saved second. The swap shows as Key119 (w)
    // before Key115 (s); the default prints them the other way round.
    EXPECT_NE(file.find("[Input]\nBindPitch=InputAxis(disabled, KeyChord(Key119), KeyChord(Key115))\n"
                        "BindPrimaryFire=InputAction(KeyChord(Key102), disabled)\n"),
              std::string::npos)
        << file;

    Start second(*source);
    EXPECT_EQ(Print(*second.fire), "InputAction(KeyChord(Key102), disabled)");
    EXPECT_EQ(Print(*second.pitch), "InputAxis(disabled, KeyChord(Key119), KeyChord(Key115))");
    // This binding was never saved, so it keeps its registered default, t (116).
    EXPECT_EQ(Print(*second.target), "InputAction(KeyChord(Key116), disabled)");
}

// A garbage binding text keeps that binding's default and touches no other
// binding; nothing throws and start-up goes on.
TEST_F(BindingSettingsTest, GarbageInTheSettingsFile) {
    // Key4294967296 is 2 to the power 32, one more than an unsigned 32-bit number can hold. The
    // mouse button is far out of range too, and the default Mouse1 is expected in its place.
    WriteFile(
        "[Input]\n"
        "BindPrimaryFire=InputAction(KeyChord(Key4294967296 + Key1), KeyChord(Mouse99999999999999))\n"
        "BindTarget=InputAction(KeyChord(Key117), disabled)\n"
        "BindPitch=complete nonsense\n"
        "\n[Joystick.03000000aabb0000ccdd0000000000cc]\nName=Old Stick\nAxis0=DZ.\nAxis5=DZ0.5\nAxisQ=x\n");
    // Held by pointer so that it can be built inside the no-throw check and still be used after
    // it.
    std::unique_ptr<Start> start;
    ASSERT_NO_THROW(start = std::make_unique<Start>(*source));
    // The out-of-range key keeps the default key; the rest of the chord is read.
    EXPECT_EQ(Print(*start->fire), "InputAction(KeyChord(Key32 + Key1), KeyChord(Mouse1))");
    EXPECT_EQ(Print(*start->target), "InputAction(KeyChord(Key117), disabled)");
    EXPECT_EQ(Print(*start->pitch), "InputAxis(disabled, KeyChord(Key115), KeyChord(Key119))");

    const int stick = Input::JoystickFromGUIDString("03000000aabb0000ccdd0000000000cc");
    ASSERT_GE(stick, 0);
    EXPECT_EQ(Input::GetJoysticks()[stick].name, "Old Stick");
    // `DZ.` has no digits, and 0.1 is the deadzone expected. The at() call would throw if axis 0
    // had no entry.
    EXPECT_FLOAT_EQ(Input::GetJoysticks()[stick].axes.at(0).deadzone, 0.1f);
}

} // namespace
