#pragma once

#include <map>
#include <stdexcept>
#include <string>

namespace Graphics {
class Renderer;
}

namespace SceneGraph {
class Model;
}

// Loads every model once per run and keeps its template for everybody who
// asks by name; callers copy it with Model::MakeInstance and never delete it.
// The cache owns the templates until Flush or its destruction. Main thread only.
class ModelCache {
public:
    struct ModelNotFoundException : std::runtime_error {
        ModelNotFoundException() : std::runtime_error("Could not find model") {}
    };

    explicit ModelCache(Graphics::Renderer* renderer) : m_renderer(renderer) {}
    ~ModelCache();
    ModelCache(const ModelCache&) = delete;
    ModelCache& operator=(const ModelCache&) = delete;

    // The template of that name (exact bytes), loaded on the first request;
    // a binary model file is preferred to the definition. Throws
    // ModelNotFoundException for any failure to load (nothing is remembered,
    // the next request tries again).
    SceneGraph::Model* FindModel(const std::string& name);
    // Deletes every template.
    void Flush();

private:
    std::map<std::string, SceneGraph::Model*> m_models;
    Graphics::Renderer* m_renderer;
};
