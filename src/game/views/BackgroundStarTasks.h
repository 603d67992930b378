#pragma once

#include "core/Color.h"
#include "core/RefCounted.h"
#include "core/TaskGraph.h"
#include "galaxy/Galaxy.h"
#include "galaxy/SystemPath.h"
#include "game/views/Background.h"

#include <cstdint>

class Random;

// The starfield's two kinds of task: sampling the real systems of a slab of
// sectors around the current one, and scaling the samples by a reference
// brightness. Each writes only its own sample and slot. And the making of a
// whole fill's stars from them, on any thread.
namespace Background {

// What one fill takes from the settings and the starfield, read on the main
// thread before the stars are made.
struct StarFillSettings {
    int64_t count = 0;
    float rMin = 0, rMax = 0, gMin = 0, gMax = 0, bMin = 0, bMax = 0;
    float sizeScale = 0;
    // Threads that could sample at once: the workers and the main thread.
    unsigned samplers = 1;
};

// Makes a fill's stars (count above 1): picked from the galaxy when path and
// galaxy are both given, then random ones drawn from rand, then the
// hyperspace stars. With a graph (main thread only) the sampling tasks run
// on it; with none they run one after another on the calling thread, with
// the same result.
StarSet MakeStars(const StarFillSettings& settings, Random& rand, const SystemPath* path,
                  const RefCountedPtr<Galaxy>& galaxy, TaskGraph* graph);

struct SampleLimits {
    SystemPath path;
    int lowest = 0;
    int highest = 0;
    int radiusSqr = 0;
    Color4ub lowColour;
    Color4ub highColour;
    float sizeScale = 0;
};

class SampleStarsTask : public Task {
public:
    // Slabs first..last (inclusive) along z, relative to the lowest offset.
    SampleStarsTask(uint32_t first, uint32_t last, RefCountedPtr<Galaxy> galaxy, const SampleLimits& limits,
                    int64_t quota, StarSample* out, double* brightness);
    void OnExecute(TaskRange range) override;

private:
    RefCountedPtr<Galaxy> m_galaxy;
    const SampleLimits& m_limits;
    int64_t m_quota;
    StarSample* m_out;
    double* m_brightness;
};

class SortStarsTask : public Task {
public:
    SortStarsTask(const SampleLimits& limits, StarSample* sample, double reference)
        : m_limits(limits), m_sample(sample), m_reference(reference) {}
    void OnExecute(TaskRange range) override;

private:
    const SampleLimits& m_limits;
    StarSample* m_sample;
    double m_reference;
};

} // namespace Background
