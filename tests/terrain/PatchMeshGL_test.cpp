/*
 * Checks how a terrain patch turns heights, normals and colours into a mesh on a real GL renderer,
 * and what it hands over to be drawn. The patches are fed by hand: a PatchResultData goes in
 * through AcceptPatchData, which leaves the mesh dirty until BuildMesh or Render makes it. The
 * renderer is shared by both tests and records draws, while the grid size and index buffer are
 * static state of GeoPatchContext, so each test sets edgeLength before Setup and finishes with
 * Uninit.
 */
#include "../support/PixelRenderer.h"
#include "../support/TestGLWindow.h"
#include "TerrainTestBody.h"

#include "terrain/GeoPatch.h"
#include "terrain/GeoPatchContext.h"
#include "terrain/PatchJobs.h"

#include "core/FileSystem.h"
#include "graphics/Material.h"
#include "graphics/TextureBuilder.h"
#include "graphics/VertexFormat.h"

#include <gtest/gtest.h>

namespace {

// Stands in for the body that owns a patch, with no terrain and no job queue. A split request is
// destroyed with its parameter, so a patch here stays a leaf holding just the data the test gave
// it.
class NoJobsOwner : public GeoPatchOwner {
public:
    int GetMaxPatchDepth() const override { return 3; }
    SystemBodyType::BodyType GetBodyType() const override { return SystemBodyType::PLANET_TERRESTRIAL; }
    const SystemPath& GetBodyPath() const override { return m_path; }
    RefCountedPtr<Terrain> GetTerrain() const override { return {}; }
    JobQueue* GetPatchJobQueue() override { return nullptr; }
    void AddQuadSplitRequest(double, std::unique_ptr<QuadPatchRequest>, GeoPatch*) override {}

private:
    SystemPath m_path;
};

// Notes each mesh draw with its transform instead of queueing it.
class DrawNotingRenderer : public Graphics::RendererOGL {
public:
    using RendererOGL::RendererOGL;
    bool DrawMesh(Graphics::MeshObject* mesh, Graphics::Material*) override {
        draws.push_back({mesh, m_transform});
        return true;
    }
    // The mesh pointers are not owned and dangle once their patch is gone, so clear the list
    // before each Render to be checked.
    std::vector<std::pair<Graphics::MeshObject*, matrix4x4f>> draws;
};

// Opens the window once and keeps it for later tests; the condition also stops the data source
// from being appended twice. A failed attempt leaves the renderer null, so callers must check it,
// and the next call tries again.
DrawNotingRenderer* MeshTestRenderer() {
    static SDL_Window* window = nullptr;
    static SDL_GLContext context = nullptr;
    static DrawNotingRenderer* renderer = nullptr;
    if (!renderer && OpenTestGLWindow(64, 64, window, context).empty()) {
        FileSystem::gameDataFiles.AppendSource(&FileSystem::installDataSource);
        Graphics::TextureBuilder::Init();
        renderer = MakePixelRenderer<DrawNotingRenderer>(window, 64, 64);
    }
    return renderer;
}

} // namespace

// One index buffer per edge length, kept across detail levels of the same
// edge; a patch's mesh uses it and frees the normals and colours it was
// built from.
TEST(PatchMeshGL, IndexBufferPerEdgeLengthAndPatchMesh) {
    Graphics::Renderer* renderer = MeshTestRenderer();
    ASSERT_TRUE(renderer);
    GeoPatchContext::edgeLength = GeoPatchContext::EdgeLengthForDetail(0);
    GeoPatchContext::Setup(renderer);
    ASSERT_TRUE(GeoPatchContext::indexBuffer);
    // Detail 0 has 11 vertices along an edge, hence 10 x 10 cells of two triangles: 200 triangles,
    // 600 indices.
    EXPECT_EQ(GeoPatchContext::indexBuffer->GetIndexCount(), 600u);
    EXPECT_EQ(GeoPatchContext::triangleCount, 200);
    GeoPatchContext::edgeLength = GeoPatchContext::EdgeLengthForDetail(1);
    GeoPatchContext::Setup(renderer);
    Graphics::IndexBuffer* level1 = GeoPatchContext::indexBuffer.Get();
    GeoPatchContext::edgeLength = GeoPatchContext::EdgeLengthForDetail(2);
    GeoPatchContext::Setup(renderer);
    EXPECT_EQ(GeoPatchContext::indexBuffer.Get(), level1);

    NoJobsOwner owner;
    // Makes each corner unit length, since 3 * s * s = 1.
    const double s = 1.0 / std::sqrt(3.0);
    GeoPatch patch(RefCountedPtr<GeoPatchContext>(new GeoPatchContext), &owner, {s, s, s}, {-s, s, s},
                   {-s, -s, s}, {s, -s, s}, 1, GeoPatchKey::Root(0).WithChild(1, 2));
    // Two less than the mesh edge, which adds a skirt vertex at either end: 17 heights here
    // against the 19 x 19 vertices expected below.
    const int n = GeoPatchContext::DataEdge();
    PatchResultData record;
    record.n = n;
    record.heights.reset(new double[n * n]());
    record.normals.reset(new vector3f[n * n]);
    record.colours.reset(new Color3ub[n * n]);
    for (int i = 0; i < n * n; ++i)
        record.normals[i] = vector3f(0, 0, 1);
    ASSERT_TRUE(patch.AcceptPatchData(record));
    EXPECT_TRUE(patch.IsMeshDirty());
    patch.BuildMesh(renderer);
    EXPECT_FALSE(patch.IsMeshDirty());
    ASSERT_TRUE(patch.GetData()->mesh);
    EXPECT_EQ(patch.GetData()->mesh->GetVertexBuffer()->GetSize(), uint32_t(19 * 19));
    EXPECT_EQ(patch.GetData()->mesh->GetIndexBuffer(), level1);
    EXPECT_FALSE(patch.GetData()->normals);
    EXPECT_FALSE(patch.GetData()->colours);
    EXPECT_TRUE(patch.GetData()->heights);
    GeoPatchContext::Uninit();
}

