#pragma once

// The developer's performance figures: rolling graphs of frame time,
// simulation time, UI time, process memory and Lua memory, sampled every frame
// whether or not the window that shows them is open.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Graphics {
class Renderer;
}

class PerfInfo {
public:
    static constexpr int SampleCount = 300;
    enum GraphIndex { FrameTime, UpdateTime, GuiTime, ProcessMemory, LuaMemory, GraphCount };

    struct Graph {
        std::array<float, SampleCount> samples{}; // oldest first
        float average = 0.0f;                     // mean of all samples
        float current = 0.0f;                     // mean of the last shortLength samples
        float minimum = 0.0f;
        float maximum = 0.0f;
        const char* name;
        const char* unit;
        int shortLength;
    };

    PerfInfo();

    // Every frame, from the main menu and the game: the frame's length and
    // the physics steps it ran (none outside a game). Frames and steps per
    // second follow once a second of frames has gathered.
    void Update(float deltaTime, int physicsSteps = 0);
    // Adds a sample to one graph (nothing while paused).
    void SetUpdateTime(int graph, float value);
    // Zeroes a graph's samples, means and extremes.
    void ClearCounter(int graph);

    // The debug window (ImGui, between the UI's frame begin and end), with
    // the renderer's counters when there is a renderer.
    void Draw(Graphics::Renderer* renderer);
    // Whether the window has its world-view tab: while a game runs and the
    // player is not in hyperspace.
    static bool ShowsWorldViewTab();

    const Graph& GetGraph(int graph) const { return m_graphs[graph]; }
    bool paused = false;
    uint64_t workingSetKB = 0;
    uint64_t peakWorkingSetKB = 0;
    uint64_t luaMemoryBytes = 0;
    float framesPerSecond = 0.0f;
    float updatesPerSecond = 0.0f;

    // Window state.
    bool windowOpen = true;
    bool metricsShown = false;
    bool stackToolShown = false;
    bool textureViewerOpen = false;
    bool textureInspectorOpen = false;
    std::string selectedBucket;
    std::string selectedTexture;
    // The player model's debug drawing (SceneGraph::ModelDebugFlags bits).
    uint8_t playerModelFlags = 0;

private:
    void DrawRendererStats(Graphics::Renderer* renderer);
    void DrawPerformance();
    // The world-view tab's two sections (a game is running).
    void DrawWorldViewStats();
    void DrawTerrainDebug();
    void DrawTextureCache(Graphics::Renderer* renderer);
    void DrawTextureInspector(Graphics::Renderer* renderer);

    std::array<Graph, GraphCount> m_graphs;
    std::map<std::string, std::vector<std::string>> m_textureLists;
    float m_accumulator = 0.0f; // seconds since the last memory sample
    // Frames, physics steps and seconds since frames per second were last
    // figured.
    int m_rateFrames = 0;
    int m_rateSteps = 0;
    float m_rateSeconds = 0.0f;
};

namespace Cv {
extern PerfInfo* perfInfo;
}
