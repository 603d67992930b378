/*
 * Checks the bytes left before reading: ReadBox calls Need for the whole box first, so a short one
 * throws with no field read.
 */
#include "collision/StoredForm.h"

#include "core/SceneGraphLoadingError.h"
#include "core/Serializer.h"

void StoredForm::Need(const Serializer::Reader& reader, uint64_t bytes) {
    if (bytes > reader.Remaining())
        throw SceneGraph::LoadingError("Collision mesh data is truncated");
}

Aabb StoredForm::ReadBox(Serializer::Reader& reader) {
    Need(reader, kBoxBytes);
    Aabb box;
    box.max = reader.Vector3d();
    box.min = reader.Vector3d();
    box.radius = reader.Double();
    return box;
}
