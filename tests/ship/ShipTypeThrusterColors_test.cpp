// A ship type's thruster colours reach its model's thrusters: the global
// colour everywhere, each direction's own colour on the thrusters whose
// exhaust points that way.

#include "../scenegraph/SceneGraphTest.h"

#include "scenegraph/MatrixTransform.h"
#include "scenegraph/Model.h"
#include "scenegraph/Thruster.h"
#include "ship/ShipType.h"

#include <optional>

namespace {

using ShipTypeThrusterColors = SceneGraphTest;

TEST_F(ShipTypeThrusterColors, GlobalFirstThenEachDirectionOnItsExhaust) {
    // Exhausts along +z, -z, -y, +y, +x, -x: those of the forward, reverse,
    // up, down, left and right thrusters (each pushes the ship the opposite
    // way), then one between +x and +z, along none of them.
    const vector3f exhausts[7] = {vector3f(0, 0, 1),      vector3f(0, 0, -1), vector3f(0, -1, 0),
                                  vector3f(0, 1, 0),      vector3f(1, 0, 0),  vector3f(-1, 0, 0),
                                  vector3f(0.6f, 0, 0.8f)};
    const Color4ub none = SceneGraph::Thruster::DEFAULT_COLOR, global(9, 9, 9), forward(1, 0, 0),
                   left(0, 1, 0), reverse(0, 0, 1);
    struct Case {
        std::optional<Color4ub> global;
        std::optional<Color4ub> forward, left, reverse;
        Color4ub expected[7];
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, {none, none, none, none, none, none, none}},
        {global,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {global, global, global, global, global, global, global}},
        {std::nullopt, forward, left, std::nullopt, {forward, none, none, none, left, none, none}},
        {global, forward, left, reverse, {forward, reverse, global, global, left, global, global}},
    };
    for (size_t c = 0; c < std::size(cases); c++) {
        SCOPED_TRACE(c);
        ShipType type;
        type.hasGlobalThrusterColor = cases[c].global.has_value();
        type.globalThrusterColor = cases[c].global.value_or(none);
        const std::pair<ShipTypeThruster, std::optional<Color4ub>> directed[] = {
            {THRUSTER_FORWARD, cases[c].forward},
            {THRUSTER_LEFT, cases[c].left},
            {THRUSTER_REVERSE, cases[c].reverse}};
        for (const auto& [direction, color] : directed) {
            type.hasDirectionalThrusterColor[direction] = color.has_value();
            type.directionalThrusterColor[direction] = color.value_or(none);
        }

        SceneGraph::Model model(s_renderer, "ship");
        auto* thrusters = new SceneGraph::Group(s_renderer);
        thrusters->SetName("thrusters");
        model.GetRoot()->AddChild(thrusters);
        std::vector<SceneGraph::Thruster*> made;
        for (const vector3f& exhaust : exhausts) {
            auto* placement = new SceneGraph::MatrixTransform(s_renderer, matrix4x4f::Identity);
            made.push_back(new SceneGraph::Thruster(s_renderer, true, vector3f(), exhaust));
            placement->AddChild(made.back());
            thrusters->AddChild(placement);
        }
        type.ApplyThrusterColors(model);
        // A model no colour reached may not have numbered its thrusters yet.
        const auto states = model.GetThrusterStates();
        for (size_t i = 0; i < made.size(); i++) {
            const uint32_t index = made[i]->GetIndex();
            EXPECT_EQ(index < states.size() ? states[index].color : none, cases[c].expected[i]) << i;
        }
    }
}

} // namespace
