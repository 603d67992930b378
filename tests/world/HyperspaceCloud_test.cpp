/*
 * Follows hyperspace clouds through their life: holding a ship, releasing it after the due date,
 * expiring, and being saved and loaded. Clouds are placed in the fixture's Space, and the tests
 * move the shared clock `now` by hand before each step or load. Ships are Travellers, whose
 * presence in space depends on whether they have a frame. Corrupt cloud records are made by
 * editing a valid save and must make loading throw.
 */
#include <gtest/gtest.h>

#include <functional>

#include "../support/SavedSpace.h"
#include "EffectsFixture.h"
#include "core/Lang.h"
#include "core/SavedGameCorruptException.h"
#include "world/HyperspaceCloud.h"

namespace {

// A ship is in space while it has a frame; in a cloud it has none.
class Traveller : public TestDynamic {
public:
    Traveller() = default;
    // Used by the restorer below, which builds a ship from its saved record.
    Traveller(const nlohmann::json& obj, Space* space) : TestDynamic(obj, space) {}
    bool IsInSpace() const override { return GetFrame() != FrameId::Invalid; }
};

class CloudTest : public EffectsTest {
protected:
    // The ship restorer is registered after the base class has set up its own, so that saved ships
    // come back as Travellers.
    void SetUp() override {
        EffectsTest::SetUp();
        Body::RegisterRestorer(
            OBJECT_SHIP, [](const nlohmann::json& o, Space* s) -> Body* { return new Traveller(o, s); });
    }
    // Builds a cloud and hands it to the Space; the test does not delete it. A null ship makes a
    // remnant. The clock must be set first, since the cloud takes its birth date from it.
    HyperspaceCloud* MakeCloud(Body* ship, double due, bool arrival, const vector3d& pos) {
        auto* cloud = new HyperspaceCloud(ship, due, arrival);
        cloud->SetFrame(space->GetRootFrame());
        cloud->SetPosition(pos);
        space->AddBody(cloud);
        return cloud;
    }
};

} // namespace

// An arrival cloud keeps its ship while the game time equals the due date
// and hands it out in the first step after, at its place and velocity; every
// cloud goes when the game time reaches its birth + 172800 s.
TEST_F(CloudTest, ReleasesStrictlyAfterDueAndExpiresAtTwoDays) {
    now = 100;
    auto* ship = new Traveller;
    ship->SetVelocity(vector3d(60, 0, 0));
    ship->SetOrient(matrix3x3d::Rotate(1.0, vector3d(1, 0, 0)));
    HyperspaceCloud* cloud = MakeCloud(ship, 160, true, vector3d(1e12, 0, 0));
    EXPECT_EQ(cloud->GetLabel(), std::string(Lang::HYPERSPACE_ARRIVAL_CLOUD));
    EXPECT_EQ(cloud->GetVelocity(), vector3d(60, 0, 0));
    EXPECT_EQ(cloud->GetBirthDate(), 100);
    EXPECT_TRUE(cloud->GetFlags() & Body::FLAG_CAN_MOVE_FRAME);

    now = 160;
    cloud->TimeStepUpdate(StepContext{1.0f, now, 60});
    EXPECT_EQ(cloud->GetShip(), ship);
    // The smallest double above 160, so the test fails if the cloud waits any longer than strictly
    // after the due date.
    now = std::nextafter(160.0, 200.0);
    cloud->TimeStepUpdate(StepContext{1.0f, now, 60});
    EXPECT_EQ(cloud->GetShip(), nullptr);
    EXPECT_EQ(space->GetBodies().back(), ship);
    // The cloud moves before it releases: two steps of 1 s at 60 m/s put it 120 m further on, and
    // the ship appears there.
    EXPECT_EQ(ship->GetPosition(), vector3d(1e12 + 120, 0, 0));
    EXPECT_EQ(ship->GetVelocity(), vector3d(60, 0, 0));
    // The turn given to the ship earlier is not kept; it comes out unrotated.
    EXPECT_EQ(ship->GetOrient(), matrix3x3d::Identity);
    EXPECT_EQ(ship->GetFrame(), space->GetRootFrame());
    EXPECT_EQ(cloud->GetLabel(), std::string(Lang::HYPERSPACE_ARRIVAL_CLOUD_REMNANT));

    // A microsecond short of the end of its life the cloud must survive both the step and the
    // Space's update.
    now = 100 + 172800 - 1e-6;
    cloud->TimeStepUpdate(StepContext{1.0f, now, 60});
    space->UpdateBodies();
    ASSERT_EQ(space->GetBodies().size() >= 2, true);
    EXPECT_FALSE(cloud->IsBeingKilled());
    now = 100 + 172800;
    const vector3d at = cloud->GetPosition();
    // Age is now exactly 172800 s. The cloud still makes this step's 60 m move and is then marked
    // as dying, so the next step leaves it where it is.
    cloud->TimeStepUpdate(StepContext{1.0f, now, 60});
    EXPECT_TRUE(cloud->IsBeingKilled());
    EXPECT_EQ(cloud->GetPosition(), at + vector3d(60, 0, 0));
    cloud->TimeStepUpdate(StepContext{1.0f, now, 60}); // no longer moves
    EXPECT_EQ(cloud->GetPosition(), at + vector3d(60, 0, 0));
    space->UpdateBodies();
    // The pointer is just compared, never followed, because the cloud may already have been
    // deleted.
    for (Body* b : space->GetBodies())
        EXPECT_NE(b, cloud);
}