// A visible leaf is drawn once, placed by its bound centre relative to the
// camera; a leaf outside the frustum still gets its mesh but is not drawn.
TEST(PatchMeshGL, LeavesDrawRelativeToTheCamera) {
    DrawNotingRenderer* renderer = MeshTestRenderer();
    ASSERT_TRUE(renderer);
    GeoPatchContext::edgeLength = GeoPatchContext::EdgeLengthForDetail(0);
    GeoPatchContext::Setup(renderer);
    // The same four attributes that a GeoPatchVertex carries: position, normal, colour and uv.
    const auto format = Graphics::VertexFormatDesc::FromAttribSet(Graphics::POSITION | Graphics::NORMAL |
                                                                  Graphics::DIFFUSE | Graphics::UV0);
    RefCountedPtr<Graphics::Material> material(renderer->CreateMaterial(
        "vtxColor", Graphics::MaterialDescriptor(), Graphics::RenderStateDesc(), format));
    ASSERT_TRUE(material);
    NoJobsOwner owner;
    const double s = 1.0 / std::sqrt(3.0);
    auto makePatch = [&] {
        auto patch = std::make_unique<GeoPatch>(RefCountedPtr<GeoPatchContext>(new GeoPatchContext), &owner,
                                                vector3d(s, s, s), vector3d(-s, s, s), vector3d(-s, -s, s),
                                                vector3d(s, -s, s), 0, GeoPatchKey::Root(0));
        PatchResultData record;
        // 9 is the data edge that goes with the 11 vertex mesh of detail 0, and 81 is 9 * 9.
        // Normals and colours get no chosen values because the test looks at the noted draws, not
        // at pixels.
        record.n = 9;
        record.heights.reset(new double[81]());
        record.normals.reset(new vector3f[81]);
        record.colours.reset(new Color3ub[81]);
        patch->AcceptPatchData(record);
        return patch;
    };
    const vector3d camera(0.1, 0.2, 3.0);
    auto patch = makePatch();
    // These counters are static and add up over patches, so they are zeroed to count this Render
    // alone.
    GeoPatch::frameCount = GeoPatch::frameTriangles = 0;
    renderer->draws.clear();
    // The patch has no mesh yet, so Render must build it first. With an identity view the noted
    // transform holds nothing but the patch's own offset.
    patch->Render(renderer, camera, matrix4x4d::Identity, PatchFrustum(), material.Get());
    ASSERT_EQ(renderer->draws.size(), 1u);
    EXPECT_EQ(renderer->draws[0].first, patch->GetData()->mesh.Get());
    const vector3d offset = patch->GetBoundCentre() - camera;
    // Elements 12 and 14 are the x and z of the translation. A bound centre at (0, 0, 1), for
    // example, would give -0.1 and -2.
    EXPECT_FLOAT_EQ(renderer->draws[0].second[12], float(offset.x));
    EXPECT_FLOAT_EQ(renderer->draws[0].second[14], float(offset.z));
    EXPECT_EQ(GeoPatch::frameCount, 1);
    EXPECT_EQ(GeoPatch::frameTriangles, 200);

    std::vector<std::pair<double, GeoPatch*>> leaves;
    patch->GatherVisibleLeaves(leaves, renderer, camera, PatchFrustum());
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_DOUBLE_EQ(leaves[0].first, offset.LengthSqr());

    // Everything with z > -5 lies behind this plane.
    PatchFrustum behind;
    // The plane keeps points with -z - 5 >= 0. The patch's corners have z = 0.58, or -2.42 seen
    // from the camera, which gives 2.42 - 5 = -2.58, so it is outside.
    behind.planes[0][2] = -1.0;
    behind.planes[0][3] = -5.0;
    // A fresh patch is needed: the first one already has its mesh and could not show that a culled
    // Render still builds one.
    auto hidden = makePatch();
    renderer->draws.clear();
    hidden->Render(renderer, camera, matrix4x4d::Identity, behind, material.Get());
    EXPECT_TRUE(renderer->draws.empty());
    EXPECT_TRUE(hidden->GetData()->mesh);
    leaves.clear();
    hidden->GatherVisibleLeaves(leaves, renderer, camera, behind);
    EXPECT_TRUE(leaves.empty());
    // The shared renderer outlives the test, but its list is empty by now and keeps no pointer to
    // the meshes freed here.
    patch.reset();
    hidden.reset();
    material.Reset();
    GeoPatchContext::Uninit();
}
