/*
 * Grows and prunes a quadtree of terrain patches round the camera and draws its visible leaves.
 * LODUpdate only asks for a split: the request goes to the owner, and the children appear later,
 * when the finished result reaches the face's root and FindPatch follows its key down to the patch
 * that asked. m_jobPending joins the two halves: while it is up, the patch neither asks again nor
 * may be merged away. Meshes are made lazily, when a drawing walk reaches a patch with new data.
 */
#include "terrain/GeoPatch.h"

#include "graphics/Material.h"
#include "graphics/NameHash.h"
#include "graphics/Renderer.h"
#include "graphics/Stats.h"
#include "graphics/VertexFormat.h"
#include "terrain/PatchGeometry.h"
#include "terrain/PatchJobs.h"
#include "terrain/PatchMesh.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cfloat>
#include <cmath>

int32_t GeoPatch::frameTriangles = 0;
int32_t GeoPatch::frameCount = 0;

namespace {

// The surface shader's push constant for the patch's detail frequency.
constexpr uint64_t kPatchDetailFrequency = Graphics::NameHash("patchDetailFrequency");

// The occluder of the horizon test: the unit sphere at the origin.
const HorizonSphere s_unitOccluder;

} // namespace

GeoPatch::GeoPatch(RefCountedPtr<GeoPatchContext> context, GeoPatchOwner* sphere, const vector3d& a,
                   const vector3d& b, const vector3d& c, const vector3d& d, int32_t depth, GeoPatchKey key)
    : m_context(std::move(context)), m_corners{a, b, c, d}, m_sphere(sphere),
      m_splitDistance(SplitDistance(depth, sphere->GetBodyType())), m_key(key), m_depth(depth) {
    // The centre starts on the unit sphere, and AcceptPatchData later lifts it to the ground's
    // height. This radius reaches the four corners only; BuildMesh replaces it.
    m_boundCentre = ((a + b + c + d) * 0.25).Normalized();
    for (const vector3d& corner : m_corners)
        m_boundRadius = std::max(m_boundRadius, (corner - m_boundCentre).Length());
    static constexpr double samples[5][2] = {{0.5, 0.5}, {0.2, 0.2}, {0.8, 0.8}, {0.8, 0.2}, {0.2, 0.8}};
    for (int i = 0; i < 5; ++i)
        m_horizonSamples[i] = {PatchDirection(m_corners, samples[i][0], samples[i][1]), 0.1 * m_boundRadius};
}

GeoPatch::~GeoPatch() {
    m_jobPending = false;
    for (auto& kid : m_kids)
        kid.reset();
    m_data.reset();
    m_job = Job::Handle(); // cancels a job still attached
}

// N depends on the order of the body type enumerators. At depth 3 with N = 5 the result is 5/8 *
// 5/3, about 1.04 sphere radii; from depth N on the second factor is 1. The clamp to at least 1
// keeps depth 0 from dividing by zero.
double GeoPatch::SplitDistance(int32_t depth, SystemBodyType::BodyType bodyType) {
    const int N = bodyType >= SystemBodyType::PLANET_ASTEROID ? 5 : 10;
    const int m = std::clamp(depth, 1, N);
    return (5.0 / std::ldexp(1.0, depth)) * (double(N) / m);
}

bool GeoPatch::IsVisible(const PatchFrustum& frustum, const vector3d& cameraPosition) const {
    const vector3d& p = m_boundCentre;
    for (const auto& plane : frustum.planes)
        if (plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3] + m_boundRadius < 0.0)
            return false;
    if (m_depth == 0)
        return true;
    const vector3d toCamera = cameraPosition - m_boundCentre;
    const double cosAngle = toCamera.Normalized().Dot(m_boundCentre.Normalized());
    // Below a cosine of 0.25 the camera is more than about 75 degrees from straight above the
    // patch, so the horizon may hide it. One visible sample keeps the patch; a camera inside the
    // bounding sphere skips the test.
    if (cosAngle < 0.25 && toCamera.LengthSqr() > m_boundRadius * m_boundRadius) {
        for (const HorizonSphere& sample : m_horizonSamples)
            if (s_unitOccluder.IsVisibleFrom(cameraPosition, sample))
                return true;
        return false;
    }
    return true;
}

