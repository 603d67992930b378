#pragma once

// A Space saved as the program saves it, for tests of what the world writes.

#include "SaveFiles.h"
#include "world/Space.h"

// What a save file holds of the Space: the document with its "space", the
// system, the frame tree and the body list, as loading reads it.
inline nlohmann::json SavedSpace(Space& space) {
    nlohmann::json document = nlohmann::json::object();
    SavedBodies bodies;
    space.ToJson(document, bodies);
    return WrittenSave(document, bodies);
}
