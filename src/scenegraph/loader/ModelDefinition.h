#pragma once

#include "core/Color.h"
#include "graphics/RenderState.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace SceneGraph {

// What a model definition file (".model") says about a model; filled by one of
// the two parsers, read by the model loader, and partly (the materials) by the
// binary model reader. Plain records owned by whoever parses.

struct LodDefinition {
    explicit LodDefinition(float size_ = 0.0f) : size(size_) {}
    float size;                         // pixel size from which the level is used
    std::vector<std::string> meshNames; // normalised paths, in file order
};

struct MaterialDefinition {
    explicit MaterialDefinition(const std::string& name_ = std::string()) : name(name_) {}
    std::string name;
    std::string shader;
    std::vector<std::pair<std::string, std::string>> textures; // (slot, path)
    Color4ub diffuse = Color4ub(255, 255, 255, 255);
    Color4ub specular = Color4ub(255, 255, 255, 255);
    Color4ub ambient = Color4ub(0, 0, 0, 0);
    Color4ub emissive = Color4ub(0, 0, 0, 0);
    float shininess = 100.0f;
    float opacity = 100.0f; // percent
    Graphics::RenderStateDesc renderState;
    bool unlit = false;
    bool usePatterns = false;
    bool alphaTest = false;
};

struct AnimationDefinition {
    std::string name;
    double start = 0.0; // frames at 24 per second
    double end = 0.0;
    bool loop = false;
};

struct BoundDefinition {
    int32_t kind = 0; // 0: capsule, the only kind
    std::string startTagName;
    std::string endTagName;
    double radius = 0.0;
    std::string name;
};

struct ModelDefinition {
    std::string name;
    std::vector<LodDefinition> lodDefs; // ascending size after a good parse
    std::vector<MaterialDefinition> matDefs;
    std::vector<std::string> collisionDefs;
    std::vector<AnimationDefinition> animDefs;
    std::vector<BoundDefinition> boundDefs;
};

// Thrown by the old-grammar parser only; the loader turns it into a loading error.
struct ParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace SceneGraph
