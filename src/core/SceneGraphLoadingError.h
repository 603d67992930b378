#pragma once

#include <stdexcept>

namespace SceneGraph {

// Raised for every failure to load a model or its stored parts (collision
// meshes included) that does not end in an empty result; the message is its
// only content. Lives in core so that the collision library, below the scene
// graph, can raise it too.
struct LoadingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace SceneGraph
