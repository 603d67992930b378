// The ship models the game ships with, loaded as the game loads them, hold
// what their ship definitions and the ship code rely on.

#include "ShipTest.h"

#include "collision/CollMesh.h"
#include "core/Log.h"
#include "scenegraph/Animation.h"
#include "scenegraph/FindNodeVisitor.h"
#include "scenegraph/MatrixTransform.h"
#include "scenegraph/Model.h"
#include "scenegraph/ModelSkin.h"
#include "scenegraph/StaticGeometry.h"
#include "scenegraph/Thruster.h"
#include "scenegraph/loader/Loader.h"
#include "ship/ShipType.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// The game's ship definitions come loaded with the ship tests' fixture.
class ShippedModels : public ShipTest {
protected:
    void SetUp() override {
        ShipTest::SetUp();
        m_listener = ScopedConnection(Log::GetLog().listeners.connect(
            [this](Time::DateTime, Log::Severity severity, std::string_view text) {
                if (severity <= Log::Severity::Warning)
                    warnings += text;
            }));
    }

    std::unique_ptr<SceneGraph::Model> Load(const std::string& name) {
        SceneGraph::Loader loader(s_renderer, true, false);
        return std::unique_ptr<SceneGraph::Model>(loader.LoadModel(name));
    }

    template <typename T>
    static std::vector<T*> Find(SceneGraph::Model* model, const std::string& prefix) {
        SceneGraph::FindNodeVisitor finder(SceneGraph::FindNodeVisitor::NAME_PREFIX, prefix);
        model->GetRoot()->Accept(finder);
        std::vector<T*> found;
        for (SceneGraph::Node* node : finder.GetResults())
            if (T* t = dynamic_cast<T*>(node))
                found.push_back(t);
        return found;
    }

    std::string warnings;

private:
    ScopedConnection m_listener;
};

// The lowest point of a leg of the gear in model space, its transform taken
// as it stands (the gear's own group holds no transform of its own).
double LowestPoint(SceneGraph::MatrixTransform* leg) {
    double lowest = 1e30;
    for (unsigned i = 0; i < leg->GetNumChildren(); ++i) {
        auto* geometry = dynamic_cast<SceneGraph::StaticGeometry*>(leg->GetChildAt(i));
        if (!geometry)
            continue;
        const Aabb& box = geometry->GetBoundingBox();
        for (int corner = 0; corner < 8; ++corner) {
            const vector3f p(float(corner & 1 ? box.max.x : box.min.x),
                             float(corner & 2 ? box.max.y : box.min.y),
                             float(corner & 4 ? box.max.z : box.min.z));
            lowest = std::min(lowest, double((leg->GetTransform() * p).y));
        }
    }
    return lowest;
}

struct ShipCase {
    const char* id;
    size_t engines;  // main thrusters, one per nozzle
    float minRadius; // the hull's collision radius sets the two apart at a glance
    float maxRadius;
    double halfWidth, halfLength; // of the hull the docking code sizes bays by
};

const ShipCase kShipCases[] = {
    {"courier", 2, 6.0f, 12.0f, 4.0, 8.0},
    {"freighter", 4, 40.0f, 60.0f, 18.0, 40.0},
};

TEST_F(ShippedModels, EachShipsModelLoadsCleanWithLightsDecalPatternsTagsAndItsShield) {
    for (const ShipCase& c : kShipCases) {
        SCOPED_TRACE(c.id);
        const ShipType* type = ShipType::FindDefinition(c.id);
        ASSERT_NE(type, nullptr);
        warnings.clear();
        std::unique_ptr<SceneGraph::Model> model = Load(type->modelName);
        ASSERT_TRUE(model);
        RefCountedPtr<CollMesh> collision = model->CreateCollisionMesh();
        ASSERT_NE(collision.Get(), nullptr);
        // Nothing drawn sticks out of the hull's box, which the docking
        // code takes as the ship's size.
        EXPECT_DOUBLE_EQ(collision->GetAabb().max.x, c.halfWidth);
        EXPECT_DOUBLE_EQ(collision->GetAabb().max.z, c.halfLength);
        EXPECT_GE(model->GetDrawClipRadius(), c.minRadius);
        EXPECT_LE(model->GetDrawClipRadius(), c.maxRadius);

        // Red on the left, green on the right, one more that stays lit.
        const auto lights = Find<SceneGraph::MatrixTransform>(model.get(), "navlight_");
        ASSERT_EQ(lights.size(), 3u);
        for (auto* light : lights) {
            const float x = light->GetTransform().GetTranslate().x;
            if (light->GetName().rfind("navlight_red", 0) == 0) {
                EXPECT_LT(x, 0);
            } else if (light->GetName().rfind("navlight_green", 0) == 0) {
                EXPECT_GT(x, 0);
            }
        }

        // The manufacturer's decal on decal slot 0, its texture in the data.
        const auto decals = Find<SceneGraph::StaticGeometry>(model.get(), "decal_01");
        ASSERT_EQ(decals.size(), 1u);
        EXPECT_TRUE(decals[0]->GetNodeFlags() & SceneGraph::NODEFLAG_DECAL);
        ASSERT_TRUE(model->GetDecalMaterials()[0]);
        SceneGraph::ModelSkin skin;
        ASSERT_TRUE(skin.SetDecal(type->manufacturer, 0));
        skin.Apply(model.get());
        EXPECT_NE(model->GetDecalTexture(0), nullptr);

        EXPECT_TRUE(model->SupportsPatterns());
        EXPECT_EQ(model->GetNumPatterns(), 2u);

        for (const char* tag :
             {"tag_landing", "tag_camera", "tag_camera_front", "tag_gun_left", "tag_gun_right"})
            EXPECT_NE(model->FindTagByName(tag), nullptr) << tag;

        // The shield model: meshes with the tangent layout the shield
        // material is made for.
        ASSERT_EQ(type->shieldModelName, std::string(c.id) + "_shield");
        std::unique_ptr<SceneGraph::Model> shield = Load(type->shieldModelName);
        ASSERT_TRUE(shield);
        const auto shieldMeshes = Find<SceneGraph::StaticGeometry>(shield.get(), "shield");
        ASSERT_FALSE(shieldMeshes.empty());
        EXPECT_EQ(shieldMeshes[0]->GetMeshAt(0).vertexAttribs & Graphics::TANGENT, Graphics::TANGENT);
        EXPECT_EQ(warnings, "");
    }
}

