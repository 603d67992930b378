// The gun manager's step with 64 weapons aiming at a moving target and all
// firing every step; counts the allocations the steps make (none expected).
// No Space is current, so the shots go nowhere and the steps measure the
// guns alone.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "../tests/support/TestGameClock.h"
#include "../tests/support/TestShipGame.h"
#include "ship/GunManager.h"
#include "world/DynamicBody.h"
#include "world/Frame.h"

namespace {

std::atomic<long> s_allocations{0};

class Hull : public DynamicBody {
public:
    void Render(Graphics::Renderer*, const Camera*, const vector3d&, const matrix4x4d&) override {}
};

} // namespace

void* operator new(std::size_t size) {
    s_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

static void BM_SixtyFourWeaponsFiring(benchmark::State& state) {
    const FrameId root = Frame::CreateFrame(FrameId::Invalid, "root", 0, 1e30);
    Hull ship, target;
    for (Hull* b : {&ship, &target}) {
        b->SetFrame(root);
        b->SetMass(1000);
    }
    target.SetPosition(vector3d(50, 20, 3000));
    target.SetVelocity(vector3d(30, 0, -10));
    double now = 0;
    TestShipGame shipGame;
    TestGameClock clock;
    clock.Run(now);
    long fired = 0;
    GunManager guns;
    guns.Init(&ship);
    GunManager::WeaponData laser;
    laser.rpm = 3600; // one shot per 1/60 s step
    laser.overheat = 1e9f;
    laser.projectile.speed = 1000;
    laser.projectile.lifespan = 5;
    for (int i = 0; i < 64; ++i) {
        const std::string id = "m" + std::to_string(i);
        guns.AddWeaponMount(id, "", vector2f(30, 30));
        guns.MountWeapon(id, laser);
        guns.AssignWeaponToGroup(i, i % 4);
    }
    for (uint32_t g = 0; g < 4; ++g) {
        guns.SetGroupTarget(g, &target);
        guns.SetGroupFiring(g, true);
    }
    const long before = s_allocations.load();
    long steps = 0;
    for (auto _ : state) {
        now += 1.0 / 60;
        guns.StaticUpdate(StepContext{1.0f / 60, now, 1});
        fired += long(guns.GetFiredThisUpdate().count());
        ++steps;
    }
    state.counters["allocations_per_step"] = double(s_allocations.load() - before) / double(steps);
    state.counters["weapons_fired_per_step"] = double(fired) / double(steps);
    Frame::DeleteFrames();
}
BENCHMARK(BM_SixtyFourWeaponsFiring);
