#include "../support/PixelRenderer.h"
#include "../support/TestGLWindow.h"
#include "TerrainTestBody.h"

#include "terrain/GeoPatch.h"
#include "terrain/GeoPatchContext.h"
#include "terrain/PatchJobs.h"

#include <gtest/gtest.h>

namespace {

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

Graphics::Renderer* TestRenderer() {
    static SDL_Window* window = nullptr;
    static SDL_GLContext context = nullptr;
    static Graphics::Renderer* renderer = nullptr;
    if (!renderer && OpenTestGLWindow(64, 64, window, context).empty())
        renderer = MakePixelRenderer(window, 64, 64);
    return renderer;
}

} // namespace

// One index buffer per edge length, kept across detail levels of the same
// edge; a patch's mesh uses it and frees the normals and colours it was
// built from.
TEST(PatchMeshGL, IndexBufferPerEdgeLengthAndPatchMesh) {
    Graphics::Renderer* renderer = TestRenderer();
    ASSERT_TRUE(renderer);
    GeoPatchContext::edgeLength = GeoPatchContext::EdgeLengthForDetail(0);
    GeoPatchContext::Setup(renderer);
    ASSERT_TRUE(GeoPatchContext::indexBuffer);
    EXPECT_EQ(GeoPatchContext::indexBuffer->GetIndexCount(), 600u);
    EXPECT_EQ(GeoPatchContext::triangleCount, 200);
    GeoPatchContext::edgeLength = GeoPatchContext::EdgeLengthForDetail(1);
    GeoPatchContext::Setup(renderer);
    Graphics::IndexBuffer* level1 = GeoPatchContext::indexBuffer.Get();
    GeoPatchContext::edgeLength = GeoPatchContext::EdgeLengthForDetail(2);
    GeoPatchContext::Setup(renderer);
    EXPECT_EQ(GeoPatchContext::indexBuffer.Get(), level1);

    NoJobsOwner owner;
    const double s = 1.0 / std::sqrt(3.0);
    GeoPatch patch(RefCountedPtr<GeoPatchContext>(new GeoPatchContext), &owner, {s, s, s}, {-s, s, s},
                   {-s, -s, s}, {s, -s, s}, 1, GeoPatchKey::Root(0).WithChild(1, 2));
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
