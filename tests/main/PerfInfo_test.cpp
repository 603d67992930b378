#include "main/PerfInfo.h"

#include <gtest/gtest.h>
#include <imgui.h>

// Expected values: the mean of the whole 300-sample window, the mean of its
// last 15 samples and its extremes, computed exactly by a short script from
// the same sequence: 300 samples 10 + (37 i mod 101), then 300 samples of 60,
// then one of 5.
TEST(PerfInfo, RollingMeansAndExtremesFollowTheWindow) {
    struct Checkpoint {
        int samples;
        double average, current, minimum, maximum;
    };
    const Checkpoint checkpoints[] = {
        {150, 29.85, 59.13333333333333, 0, 110},
        {300, 59.89333333333333, 60.86666666666667, 10, 110},
        {600, 60.0, 60.0, 60, 60}, // 10 and 110 left: both recomputed
        {601, 59.81666666666667, 56.333333333333336, 5, 60},
    };
    PerfInfo perf;
    int fed = 0;
    auto value = [](int i) { return i < 300 ? float(10 + (i * 37) % 101) : i < 600 ? 60.0f : 5.0f; };
    for (const Checkpoint& c : checkpoints) {
        for (; fed < c.samples; ++fed)
            perf.SetUpdateTime(PerfInfo::UpdateTime, value(fed));
        const auto& g = perf.GetGraph(PerfInfo::UpdateTime);
        EXPECT_NEAR(g.average, c.average, 1e-3) << c.samples;
        EXPECT_NEAR(g.current, c.current, 1e-3) << c.samples;
        EXPECT_EQ(g.minimum, c.minimum) << c.samples;
        EXPECT_EQ(g.maximum, c.maximum) << c.samples;
    }
}

TEST(PerfInfo, PauseClearAndTheMemoryGraphsRate) {
    PerfInfo perf;
    perf.SetUpdateTime(PerfInfo::GuiTime, 30.0f);
    perf.paused = true;
    perf.SetUpdateTime(PerfInfo::GuiTime, 90.0f);
    EXPECT_EQ(perf.GetGraph(PerfInfo::GuiTime).maximum, 30.0f);
    perf.paused = false;
    perf.ClearCounter(PerfInfo::GuiTime);
    const auto& gui = perf.GetGraph(PerfInfo::GuiTime);
    EXPECT_EQ(gui.average, 0.0f);
    EXPECT_EQ(gui.maximum, 0.0f);
    EXPECT_EQ(gui.samples[PerfInfo::SampleCount - 1], 0.0f);
    // The short mean starts again too: a figure kept from before would stay
    // added to every later one.
    EXPECT_EQ(gui.current, 0.0f);
    perf.SetUpdateTime(PerfInfo::GuiTime, 45.0f);
    EXPECT_NEAR(gui.current, 3.0f, 1e-6); // 45 / 15

    // Frames of 0.25 s: the frame graph takes each one, the memory graph one
    // sample each time more than half a second has gathered (frames 3 and 5).
    // A marker sample shows how far the memory graph moved.
    perf.SetUpdateTime(PerfInfo::ProcessMemory, -1.0f);
    for (int frame = 1; frame <= 5; ++frame) {
        perf.Update(0.25f);
        EXPECT_FLOAT_EQ(perf.GetGraph(PerfInfo::FrameTime).samples[PerfInfo::SampleCount - 1], 250.0f);
    }
    const auto& memory = perf.GetGraph(PerfInfo::ProcessMemory).samples;
    EXPECT_EQ(memory[PerfInfo::SampleCount - 3], -1.0f);
    EXPECT_GT(perf.workingSetKB, 0u);
}

TEST(PerfInfo, WindowDrawsItsTabsAndToolsWithoutARenderer) {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280, 720);
    io.DeltaTime = 1.0f / 60.0f;
    io.IniFilename = nullptr;
    unsigned char* pixels;
    int w, h;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);

    PerfInfo perf;
    for (int i = 0; i < 40; ++i)
        perf.Update(0.02f);
    perf.metricsShown = true;
    perf.stackToolShown = true;
    perf.textureViewerOpen = true; // needs a renderer: left out without one
    for (int frame = 0; frame < 3; ++frame) {
        ImGui::NewFrame();
        perf.Draw(nullptr);
        ImGui::Render();
    }
    // The main window, the metrics window and the stack tool (windows show
    // from their second frame).
    EXPECT_GE(io.MetricsRenderWindows, 3);
    EXPECT_GT(io.MetricsRenderVertices, 0);
    ImGui::DestroyContext();
}

// Frames and physics steps per second, from the frames' own lengths: each
// figure once a second of frames has gathered, over exactly those frames,
// whatever came before (frames before a window opens, a long frame).
TEST(PerfInfo, FramesAndStepsPerSecondFollowTheFrames) {
    struct Phase {
        int frames;
        float seconds;  // each frame's length
        int steps;      // physics steps in each frame
        float fps, ups; // the figures after the phase
    };
    const Phase phases[] = {
        {15, 0.0625f, 3, 0.0f, 0.0f},  // 0.9375 s: no figure yet
        {1, 0.0625f, 3, 16.0f, 48.0f}, // the second is full
        {4, 0.25f, 0, 4.0f, 0.0f},     // a paused game, or the main menu
        {1, 2.5f, 150, 0.4f, 60.0f},   // one long frame
    };
    PerfInfo perf;
    for (const Phase& p : phases) {
        for (int i = 0; i < p.frames; ++i)
            perf.Update(p.seconds, p.steps);
        EXPECT_NEAR(perf.framesPerSecond, p.fps, 1e-3) << p.frames << " of " << p.seconds;
        EXPECT_NEAR(perf.updatesPerSecond, p.ups, 1e-3) << p.frames << " of " << p.seconds;
    }
}
