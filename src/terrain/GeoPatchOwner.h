#pragma once

#include "core/RefCounted.h"
#include "galaxy/SystemBodyType.h"
#include "galaxy/SystemPath.h"

#include <memory>

class GeoPatch;
class JobQueue;
class Terrain;
struct QuadPatchRequest;

// What the patch quadtree needs of the terrain sphere that owns it; the
// sphere implements it and outlives its patches. Main thread only.
class GeoPatchOwner {
public:
    virtual ~GeoPatchOwner() = default;
    // The deepest level patches may reach (0..15).
    virtual int GetMaxPatchDepth() const = 0;
    virtual SystemBodyType::BodyType GetBodyType() const = 0;
    virtual const SystemPath& GetBodyPath() const = 0;
    virtual RefCountedPtr<Terrain> GetTerrain() const = 0;
    // Where root patches queue their single jobs.
    virtual JobQueue* GetPatchJobQueue() = 0;
    // A patch wants to split: the sphere queues a QuadPatchJob owning the
    // request (nearest first) and hands its handle to patch->AttachJob.
    virtual void AddQuadSplitRequest(double distance, std::unique_ptr<QuadPatchRequest> request,
                                     GeoPatch* patch) = 0;
};

// The six culling planes (a, b, c, d) of the camera's frustum in the
// sphere's unit-radius space; a point p is inside a plane when
// a px + b py + c pz + d >= 0. The sphere fills it from its camera.
struct PatchFrustum {
    double planes[6][4] = {};
};
