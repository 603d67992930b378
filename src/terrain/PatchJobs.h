#pragma once

#include "core/Color.h"
#include "core/Job.h"
#include "core/RefCounted.h"
#include "core/Vector3.h"
#include "galaxy/SystemPath.h"
#include "terrain/GeoPatchKey.h"
#include "terrain/Terrain.h"

#include <functional>
#include <memory>

// One patch's computed data: n x n heights, normals and colours, row-major
// with the row along y, plus the patch's corners and key. n is recorded so a
// patch never reads a grid made for another detail level.
struct PatchResultData {
    std::unique_ptr<double[]> heights;
    std::unique_ptr<vector3f[]> normals;
    std::unique_ptr<Color3ub[]> colours;
    vector3d corners[4];
    GeoPatchKey key;
    int32_t n = 0;

    void Free();
};

// What a patch job hands back on the main thread. Made on a worker by
// OnRun, then owned by whoever it was handed to: the sphere's queue, then
// the patch that takes its arrays. OnCancel frees the arrays of every record.
struct SBaseSplitResult {
    SBaseSplitResult(int32_t face_, int32_t depth_) : face(face_), depth(depth_) {}
    virtual ~SBaseSplitResult() = default;
    virtual void OnCancel() = 0;

    int32_t face;
    // Depth of the patch that asked.
    int32_t depth;
};

struct SSingleSplitResult : SBaseSplitResult {
    using SBaseSplitResult::SBaseSplitResult;
    void OnCancel() override { data.Free(); }
    PatchResultData data;
};

struct SQuadSplitResult : SBaseSplitResult {
    using SBaseSplitResult::SBaseSplitResult;
    void OnCancel() override;
    PatchResultData data[4];
};

// Everything a patch job reads, copied on the main thread so the worker
// touches nothing shared but the terrain, which it keeps alive by its
// reference (the body may be deleted while the job runs).
struct PatchRequest {
    PatchRequest(const vector3d corners_[4], const vector3d& centre_, int32_t depth_, const SystemPath& path_,
                 GeoPatchKey key_, int32_t n_, double step_, RefCountedPtr<Terrain> terrain_);
    virtual ~PatchRequest() = default;

    vector3d corners[4];
    // Normalized bound centre of the patch.
    vector3d centre;
    int32_t depth;
    SystemPath path;
    GeoPatchKey key;
    // Data grid edge (edgeLength - 2) and its spacing 1 / (n - 1).
    int32_t n;
    double step;
    RefCountedPtr<Terrain> terrain;
};

// Output arrays of one patch, owned by a request until its job's OnRun moves
// them into the result.
struct PatchArrays {
    explicit PatchArrays(int32_t n);
    std::unique_ptr<double[]> heights;
    std::unique_ptr<vector3f[]> normals;
    std::unique_ptr<Color3ub[]> colours;
};

struct SinglePatchRequest : PatchRequest {
    SinglePatchRequest(const vector3d corners_[4], const vector3d& centre_, int32_t depth_,
                       const SystemPath& path_, GeoPatchKey key_, int32_t n_, double step_,
                       RefCountedPtr<Terrain> terrain_);
    PatchArrays out;
    // (n + 2)^2 scratch grid with a border of one vertex on every side.
    std::unique_ptr<double[]> borderHeights;
    std::unique_ptr<vector3d[]> borderVertices;
};

struct QuadPatchRequest : PatchRequest {
    QuadPatchRequest(const vector3d corners_[4], const vector3d& centre_, int32_t depth_,
                     const SystemPath& path_, GeoPatchKey key_, int32_t n_, double step_,
                     RefCountedPtr<Terrain> terrain_);
    PatchArrays out[4];
    // (2n + 1)^2 scratch grid shared by the four children.
    std::unique_ptr<double[]> borderHeights;
    std::unique_ptr<vector3d[]> borderVertices;
};

// Receivers of finished patch results, installed by the terrain spheres at
// start-up and called on the main thread from the jobs' finish step with
// the body's path. A receiver takes ownership of the result: it queues it
// for the body's sphere, or cancels and deletes it when the body has none.
// The default receivers (nothing installed) cancel and delete.
namespace PatchResultReceivers {
using Single = std::function<void(const SystemPath&, SSingleSplitResult*)>;
using Quad = std::function<void(const SystemPath&, SQuadSplitResult*)>;
// Empty functions restore the default, which cancels and deletes.
void Set(Single single, Quad quad);
void Deliver(const SystemPath& path, SSingleSplitResult* result);
void Deliver(const SystemPath& path, SQuadSplitResult* result);
} // namespace PatchResultReceivers

// A patch job: OnRun (any worker) fills a result from its own request only;
// OnFinish (main thread) hands the result to the receivers and forgets it.
// Cancelled jobs never reach the receivers; deleting a job frees its result
// (cancelled) and its request with every array it still owns.
class BasePatchJob : public Job {
public:
    void OnCancel() override {}
};

class SinglePatchJob : public BasePatchJob {
public:
    explicit SinglePatchJob(std::unique_ptr<SinglePatchRequest> request);
    ~SinglePatchJob() override;
    void OnRun() override;
    void OnFinish() override;

private:
    std::unique_ptr<SinglePatchRequest> m_request;
    std::unique_ptr<SSingleSplitResult> m_result;
};

class QuadPatchJob : public BasePatchJob {
public:
    explicit QuadPatchJob(std::unique_ptr<QuadPatchRequest> request);
    ~QuadPatchJob() override;
    void OnRun() override;
    void OnFinish() override;

private:
    std::unique_ptr<QuadPatchRequest> m_request;
    std::unique_ptr<SQuadSplitResult> m_result;
};
