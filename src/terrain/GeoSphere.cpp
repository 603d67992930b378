/*
 * Keeps six root patches for each terrain sphere, hands them job results and queues the splits
 * they ask for. Init supplies the job queue and the shared patch layout, and until there is a
 * queue Update makes no roots. Finished jobs arrive through static receivers that find the sphere
 * by its path and store the result. Update then passes stored results to the roots, lets them
 * split or merge, and queues the gathered requests. A change of detail sends every sphere back to
 * the first stage.
 */
#include "terrain/GeoSphere.h"

#include "app/CvGlobals.h"
#include "app/GameConfig.h"
#include "core/Job.h"
#include "core/Log.h"

#include <algorithm>
#include <cmath>

namespace {

std::vector<GeoSphere*> s_liveSpheres;
RefCountedPtr<GeoPatchContext> s_sharedPatchContext;
JobQueue* s_jobQueue = nullptr;
int s_drawDebugFlags = 0;

// A result names its sphere by path, not by pointer, so one that arrives after the sphere is
// deleted finds nothing here and is refused.
GeoSphere* FindSphere(const SystemPath& path) {
    for (GeoSphere* s : s_liveSpheres) {
        const SystemPath& p = s->GetBodyPath();
        if (p.sectorX == path.sectorX && p.sectorY == path.sectorY && p.sectorZ == path.sectorZ &&
            p.systemIndex == path.systemIndex && p.bodyIndex == path.bodyIndex)
            return s;
    }
    return nullptr;
}

template <typename Result>
bool Refuse(Result* result) {
    result->OnCancel();
    delete result;
    return false;
}

// The patch layout for the current planet detail (kept within 0..4).
void MakePatchContext(Graphics::Renderer* renderer) {
    GeoPatchContext::edgeLength = GeoPatchContext::EdgeLengthForDetail(std::clamp(Cv::detail.planets, 0, 4));
    GeoPatchContext::Setup(renderer);
    s_sharedPatchContext.Reset(new GeoPatchContext);
}

} // namespace

GeoSphere::GeoSphere(const SystemBody* body) : BaseSphere(body), m_path(body->GetPath()) {
    LogTerrainInfo(body, m_terrain.Get());
    s_liveSpheres.push_back(this);
    m_maxDepth = MaxPatchDepthFor(body->GetRadius(), GeoPatchContext::edgeLength);
    m_visiblePatches.reserve(1024);
    m_frustum = DefaultFrustum();
    const int sort = Cv::config ? Cv::config->Int("SortGeoPatches", 0) : 0;
    // The flags are shared by all spheres, so the setting read for the newest sphere applies to
    // every one. Only bit 0 changes; the others are kept.
    s_drawDebugFlags = sort != 0 ? (s_drawDebugFlags | 1) : (s_drawDebugFlags & ~1);
}

GeoSphere::~GeoSphere() {
    // Leaving the list first means that no later result can find this sphere. The split requests
    // are cleared before the roots because they point at patches that the roots own.
    s_liveSpheres.erase(std::find(s_liveSpheres.begin(), s_liveSpheres.end(), this));
    m_highTexture.Reset();
    m_lowTexture.Reset();
    m_results.Clear();
    m_splitRequests.clear();
    m_visiblePatches.clear();
    for (auto& root : m_roots)
        root.reset();
}

void GeoSphere::Init(Graphics::Renderer* renderer, JobQueue* jobs) {
    s_jobQueue = jobs;
    MakePatchContext(renderer);
    PatchResultReceivers::Set([](const SystemPath& p, SSingleSplitResult* r) { OnSingleSplitResult(p, r); },
                              [](const SystemPath& p, SQuadSplitResult* r) { OnQuadSplitResult(p, r); });
}

void GeoSphere::Uninit() {
    PatchResultReceivers::Set(nullptr, nullptr);
    s_sharedPatchContext.Reset();
    GeoPatchContext::Uninit();
    s_jobQueue = nullptr;
}

