/*
 * Keeps the rolling figures behind the performance window. Update is called once a frame and feeds
 * the frame-time graph, the per-second rates and, at a slower pace, the memory graphs; callers add
 * their own timings through SetUpdateTime. Pausing freezes the graphs only, while the rates and
 * memory totals go on changing.
 */
#include "main/PerfInfo.h"

#include "core/OS.h"
#include "lua/LuaManager.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

PerfInfo* Cv::perfInfo = nullptr;

namespace {
// Memory is sampled twice a second, frames and steps counted over a second.
constexpr float MemoryInterval = 0.5f;
constexpr float RateInterval = 1.0f;
} // namespace

PerfInfo::PerfInfo()
    : m_graphs{{
          {{}, 0, 0, 0, 0, "Frame Time", "ms", 15},
          {{}, 0, 0, 0, 0, "Update Time", "ms", 15},
          {{}, 0, 0, 0, 0, "CvGui Time", "ms", 15},
          {{}, 0, 0, 0, 0, "Process memory usage", "MB", 1},
          {{}, 0, 0, 0, 0, "Lua memory usage", "MB", 1},
      }} {}

void PerfInfo::SetUpdateTime(int index, float x) {
    if (paused)
        return;
    Graph& g = m_graphs[index];
    const float oldest = g.samples[0];
    // The means are adjusted rather than summed anew: with 300 samples, a 30 replacing a 0 raises
    // the average by 0.1. Both outgoing samples must be read before the shift below; for a short
    // length of 15 that is index 285.
    g.average += (x - oldest) / float(SampleCount);
    g.current += (x - g.samples[SampleCount - g.shortLength]) / float(g.shortLength);
    std::copy(g.samples.begin() + 1, g.samples.end(), g.samples.begin());
    g.samples[SampleCount - 1] = x;
    if (oldest != g.minimum && oldest != g.maximum) {
        g.minimum = std::min(g.minimum, x);
        g.maximum = std::max(g.maximum, x);
    } else {
        // The sample that left may have been the extreme: look again.
        g.minimum = FLT_MAX;
        g.maximum = FLT_MIN;
        for (const float s : g.samples) {
            g.minimum = std::min(g.minimum, s);
            g.maximum = std::max(g.maximum, s);
        }
    }
    g.minimum = std::min(g.minimum, x);
    g.maximum = std::max(g.maximum, x);
}

void PerfInfo::ClearCounter(int index) {
    Graph& g = m_graphs[index];
    g.samples.fill(0.0f);
    // The short mean too: it is kept as a running sum of the samples.
    g.average = g.current = g.minimum = g.maximum = 0.0f;
}

void PerfInfo::Update(float deltaTime, int physicsSteps) {
    SetUpdateTime(FrameTime, deltaTime * 1000.0f);
    ++m_rateFrames;
    m_rateSteps += physicsSteps;
    m_rateSeconds += deltaTime;
    if (m_rateSeconds >= RateInterval) {
        // Divides by the time really gathered, not by the nominal second: 61 frames in 1.02 s give
        // about 59.8.
        framesPerSecond = float(m_rateFrames) / m_rateSeconds;
        updatesPerSecond = float(m_rateSteps) / m_rateSeconds;
        m_rateFrames = m_rateSteps = 0;
        m_rateSeconds = 0.0f;
    }
    m_accumulator += deltaTime;
    if (m_accumulator <= MemoryInterval)
        return;
    // Keeps the remainder so that sampling holds its pace. A long frame still takes one sample:
    // 1.3 s gathered leaves 0.3 s.
    m_accumulator = std::fmod(m_accumulator, MemoryInterval);
    luaMemoryBytes = Lua::manager ? Lua::manager->GetMemoryUsage() : 0;
    const OS::ProcessMemory memory = OS::GetProcessMemory();
    workingSetKB = memory.workingSetKB;
    peakWorkingSetKB = memory.peakWorkingSetKB;
    SetUpdateTime(ProcessMemory, float(workingSetKB) * 0.001f);
    SetUpdateTime(LuaMemory, float(luaMemoryBytes) / float(1 << 20));
}
