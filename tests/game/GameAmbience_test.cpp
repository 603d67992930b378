// What the ambient loops read of a running game: docked at a starport,
// flying low over Mars and inside Jupiter's rotating frame, from the
// internal and the external camera.

#include "GameTest.h"

#include "galaxy/StarSystem.h"
#include "galaxy/SystemBody.h"
#include "game/GameAmbience.h"
#include "game/views/GameViews.h"
#include "ship/SpaceStation.h"
#include "terrain/Planet.h"
#include "world/Frame.h"

namespace {

class GameAmbienceTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ResetStationTypes();
        SpaceStation::Init();
        Planet::Init();
    }
    void TearDown() override {
        GameTest::TearDown();
        ResetStationTypes();
    }
    static void ResetStationTypes() {
        SpaceStationType::stationTypes.clear();
        SpaceStationType::surfaceTypes.clear();
        SpaceStationType::orbitalTypes.clear();
        SpaceStationType::loaded = false;
    }
    // The path of the named body of Sol.
    static SystemPath SolBody(const std::string& name) {
        RefCountedPtr<StarSystem> sol =
            TestGalaxy()->GetStarSystemCache().GetOrGenerate(SystemPath(0, 0, 0, 0));
        for (const auto& body : sol->GetBodies())
            if (body->name == name)
                return body->GetPath();
        ADD_FAILURE() << name;
        return {};
    }
    // A new game orbiting the body; the player then flies in the body's
    // rotating frame at that height above its radius, at 1 km/s. Answers
    // the body.
    Planet* FlyOver(const std::string& name, double height) {
        Game* game = NewGame(SolBody(name));
        const Frame* orbit = Frame::GetFrame(Player()->GetFrame());
        for (FrameId id : orbit->GetChildren()) {
            const Frame* child = Frame::GetFrame(id);
            if (!child->IsRotFrame() || !child->GetBody() || !child->GetBody()->IsType(OBJECT_PLANET))
                continue;
            auto* planet = static_cast<Planet*>(child->GetBody());
            Player()->SetFrame(id);
            Player()->SetPosition(vector3d(0.0, 0.0, planet->GetSystemBody()->GetRadius() + height));
            Player()->SetVelocity(vector3d(1000.0, 0.0, 0.0));
            EXPECT_FALSE(game->IsHyperspace());
            return planet;
        }
        ADD_FAILURE() << name << " has no rotating frame";
        return nullptr;
    }
};

TEST_F(GameAmbienceTest, DockedAtTharsisTheStationsSeedAndTheCameraCount) {
    Cv::game = NewGame(SystemPath(0, 0, 0, 0, 18));
    const Body* station = Player()->GetDockedWith();
    ASSERT_NE(station, nullptr);
    for (int type : {0, 1, 2, 3}) {
        m_frontEnd->worldCamType = type;
        const AmbientSounds::AmbientSituation s = GameAmbience::Situation(*Cv::game);
        EXPECT_EQ(s.flightState, AmbientSounds::FlightState::Docked);
        ASSERT_TRUE(s.stationSeed.has_value());
        EXPECT_EQ(*s.stationSeed, station->GetSystemBody()->seed);
        EXPECT_EQ(s.exteriorView, type != 0) << type;
        EXPECT_EQ(s.systemSeed, Cv::game->GetSpace()->GetStarSystem()->GetSeed());
    }
    // A game without views looks from inside.
    EXPECT_EQ(GameViews::WorldCamType(), 0);
}

TEST_F(GameAmbienceTest, FlyingLowOverMarsTheAirRushesAndTheSunIsHeard) {
    Planet* mars = FlyOver("Mars", 1000.0);
    ASSERT_NE(mars, nullptr);
    const AmbientSounds::AmbientSituation low = GameAmbience::Situation(*Cv::game);
    EXPECT_EQ(low.flightState, AmbientSounds::FlightState::Flying);
    EXPECT_TRUE(low.frameRotating);
    EXPECT_TRUE(low.frameBodyIsPlanet);
    EXPECT_DOUBLE_EQ(low.speed, 1000.0);
    EXPECT_GT(low.atmosphereDensity, 0.0);
    // The walk out of Mars's frames reaches the Sun, a G star.
    EXPECT_STREQ(AmbientSounds::StarLoopOnWalk(low.frameBodies), "G_Star");

    // Thinner air higher up, none above the top of the atmosphere.
    Player()->SetPosition(vector3d(0.0, 0.0, mars->GetSystemBody()->GetRadius() + 20000.0));
    const double higher = GameAmbience::Situation(*Cv::game).atmosphereDensity;
    EXPECT_LT(higher, low.atmosphereDensity);
    Player()->SetPosition(vector3d(0.0, 0.0, mars->GetAtmosphereRadius() * 1.01));
    EXPECT_EQ(GameAmbience::Situation(*Cv::game).atmosphereDensity, 0.0);
}

// A gas giant is a planet body too: its air rushes and its own loop plays
// (Jupiter, 318 Earth masses, is a large one).
TEST_F(GameAmbienceTest, InsideJupitersFrameTheGiantIsAPlanetWithAir) {
    ASSERT_NE(FlyOver("Jupiter", 1000.0), nullptr);
    const AmbientSounds::AmbientSituation s = GameAmbience::Situation(*Cv::game);
    EXPECT_TRUE(s.frameRotating);
    EXPECT_TRUE(s.frameBodyIsPlanet);
    EXPECT_GT(s.atmosphereDensity, 0.0);
    EXPECT_STREQ(AmbientSounds::StarLoopOnWalk(s.frameBodies), "Large_Gas_Giant");
}

} // namespace
