#pragma once

#include <string>

class ModelCache;

namespace SceneGraph {
class Model;
}

namespace Cv {

// The application's one model cache: made by the start-up step
// "new ModelCache", flushed and deleted at shutdown. Main thread only.
extern ModelCache* modelCache;

// The template of that name from the cache. When it can't be loaded: logs
// "Could not find model: <name>"; returns the placeholder model "error" when
// allowed (fatal "Could not find placeholder model" when that is missing too),
// else null.
SceneGraph::Model* FindModel(const std::string& name, bool allowPlaceholder = true);

} // namespace Cv