void GeoSphere::OnChangeDetailLevel(Graphics::Renderer* renderer) {
    // The new layout must be in place before the loop, because Reset works out the deepest level
    // from edgeLength. The terrain is replaced after Reset has dropped the patches and requests
    // made with the old one.
    MakePatchContext(renderer);
    for (GeoSphere* s : s_liveSpheres) {
        s->Reset();
        s->m_terrain.Reset(Terrain::InstanceTerrain(s->m_body));
        LogTerrainInfo(s->m_body, s->m_terrain.Get());
        if (s->m_atmosphereMaterial)
            s->CreateSkyMaterial();
    }
}

void GeoSphere::PrimeAllGeoSpheres(Graphics::Renderer* renderer) {
    for (GeoSphere* s : s_liveSpheres)
        s->PrimeMaterials(renderer);
}

void GeoSphere::UpdateAllGeoSpheres(float step) {
    for (GeoSphere* s : s_liveSpheres)
        s->Update(step);
}

bool GeoSphere::AllSettled() {
    return std::all_of(s_liveSpheres.begin(), s_liveSpheres.end(), [](const GeoSphere* s) {
        // The stage must be tested first: at stage 3 all six roots exist, so they can be followed
        // without a null test. With no live spheres the answer is true.
        return s->m_initStage >= 3 &&
               std::all_of(std::begin(s->m_roots), std::end(s->m_roots),
                           [](const std::unique_ptr<GeoPatch>& root) { return root->SubtreeIdle(); });
    });
}

bool GeoSphere::OnQuadSplitResult(const SystemPath& path, SQuadSplitResult* result) {
    GeoSphere* sphere = FindSphere(path);
    return sphere ? sphere->m_results.Add(result) : Refuse(result);
}

bool GeoSphere::OnSingleSplitResult(const SystemPath& path, SSingleSplitResult* result) {
    GeoSphere* sphere = FindSphere(path);
    return sphere ? sphere->m_results.Add(result) : Refuse(result);
}

int GeoSphere::GetDebugFlags() {
    return s_drawDebugFlags;
}

void GeoSphere::SetDebugFlags(int flags) {
    s_drawDebugFlags = flags;
}

void GeoSphere::LogTerrainInfo(const SystemBody* body, const Terrain* terrain) {
    Log::Verbose("Geosphere Init for {}:\n\theight fractal: {}\n\tcolour fractal: {}\n\tseed: {}\n",
                 body->name, terrain ? terrain->GetHeightFractalName() : "",
                 terrain ? terrain->GetColorFractalName() : "", body->seed);
}

int GeoSphere::MaxPatchDepthFor(double radius, int edgeLength) {
    // Starts from an eighth of the circumference per patch vertex and halves it for each level
    // until it is at most 100. A radius of 6,000,000 with edge length 35 starts near 134,640 and
    // gives depth 11; the coarser edge length 11 starts near 428,400 and needs depth 13.
    double c = 2.0 * M_PI * radius / (edgeLength * 8.0);
    int depth = 0;
    while (c > 100.0 && depth < 15) {
        ++depth;
        c *= 0.5;
    }
    return depth;
}

PatchFrustum GeoSphere::DefaultFrustum() {
    // A 4:3 perspective looking down -z with a vertical field of 0.5 rad,
    // near 1, far 1000, as planes through the eye's space.
    PatchFrustum f;
    const double ty = std::tan(0.25), tx = ty * 4.0 / 3.0;
    const double sides[4][3] = {{1, 0, tx}, {-1, 0, tx}, {0, 1, ty}, {0, -1, ty}};
    for (int i = 0; i < 4; ++i) {
        // Dividing by the length gives unit normals, which GeoPatch::IsVisible needs because it
        // adds the bound radius to the plane distance. At z = -10 the first plane keeps x >= -10
        // tx.
        const double len = std::sqrt(1.0 + sides[i][2] * sides[i][2]);
        f.planes[i][0] = sides[i][0] / len;
        f.planes[i][1] = sides[i][1] / len;
        f.planes[i][2] = -sides[i][2] / len;
        f.planes[i][3] = 0;
    }
    f.planes[4][2] = -1, f.planes[4][3] = -1;  // z <= -1
    f.planes[5][2] = 1, f.planes[5][3] = 1000; // z >= -1000
    return f;
}

SystemBodyType::BodyType GeoSphere::GetBodyType() const {
    return m_body->type;
}

JobQueue* GeoSphere::GetPatchJobQueue() {
    return s_jobQueue;
}

