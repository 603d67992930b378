/*
 * Runs short Lua scripts against the module "Engine" and compares the text they give with the
 * application's globals. A test sets or copies a global in C++, then evaluates an expression that
 * must show it. Quitting is checked through the list of requests, so nothing here ends the
 * program.
 */
#include "EngineTest.h"
#include "app/VersionReport.h"
#include "bindings/gameui/GameUiServices.h"
#include "core/Random.h"
#include "lua/LuaObject.h"
#include "ui/CvGuiLua.h"

namespace {

TEST_F(EngineTest, AttributesReadTheEngineOnEveryRead) {
    Cv::elapsedTime = 12.5;
    Cv::frameTime = 0.25f;
    EXPECT_EQ(Eval("Engine.version"), VersionText);
    EXPECT_EQ(Eval("Engine.time"), "12.5");
    EXPECT_EQ(Eval("Engine.frameTime"), "0.25");
    Cv::elapsedTime = 13.0;
    EXPECT_EQ(Eval("Engine.time"), "13");
    EXPECT_EQ(Eval("Engine.ticks >= 0 and Engine.ticks % 1 == 0"), "true");
    // Equal readings are allowed, as the clock may not advance between two reads.
    EXPECT_EQ(Eval("(function() local a = Engine.nowTime return Engine.nowTime >= a and a > 0 end)()"),
              "true");
}

// The generator is a global: the scripts' wrapper must never delete it,
// however often Lua collects the wrapper.
TEST_F(EngineTest, RandIsTheApplicationGeneratorAndSurvivesCollection) {
    // rawequal skips any __eq metamethod, so both reads must give the very same wrapper object.
    EXPECT_EQ(Eval("rawequal(Engine.rand, Engine.rand)"), "true");
    EXPECT_EQ(Eval("Engine.rand:isa('Rand')"), "true");
    for (int round = 0; round < 3; ++round)
        ASSERT_EQ(Run("local r = Engine.rand r = nil collectgarbage() collectgarbage()"), "");
    // The copy is drawn from in place of the global, which would otherwise move on before the
    // script's turn.
    Random copy = Cv::rng;
    const std::string expected = std::to_string(copy.Int32(1, 1000));
    EXPECT_EQ(Eval("Engine.rand:Integer(1, 1000)"), expected);
}

TEST_F(EngineTest, CvguiIsTheUiInstanceOrNil) {
    EXPECT_EQ(Eval("Engine.cvgui"), "nil");
    CvGui::Lua::RegisterBindings(L, CvGui::GameUiServices());
    // Cv::gui gets the bare pointer and adds no reference, so the count shows just this pointer
    // and the script wrapper.
    RefCountedPtr<CvGui::Instance> instance(new CvGui::Instance(nullptr));
    Cv::gui = instance.Get();
    EXPECT_EQ(Eval("rawequal(Engine.cvgui, Engine.cvgui) and Engine.cvgui:isa('CvGui')"), "true");
    EXPECT_EQ(instance->GetRefCount(), 2); // ours and the wrapper's
    ASSERT_EQ(Run("collectgarbage() collectgarbage()"), "");
    EXPECT_EQ(instance->GetRefCount(), 1);
}

TEST_F(EngineTest, ServicesAndQuit) {
    // Unknown enums and names give -1, and case matters. select('#') tells no result (0) from a
    // returned nil (1).
    const std::pair<const char*, const char*> cases[] = {
        {"Engine.GetEnumValue('DetailLevel', 'HIGH')", "3"},
        {"Engine.GetEnumValue('DetailLevel', 'VERY_LOW')", "0"},
        {"Engine.GetEnumValue('NoSuchEnum', 'HIGH')", "-1"},
        {"Engine.GetEnumValue('DetailLevel', 'high')", "-1"},
        {"Engine.CanBrowseUserFolder()", "true"},
        {"select('#', Engine.RequestProfileFrame())", "0"},
        {"select('#', Engine.RequestProfileFrame('profile.txt'))", "0"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Eval(expression), expected) << expression;
    EXPECT_NE(Eval("Engine.GetEnumValue('DetailLevel')").find("bad argument #2"), std::string::npos);
    EXPECT_TRUE(Requests().empty());
    ASSERT_EQ(Run("Engine.Quit()"), "");
    EXPECT_EQ(Requests(), std::vector<Cv::AppRequest>{Cv::AppRequest::Quit});
}

} // namespace
