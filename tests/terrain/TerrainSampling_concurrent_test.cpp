/*
 * Checks that reading one Terrain from several threads at once gives exactly the bits that a
 * single thread reads. For each kind of body, heights and colours are sampled once before any
 * worker starts, then by four workers over the same directions, and the results are compared after
 * all have joined.
 */
#include "TerrainTestBody.h"

#include "terrain/TerrainFractal.h"

#include <gtest/gtest.h>

#include "../support/Watchdog.h"
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

struct Samples {
    std::vector<double> heights;
    std::vector<vector3d> colours;
};

Samples Sample(const Terrain& t, const std::vector<vector3d>& dirs) {
    Samples s;
    s.heights.resize(dirs.size());
    t.GetHeights(dirs.data(), s.heights.data(), dirs.size());
    // Each colour is taken at the height just sampled, so a wrong height can show up in the
    // colours too.
    for (size_t i = 0; i < dirs.size(); ++i)
        s.colours.push_back(t.GetColor(dirs[i], s.heights[i], dirs[i]));
    return s;
}

// The size test comes first so that memcmp stays within both arrays; Sample makes as many colours
// as heights. Comparing bytes is stricter than ==, as it tells 0.0 from -0.0.
bool BitEqual(const Samples& a, const Samples& b) {
    return a.heights.size() == b.heights.size() &&
           std::memcmp(a.heights.data(), b.heights.data(), a.heights.size() * sizeof(double)) == 0 &&
           std::memcmp(a.colours.data(), b.colours.data(), a.colours.size() * sizeof(vector3d)) == 0;
}

// Patch jobs share one terrain between worker threads: what they read must
// not depend on who else is reading.
TEST(TerrainSampling, SeveralWorkersSeeWhatOneThreadSees) {
    std::vector<vector3d> dirs;
    // A spiral of unit vectors over the whole sphere, with y in even steps from 0.9967 down to
    // -0.9967. The half step keeps it off the poles.
    for (int i = 0; i < 300; ++i) {
        const double y = 1.0 - 2.0 * (i + 0.5) / 300;
        const double r = std::sqrt(1.0 - y * y);
        dirs.emplace_back(r * std::cos(i * 2.4), y, r * std::sin(i * 2.4));
    }
    struct Kind {
        SystemBodyType::BodyType type;
        uint32_t seed;
    };
    // A rocky world, an asteroid, two gas giants and a star.
    const Kind kinds[] = {{SystemBody::PLANET_TERRESTRIAL, 11},
                          {SystemBody::PLANET_ASTEROID, 3},
                          {SystemBody::PLANET_GAS_GIANT, 4},
                          {SystemBody::PLANET_GAS_GIANT, 8},
                          {SystemBody::STAR_K, 1}};
    for (const Kind& k : kinds) {
        auto body = MakeBody(k.type, k.seed);
        body->life = fixed(8, 10);
        body->atmosDensity = fixed(3, 10);
        body->volatileLiquid = fixed(4, 10);
        body->averageTemp = 290;
        body->aspectRatio = fixed(11, 10);
        RefCountedPtr<Terrain> t = Instance(*body);
        SCOPED_TRACE(testing::Message() << t->GetHeightFractalName() << " + " << t->GetColorFractalName());
        const Samples alone = Sample(*t, dirs);

        constexpr int Workers = 4;
        // Sized up front, so each worker writes its own element without a lock and nothing is
        // moved meanwhile.
        std::vector<Samples> results(Workers);
        std::vector<std::thread> threads;
        // w is captured by value because the loop goes on changing it; the rest is by reference
        // and outlives the threads, which are joined below.
        for (int w = 0; w < Workers; ++w)
            threads.emplace_back([&, w] {
                // Each worker takes its own reference, as a job does.
                RefCountedPtr<Terrain> mine = t;
                results[w] = Sample(*mine, dirs);
            });
        // Results may be read only after the joins. Comparing on this thread also keeps the
        // fractal names from SCOPED_TRACE in the failure message.
        for (std::thread& th : threads)
            th.join();
        for (int w = 0; w < Workers; ++w)
            EXPECT_TRUE(BitEqual(alone, results[w])) << "worker " << w;
    }
}

} // namespace
