#include <gtest/gtest.h>

#include "../galaxy/GalaxyTestSetup.h"
#include "WorldTestBodies.h"
#include "core/SavedGameCorruptException.h"
#include "core/SyncJobQueue.h"
#include "galaxy/GalaxyObjectCache.h"
#include "galaxy/StarSystem.h"
#include "galaxy/SystemBody.h"
#include "world/Space.h"
#include "world/TerrainBody.h"
#include "world/WorldHooks.h"

namespace {

// A planet without a terrain sphere, saved under the planet's type.
class TestPlanet : public TerrainBody {
public:
    using TerrainBody::TerrainBody;
    PhysicsObjectType GetType() const override { return OBJECT_PLANET; }
    bool IsType(PhysicsObjectType t) const override { return t == OBJECT_PLANET || TerrainBody::IsType(t); }
};

class SpaceTest : public FramesTest {
protected:
    void SetUp() override {
        FramesTest::SetUp();
        // The caches around the player queue their fills here; nothing runs
        // them, and a Space's end cancels them.
        static SyncJobQueue jobs;
        GalaxyCacheJobs::SetQueue(&jobs);
        World::GetHooks().makePlanet = [](SystemBody* s) -> Body* {
            auto* p = new TestPlanet(s);
            p->SetPhysRadius(p->GetMaxFeatureRadius());
            return p;
        };
        Body::RegisterRestorer(
            OBJECT_PLANET, [](const nlohmann::json& o, Space* s) -> Body* { return new TestPlanet(o, s); });
        TestDynamic::RegisterRestorer();
    }
    void TearDown() override {
        World::GetHooks() = World::Hooks();
        FramesTest::TearDown();
    }
    // The home system: stars, planets with moons and starports.
    static SystemPath Home() { return SystemPath(0, 0, 0, 0); }
};

std::string Dump(Space& space) {
    nlohmann::json out;
    space.ToJson(out);
    return out.dump();
}

} // namespace

TEST_F(SpaceTest, RemovalQueue) {
    Space space(nullptr, TestGalaxy(), nullptr);
    auto* a = new TestDynamic;
    auto* b = new TestDynamic;
    auto* c = new TestDynamic;
    for (Body* x : {static_cast<Body*>(a), static_cast<Body*>(b), static_cast<Body*>(c)}) {
        x->SetFrame(space.GetRootFrame());
        space.AddBody(x);
    }
    space.KillBody(a);
    space.KillBody(a); // queued once
    space.RemoveBody(b);
    space.KillBody(b); // the removal came first: b is handed back
    space.UpdateBodies();
    ASSERT_EQ(space.GetNumBodies(), 1u);
    EXPECT_EQ(space.GetBodies()[0], c);
    EXPECT_EQ(b->GetFrame(), FrameId::Invalid);
    delete b;

    EXPECT_EQ(space.GetIndexForBody(nullptr), 0u);
    space.GenBodyIndex();
    EXPECT_EQ(space.GetBodyByIndex(0), nullptr);
    EXPECT_EQ(space.GetBodyByIndex(1), c);
    EXPECT_EQ(space.GetBodyByIndex(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(space.GetBodyByIndex(2), nullptr);
    EXPECT_EQ(space.GetSystemBodyByIndex(5), nullptr);
}

TEST_F(SpaceTest, NearFinderMissesNoBodyNearAPoint) {
    Space space(nullptr, TestGalaxy(), nullptr);
    EXPECT_TRUE(space.GetNearFinder().GetBodiesMaybeNear(vector3d(0.0), 10).empty());
    for (int i = 0; i < 200; i++) {
        auto* b = new TestDynamic;
        b->SetFrame(space.GetRootFrame());
        b->SetPosition(vector3d(i * 7.0, (i % 13) * 5.0, (i % 7) * -3.0));
        space.AddBody(b);
    }
    auto check = [&space] {
        space.GetNearFinder().Prepare();
        for (const vector3d& p : {vector3d(100, 20, 0), vector3d(0.0), vector3d(1390, 60, -18)}) {
            const auto near = space.GetNearFinder().GetBodiesMaybeNear(p, 30);
            for (Body* b : space.GetBodies())
                if ((b->GetPosition() - p).Length() <= 30)
                    EXPECT_NE(std::find(near.begin(), near.end(), b), near.end());
        }
    };
    check();
    // Small moves keep the old order nearly right; a reversal undoes it.
    for (Body* b : space.GetBodies())
        b->SetPosition(b->GetPosition() + vector3d(3, 0, 0));
    check();
    for (Body* b : space.GetBodies())
        b->SetPosition(vector3d(1400, 0, 0) - b->GetPosition());
    check();
}

TEST_F(SpaceTest, GeneratedSystemFramesAndRoundTrip) {
    Space space(nullptr, TestGalaxy(), Home());
    ASSERT_NE(space.GetStarSystem(), nullptr);
    EXPECT_GT(space.GetNumBodies(), 2u);
    // Every planet sits in a rotating frame inside an orbital frame of at
    // least four radii.
    for (Body* b : space.GetBodies()) {
        if (!b->IsType(OBJECT_PLANET))
            continue;
        const Frame* rot = Frame::GetFrame(b->GetFrame());
        ASSERT_TRUE(rot->IsRotFrame());
        const Frame* orbital = Frame::GetFrame(rot->GetParent());
        EXPECT_TRUE(orbital->HasRotFrame());
        EXPECT_GE(orbital->GetRadius(), 4.0 * b->GetSystemBody()->GetRadius());
        EXPECT_EQ(orbital->GetChildren().front(), rot->GetId());
    }
    auto* ship = new TestDynamic;
    ship->SetFrame(space.GetRootFrame());
    ship->SetPosition(vector3d(1e11, 2e3, -5));
    ship->SetVelocity(vector3d(0, 3, 0));
    space.AddBody(ship);
    for (int i = 0; i < 10; i++)
        space.TimeStep(1.0f / 60);

    nlohmann::json saved;
    space.ToJson(saved);
    const std::string first = saved.dump();
    const size_t bodies = space.GetNumBodies();
    Frame::DeleteFrames();
    // Frames now belong to the loaded space; the old one's bodies still
    // name old frames, so it must not outlive them: free it by hand.
    for (Body* b : space.GetBodies())
        b->SetFrame(FrameId::Invalid);
    Space loaded(nullptr, TestGalaxy(), saved, 0.0);
    EXPECT_EQ(loaded.GetNumBodies(), bodies);
    EXPECT_EQ(Dump(loaded), first);
}