void GeoPatch::LODUpdate(const vector3d& cameraPosition, const PatchFrustum& frustum) {
    if (m_jobPending)
        return;
    double distance = DBL_MAX; // a root always wants to split, at the lowest priority
    bool split = true;
    if (m_depth != 0) {
        distance = (cameraPosition - m_boundCentre).Length();
        // The strict comparison stops at the deepest level: with a limit of 3 a patch at depth 2
        // may still split, but its children at depth 3 may not.
        split = m_depth < std::min(m_sphere->GetMaxPatchDepth(), 15) && distance < m_splitDistance;
    }
    if (split) {
        // Children are updated whether in view or not, so that a tree the camera has left behind
        // still merges; only new splits need visibility.
        if (HasChildren()) {
            for (auto& kid : m_kids)
                kid->LODUpdate(cameraPosition, frustum);
        } else if (IsVisible(frustum, cameraPosition)) {
            RequestSplit(distance);
        }
        return;
    }
    if (HasChildren() && MayMergeChildren())
        for (auto& kid : m_kids)
            kid.reset();
}

// Dropping a waiting patch would cancel its job, so everything below must be idle. The sphere's
// list of split requests may also hold a raw pointer to a waiting patch.
bool GeoPatch::MayMergeChildren() const {
    for (const auto& kid : m_kids) {
        if (kid->m_jobPending)
            return false;
        if (kid->HasChildren())
            for (const auto& grandKid : kid->m_kids)
                if (!grandKid->SubtreeIdle())
                    return false;
    }
    return true;
}

bool GeoPatch::SubtreeIdle() const {
    if (m_jobPending)
        return false;
    if (HasChildren())
        for (const auto& kid : m_kids)
            if (!kid->SubtreeIdle())
                return false;
    return true;
}

void GeoPatch::RequestSplit(double distance) {
    m_jobPending = true;
    auto request = std::make_unique<QuadPatchRequest>(
        m_corners, m_boundCentre.Normalized(), m_depth, m_sphere->GetBodyPath(), m_key,
        GeoPatchContext::DataEdge(), GeoPatchContext::step, m_sphere->GetTerrain());
    m_sphere->AddQuadSplitRequest(distance, std::move(request), this);
}

void GeoPatch::RequestSinglePatch() {
    if (HasHeights())
        return;
    m_jobPending = true;
    auto request = std::make_unique<SinglePatchRequest>(
        m_corners, m_boundCentre.Normalized(), m_depth, m_sphere->GetBodyPath(), m_key,
        GeoPatchContext::DataEdge(), GeoPatchContext::step, m_sphere->GetTerrain());
    m_job = m_sphere->GetPatchJobQueue()->Queue(new SinglePatchJob(std::move(request)));
}

void GeoPatch::AttachJob(Job::Handle handle) {
    m_job = std::move(handle);
}

bool GeoPatch::AcceptPatchData(PatchResultData& record) {
    const int32_t n = GeoPatchContext::DataEdge();
    if (record.n != n || !record.heights)
        return false;
    m_data = std::make_unique<GeoPatchData>();
    m_data->heights = std::move(record.heights);
    m_data->normals = std::move(record.normals);
    m_data->colours = std::move(record.colours);
    m_data->n = n;
    const double* h = m_data->heights.get();
    // Heights are fractions of the sphere radius, read here at the grid's corners: for n = 9,
    // indices 8, 0, 72 and 80. A mean of 0.02 moves the centre from 1 to 1.02. The scaling is in
    // place, so taking data twice would apply it twice.
    m_boundCentre *= (h[n - 1] + h[0] + h[n * (n - 1)] + h[n * n - 1]) * 0.25 + 1.0;
    m_meshDirty = true;
    return true;
}

