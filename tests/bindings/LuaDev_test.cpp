/*
 * Calls the functions of the Dev script module with no game running and checks the text of the
 * error each call raises.
 */
#include "BindingsTest.h"

#include "bindings/LuaDev.h"

namespace {

class DevTest : public BindingsTest {
protected:
    void SetUp() override {
        BindingsTest::SetUp();
        LuaDev::Register(L);
        ASSERT_EQ(Run("Dev = require 'Dev'"), "");
    }
};

// Without a game, and with bad arguments, each function raises its error.
TEST_F(DevTest, ErrorsWithoutAGameAndForBadArguments) {
    // Bad arguments are reported even though no game runs, so the arguments are checked before the
    // game is: 'x' gives "bad argument #1", not "Game is not started".
    const std::pair<const char*, const char*> cases[] = {
        {"Dev.GalaxyStats(0, 0, 0, 0, 'CountSystems')", "Game is not started"},
        {"Dev.GalaxyStats(0, 0, 0, 0, '')", "Game is not started"},
        {"Dev.GalaxyStats('x', 0, 0, 0, 'CountSystems')", "bad argument #1"},
        {"Dev.GalaxyStats(0, 0, 0, 0)", "bad argument #5"},
        {"Dev.GalaxyStats(0, 0, 0, 0, {})", "bad argument #5"},
        {"Dev.SetCameraOffset(1, 2, 3)", "Dev.SetCameraOffset only works when there is a game running"},
        {"Dev.SetCameraOffset(1, 2)", "bad argument #3"},
        {"Dev.SetCameraOffset(1, 'up', 3)", "bad argument #2"},
    };
    for (const auto& [call, error] : cases) {
        // A call that raised nothing gives an empty text, in which no expected message is found,
        // so it fails too.
        const std::string raised = Run(call);
        EXPECT_NE(raised.find(error), std::string::npos) << call << ": " << raised;
    }
}

} // namespace
