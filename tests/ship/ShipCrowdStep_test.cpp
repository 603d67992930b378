// A crowd of ships bumping into each other, some thrusting and some idle,
// steps to the same bits every time: the order in which the step visits
// bodies and collision pairs, and its arithmetic, stay as they are.

#include "ShipInSpaceTest.h"

#include <bit>

#include "core/Random.h"
#include "ship/Propulsion.h"

namespace {

// FNV-1a over the bits of each body's place, turn and motion, in list order.
uint64_t StateHash(const std::vector<Body*>& bodies) {
    uint64_t h = 14695981039346656037ull;
    auto mix = [&h](double v) {
        const uint64_t bits = std::bit_cast<uint64_t>(v);
        for (int i = 0; i < 8; i++) {
            h ^= (bits >> (8 * i)) & 0xff;
            h *= 1099511628211ull;
        }
    };
    for (const Body* b : bodies) {
        const vector3d p = b->GetPosition(), v = b->GetVelocity(), w = b->GetAngVelocity();
        for (double x : {p.x, p.y, p.z, v.x, v.y, v.z, w.x, w.y, w.z})
            mix(x);
        for (double x : b->GetOrient().cell)
            mix(x);
    }
    return h;
}

TEST_F(ShipInSpace, ACrowdOfShipsStepsToTheSameBits) {
    Record("onShipCollided");
    // 4 x 4 x 4 couriers 40 m apart, each nudged and sent drifting at up to
    // 4 m/s: neighbours meet, several at once, within the two seconds. Every
    // other ship burns its thrusters by hand; the rest idle under the AI's
    // default controller.
    Random rng(56);
    for (int i = 0; i < 64; i++) {
        const vector3d lattice(i % 4, (i / 4) % 4, i / 16);
        const vector3d jitter{rng.Double(-5, 5), rng.Double(-5, 5), rng.Double(-5, 5)};
        Ship* ship = Add("courier", lattice * 20.0 + jitter);
        ship->SetVelocity(vector3d{rng.Double(-8, 8), rng.Double(-8, 8), rng.Double(-8, 8)});
        ship->SetAngVelocity(vector3d{rng.Double(-0.5, 0.5), rng.Double(-0.5, 0.5), rng.Double(-0.5, 0.5)});
        if (i % 2 == 0) {
            ship->SetController(new ManualController());
            ship->GetPropulsion()->SetLinThrusterState(
                vector3d{rng.Double(-1, 1), rng.Double(-1, 1), rng.Double(-1, 1)});
            ship->GetPropulsion()->SetAngThrusterState(
                vector3d{rng.Double(-1, 1), rng.Double(-1, 1), rng.Double(-1, 1)});
        }
    }
    for (int step = 0; step < 120; step++)
        Step(1.0f / 60.0f);

    EXPECT_GT(SeenCount(), 10);
    // Taken from the step as it was before its memory layout and prefetching
    // were tuned.
    EXPECT_EQ(StateHash(m_space->GetBodies()), 0x1635878a3c1dba2aull);
}

} // namespace
