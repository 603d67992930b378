/*
 * Checks the motion of bodies against independently computed figures: an orbit around a point
 * mass, an impulse between two bodies, and the centrifugal force in a rotating frame. Orbits go
 * through the normal time step, while collisions are fed to the Space's callback as hand-made
 * contacts, with no collision detection involved. Gravity comes from the body assigned to a frame,
 * so a test that assigns none has none.
 */
#include <gtest/gtest.h>

#include "WorldTestBodies.h"
#include "collision/CollisionContact.h"
#include "world/Space.h"

// Reference figures from physics_model.py in this folder:
//   orbit r0=1.000000e+10 v0=1.1521548931e+05 final=(9.991399e+09, 4.146568e+08)
//         max |dr|/r=3.981e-09 max |dE/E|=2.831e-14
//   collision j=6750.0 vA'=3.25 vB'=6.75 damage=0.999999974738
//   centrifugal at r=(7000000.0, 1000000.0, 2000000.0):
//         (3.701947809908e-02, -0.000000000000e+00, 1.057699374259e-02)

using Physics = FramesTest;

TEST_F(Physics, CircularOrbitKeepsItsRadiusAndEnergy) {
    const double M = 1.98892e30, r0 = 1e10, G = 6.67428e-11;
    const FrameId root = Frame::CreateFrame(FrameId::Invalid, "root", 0, 1e30);
    PointMass star(M);
    star.SetFrame(root);
    Frame::GetFrame(root)->SetBody(&star);
    TestDynamic body;
    body.SetFrame(root);
    body.SetPosition(vector3d(r0, 0, 0));
    // The speed at which gravity gives just the pull a circle of radius r0 needs, v² / r0 = G * M
    // / r0².
    body.SetVelocity(vector3d(0, std::sqrt(G * M / r0), 0));
    // The force at the starting point is worked out before the first step, which would otherwise
    // begin without it.
    body.CalcExternalForce();
    // Energy per unit of mass, so the body's own mass does not matter.
    const double e0 = 0.5 * body.GetVelocity().LengthSqr() - G * M / r0;
    double worstR = 0, worstE = 0;
    // One hour in steps of 1/60 s. At 1.152e5 m/s this covers about 0.0415 rad of the orbit, which
    // gives y = r0 * sin(0.0415), roughly 4.15e8.
    for (int i = 0; i < 3600 * 60; i++) {
        body.TimeStepUpdate(StepContext::AtRate(1));
        const double r = body.GetPosition().Length();
        worstR = std::max(worstR, std::fabs(r - r0) / r0);
        const double e = 0.5 * body.GetVelocity().LengthSqr() - G * M / r;
        worstE = std::max(worstE, std::fabs((e - e0) / e0));
    }
    // The step is 1/60 s in single precision, a hair off the model's.
    EXPECT_NEAR(body.GetPosition().x, 9.991399e+09, 2e4);
    EXPECT_NEAR(body.GetPosition().y, 4.146568e+08, 2e4);
    EXPECT_LT(worstR, 1e-8);
    EXPECT_LT(worstE, 1e-12);
}

TEST_F(Physics, HeadOnCollisionOfEqualMasses) {
    const FrameId root = Frame::CreateFrame(FrameId::Invalid, "root", 0, 1e30);
    TestDynamic a, b;
    for (TestDynamic* d : {&a, &b}) {
        d->SetFrame(root);
        d->SetMass(1000);
    }
    a.SetPosition(vector3d(-1, 0, 0));
    b.SetPosition(vector3d(1, 0, 0));
    a.SetVelocity(vector3d(10, 0, 0));
    CollisionContact c;
    c.pos = vector3d(0, 0, 0);
    // The normal points from the second body towards the first, and the contact lies on the line
    // between the centres, so the hit causes no spin.
    c.normal = vector3d(-1, 0, 0);
    c.userData1 = &a;
    c.userData2 = &b;
    Space::CollisionCallback(&c);
    // The impulse of 6750 on 1000 changes each speed by 6.75: 10 - 6.75 = 3.25 and 0 + 6.75. The
    // closing speed of 10 becomes a parting speed of 3.5.
    EXPECT_DOUBLE_EQ(a.GetVelocity().x, 3.25);
    EXPECT_DOUBLE_EQ(b.GetVelocity().x, 6.75);
    EXPECT_NEAR(a.lastDamage, 0.999999974738, 1e-6);
    EXPECT_NEAR(b.lastDamage, 0.999999974738, 1e-6);

    // Separating bodies are left alone.
    Space::CollisionCallback(&c);
    EXPECT_DOUBLE_EQ(a.GetVelocity().x, 3.25);
}

TEST_F(Physics, AtRestInARotatingFrameOnlyGravityAndCentrifugalAct) {
    const FrameId root = Frame::CreateFrame(FrameId::Invalid, "root", Frame::FLAG_ROTATING, 1e30);
    Frame::GetFrame(root)->SetAngSpeed(2 * M_PI / 86400.0);
    TestDynamic body;
    body.SetFrame(root);
    body.SetPosition(vector3d(7e6, 1e6, 2e6));
    body.CalcExternalForce();
    const vector3d f = body.GetExternalForce();
    // With w = 2 pi / 86400, w² is about 5.2885e-9; times x = 7e6 this gives 0.03702, and times z
    // = 2e6 it gives 0.01058. The axis is Y, so y adds nothing, and a body at rest feels no
    // Coriolis force.
    EXPECT_NEAR(f.x, 3.701947809908e-02, 1e-14);
    EXPECT_EQ(f.y, 0.0);
    EXPECT_NEAR(f.z, 1.057699374259e-02, 1e-14);
    EXPECT_EQ(body.GetGravityForce(), vector3d(0.0));
}

TEST_F(Physics, ContactWithoutAMovingBodyOnlyAsks) {
    const FrameId root = Frame::CreateFrame(FrameId::Invalid, "root", 0, 1e30);
    PointMass a(1), b(2);
    a.SetFrame(root);
    b.SetFrame(root);
    CollisionContact c;
    c.normal = vector3d(0, 1, 0);
    c.userData1 = &a;
    c.userData2 = &b;
    Space::CollisionCallback(&c); // no mass is read: ASan would object
    EXPECT_EQ(a.GetPosition(), vector3d(0.0));
}
