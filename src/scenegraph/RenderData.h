#pragma once

#include "core/Color.h"
#include "core/Vector3.h"

#include <cstdint>
#include <span>

namespace SceneGraph {

// Node masks: a node is drawn in a pass when its mask and the pass's share a bit.
enum NodeMask : uint32_t {
    MASK_OPAQUE = 1,
    MASK_TRANSPARENT = 2,
};

// Node flags.
enum NodeFlags : uint32_t {
    NODEFLAG_TAG = 1,   // the node is one of its model's tags
    NODEFLAG_DECAL = 2, // a decal mesh (read by nobody here)
};

// What one model instance keeps of one of its thrusters from frame to frame;
// the thruster nodes themselves may be shared by every instance of a model.
struct ThrusterState {
    static constexpr Color4ub DEFAULT_COLOR = Color4ub(178, 153, 255, 255);

    Color4ub color = DEFAULT_COLOR;
    float brightness = 0.0f; // the power smoothed over the frames it was drawn
};

// The parameters of one draw, handed down every Render call. The model keeps
// one and copies it before each draw; the pointer is never null in a node's
// Render.
struct RenderData {
    vector3f linearThrust;  // each -1..1
    vector3f angularThrust; // each -1..1
    float modelRadius = 0.0f;
    uint32_t nodeMask = MASK_OPAQUE; // the pass being drawn
    double time = 0.0;               // seconds, the owner's clock: drives thruster flicker
    // The drawing model's thruster states, by thruster index; a thruster
    // updates its own while it draws, and one without a state is not drawn.
    std::span<ThrusterState> thrusters;
};

} // namespace SceneGraph
