#pragma once

#include "world/DynamicBody.h"
#include "world/Frame.h"
#include "world/TerrainBody.h"

#include "../support/TestWorldGame.h"

// Bodies for the world's tests: drawn by nobody.
class PointMass : public Body {
public:
    explicit PointMass(double mass) : m_mass(mass) {}
    double GetMass() const override { return m_mass; }
    void Render(Graphics::Renderer*, const Camera*, const vector3d&, const matrix4x4d&) override {}

private:
    double m_mass;
};

// A free dynamic body saved under the ship's type, which a test restorer
// reads back.
class TestDynamic : public DynamicBody {
public:
    TestDynamic() = default;
    TestDynamic(const nlohmann::json& obj, Space* space) : DynamicBody(obj, space) {}
    PhysicsObjectType GetType() const override { return OBJECT_SHIP; }
    bool IsType(PhysicsObjectType t) const override { return t == OBJECT_SHIP || DynamicBody::IsType(t); }
    bool OnDamage(Body*, float damage, const CollisionContact&) override {
        lastDamage = damage;
        return true;
    }
    void Render(Graphics::Renderer*, const Camera*, const vector3d&, const matrix4x4d&) override {}
    static void RegisterRestorer() {
        Body::RegisterRestorer(
            OBJECT_SHIP, [](const nlohmann::json& o, Space* s) -> Body* { return new TestDynamic(o, s); });
    }
    float lastDamage = -1;
};

// A planet without a terrain sphere (its surface the sphere of its system
// body's radius), saved under the planet's type.
class TestPlanet : public TerrainBody {
public:
    using TerrainBody::TerrainBody;
    PhysicsObjectType GetType() const override { return OBJECT_PLANET; }
    bool IsType(PhysicsObjectType t) const override { return t == OBJECT_PLANET || TerrainBody::IsType(t); }
    // One whose physical radius reaches its highest feature, as the game's do.
    static Body* Sized(SystemBody* s) {
        auto* p = new TestPlanet(s);
        p->SetPhysRadius(p->GetMaxFeatureRadius());
        return p;
    }
};

// Frames are global: every test starts and ends with none.
class FramesTest : public testing::Test {
protected:
    TestWorldGame worldGame;
    void SetUp() override { Frame::DeleteFrames(); }
    void TearDown() override { Frame::DeleteFrames(); }
};
