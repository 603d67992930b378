#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "../galaxy/GalaxyTestSetup.h"
#include "../support/SavedSpace.h"
#include "WorldTestBodies.h"
#include "core/Log.h"
#include "core/SavedGameCorruptException.h"
#include "core/SyncJobQueue.h"
#include "galaxy/GalaxyObjectCache.h"
#include "galaxy/Sector.h"
#include "galaxy/StarSystem.h"
#include "galaxy/SystemBody.h"
#include "world/ShieldsComponent.h"
#include "world/Space.h"

namespace {

class SpaceTest : public FramesTest {
protected:
    void SetUp() override {
        FramesTest::SetUp();
        // The caches around the player queue their fills here; nothing runs
        // them, and a Space's end cancels them.
        static SyncJobQueue jobs;
        GalaxyCacheJobs::SetQueue(&jobs);
        worldGame.makePlanet = TestPlanet::Sized;
        Body::RegisterRestorer(
            OBJECT_PLANET, [](const nlohmann::json& o, Space* s) -> Body* { return new TestPlanet(o, s); });
        TestDynamic::RegisterRestorer();
    }
    // The home system: stars, planets with moons and starports.
    static SystemPath Home() { return SystemPath(0, 0, 0, 0); }
};

std::string Dump(Space& space) {
    return SavedSpace(space).dump();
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

namespace {

// A body that holds a pointer to another and drops it when told that body
// left; it counts every notice, into a tally shared by all of them.
class Holder : public TestDynamic {
public:
    explicit Holder(size_t* notices) : m_notices(notices) {}
    void NotifyRemoved(const Body* removed) override {
        ++*m_notices;
        if (removed == held)
            held = nullptr;
    }
    const Body* held = nullptr;

private:
    size_t* m_notices;
};

} // namespace

TEST_F(SpaceTest, TheBodiesThatStayAreToldOfEveryRemovalAndAnEndingSpaceTellsNoneThatGoes) {
    size_t notices = 0;
    auto space = std::make_unique<Space>(nullptr, TestGalaxy(), nullptr);
    auto add = [&] {
        auto* h = new Holder(&notices);
        h->SetFrame(space->GetRootFrame());
        space->AddBody(h);
        return h;
    };
    Holder* stays = add();
    Holder* handedBack = add();
    Holder* killed = add();
    Holder* last = add();
    stays->held = killed;
    handedBack->held = killed;
    last->held = handedBack;
    space->KillBody(killed);
    space->RemoveBody(handedBack);
    space->UpdateBodies();
    // The list as when they left one by one: the last body took the first
    // slot that emptied.
    EXPECT_EQ(space->GetBodies(), (std::vector<Body*>{stays, last}));
    // Those that stay were told of both; the body handed back, of the one
    // that left before it.
    EXPECT_EQ(stays->held, nullptr);
    EXPECT_EQ(last->held, nullptr);
    EXPECT_EQ(handedBack->held, nullptr);
    EXPECT_EQ(notices, 5u);
    delete handedBack;

    // Ending a Space of n bodies tells none of them of the others going.
    constexpr size_t n = 300;
    while (space->GetNumBodies() < n)
        add()->held = stays;
    notices = 0;
    space.reset();
    EXPECT_EQ(notices, 0u);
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
            for (Body* b : space.GetBodies()) {
                if ((b->GetPosition() - p).Length() <= 30) {
                    EXPECT_NE(std::find(near.begin(), near.end(), b), near.end());
                }
            }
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

// A body of the missile's type, for the craft query.
class TestMissile : public TestDynamic {
public:
    PhysicsObjectType GetType() const override { return OBJECT_MISSILE; }
    bool IsType(PhysicsObjectType t) const override { return t == OBJECT_MISSILE || DynamicBody::IsType(t); }
};

TEST_F(SpaceTest, NearFinderCraftQueryMatchesBruteForce) {
    Space space(nullptr, TestGalaxy(), nullptr);
    EXPECT_TRUE(space.GetNearFinder().GetCraftMaybeNear(vector3d(0.0), 10).empty());
    // Kind (0 plain body, 1 ship, 2 missile) and position; some share a
    // distance from the origin, some lie exactly on a query's bounds.
    const struct {
        int kind;
        vector3d pos;
    } bodies[] = {
        {1, {0, 0, 0}},     {0, {5, 0, 0}},     {2, {0, 5, 0}},    {1, {0, 0, -5}},  {1, {30, 40, 0}},
        {0, {-50, 0, 0}},   {2, {0, -48, 14}},  {1, {100, 0, 0}},  {0, {0, 100, 0}}, {1, {0, 0, 100}},
        {2, {-60, 80, 0}},  {1, {300, 0, 400}}, {0, {1000, 0, 0}}, {1, {0, 999, 0}}, {2, {-1001, 0, 0}},
        {1, {70, -70, 10}}, {0, {12, 9, 0}},    {1, {-7, 24, 0}},  {2, {2e4, 0, 0}}, {1, {0, -2e4, 1}},
    };
    std::vector<Body*> craft;
    for (const auto& entry : bodies) {
        Body* b = entry.kind == 0   ? static_cast<Body*>(new PointMass(1))
                  : entry.kind == 1 ? static_cast<Body*>(new TestDynamic)
                                    : static_cast<Body*>(new TestMissile);
        b->SetFrame(space.GetRootFrame());
        b->SetPosition(entry.pos);
        space.AddBody(b);
        if (entry.kind != 0)
            craft.push_back(b);
    }
    auto check = [&] {
        space.GetNearFinder().Prepare();
        const struct {
            vector3d pos;
            double dist;
        } queries[] = {
            {{0, 0, 0}, 5},   {{0, 0, 0}, 4.9}, {{50, 0, 0}, 50},  {{0, 0, 50}, 0},    {{100, 0, 0}, 0},
            {{0, 0, 0}, 1e6}, {{500, 0, 0}, 1}, {{0, 0, 1000}, 1}, {{3e4, 0, 0}, 1e4}, {{0, 80, 60}, 25},
        };
        for (const auto& q : queries) {
            SCOPED_TRACE(testing::Message()
                         << q.pos.x << "," << q.pos.y << "," << q.pos.z << " within " << q.dist);
            const double e = q.pos.Length();
            std::vector<Body*> expected;
            for (Body* b : craft) {
                const double d = b->GetPosition().Length();
                if (d >= e - q.dist && d <= e + q.dist)
                    expected.push_back(b);
            }
            const auto got = space.GetNearFinder().GetCraftMaybeNear(q.pos, q.dist);
            std::vector<Body*> found(got.begin(), got.end());
            std::vector<Body*> sortedFound = found, sortedExpected = expected;
            std::sort(sortedFound.begin(), sortedFound.end());
            std::sort(sortedExpected.begin(), sortedExpected.end());
            EXPECT_EQ(sortedFound, sortedExpected);
            // The order is the whole list's: its craft, in turn.
            std::vector<Body*> fromAll;
            for (Body* b : space.GetNearFinder().GetBodiesMaybeNear(q.pos, q.dist))
                if (b->IsType(OBJECT_SHIP) || b->IsType(OBJECT_MISSILE))
                    fromAll.push_back(b);
            EXPECT_EQ(found, fromAll);
        }
    };
    check();
    // Moved bodies: the incremental re-sort keeps the craft list right.
    for (Body* b : space.GetBodies())
        b->SetPosition(vector3d(40, -30, 0) - b->GetPosition());
    check();
    // A body added and one removed rebuild the list.
    space.KillBody(craft.back());
    craft.pop_back();
    auto* late = new TestMissile;
    late->SetFrame(space.GetRootFrame());
    late->SetPosition(vector3d(0, 0, 45));
    space.AddBody(late);
    craft.push_back(late);
    space.UpdateBodies();
    check();
}

TEST_F(SpaceTest, GeneratedSystemFramesAndRoundTrip) {
    Space space(nullptr, TestGalaxy(), Home(), 0.0);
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
    for (int i = 0; i < 10; i++) {
        space.TimeStep(StepContext::AtRate(1));
        space.FinishStep();
    }

    nlohmann::json saved = SavedSpace(space);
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

// Frame radii of a hand-made system (from physics_model.py):
//   planet (moon at 0.00390625 AU): 1.4732171260e+09
//   planet (moon at 0.03125 AU): 4.9086843750e+09
//   star of 2 solar radii, periapsis 1/2 AU: 8.2278900000e+09
//   gravity point, child apoapsis 2 AU: 3.2911560000e+11
TEST_F(SpaceTest, FrameRadiiOfTheSystemWalk) {
    Space space(nullptr, TestGalaxy(), nullptr);
    auto make = [](SystemBodyType::BodyType type, SystemBody* parent) {
        RefCountedPtr<SystemBody> b(new SystemBody(SystemPath(0, 0, 0, 0, 0), nullptr));
        b->type = type;
        b->parent = parent;
        if (parent)
            parent->children.push_back(b.Get());
        return b;
    };
    RefCountedPtr<SystemBody> top = make(SystemBodyType::GRAVPOINT, nullptr);
    RefCountedPtr<SystemBody> holder = make(SystemBodyType::GRAVPOINT, top.Get());
    RefCountedPtr<SystemBody> sun = make(SystemBodyType::STAR_G, holder.Get());
    sun->mass = fixed::FromInt(1);
    sun->radius = fixed::FromInt(2);
    sun->orbMin = fixed(1, 2);
    sun->orbMax = fixed::FromInt(2);
    RefCountedPtr<SystemBody> planet = make(SystemBodyType::PLANET_TERRESTRIAL, sun.Get());
    planet->mass = planet->radius = fixed::FromInt(1);
    planet->semiMajorAxis = fixed::FromInt(1);
    planet->eccentricity = fixed(1, 64);
    RefCountedPtr<SystemBody> moon = make(SystemBodyType::PLANET_TERRESTRIAL, planet.Get());
    moon->orbMax = fixed(1, 256);

    std::vector<vector3d> placed;
    auto radius = [&](SystemBody* s) {
        return Frame::GetFrame(space.MakeFramesFor(0.0, s, nullptr, space.GetRootFrame(), placed))
            ->GetRadius();
    };
    EXPECT_NEAR(radius(planet.Get()), 1.4732171260e+09, 1.0);
    moon->orbMax = fixed(1, 32);
    EXPECT_NEAR(radius(planet.Get()), 4.9086843750e+09, 1.0);
    EXPECT_NEAR(radius(sun.Get()), 8.2278900000e+09, 1.0);
    EXPECT_NEAR(radius(holder.Get()), 3.2911560000e+11, 1.0);
    for (SystemBody* s : {top.Get(), holder.Get(), sun.Get(), planet.Get()})
        s->children.clear();
}

// Arrival at one solar mass: D = G M / 1e10, speed sqrt(G M / D) = 1e5 m/s
// (physics_model.py: "exit D=1.327461e+10 speed=100000.000000").
TEST_F(SpaceTest, HyperspaceExitAtOrbitalSpeed) {
    RefCountedPtr<Galaxy> galaxy = TestGalaxy();
    Space space(nullptr, galaxy, Home(), 0.0);
    // A neighbour in the next sectors that hold a system.
    SystemPath source;
    for (int x = 1; x < 6 && !source.IsSystemPath(); x++)
        for (int y = -1; y <= 1 && !source.IsSystemPath(); y++) {
            RefCountedPtr<Sector> next = galaxy->GetSectorCache().GetOrGenerate(SystemPath(x, y, 0));
            if (!next->systems.empty())
                source = next->systems[0].GetPath();
        }
    ASSERT_TRUE(source.IsSystemPath());
    vector3d pos1, vel1, pos2, vel2;
    space.GetHyperspaceExitParams(source, Home(), pos1, vel1);
    space.GetHyperspaceExitParams(source, Home(), pos2, vel2);
    const Body* star = space.GetBodies().front();
    ASSERT_TRUE(star->IsType(OBJECT_STAR));
    const double D = 6.67428e-11 * star->GetMass() / 1e10;
    EXPECT_NEAR(vel1.Length(), 1e5, 1e-6);
    EXPECT_EQ(vel1, vel2);
    EXPECT_NE(pos1, pos2);
    for (const vector3d& p : {pos1, pos2}) {
        const double d = (p - star->GetPositionRelTo(space.GetRootFrame())).Length();
        EXPECT_GE(d, 0.95 * D * (1 - 1e-12));
        EXPECT_LE(d, 1.2 * D * (1 + 1e-12));
        // On the circle across the direction of travel.
        EXPECT_NEAR((p - star->GetPositionRelTo(space.GetRootFrame())).Dot(vel1.Normalized()), 0.0, 1e-3 * D);
    }
}

TEST(BodyComponents, ShieldsAreRegisteredAtStartUpAndAgainAfterShutdown) {
    for (int round = 0; round < 2; round++) {
        BodyComponentDB::Init();
        BodyComponentDB::PoolBase* shields = BodyComponentDB::GetPoolBase("Shields");
        ASSERT_NE(shields, nullptr);
        EXPECT_EQ(shields->typeId, 0xf60df5d48af65370ULL);
        EXPECT_EQ(shields->serializer, nullptr);
        EXPECT_EQ(shields->luaInterface, nullptr);
        EXPECT_EQ(BodyComponentDB::GetPoolBase("NoSuchComponent"), nullptr);
        // A body's component is made on demand and is the same on every call.
        TestDynamic body;
        EXPECT_EQ(body.GetComponent<Shields>(), nullptr);
        Shields* s = body.AddComponent<Shields>();
        EXPECT_EQ(body.GetComponent<Shields>(), s);
        EXPECT_EQ(body.GetComponentBits(), uint64_t(1) << shields->index);
        BodyComponentDB::Uninit();
    }
}

namespace {
// A component class that start-up never registers.
struct UnregisteredBeacon {
    static constexpr uint64_t kComponentTypeId = 0xbeac0bbeac0bbeacULL;
};
} // namespace

TEST(BodyComponents, APoolStartUpDidNotRegisterEndsTheProgramNamingItsClass) {
    Log::SetFatalHandler([](const std::string& message) { throw std::runtime_error(message); });
    BodyComponentDB::Init();
    std::string message;
    try {
        BodyComponentDB::GetPool<UnregisteredBeacon>();
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    BodyComponentDB::Uninit();
    Log::SetFatalHandler(nullptr);
    EXPECT_NE(message.find("UnregisteredBeacon"), std::string::npos) << message;
    EXPECT_NE(message.find("start-up did not register it"), std::string::npos) << message;
}
