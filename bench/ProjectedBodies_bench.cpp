// The HUD's markers for 1 000 bodies on screen as the scripts get them:
// projected into the table of GetProjectedBodies, and projected, grouped and
// pushed as GetProjectedBodiesGrouped does (goal: at most 3 times the first).
// The world view's projection of a body, the same in both, is stood in for
// by a plain perspective divide.

#include <benchmark/benchmark.h>

#include "../tests/support/TestGameBindings.h"
#include "bindings/gameui/LuaHudProjection.h"
#include "core/FileSystem.h"
#include "core/Random.h"
#include "game/ui/ProjectedBodies.h"
#include "lua/LuaManager.h"
#include "lua/LuaObject.h"
#include "world/Body.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

class Marked : public Body {
public:
    Marked(PhysicsObjectType type, const std::string& label) : m_type(type) { SetLabel(label); }
    PhysicsObjectType GetType() const override { return m_type; }
    void Render(Graphics::Renderer*, const Camera*, const vector3d&, const matrix4x4d&) override {}

private:
    PhysicsObjectType m_type;
};

constexpr double Width = 1280, Height = 720;

// Bodies of the kinds a busy system shows, scattered in front of a camera
// with a 60° view: every one lands on screen.
struct Scene {
    Scene() {
        static const bool lua = [] {
            FileSystem::Init();
            Lua::Init(nullptr, TestGameBindings::None());
            LuaObject<Body>::CreateClassWithPromotion(nullptr, nullptr);
            return true;
        }();
        (void)lua;
        L = Lua::manager->GetLuaState();
        Random rng(11);
        const PhysicsObjectType types[] = {OBJECT_SHIP, OBJECT_SHIP, OBJECT_CARGOBODY, OBJECT_SPACESTATION,
                                           OBJECT_MISSILE};
        for (int i = 0; i < 1000; i++) {
            bodies.push_back(new Marked(types[rng.Int32(5)], "body " + std::to_string(rng.Int32(400))));
            const double depth = rng.Double(1e3, 1e5);
            bodies.back()->SetPosition(
                vector3d(rng.Double(-0.5, 0.5) * depth * 1.6, rng.Double(-0.5, 0.5) * depth * 0.9, -depth));
        }
        targets.nav = bodies[10];
        targets.combat = bodies[20];
        targets.follow = bodies[30];
    }
    ~Scene() {
        for (Body* b : bodies)
            delete b;
    }
    // A perspective projection of a camera at the origin looking down -z.
    static vector3d Project(const Body* b) {
        const vector3d& p = b->GetPosition();
        const double f = Height * 0.5 / std::tan(M_PI / 6);
        return vector3d(Width * 0.5 + p.x * f / -p.z, Height * 0.5 - p.y * f / -p.z, p.z < 0 ? -1 : 1);
    }
    std::vector<Body*> bodies;
    CvGui::GroupTargets targets;
    lua_State* L = nullptr;
};

void BM_ProjectBodies(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        CvGui::LuaProjection::PushProjectedBodies(
            scene.L,
            CvGui::ProjectBodiesOnScreen(scene.bodies, nullptr, Scene::Project, Width, Height, HUGE_VAL));
        lua_pop(scene.L, 1);
    }
}
BENCHMARK(BM_ProjectBodies);

void BM_ProjectBodiesGrouped(benchmark::State& state) {
    Scene scene;
    size_t groups = 0;
    for (auto _ : state) {
        auto onScreen =
            CvGui::ProjectBodiesOnScreen(scene.bodies, nullptr, Scene::Project, Width, Height, HUGE_VAL);
        auto grouped = CvGui::GroupProjectedBodies(onScreen, 8, scene.targets);
        groups = grouped.size();
        CvGui::LuaProjection::PushBodyGroups(scene.L, grouped);
        lua_pop(scene.L, 1);
    }
    state.counters["groups"] = double(groups);
}
BENCHMARK(BM_ProjectBodiesGrouped);

} // namespace
