/*
 * Drives a patch tree without a renderer: split and single-patch jobs go to the given job queue,
 * their results come back through receivers that look up the sphere by body path, and the result
 * queue holds them until the next Deliver. CreateRoots must run before Deliver or Update, which
 * use all six roots. Update then does one full step at a time. A registry shared by all spheres
 * links paths to live objects, so a result for a destroyed sphere is cancelled instead of
 * delivered.
 */
#pragma once

#include "TerrainTestBody.h"

#include "core/Job.h"
#include "terrain/GeoPatch.h"
#include "terrain/PatchJobs.h"
#include "terrain/PatchResultQueue.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

// Sets the patches' vertex grid for a detail level.
inline void SetDetail(int detail) {
    // Static state, so the setting holds for every sphere in the program until the next call.
    GeoPatchContext::edgeLength = GeoPatchContext::EdgeLengthForDetail(detail);
    GeoPatchContext::Setup(nullptr);
}

// A small terrain sphere for the patch tree: six roots on the cube faces, a
// result queue with the limit, split requests queued nearest first, and the
// receivers that find spheres by body path. Main thread only; one sphere per
// body path at a time.
class TestPatchSphere : public GeoPatchOwner {
public:
    TestPatchSphere(const SystemBody& body, JobQueue* queue, int maxDepth)
        : m_terrain(Instance(body)), m_path(body.GetPath()), m_type(body.type), m_queue(queue),
          m_maxDepth(maxDepth) {
        Registry()[Key(m_path)] = this;
        // The receivers capture nothing and look the sphere up when a result arrives, so they stay
        // usable after this sphere is gone. A result that finds no sphere is cancelled and deleted
        // here; one that does is handed to the queue, and a refusal is counted.
        PatchResultReceivers::Set(
            [](const SystemPath& p, SSingleSplitResult* r) {
                if (TestPatchSphere* s = Find(p)) {
                    s->refused += s->results.Add(r) ? 0 : 1;
                } else {
                    r->OnCancel();
                    delete r;
                }
            },
            [](const SystemPath& p, SQuadSplitResult* r) {
                if (TestPatchSphere* s = Find(p)) {
                    s->refused += s->results.Add(r) ? 0 : 1;
                } else {
                    r->OnCancel();
                    delete r;
                }
            });
    }
    // Members are destroyed in reverse order of declaration, so without the explicit resets the
    // roots would outlive m_terrain and m_path, which they can ask for through their owner
    // pointer.
    ~TestPatchSphere() override {
        results.Clear();
        for (auto& root : roots)
            root.reset();
        Registry().erase(Key(m_path));
    }

    static TestPatchSphere* Find(const SystemPath& p) {
        auto it = Registry().find(Key(p));
        return it == Registry().end() ? nullptr : it->second;
    }

    void CreateRoots() {
        // Puts the cube's corners on the unit sphere: 3 x s x s = 1.
        const double s = 1.0 / std::sqrt(3.0);
        const vector3d p[8] = {{s, s, s},  {-s, s, s},  {-s, -s, s},  {s, -s, s},
                               {s, s, -s}, {-s, s, -s}, {-s, -s, -s}, {s, -s, -s}};
        // Corner indices into p, counter-clockwise seen from outside. Face 0 is the side at z =
        // +s, face 5 the one at z = -s.
        const int faces[6][4] = {{0, 1, 2, 3}, {3, 2, 6, 7}, {0, 3, 7, 4},
                                 {1, 0, 4, 5}, {2, 1, 5, 6}, {7, 6, 5, 4}};
        RefCountedPtr<GeoPatchContext> context(new GeoPatchContext);
        for (int f = 0; f < 6; ++f)
            roots[f] = std::make_unique<GeoPatch>(context, this, p[faces[f][0]], p[faces[f][1]],
                                                  p[faces[f][2]], p[faces[f][3]], 0, GeoPatchKey::Root(f));
        // A second loop, so that the first job is requested when all six roots exist.
        for (auto& root : roots)
            root->RequestSinglePatch();
    }

    // The array is indexed by face number, the same number that GeoPatchKey::Root was given.
    void Deliver() {
        GeoPatch* r[6];
        for (int i = 0; i < 6; ++i)
            r[i] = roots[i].get();
        results.Deliver(r);
    }

    // One level-of-detail step: results in, split and merge, jobs out.
    void Update(const vector3d& camera, const PatchFrustum& frustum) {
        // Results come first so that the level-of-detail pass below already sees the patches they
        // complete.
        Deliver();
        for (auto& root : roots)
            root->LODUpdate(camera, frustum);
        // Nearest first; the stable sort keeps requests at equal distance in the order they were
        // made, so runs can be repeated.
        std::stable_sort(m_requests.begin(), m_requests.end(),
                         [](const Request& a, const Request& b) { return a.distance < b.distance; });
        for (Request& r : m_requests)
            r.patch->AttachJob(m_queue->Queue(new QuadPatchJob(std::move(r.request))));
        m_requests.clear();
    }

    int GetMaxPatchDepth() const override { return m_maxDepth; }
    SystemBodyType::BodyType GetBodyType() const override { return m_type; }
    const SystemPath& GetBodyPath() const override { return m_path; }
    RefCountedPtr<Terrain> GetTerrain() const override { return m_terrain; }
    JobQueue* GetPatchJobQueue() override { return m_queue; }
    void AddQuadSplitRequest(double distance, std::unique_ptr<QuadPatchRequest> request,
                             GeoPatch* patch) override {
        // Just recorded here; Update queues it after sorting, once all roots have been visited.
        m_requests.push_back({distance, std::move(request), patch});
    }

    std::unique_ptr<GeoPatch> roots[6];
    PatchResultQueue results;
    // Results the queue refused at its limit.
    int refused = 0;

private:
    struct Request {
        double distance;
        std::unique_ptr<QuadPatchRequest> request;
        GeoPatch* patch;
    };
    // A vector of ints brings the ordering that std::map needs and compares the whole path,
    // negative sectors included.
    static std::vector<int> Key(const SystemPath& p) {
        return {p.sectorX, p.sectorY, p.sectorZ, int(p.systemIndex), int(p.bodyIndex)};
    }
    static std::map<std::vector<int>, TestPatchSphere*>& Registry() {
        static std::map<std::vector<int>, TestPatchSphere*> spheres;
        return spheres;
    }

    RefCountedPtr<Terrain> m_terrain;
    SystemPath m_path;
    SystemBodyType::BodyType m_type;
    JobQueue* m_queue;
    int m_maxDepth;
    std::vector<Request> m_requests;
};

// Counts the patches of a tree and its deepest level.
inline void CountPatches(const GeoPatch& p, int& count, int& deepest) {
    // Inner patches count as well as leaves: a root split once adds 1 + 4 = 5. Both totals
    // accumulate, so the caller sets their start values and can sum over several roots.
    ++count;
    deepest = std::max(deepest, p.GetDepth());
    if (p.HasChildren())
        for (int i = 0; i < 4; ++i)
            CountPatches(*p.GetChild(i), count, deepest);
}
