#pragma once

#include "core/Color.h"
#include "core/Job.h"
#include "core/Matrix4x4.h"
#include "core/RefCounted.h"
#include "core/Vector3.h"
#include "graphics/VertexBuffer.h"
#include "terrain/GeoPatchContext.h"
#include "terrain/GeoPatchKey.h"
#include "terrain/GeoPatchOwner.h"
#include "terrain/HorizonSphere.h"

#include <memory>
#include <span>
#include <utility>
#include <vector>

struct PatchResultData;
struct SSingleSplitResult;
struct SQuadSplitResult;

namespace Graphics {
class Material;
class Renderer;
} // namespace Graphics

// A patch's computed surface: n x n heights, normals and colours in the
// order of its result record, and its mesh. Once the mesh is built the
// normals and colours are freed; the heights stay.
struct GeoPatchData {
    std::unique_ptr<double[]> heights;
    std::unique_ptr<vector3f[]> normals;
    std::unique_ptr<Color3ub[]> colours;
    int32_t n = 0;
    // Null until the first mesh is built; owned by this record alone.
    RefCountedPtr<Graphics::MeshObject> mesh;
};

// One node of the quadtree over a cube face of a terrain sphere, in the
// sphere's unit-radius space. It owns its data, its four children (all or
// none) and the handle of the job computing its own or its children's data;
// destroying a patch destroys its subtree and cancels that job. Created and
// used on the main thread only; roots are made and deleted by the owner
// sphere, children only by AcceptQuadResult and merging.
class GeoPatch {
public:
    GeoPatch(RefCountedPtr<GeoPatchContext> context, GeoPatchOwner* sphere, const vector3d& a,
             const vector3d& b, const vector3d& c, const vector3d& d, int32_t depth, GeoPatchKey key);
    ~GeoPatch();
    GeoPatch(const GeoPatch&) = delete;
    GeoPatch& operator=(const GeoPatch&) = delete;

    // Splits and merges round the camera, once per update, from each root.
    void LODUpdate(const vector3d& cameraPosition, const PatchFrustum& frustum);
    bool IsVisible(const PatchFrustum& frustum, const vector3d& cameraPosition) const;
    // A root's first data: queues a SinglePatchJob unless it has heights.
    void RequestSinglePatch();
    // The handle of the QuadPatchJob the sphere queued for this patch.
    void AttachJob(Job::Handle handle);

    // Called on the root of the result's face; the caller deletes the result
    // afterwards. A result for a patch that is gone, that never asked, or
    // whose grid size is not the current one is cancelled (arrays freed).
    void AcceptSingleResult(SSingleSplitResult* result);
    void AcceptQuadResult(SQuadSplitResult* result);
    // Called on the root of the key's face for a result the sphere could not
    // queue: the patch that asked at that depth (if it still exists and
    // waits) stops waiting, so it asks again; a root asks again at once.
    void ReleaseRefusedRequest(GeoPatchKey key, int32_t depth);

    // Takes over the record's arrays; false (nothing taken) when the record
    // was made for another grid size.
    bool AcceptPatchData(PatchResultData& record);
    // No job pending here or anywhere below.
    bool SubtreeIdle() const;
    // Builds the mesh from new data (nothing unless the data changed since);
    // called on every patch reached by drawing. Needs the context's index
    // buffer for the current edge length.
    void BuildMesh(Graphics::Renderer* renderer);
    bool IsMeshDirty() const { return m_meshDirty; }

    // Drawing, main thread. Render walks the tree (building meshes on the
    // way, visible or not) and draws every visible leaf with data at once;
    // GatherVisibleLeaves walks it the same way but appends (squared camera
    // distance, patch) for the caller to sort and draw with DrawLeaf.
    // modelView maps the sphere's unit-radius space to the camera; material
    // is the sphere's surface material.
    void Render(Graphics::Renderer* renderer, const vector3d& cameraPosition, const matrix4x4d& modelView,
                const PatchFrustum& frustum, Graphics::Material* material);
    // Renders the patches (a sphere's roots or a patch's children, at most
    // six), the one whose bound centre is nearest the camera first: ground
    // laid down near to far lets the depth test turn away the ground that
    // nearer ground hides, before it is shaded where the renderer tests
    // depth first. Only the order differs from the tree's: as only greater
    // depths pass, the picture is the same.
    static void RenderNearestFirst(std::span<const std::unique_ptr<GeoPatch>> patches,
                                   Graphics::Renderer* renderer, const vector3d& cameraPosition,
                                   const matrix4x4d& modelView, const PatchFrustum& frustum,
                                   Graphics::Material* material);
    void GatherVisibleLeaves(std::vector<std::pair<double, GeoPatch*>>& leaves, Graphics::Renderer* renderer,
                             const vector3d& cameraPosition, const PatchFrustum& frustum);
    void DrawLeaf(Graphics::Renderer* renderer, const vector3d& cameraPosition, const matrix4x4d& modelView,
                  Graphics::Material* material);

    // Triangles and patches drawn since the caller last cleared them (once
    // per frame).
    static int32_t frameTriangles;
    static int32_t frameCount;
    // The sphere marks roots whose first data arrived before drawing began.
    void SetMeshDirty() { m_meshDirty = HasHeights(); }

    int32_t GetDepth() const { return m_depth; }
    GeoPatchKey GetKey() const { return m_key; }
    bool IsJobPending() const { return m_jobPending; }
    bool HasHeights() const { return m_data && m_data->heights; }
    bool HasChildren() const { return m_kids[0] != nullptr; }
    GeoPatch* GetChild(int i) const { return m_kids[i].get(); }
    const GeoPatchData* GetData() const { return m_data.get(); }
    const vector3d* GetCorners() const { return m_corners; }
    const vector3d& GetBoundCentre() const { return m_boundCentre; }
    double GetBoundRadius() const { return m_boundRadius; }
    double GetSplitDistance() const { return m_splitDistance; }

    // splitDistance for a depth: (5 / 2^depth) (N / clamp(depth, 1, N)) with
    // N = 5 for asteroids and rocky planets, 10 for stars.
    static double SplitDistance(int32_t depth, SystemBodyType::BodyType bodyType);

private:
    GeoPatch* FindPatch(GeoPatchKey key, int32_t depth);
    bool MayMergeChildren() const;
    void RequestSplit(double distance);

    RefCountedPtr<GeoPatchContext> m_context;
    vector3d m_corners[4];
    std::unique_ptr<GeoPatchData> m_data;
    std::unique_ptr<GeoPatch> m_kids[4];
    vector3d m_boundCentre;
    HorizonSphere m_horizonSamples[5];
    GeoPatchOwner* m_sphere;
    double m_splitDistance;
    double m_boundRadius = 0.0;
    GeoPatchKey m_key;
    Job::Handle m_job;
    int32_t m_depth;
    bool m_meshDirty = false;
    bool m_jobPending = false;
};
