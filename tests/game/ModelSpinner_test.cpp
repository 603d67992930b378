/*
 * Feeds a model spinner mouse positions, button states and wheel steps through whole ImGui frames,
 * then reads back its zoom target and rotation. Each frame lasts a quarter of a second, so the
 * tests count time in frames. One spinner lives through a whole test, carrying its state from
 * frame to frame.
 */
#include "../ui/UiLuaTest.h"

#include "game/ui/ModelSpinner.h"
#include "ui/ImGuiStyleStack.h"

namespace {

// The spinner's handling of the mouse in a real ImGui frame; without a
// renderer it shows an empty item of its size.
class ModelSpinnerTest : public UiLuaTest {
protected:
    void Frame(ImVec2 mouse, bool down, float wheel) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        io.MouseWheel = wheel;
        io.DeltaTime = 0.25f;
        CvGui::StyleStack::Reset();
        ImGui::NewFrame();
        // Pinned to the origin so that (50, 50) falls on the 100 x 100 image, while (250, 150) is
        // inside the window but off the image.
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(300, 200));
        ImGui::Begin("spinner", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings);
        spinner.Draw();
        ImGui::End();
        ImGui::Render();
    }

    CvGui::ModelSpinner spinner{nullptr};
};

TEST_F(ModelSpinnerTest, WheelZoomStaysWithinItsLimits) {
    spinner.SetSize(ImVec2(100, 100));
    // ImGui finds the hovered window from the frame before, so one frame must pass before the
    // wheel can count.
    Frame(ImVec2(50, 50), false, 0);
    for (int i = 0; i < 20; ++i)
        Frame(ImVec2(50, 50), false, 3.0f);
    EXPECT_EQ(spinner.GetZoomTarget(), 0.5f);
    for (int i = 0; i < 20; ++i)
        Frame(ImVec2(50, 50), false, -1.0f);
    EXPECT_EQ(spinner.GetZoomTarget(), 1.0f);
    // Outside the image the wheel is someone else's.
    Frame(ImVec2(250, 150), false, 3.0f);
    EXPECT_EQ(spinner.GetZoomTarget(), 1.0f);
}

TEST_F(ModelSpinnerTest, DraggingPausesTheSpinForASecond) {
    spinner.SetSize(ImVec2(100, 100));
    Frame(ImVec2(50, 50), false, 0);
    float before = spinner.GetRotY();
    Frame(ImVec2(50, 50), false, 0);
    EXPECT_FLOAT_EQ(spinner.GetRotY() - before, 0.25f) << "one radian a second";
    Frame(ImVec2(50, 50), true, 0);
    Frame(ImVec2(40, 50), true, 0); // dragged 10 px left
    before = spinner.GetRotY();
    for (int i = 0; i < 4; ++i) // one second of pause
        Frame(ImVec2(40, 50), false, 0);
    EXPECT_FLOAT_EQ(spinner.GetRotY(), before);
    Frame(ImVec2(40, 50), false, 0);
    EXPECT_FLOAT_EQ(spinner.GetRotY() - before, 0.25f);
    // The pause has already run out here, so only this flag can hold the rotation still.
    spinner.spinning = false;
    before = spinner.GetRotY();
    Frame(ImVec2(40, 50), false, 0);
    EXPECT_FLOAT_EQ(spinner.GetRotY(), before);
}

} // namespace