TEST_F(ShippedModels, TheLandingGearFoldsUpAndComesDownOntoTheLandingPoint) {
    for (const ShipCase& c : kShipCases) {
        SCOPED_TRACE(c.id);
        std::unique_ptr<SceneGraph::Model> model = Load(c.id);
        ASSERT_TRUE(model);
        SceneGraph::Animation* gear = model->FindAnimation("gear_down");
        ASSERT_NE(gear, nullptr);
        const auto legs = Find<SceneGraph::MatrixTransform>(model.get(), "gear_leg_");
        ASSERT_EQ(legs.size(), 3u);
        const float landing = model->FindTagByName("tag_landing")->GetTransform().GetTranslate().y;
        for (auto* leg : legs) {
            const float hinge = leg->GetTransform().GetTranslate().y;
            gear->SetProgress(0.0);
            gear->Interpolate();
            // Folded: the leg lies up under the hull, well clear of the ground.
            EXPECT_GT(LowestPoint(leg) - landing, 0.7 * (hinge - landing)) << leg->GetName();
            gear->SetProgress(1.0);
            gear->Interpolate();
            // Down: its foot stands on the landing point.
            EXPECT_NEAR(LowestPoint(leg), landing, 0.02 * (hinge - landing)) << leg->GetName();
        }
    }
}

// Each way the ship pushes or turns lights thrusters of that kind: a push
// lights only the linear thrusters of its direction (and any attitude
// thruster that happens to point the same way), a turn only attitude
// thrusters. After one frame a thruster's brightness is a fifth of its power.
TEST_F(ShippedModels, ThrustersLightAsTheyFire) {
    const struct {
        vector3f linear, angular;
        const char* lit; // the prefix of every thruster that lights
    } pushes[] = {
        {{0, 0, -1}, {}, "thruster_linear_main"},
        {{0, 0, 1}, {}, "thruster_linear_retro"},
        {{0, 1, 0}, {}, "thruster_linear_up"},
        {{0, -1, 0}, {}, "thruster_linear_down"},
        {{-1, 0, 0}, {}, "thruster_linear_left"},
        {{1, 0, 0}, {}, "thruster_linear_right"},
        {{}, {1, 0, 0}, "thruster_angular_"},
        {{}, {-1, 0, 0}, "thruster_angular_"},
        {{}, {0, 1, 0}, "thruster_angular_"},
        {{}, {0, -1, 0}, "thruster_angular_"},
        {{}, {0, 0, 1}, "thruster_angular_"},
        {{}, {0, 0, -1}, "thruster_angular_"},
        {{}, {}, "none"},
    };
    matrix4x4f ahead = matrix4x4f::Identity;
    ahead.SetTranslate(vector3f(0, 0, -500));
    for (const ShipCase& c : kShipCases) {
        std::unique_ptr<SceneGraph::Model> base = Load(c.id);
        ASSERT_TRUE(base);
        for (const auto& push : pushes) {
            SCOPED_TRACE(std::string(c.id) + " " + push.lit);
            std::unique_ptr<SceneGraph::Model> model(base->MakeInstance());
            EXPECT_EQ(model->GetRoot()->FindNode("thrusters"), base->GetRoot()->FindNode("thrusters"))
                << "every instance shares the loaded thrusters";
            model->SetThrust(push.linear, push.angular);
            model->Render(ahead);
            s_renderer->GetCommandList()->Reset();
            size_t lit = 0;
            for (SceneGraph::Thruster* thruster : Find<SceneGraph::Thruster>(model.get(), "thruster_")) {
                if (model->GetThrusterStates()[thruster->GetIndex()].brightness < 0.01f)
                    continue;
                if (!thruster->IsLinear() && push.linear != vector3f(0.0f))
                    continue;
                ++lit;
                EXPECT_EQ(thruster->GetName().rfind(push.lit, 0), 0u) << thruster->GetName();
            }
            if (push.linear == vector3f(0, 0, -1))
                EXPECT_EQ(lit, c.engines);
            else if (std::string(push.lit) == "none")
                EXPECT_EQ(lit, 0u);
            else
                EXPECT_GE(lit, 1u);
        }
    }
}

} // namespace