// Must start at the root of the key's face, as the face bits are not checked here. For depth 2 it
// reads the level 1 index at the root, then level 2 in that child; a merged branch gives null.
GeoPatch* GeoPatch::FindPatch(GeoPatchKey key, int32_t depth) {
    GeoPatch* patch = this;
    while (patch && patch->m_depth < depth)
        patch = patch->m_kids[key.ChildIndexAt(patch->m_depth + 1)].get();
    return patch;
}

void GeoPatch::AcceptSingleResult(SSingleSplitResult* result) {
    GeoPatch* patch = FindPatch(result->data.key, result->depth);
    // Only the patch that is waiting for its first data takes it.
    if (!patch || !patch->m_jobPending || patch->HasHeights()) {
        result->OnCancel();
        return;
    }
    if (!patch->AcceptPatchData(result->data)) {
        result->OnCancel();
        patch->m_jobPending = false;
        // RequestSinglePatch raises the flag again, so the return must follow: the line after this
        // block would take it down while the new job runs.
        patch->RequestSinglePatch(); // made for another grid size: ask again
        return;
    }
    patch->m_jobPending = false;
}

void GeoPatch::AcceptQuadResult(SQuadSplitResult* result) {
    GeoPatch* patch = FindPatch(result->data[0].key, result->depth);
    // Only a patch that asked for a split (and so has its own data) takes
    // children: a stale result after the roots were rebuilt finds a root
    // that is waiting for its first data, or not waiting at all.
    if (!patch || !patch->m_jobPending || !patch->HasHeights()) {
        result->OnCancel();
        return;
    }
    // All four records are checked before a child is made, so the patch ends with four children or
    // none. AcceptPatchData below then cannot refuse, which is why its result is ignored.
    for (const PatchResultData& d : result->data) {
        if (d.n != GeoPatchContext::DataEdge() || !d.heights) {
            result->OnCancel();
            patch->m_jobPending = false; // made for another grid size: ask again
            return;
        }
    }
    for (int i = 0; i < 4; ++i) {
        const PatchResultData& d = result->data[i];
        patch->m_kids[i] = std::make_unique<GeoPatch>(m_context, m_sphere, d.corners[0], d.corners[1],
                                                      d.corners[2], d.corners[3], patch->m_depth + 1, d.key);
    }
    for (int i = 0; i < 4; ++i)
        patch->m_kids[i]->AcceptPatchData(result->data[i]);
    patch->m_jobPending = false;
}

void GeoPatch::ReleaseRefusedRequest(GeoPatchKey key, int32_t depth) {
    GeoPatch* patch = FindPatch(key, depth);
    if (!patch || !patch->m_jobPending)
        return;
    patch->m_jobPending = false;
    patch->m_job = Job::Handle();
    // Other patches ask again through LODUpdate, but the sphere does not run that until every root
    // has heights, so a root without them must ask here.
    if (patch->m_depth == 0 && !patch->HasHeights())
        patch->RequestSinglePatch();
}

void GeoPatch::BuildMesh(Graphics::Renderer* renderer) {
    if (!m_meshDirty)
        return;
    m_meshDirty = false;
    if (!HasHeights() || !m_data->normals || !m_data->colours || !GeoPatchContext::indexBuffer)
        return;
    // The data grid gains a skirt vertex on each side: n = 9 gives 11 x 11 = 121 vertices, while
    // the step stays 1/8 across the data.
    const int e = m_data->n + 2;
    const double step = 1.0 / (m_data->n - 1);
    RefCountedPtr<Graphics::VertexBuffer> vertices(
        renderer->CreateVertexBuffer(Graphics::BUFFER_USAGE_STATIC, uint32_t(e * e), sizeof(GeoPatchVertex)));
    auto* out = reinterpret_cast<GeoPatchVertex*>(vertices->Map(Graphics::BUFFER_MAP_WRITE));
    // The vertices are relative to the bound centre, which DrawLeaf adds back in its transform.
    // The returned radius replaces the one taken from the corners, and culling uses it from here
    // on.
    m_boundRadius = FillPatchVertices(m_corners, m_boundCentre, *m_data, step, m_boundRadius, out);
    vertices->Unmap();
    const auto format = Graphics::VertexFormatDesc::FromAttribSet(Graphics::POSITION | Graphics::NORMAL |
                                                                  Graphics::DIFFUSE | Graphics::UV0);
    m_data->mesh.Reset(
        renderer->CreateMeshObject(format, vertices.Get(), GeoPatchContext::indexBuffer.Get()));
    m_data->normals.reset();
    m_data->colours.reset();
}

