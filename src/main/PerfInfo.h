#pragma once

// The developer's performance figures: rolling graphs of frame time,
// simulation time, UI time, process memory and Lua memory, sampled every frame
// whether or not the window that shows them is open.

#include <array>
#include <cstdint>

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

    // Every frame, from the main menu and the game.
    void Update(float deltaTime);
    // Adds a sample to one graph (nothing while paused).
    void SetUpdateTime(int graph, float value);
    void SetUpdatePerSecond(int frames, int updates);
    // Zeroes a graph's samples, mean and extremes; its current value stays.
    void ClearCounter(int graph);

    const Graph& GetGraph(int graph) const { return m_graphs[graph]; }
    bool paused = false;
    uint64_t workingSetKB = 0;
    uint64_t peakWorkingSetKB = 0;
    uint64_t luaMemoryBytes = 0;
    float framesPerSecond = 0.0f;
    float updatesPerSecond = 0.0f;

private:
    std::array<Graph, GraphCount> m_graphs;
    float m_accumulator = 0.0f; // seconds since the last memory sample
};

namespace Cv {
extern PerfInfo* perfInfo;
}
