// The scripts' sound effects (the UI's PlaySfx) on the real (paused, dummy)
// audio device: a volume must be a finite number of at least 0, and however
// loud the ones given, the mix stays under full scale.

#include "../support/SoundTestDevice.h"
#include "../ui/UiLuaTest.h"
#include "bindings/gameui/GameUiServices.h"

#include <string>
#include <vector>

namespace {

class UiSoundTest : public UiLuaTest {
protected:
    const CvGui::UiGame& GameUi() const override {
        static const CvGui::GameUiServices parts;
        return parts;
    }
    void SetUp() override {
        UiLuaTest::SetUp();
        SoundTest::OpenDevice();
        SoundTest::AddLevelClip("high", 20000);
        SoundTest::AddLevelClip("low", -10000);
        ASSERT_EQ(Run("ui = require 'CvGui'"), "");
    }
    void TearDown() override {
        SoundTest::CloseDevice();
        UiLuaTest::TearDown();
    }
};

TEST_F(UiSoundTest, VolumesMustBeFiniteAndLoudOnesMixUnderFullScale) {
    const std::pair<const char*, const char*> refused[] = {
        {"ui.PlaySfx('high', 0/0)", "bad argument #2 to 'PlaySfx'"},
        {"ui.PlaySfx('high', math.huge)", "bad argument #2 to 'PlaySfx'"},
        {"ui.PlaySfx('high', -1)", "bad argument #2 to 'PlaySfx'"},
        {"ui.PlaySfx('high', 1, -math.huge)", "bad argument #3 to 'PlaySfx'"},
    };
    for (const auto& [call, error] : refused) {
        const std::string message = Run(call);
        EXPECT_NE(message.find(error), std::string::npos) << call << " -> " << message;
        EXPECT_NE(message.find("volume must be a finite number of at least 0"), std::string::npos) << message;
    }
    for (const int16_t sample : SoundTest::MixBuffer())
        ASSERT_EQ(sample, 0) << "a refused sound played";

    // Four voices of +20000 and four of -10000 at 1e35, the low ones' right
    // at 1e300, past the largest float: held at the ceiling, never NaN.
    ASSERT_EQ(Run("for i = 1, 4 do ui.PlaySfx('high', 1e35) ui.PlaySfx('low', 1e35, 1e300) end"), "");
    const std::vector<int16_t> out = SoundTest::MixBuffer();
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], 29204, 1) << i;
}

} // namespace
