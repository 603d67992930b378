#include "scenegraph/ModelCache.h"

#include "core/Log.h"
#include "core/SceneGraphLoadingError.h"
#include "scenegraph/Model.h"
#include "scenegraph/loader/Loader.h"

ModelCache::~ModelCache() {
    Flush();
}

SceneGraph::Model* ModelCache::FindModel(const std::string& name) {
    auto found = m_models.find(name);
    if (found != m_models.end())
        return found->second;

    SceneGraph::Model* model = nullptr;
    try {
        SceneGraph::Loader loader(m_renderer, false, true);
        model = loader.LoadModel(name);
    } catch (const std::exception& e) {
        // Parse, decompression and import errors alike: the caller falls back.
        Log::Info("Model {} failed to load: {}\n", name, e.what());
        throw ModelNotFoundException();
    }
    // A definition that named no material or level of detail gave no model.
    if (!model)
        throw ModelNotFoundException();
    m_models[name] = model;
    return model;
}

void ModelCache::Flush() {
    for (auto& [name, model] : m_models)
        delete model;
    m_models.clear();
}
