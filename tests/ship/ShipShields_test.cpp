// A ship's shield model: taken from its type, lit where hits strike, drawn
// with the ship while the shield holds and is recovering from a hit, and
// kept in saves.

#include "ShipInSpaceTest.h"

#include "collision/CollisionContact.h"
#include "core/SavedGameCorruptException.h"
#include "scenegraph/Model.h"
#include "scenegraph/Shields.h"
#include "scenegraph/StaticGeometry.h"

#include <nlohmann/json.hpp>

namespace {

class ShipShields : public ShipInSpace {
protected:
    static void SetUpTestSuite() {
        ShipInSpace::SetUpTestSuite();
        // The shared material exists before any ship, as at start-up.
        Shields::Init(s_renderer);
        ShipType unshielded = *ShipType::FindDefinition("courier");
        unshielded.id = "courier_unshielded";
        unshielded.shieldModelName = "nowhere_shield";
        ShipType::definitions[unshielded.id] = unshielded;
    }
    static void TearDownTestSuite() {
        ShipType::definitions.erase("courier_unshielded");
        Shields::Uninit();
    }
    // How many of the queued draws drew a mesh of the ship's shield model.
    static int ShieldDraws(const Ship& ship) {
        int count = 0;
        for (const auto& draw : s_renderer->draws)
            for (const Shields::Shield& shield : ship.GetShields()->GetShields())
                for (unsigned i = 0; i < shield.mesh->GetNumMeshes(); i++)
                    count += draw.mesh == shield.mesh->GetMeshAt(i).meshObject.Get();
        return count;
    }
    static int Drawn(Ship& ship) {
        s_renderer->draws.clear();
        ship.Render(s_renderer, nullptr, vector3d(0.0), matrix4x4d::Identity);
        return ShieldDraws(ship);
    }
    // A ship with 10 t of shields, charged past the 1 % they need to show.
    Ship* Shielded(const char* type, const vector3d& pos) {
        Ship* ship = Add(type, pos);
        ship->properties.Set("shield_cap", 1.0);
        ship->UpdateLuaStats();
        Step(3.0f); // 0.4 % of the shield mass a second
        return ship;
    }
};

TEST_F(ShipShields, EachTypeHasItsShieldModelAndATypeChangeTakesTheNewOne) {
    Ship ship("courier");
    ASSERT_NE(ship.GetShieldModel(), nullptr);
    EXPECT_EQ(ship.GetShieldModel()->GetName(), "courier_shield");
    const size_t courierShields = ship.GetShields()->GetShields().size();
    EXPECT_GT(courierShields, 0u);
    // The shields are the meshes of the ship's own instance, hidden until a
    // hit, in the transparent pass.
    for (const Shields::Shield& shield : ship.GetShields()->GetShields())
        EXPECT_EQ(shield.mesh->GetNodeMask(), uint32_t(SceneGraph::MASK_TRANSPARENT));

    ship.SetShipType("freighter");
    ASSERT_NE(ship.GetShieldModel(), nullptr);
    EXPECT_EQ(ship.GetShieldModel()->GetName(), "freighter_shield");
    EXPECT_GT(ship.GetShields()->GetShields().size(), 0u);

    // A shield model the cache does not know leaves none, and no shields.
    ship.SetShipType("courier_unshielded");
    EXPECT_EQ(ship.GetShieldModel(), nullptr);
    EXPECT_TRUE(ship.GetShields()->GetShields().empty());
    EXPECT_EQ(ship.GetShields()->GetNumMaterials(), 0u);
    // A missile names none.
    EXPECT_EQ(Ship("missile_guided").GetShieldModel(), nullptr);
}

TEST_F(ShipShields, AHitLightsTheShieldWhereItStruckInTheShipsAxes) {
    Ship* ship = Shielded("courier", vector3d(100, 0, 0));
    // Turned a quarter about y: its +x axis points along the frame's -z,
    // its +z axis along the frame's +x.
    ship->SetOrient(matrix3x3d::Rotate(M_PI / 2, vector3d(0, 1, 0)));
    CollisionContact contact;
    contact.pos = vector3d(100, 0, 10); // 10 m along the frame's +z
    ship->OnDamage(nullptr, 10, contact);
    ASSERT_EQ(ship->GetShields()->GetHits().size(), 1u);
    const vector3d hit = ship->GetShields()->GetHits()[0].pos;
    EXPECT_NEAR(hit.x, -10, 1e-9);
    EXPECT_NEAR(hit.y, 0, 1e-9);
    EXPECT_NEAR(hit.z, 0, 1e-9);

    // Heat and pressure strike somewhere within three quarters of the
    // ship's radius on each axis.
    ship->DoDamage(1);
    ASSERT_EQ(ship->GetShields()->GetHits().size(), 2u);
    const vector3d heat = ship->GetShields()->GetHits()[1].pos;
    const double reach = 0.75 * ship->GetPhysRadius();
    EXPECT_GT(reach, 0);
    for (double axis : {heat.x, heat.y, heat.z})
        EXPECT_LE(std::abs(axis), reach);
}

TEST_F(ShipShields, TheShieldIsDrawnWhileItRecoversFromAHitAndHolds) {
    Ship* ship = Shielded("courier", vector3d(0, 0, -60));
    EXPECT_EQ(Drawn(*ship), 0) << "no hit yet";
    ship->OnDamage(nullptr, 10, CollisionContact());
    EXPECT_GT(Drawn(*ship), 0);
    EXPECT_TRUE(ship->GetShields()->IsEnabled());
    Step(1.0f); // the cool-down runs out
    EXPECT_EQ(Drawn(*ship), 0);
    EXPECT_FALSE(ship->GetShields()->IsEnabled());

    // Without shield mass a hit shows nothing.
    Ship* bare = Add("courier", vector3d(0, 0, -200));
    bare->OnDamage(nullptr, 10, CollisionContact());
    EXPECT_EQ(Drawn(*bare), 0);
    // Nor does a ship whose type has no shield model.
    Ship* unshielded = Shielded("courier_unshielded", vector3d(0, 0, -400));
    unshielded->OnDamage(nullptr, 10, CollisionContact());
    EXPECT_EQ(Drawn(*unshielded), 0);
}

TEST_F(ShipShields, SavesKeepTheShieldsAndOlderSavesLoadWithout) {
    Ship* ship = Shielded("courier", vector3d(0, 0, -60));
    ship->OnDamage(nullptr, 10, CollisionContact());
    Drawn(*ship);
    nlohmann::json saved = nlohmann::json::object();
    ship->SaveToJson(saved, m_space.get());
    const nlohmann::json& shields = saved["ship"]["shields"];
    EXPECT_EQ(shields["enabled"], true);
    EXPECT_EQ(shields["num_shields"], ship->GetShields()->GetShields().size());
    ASSERT_EQ(shields["shield_array"].size(), ship->GetShields()->GetShields().size());
    EXPECT_EQ(shields["shield_array"][0]["color"], nlohmann::json({255, 255, 255}));

    Ship loaded(saved, m_space.get());
    EXPECT_TRUE(loaded.GetShields()->IsEnabled());
    ASSERT_NE(loaded.GetShieldModel(), nullptr);
    EXPECT_EQ(loaded.GetShields()->GetShields().size(), ship->GetShields()->GetShields().size());

    saved["ship"].erase("shields");
    Ship older(saved, m_space.get());
    EXPECT_FALSE(older.GetShields()->IsEnabled());
    EXPECT_EQ(older.GetShields()->GetShields().size(), ship->GetShields()->GetShields().size());
}

} // namespace
