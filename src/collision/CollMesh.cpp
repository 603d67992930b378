/*
 * Reads a collision mesh's stored form into locals, in stream order, and moves them into the
 * members only after the last read has succeeded.
 */
#include "collision/CollMesh.h"

#include "collision/StoredForm.h"
#include "core/SceneGraphLoadingError.h"
#include "core/Serializer.h"

void CollMesh::Load(Serializer::Reader& reader) {
    const Aabb aabb = StoredForm::ReadBox(reader);
    auto geomTree = std::make_unique<GeomTree>(reader);
    StoredForm::Need(reader, 4);
    const uint32_t numDyn = reader.Int32();
    // In 64 bits the product cannot wrap, so a huge count is caught before the reserve.
    StoredForm::Need(reader, uint64_t(numDyn) * StoredForm::kMinGeomTreeBytes);
    std::vector<std::unique_ptr<GeomTree>> dyn;
    dyn.reserve(numDyn);
    for (uint32_t i = 0; i < numDyn; i++)
        dyn.push_back(std::make_unique<GeomTree>(reader));
    StoredForm::Need(reader, 4);
    const int32_t totalTris = reader.SInt32();

    m_aabb = aabb;
    m_geomTree = std::move(geomTree);
    m_dynGeomTrees = std::move(dyn);
    m_totalTris = totalTris;
}