// A cloud and the ship it carries are saved together and come back
// together; a remnant keeps its kind.
TEST_F(CloudTest, SaveLoadSave) {
    now = 5000;
    auto* ship = new Traveller;
    ship->SetMass(300);
    ship->SetVelocity(vector3d(1, 2, 3));
    MakeCloud(ship, 9000, false, vector3d(1e12, 5, 0));
    MakeCloud(nullptr, 5000, true, vector3d(-1e12, 0, 7));
    // The round trip destroys the old Space, so `ship` and the clouds made above must not be used
    // again; the loop looks at the bodies of the new one.
    auto [first, second] = RoundTrip();
    // Compared as a bool, so a mismatch does not print both complete saves.
    EXPECT_TRUE(first == second);
    int carried = 0, remnants = 0;
    for (Body* b : space->GetBodies()) {
        auto* c = dynamic_cast<HyperspaceCloud*>(b);
        if (!c)
            continue;
        if (c->GetShip()) {
            carried++;
            EXPECT_EQ(c->GetShip()->GetMass(), 300);
            EXPECT_FALSE(c->IsArrival());
            EXPECT_EQ(c->GetDueDate(), 9000);
            EXPECT_EQ(c->GetLabel(), std::string(Lang::HYPERSPACE_DEPARTURE_CLOUD));
        } else {
            remnants++;
            EXPECT_TRUE(c->IsArrival());
            EXPECT_EQ(c->GetLabel(), std::string(Lang::HYPERSPACE_ARRIVAL_CLOUD_REMNANT));
        }
    }
    EXPECT_EQ(carried, 1);
    EXPECT_EQ(remnants, 1);
}

// Corrupt clouds fail the load as a corrupt save and leave no frame behind;
// only ships travel in clouds.
TEST_F(CloudTest, CorruptRecordsFailTheLoad) {
    MakeCloud(new Traveller, 10, true, vector3d(1e12, 0, 0));
    nlohmann::json valid = SavedSpace(*space);
    // Removes the Space and its frames, so that the frame count of 0 after each failed load shows
    // what that load left behind.
    space.reset();
    nlohmann::json* entry = nullptr;
    for (auto& e : valid["space"]["bodies"])
        if (e.contains("hyperspace_cloud"))
            entry = &e;
    ASSERT_NE(entry, nullptr);
    const nlohmann::json shipRecord = (*entry)["hyperspace_cloud"]["ship"];
    using Edit = std::function<void(nlohmann::json&)>;
    // Each edit gets the cloud's record by reference and spoils one thing in it, or replaces the
    // record altogether, as the last one does.
    const std::vector<std::pair<const char*, Edit>> cases = {
        {"carries a cloud",
         [](nlohmann::json& c) {
             nlohmann::json inner = c;
             inner.erase("ship");
             c["ship"] = {{"body_type", 12}, {"body", nlohmann::json::object()}};
         }},
        {"carries a body of no class", [](nlohmann::json& c) { c["ship"]["body_type"] = 0; }},
        {"carries cargo", [](nlohmann::json& c) { c["ship"]["body_type"] = 9; }},
        {"due a string", [](nlohmann::json& c) { c["due"] = "soon"; }},
        {"no birth date", [](nlohmann::json& c) { c.erase("birth_date"); }},
        {"is_arrival a number", [](nlohmann::json& c) { c["is_arrival"] = 1; }},
        {"not an object", [](nlohmann::json& c) { c = "cloud"; }},
    };
    for (const auto& [name, edit] : cases) {
        SCOPED_TRACE(name);
        // A fresh copy for each case, so the damage does not add up.
        nlohmann::json doc = valid;
        for (auto& e : doc["space"]["bodies"])
            if (e.contains("hyperspace_cloud"))
                edit(e["hyperspace_cloud"]);
        EXPECT_THROW(Space(nullptr, TestGalaxy(), doc, 0.0), SavedGameCorruptException);
        // The destructor does not run for an object whose constructor throws, so the frames made
        // up to then have to be removed by the failing load itself.
        EXPECT_EQ(Frame::GetFrameCount(), 0u);
    }
    // The unedited save must load; otherwise the cases above might throw for a reason other than
    // their edit.
    Space(nullptr, TestGalaxy(), valid, 0.0);
}
