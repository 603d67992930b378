#pragma once

#include "graphics/Texture.h"
#include "terrain/BaseSphere.h"
#include "terrain/GeoPatch.h"
#include "terrain/GeoPatchContext.h"
#include "terrain/GeoPatchOwner.h"
#include "terrain/PatchResultQueue.h"

#include <memory>
#include <utility>
#include <vector>

class JobQueue;

// The sphere of every body that is not a gas giant: six patch quadtrees on
// the faces of a cube projected onto the unit sphere. It creates the roots,
// collects the split requests of its patches and queues their jobs nearest
// first, and hands finished results, which find it again by the body's path,
// to its patches. Owned by the terrain body; every live sphere is listed
// class-wide for the per-step update and detail changes. Main thread only.
class GeoSphere : public BaseSphere, public GeoPatchOwner {
public:
    explicit GeoSphere(const SystemBody* body);
    ~GeoSphere() override;

    // The shared patch context for the current planet detail, the result
    // receivers, and the queue patch jobs run on (null: patches wait).
    static void Init(Graphics::Renderer* renderer, JobQueue* jobs);
    static void Uninit();
    // A new patch context, then every sphere reset with a new terrain (and a
    // new sky material when it has one).
    static void OnChangeDetailLevel(Graphics::Renderer* renderer);
    static void UpdateAllGeoSpheres(float step);
    static void PrimeAllGeoSpheres(Graphics::Renderer* renderer);
    // Whether every sphere has its roots and no patch job is out.
    static bool AllSettled();
    // Finished results by body path: queued for that body's sphere (false
    // when refused at the limit, freed, its patch asks again) or, when the
    // body has no sphere, cancelled and freed (false).
    static bool OnQuadSplitResult(const SystemPath& path, SQuadSplitResult* result);
    static bool OnSingleSplitResult(const SystemPath& path, SSingleSplitResult* result);

    // Bit 0 draws leaves sorted by distance, bit 1 in wireframe.
    static int GetDebugFlags();
    static void SetDebugFlags(int flags);

    // Patch generation does not depend on the step.
    void Update(float step) override;
    void Reset() override;
    void SetUpMaterials() override;
    // Makes the materials when there are none yet (the first draw would).
    void PrimeMaterials(Graphics::Renderer* renderer) override;
    void Render(Graphics::Renderer* renderer, const matrix4x4d& modelView, const vector3d& campos,
                float radius, const std::vector<Shadow>& shadows) override;
    double GetHeight(const vector3d& dir) const override;
    double GetMaxFeatureHeight() const override;

    // Replaces the sky material by the "RealisticScattering" setting.
    void CreateSkyMaterial();

    // GeoPatchOwner.
    int GetMaxPatchDepth() const override { return m_maxDepth; }
    SystemBodyType::BodyType GetBodyType() const override;
    const SystemPath& GetBodyPath() const override { return m_path; }
    RefCountedPtr<Terrain> GetTerrain() const override { return m_terrain; }
    JobQueue* GetPatchJobQueue() override;
    void AddQuadSplitRequest(double distance, std::unique_ptr<QuadPatchRequest> request,
                             GeoPatch* patch) override;

    int GetInitStage() const { return m_initStage; }
    GeoPatch* GetRoot(int face) const { return m_roots[face].get(); }
    const PatchResultQueue& GetResults() const { return m_results; }
    // The frustum a sphere starts with before its first drawing.
    static PatchFrustum DefaultFrustum();

    // Halvings of the root vertex spacing down to 100 m, at most 15.
    static int MaxPatchDepthFor(double radius, int edgeLength);

private:
    struct SplitRequest {
        double distance;
        std::unique_ptr<QuadPatchRequest> request;
        GeoPatch* patch;
    };

    void CreateRootPatches();
    void DeliverSplitResults();
    void RenderPatches(Graphics::Renderer* renderer, const matrix4x4d& modelView);
    static void LogTerrainInfo(const SystemBody* body, const Terrain* terrain);

    SystemPath m_path;
    std::unique_ptr<GeoPatch> m_roots[6];
    std::vector<std::pair<double, GeoPatch*>> m_visiblePatches;
    std::vector<SplitRequest> m_splitRequests;
    PatchResultQueue m_results;
    bool m_hasCampos = false;
    vector3d m_campos;
    PatchFrustum m_frustum;
    RefCountedPtr<Graphics::Texture> m_highTexture;
    RefCountedPtr<Graphics::Texture> m_lowTexture;
    int m_initStage = 0;
    int m_maxDepth = 0;
};