void GeoPatch::Render(Graphics::Renderer* renderer, const vector3d& cameraPosition,
                      const matrix4x4d& modelView, const PatchFrustum& frustum,
                      Graphics::Material* material) {
    // Building comes before the visibility test because it changes the radius that the test reads.
    // It also gives a split patch its own mesh, ready for a later merge.
    BuildMesh(renderer);
    if (!IsVisible(frustum, cameraPosition))
        return;
    if (HasChildren())
        RenderNearestFirst(m_kids, renderer, cameraPosition, modelView, frustum, material);
    else if (HasHeights())
        DrawLeaf(renderer, cameraPosition, modelView, material);
}

void GeoPatch::RenderNearestFirst(std::span<const std::unique_ptr<GeoPatch>> patches,
                                  Graphics::Renderer* renderer, const vector3d& cameraPosition,
                                  const matrix4x4d& modelView, const PatchFrustum& frustum,
                                  Graphics::Material* material) {
    std::array<std::pair<double, GeoPatch*>, 6> order;
    assert(patches.size() <= order.size());
    size_t count = 0;
    for (const auto& patch : patches)
        order[count++] = {(cameraPosition - patch->m_boundCentre).LengthSqr(), patch.get()};
    // Squared distances sort the same way as distances. The order holds among these siblings only,
    // not across the whole tree.
    std::sort(order.begin(), order.begin() + count,
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < count; ++i)
        order[i].second->Render(renderer, cameraPosition, modelView, frustum, material);
}

void GeoPatch::GatherVisibleLeaves(std::vector<std::pair<double, GeoPatch*>>& leaves,
                                   Graphics::Renderer* renderer, const vector3d& cameraPosition,
                                   const PatchFrustum& frustum) {
    BuildMesh(renderer);
    if (!IsVisible(frustum, cameraPosition))
        return;
    if (HasChildren()) {
        for (auto& kid : m_kids)
            kid->GatherVisibleLeaves(leaves, renderer, cameraPosition, frustum);
    } else if (HasHeights()) {
        leaves.emplace_back((cameraPosition - m_boundCentre).LengthSqr(), this);
    }
}

void GeoPatch::DrawLeaf(Graphics::Renderer* renderer, const vector3d& cameraPosition,
                        const matrix4x4d& modelView, Graphics::Material* material) {
    if (!HasHeights() || !m_data->mesh)
        return;
    // The large offset stays in double precision until it is relative to
    // the camera.
    matrix4x4d translate = matrix4x4d::Identity;
    // Near 1 a float moves in steps of about 1.2e-7, some 0.7 m on a body of 6000 km radius, so
    // the subtraction must come before the conversion to float.
    const vector3d offset = m_boundCentre - cameraPosition;
    translate[12] = offset.x;
    translate[13] = offset.y;
    translate[14] = offset.z;
    renderer->SetTransform(matrix4x4f::FromMatrix4x4(modelView * translate));
    frameTriangles += GeoPatchContext::triangleCount;
    frameCount += 1;
    // The frequency halves with each level, as the patch edge does: with a limit of 10, depth 7
    // gets 8 and depth 10 gets 1.
    const float frequency = float(std::ldexp(1.0, m_sphere->GetMaxPatchDepth() - m_depth));
    material->SetPushConstant(kPatchDetailFrequency, frequency);
    renderer->DrawMesh(m_data->mesh.Get(), material);
    renderer->GetStats().AddToStatCount(Graphics::Stats::STAT_PATCHES, 1);
}
