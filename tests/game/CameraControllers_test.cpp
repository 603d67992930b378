/*
 * Checks the internal, external, sidereal and fly-by camera controllers on a courier. A controller
 * is given a CameraContext and the ship, and its Update writes the view into that context, where
 * the tests read it back. Zooming is tested at its limits, fly-by at the angle where its axes fall
 * together. The save tests put all four through JSON and then feed two of them damaged data.
 */
#include "../ship/ShipInSpaceTest.h"

#include "core/JsonForms.h"
#include "core/SavedGameCorruptException.h"
#include "game/views/CameraController.h"
#include "game/views/ViewMath.h"

#include <cmath>

namespace {

class CameraControllers : public ShipInSpace {
protected:
    void SetUp() override {
        ShipInSpace::SetUp();
        ship = Add("courier");
        context.Reset(new CameraContext(1280, 720, 65, 1, 1e9));
    }
    Ship* ship = nullptr;
    RefCountedPtr<CameraContext> context;
};

// A matrix is taken as a rotation when multiplying it by its transpose gives the identity to
// within 1e-9. The finite check is needed as well: a NaN difference compares false with > 1e-9 and
// would slip through.
bool IsRotation(const matrix3x3d& m) {
    const matrix3x3d p = m * m.Transpose();
    for (int i = 0; i < 9; i++)
        if (!std::isfinite(m[i]) || std::abs(p[i] - matrix3x3d::Identity[i]) > 1e-9)
            return false;
    return true;
}

// The courier's cockpit tag puts the front eye near the nose, looking
// forward (-z); without a rear tag the rear eye sits there too, turned round.
TEST_F(CameraControllers, InternalModesComeFromTheModelsCameraTags) {
    InternalCameraController internal(context, ship);
    const vector3d front = internal.GetModePosition(InternalCameraController::MODE_FRONT);
    EXPECT_LT(front.z, 0);
    EXPECT_GT(front.y, 0);
    EXPECT_EQ(internal.GetModePosition(InternalCameraController::MODE_REAR), front);
    // The eye looks along -z, so turning (0, 0, -1) by a mode's orientation gives its viewing
    // direction. Modes 0 and 1 are the front and rear used above.
    const vector3d look = internal.GetModeOrient(0) * vector3d(0, 0, -1);
    EXPECT_NEAR(look.z, -1, 1e-9);
    const vector3d back = internal.GetModeOrient(1) * vector3d(0, 0, -1);
    EXPECT_NEAR(back.z, 1, 1e-9);
    internal.Update();
    EXPECT_EQ(context->GetCameraFrame(), ship->GetFrame());
    EXPECT_EQ(context->GetCameraPos(), front);
}

TEST_F(CameraControllers, ZoomsStayInTheirBounds) {
    InternalCameraController internal(context, ship);
    // Fifty steps of -0.5 ask for far less than the lower bound of 0.4. The updates that follow
    // give the zoom time to settle before it is read.
    for (int i = 0; i < 50; i++)
        internal.Zoom(-0.5f);
    for (int i = 0; i < 50; i++)
        internal.ZoomEventUpdate(1.0f);
    EXPECT_FLOAT_EQ(internal.GetZoom(), 0.4f);
    // One step must be enough to get back to the top, so the steps asked for below the bound must
    // not have been stored up.
    internal.Zoom(10);
    for (int i = 0; i < 50; i++)
        internal.ZoomEventUpdate(1.0f);
    EXPECT_FLOAT_EQ(internal.GetZoom(), 1.0f);

    ExternalCameraController external(context, ship);
    const double r = ship->GetClipRadius();
    for (int i = 0; i < 100; i++)
        external.Zoom(1);
    // The wanted distance is read directly, so no updates are needed here. It must stop exactly at
    // its bounds, from the ship's clip radius to 1500 beyond it.
    EXPECT_DOUBLE_EQ(external.GetWantedDistance(), r + 1500);
    for (int i = 0; i < 100; i++)
        external.Zoom(-0.19f);
    EXPECT_DOUBLE_EQ(external.GetWantedDistance(), r);
}

// Straight above the anchor the usual up axis is the looking axis itself.
TEST_F(CameraControllers, FlyByLookingStraightDownStaysARotation) {
    FlyByCameraController flyby(context, ship);
    flyby.Reset();
    flyby.RotateCameraX(-2.0f); // a quarter turn: the eye above the ship
    flyby.Update();
    // With both axes parallel their cross product is zero, and normalising that would fill the
    // matrix with NaN.
    EXPECT_TRUE(IsRotation(context->GetCameraOrient()));
    for (int i = 0; i < 9; i++)
        EXPECT_TRUE(std::isfinite(context->GetCameraOrient()[i]));
}

TEST_F(CameraControllers, SaveAndLoadKeepEveryController) {
    InternalCameraController internal(context, ship);
    ExternalCameraController external(context, ship);
    SiderealCameraController sidereal(context, ship);
    FlyByCameraController flyby(context, ship);
    // The controllers get different values, so that data loaded into the wrong one would show up.
    internal.SetMode(2);
    internal.SetRotationAngles(vector3f(0.25f, -0.5f, 0));
    external.SetRotationAngles(vector3f(-0.3f, 0.7f, 0));
    sidereal.SetRotationAngles(vector3f(0.1f, 0.2f, 0.3f));
    flyby.RollCamera(1);
    nlohmann::json saved = nlohmann::json::object();
    // All four write into the same object, so each must keep to its own key and leave the others'
    // entries alone.
    for (CameraController* c :
         std::initializer_list<CameraController*>{&internal, &external, &sidereal, &flyby})
        c->SaveToJson(saved);
    EXPECT_EQ(saved["internal"]["mode"], 2);
    // The angle is a float widened to double, so it equals 0.7f exactly but not the double 0.7.
    EXPECT_EQ(saved["external"]["rot_y"].get<double>(), 0.7f);

    // These start with none of the changes made above, so whatever matches later must have come
    // through the load.
    InternalCameraController internal2(context, ship);
    ExternalCameraController external2(context, ship);
    SiderealCameraController sidereal2(context, ship);
    FlyByCameraController flyby2(context, ship);
    for (CameraController* c :
         std::initializer_list<CameraController*>{&internal2, &external2, &sidereal2, &flyby2})
        c->LoadFromJson(saved);
    nlohmann::json again = nlohmann::json::object();
    for (CameraController* c :
         std::initializer_list<CameraController*>{&internal2, &external2, &sidereal2, &flyby2})
        c->SaveToJson(again);
    // Comparing whole documents also covers saved values that this test reads through no getter,
    // and allows no rounding between save and load.
    EXPECT_EQ(again, saved);
}

// A missing key is a corrupt save; a zero matrix loads as the identity; a
// mode outside 0..5 keeps the old mode but the head angles still load.
TEST_F(CameraControllers, BadSaveDataIsRefusedOrMadeHarmless) {
    InternalCameraController internal(context, ship);
    SiderealCameraController sidereal(context, ship);
    EXPECT_THROW(internal.LoadFromJson(nlohmann::json::object()), SavedGameCorruptException);
    // Here the key exists but holds a number where an object belongs, which must be refused like a
    // missing key.
    EXPECT_THROW(sidereal.LoadFromJson({{"sidereal", 3}}), SavedGameCorruptException);

    // Starting from 3 tells keeping the old mode apart from falling back to mode 0.
    internal.SetMode(3);
    internal.LoadFromJson({{"internal", {{"mode", 7}, {"rotX", 0.5}, {"rotY", 0.25}}}});
    EXPECT_EQ(internal.GetMode(), 3);
    double pitch = 0, yaw = 0;
    internal.GetRots(pitch, yaw);
    // 0.5 and 0.25 are exact in binary, so they can be compared for equality even after passing
    // through a float. rotX comes back as the pitch and rotY as the yaw.
    EXPECT_EQ(pitch, 0.5);
    EXPECT_EQ(yaw, 0.25);

    nlohmann::json zero;
    MatrixToJson(zero, matrix3x3d());
    sidereal.LoadFromJson({{"sidereal", {{"sid_orient", zero}, {"dist", 300.0}}}});
    // The loaded orientation reaches the context only through Update. A zero matrix left as it was
    // would fail the rotation check.
    sidereal.Update();
    EXPECT_TRUE(IsRotation(context->GetCameraOrient()));
}

} // namespace