void GeoSphere::AddQuadSplitRequest(double distance, std::unique_ptr<QuadPatchRequest> request,
                                    GeoPatch* patch) {
    m_splitRequests.push_back({distance, std::move(request), patch});
}

double GeoSphere::GetHeight(const vector3d& dir) const {
    double h = 0.0;
    if (m_terrain)
        m_terrain->GetHeights(&dir, &h, 1);
    return h;
}

double GeoSphere::GetMaxFeatureHeight() const {
    return m_terrain ? m_terrain->maxHeightRatio : 0.0;
}

void GeoSphere::CreateRootPatches() {
    if (m_roots[0])
        return;
    m_maxDepth = MaxPatchDepthFor(m_body->GetRadius(), GeoPatchContext::edgeLength);
    const double s = 1.0 / std::sqrt(3.0);
    const vector3d p[8] = {{s, s, s},  {-s, s, s},  {-s, -s, s},  {s, -s, s},
                           {s, s, -s}, {-s, s, -s}, {-s, -s, -s}, {s, -s, -s}};
    // Each face lists its corners counter-clockwise as seen from outside the sphere. The row
    // number is also the face number in the root's key, so the rows must stay in step with
    // m_roots.
    static constexpr int faces[6][4] = {{0, 1, 2, 3}, {3, 2, 6, 7}, {0, 3, 7, 4},
                                        {1, 0, 4, 5}, {2, 1, 5, 6}, {7, 6, 5, 4}};
    if (!s_sharedPatchContext)
        s_sharedPatchContext.Reset(new GeoPatchContext);
    for (int f = 0; f < 6; ++f)
        m_roots[f] = std::make_unique<GeoPatch>(s_sharedPatchContext, this, p[faces[f][0]], p[faces[f][1]],
                                                p[faces[f][2]], p[faces[f][3]], 0, GeoPatchKey::Root(f));
    for (auto& root : m_roots)
        root->RequestSinglePatch();
    m_initStage = 1;
}

void GeoSphere::DeliverSplitResults() {
    GeoPatch* roots[6];
    for (int i = 0; i < 6; ++i)
        roots[i] = m_roots[i].get();
    m_results.Deliver(roots);
}

void GeoSphere::Update(float) {
    switch (m_initStage) {
    case 0:
        // Without a job queue the roots could never get their data.
        if (GetPatchJobQueue())
            CreateRootPatches();
        break;
    case 1: {
        DeliverSplitResults();
        bool all = true;
        for (auto& root : m_roots)
            all = all && root && root->HasHeights();
        if (all)
            m_initStage = 2;
        break;
    }
    case 2:
        for (auto& root : m_roots)
            root->SetMeshDirty();
        m_initStage = 3;
        break;
    default:
        // Until a camera position is known, stored results are left waiting as well.
        if (!m_hasCampos)
            break;
        // Delivery comes before LODUpdate, so patches whose results have arrived are no longer
        // pending and new children are considered in the same pass.
        DeliverSplitResults();
        for (auto& root : m_roots)
            root->LODUpdate(m_campos, m_frustum);
        // Jobs are queued nearest first. Roots ask with DBL_MAX and so come last, and the stable
        // sort keeps equal distances in the order they were asked for.
        std::stable_sort(
            m_splitRequests.begin(), m_splitRequests.end(),
            [](const SplitRequest& a, const SplitRequest& b) { return a.distance < b.distance; });
        for (SplitRequest& r : m_splitRequests) {
            if (JobQueue* queue = GetPatchJobQueue())
                r.patch->AttachJob(queue->Queue(new QuadPatchJob(std::move(r.request))));
        }
        m_splitRequests.clear();
        break;
    }
}

void GeoSphere::Reset() {
    m_results.Clear();
    // Requests go before the patches they point to. Stage 0 below makes the next Update build new
    // roots, with the edge length then in force.
    m_splitRequests.clear();
    for (auto& root : m_roots)
        root.reset();
    m_maxDepth = MaxPatchDepthFor(m_body->GetRadius(), GeoPatchContext::edgeLength);
    m_visiblePatches.clear();
    m_visiblePatches.reserve(1024);
    m_initStage = 0;
}
