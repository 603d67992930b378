/*
 * Checks that changing the current view tells the old one before the new one, and that drawing a
 * view's UI runs the handler of its name, by logging the calls and comparing their order.
 */
#include "../support/TestGameFrontEnd.h"
#include "game/views/View.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Recorder : View {
    Recorder(const std::string& name, std::vector<std::string>& log) : View(name), log(log) {}
    void OnSwitchTo() override { log.push_back("to " + GetName()); }
    void OnSwitchFrom() override { log.push_back("from " + GetName()); }
    std::vector<std::string>& log;
};

TEST(View, SetViewDetachesTheOldBeforeAttachingTheNew) {
    std::vector<std::string> log;
    Recorder a("A", log), b("B", log);
    Cv::SetView(&a);
    Cv::SetView(&b);
    EXPECT_EQ(Cv::currentView, &b);
    // Null detaches B without a successor, so "from B" ends the log and currentView no longer
    // points at a local.
    Cv::SetView(nullptr);
    EXPECT_EQ(Cv::currentView, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"to A", "from A", "to B", "from B"}));
}

TEST(View, DrawCvGuiRunsTheHandlerNamedAfterTheView) {
    TestGameFrontEnd frontEnd;
    View plain("StationView");
    plain.Draw3D();
    plain.DrawCvGui();
    View::RunHandler("StationView.Controls");
    EXPECT_EQ(frontEnd.uiHandlers, (std::vector<std::string>{"StationView", "StationView.Controls"}));
}

} // namespace
