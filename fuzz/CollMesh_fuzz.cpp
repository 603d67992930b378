// libFuzzer target for the stored collision-mesh reader: any input must be
// refused with SceneGraph::LoadingError or give a mesh whose rays and edge
// tests stay inside its own arrays.
#include "collision/CollMesh.h"
#include "collision/Geom.h"
#include "core/SceneGraphLoadingError.h"
#include "core/Serializer.h"

#include <string_view>

namespace {

void Exercise(GeomTree* tree) {
    const vector3f dirs[] = {{1, 0, 0}, {0, -1, 0}, {0.6f, 0, 0.8f}};
    for (const vector3f& d : dirs) {
        GeomTree::Hit hit{-1, 1e30f};
        tree->TraceRay(-d * 1000.0f, d, hit);
        if (hit.triIdx >= 0)
            tree->GetTriNormal(hit.triIdx);
    }
    matrix4x4d turned = matrix4x4d::Identity;
    turned[0] = turned[5] = 0;
    turned[1] = 1;
    turned[4] = -1;
    const Geom a(tree, matrix4x4d::Identity, {0, 0, 0}, nullptr);
    const Geom b(tree, turned, {0.25, 0, 0}, nullptr);
    a.Collide(b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    Serializer::Reader reader(std::string_view(reinterpret_cast<const char*>(bytes), size));
    const RefCountedPtr<CollMesh> mesh(new CollMesh);
    try {
        mesh->Load(reader);
    } catch (const SceneGraph::LoadingError&) {
        return 0;
    }
    Exercise(mesh->GetGeomTree());
    for (const auto& tree : mesh->GetDynGeomTrees())
        Exercise(tree.get());
    return 0;
}
