/*
 * Looks models up by name in the shared cache and turns its not-found exception into a placeholder
 * or null; modelCache must be set before the first call.
 */
#include "scenegraph/FindModel.h"

#include "core/Log.h"
#include "scenegraph/ModelCache.h"

namespace Cv {

ModelCache* modelCache = nullptr;

SceneGraph::Model* FindModel(const std::string& name, bool allowPlaceholder) {
    try {
        return modelCache->FindModel(name);
    } catch (const ModelCache::ModelNotFoundException&) {
        Log::InfoPrintf("Could not find model: %s\n", name.c_str());
        if (!allowPlaceholder)
            return nullptr;
        try {
            return modelCache->FindModel("error");
        } catch (const ModelCache::ModelNotFoundException&) {
            // No return follows, so the function depends on Log::Fatal not coming back.
            Log::Fatal("Could not find placeholder model");
        }
    }
}

} // namespace Cv
