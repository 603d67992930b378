/*
 * Computes the heights, normals and colours of terrain patches on a worker and hands them over on
 * the main thread. Both job kinds take the same path: BorderedGrid samples one grid with a spare
 * rim, GenerateChild reads a patch out of it into the request's arrays, and TakeArrays moves those
 * into a result. The single job makes one patch from a grid n + 2 wide, the quad job four children
 * from one grid 2n + 1 wide. OnRun has to finish before OnFinish, which gives the result away.
 */
#include "terrain/PatchJobs.h"

#include "terrain/PatchGeometry.h"

#include <utility>

// Drops the arrays only; key, corners and n stay readable. Resetting an empty pointer does
// nothing, so a call after the arrays were moved out has no effect.
void PatchResultData::Free() {
    heights.reset();
    normals.reset();
    colours.reset();
}

void SQuadSplitResult::OnCancel() {
    for (PatchResultData& d : data)
        d.Free();
}

PatchRequest::PatchRequest(const vector3d corners_[4], const vector3d& centre_, int32_t depth_,
                           const SystemPath& path_, GeoPatchKey key_, int32_t n_, double step_,
                           RefCountedPtr<Terrain> terrain_)
    : corners{corners_[0], corners_[1], corners_[2], corners_[3]}, centre(centre_), depth(depth_),
      path(path_), key(key_), n(n_), step(step_), terrain(std::move(terrain_)) {}

// Widening n first keeps the product out of 32-bit arithmetic. The heights start indeterminate,
// and GenerateChild has to write all n * n of them.
PatchArrays::PatchArrays(int32_t n)
    : heights(new double[size_t(n) * n]), normals(new vector3f[size_t(n) * n]),
      colours(new Color3ub[size_t(n) * n]()) {}

SinglePatchRequest::SinglePatchRequest(const vector3d corners_[4], const vector3d& centre_, int32_t depth_,
                                       const SystemPath& path_, GeoPatchKey key_, int32_t n_, double step_,
                                       RefCountedPtr<Terrain> terrain_)
    : PatchRequest(corners_, centre_, depth_, path_, key_, n_, step_, std::move(terrain_)), out(n_),
      borderHeights(new double[size_t(n_ + 2) * (n_ + 2)]),
      borderVertices(new vector3d[size_t(n_ + 2) * (n_ + 2)]) {}

QuadPatchRequest::QuadPatchRequest(const vector3d corners_[4], const vector3d& centre_, int32_t depth_,
                                   const SystemPath& path_, GeoPatchKey key_, int32_t n_, double step_,
                                   RefCountedPtr<Terrain> terrain_)
    : PatchRequest(corners_, centre_, depth_, path_, key_, n_, step_, std::move(terrain_)),
      out{PatchArrays(n_), PatchArrays(n_), PatchArrays(n_), PatchArrays(n_)},
      borderHeights(new double[size_t(2 * n_ + 1) * (2 * n_ + 1)]),
      borderVertices(new vector3d[size_t(2 * n_ + 1) * (2 * n_ + 1)]) {}

namespace {

// Fills a W x W grid, one sample outside the patch on every side, at spacing
// s, with the surface points (direction times height + 1) and their heights:
// one terrain call for the whole grid.
void BorderedGrid(const PatchRequest& req, int W, double s, vector3d* vertices, double* heights) {
    for (int r = -1; r <= W - 2; ++r)
        for (int q = -1; q <= W - 2; ++q)
            vertices[(r + 1) * W + (q + 1)] = PatchDirection(req.corners, q * s, r * s);
    // The vertices must still be unit directions here. The loop below then makes them surface
    // points: a height of 0.01 gives a length of 1.01.
    req.terrain->GetHeights(vertices, heights, size_t(W) * W);
    for (int i = 0; i < W * W; ++i)
        vertices[i] *= heights[i] + 1.0;
}

// One patch of the grid at offset (ox, oy): heights, normals from the
// neighbouring grid points and colours at the patch's own parameters.
void GenerateChild(const PatchRequest& req, int W, int ox, int oy, const vector3d corners[4],
                   const vector3d* V, const double* borderHeights, PatchArrays& out) {
    const int n = req.n;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // The + 1 terms step over the rim. For the second child of a quad with n = 5 (W = 11,
            // ox = 4, oy = 0), i = j = 0 gives 1 * 11 + 5 = 16.
            const int g = (oy + 1 + i) * W + (ox + 1 + j);
            const double h = borderHeights[g];
            // Differences across the sample along x, then along y; swapping the two would flip the
            // normal. The rim gives edge samples a neighbour on both sides, and children that
            // share an edge read the same grid points there, so their normals agree.
            const vector3d normal = (V[g + 1] - V[g - 1]).Cross(V[g + W] - V[g - W]).Normalized();
            out.heights[i * n + j] = h;
            out.normals[i * n + j] = vector3f(float(normal.x), float(normal.y), float(normal.z));
            const vector3d p = PatchDirection(corners, j * req.step, i * req.step);
            out.colours[i * n + j] = ColourBytes(req.terrain->GetColor(p, h, normal));
        }
    }
}

void TakeArrays(PatchArrays& from, PatchResultData& to, const vector3d corners[4], GeoPatchKey key,
                int32_t n) {
    // Leaves the request's arrays null, so a request serves one OnRun only.
    to.heights = std::move(from.heights);
    to.normals = std::move(from.normals);
    to.colours = std::move(from.colours);
    for (int i = 0; i < 4; ++i)
        to.corners[i] = corners[i];
    to.key = key;
    to.n = n;
}

} // namespace

SinglePatchJob::SinglePatchJob(std::unique_ptr<SinglePatchRequest> request) : m_request(std::move(request)) {}

SinglePatchJob::~SinglePatchJob() {
    // Non-null only when OnRun ran and OnFinish did not, since OnFinish releases the pointer.
    if (m_result)
        m_result->OnCancel();
}

void SinglePatchJob::OnRun() {
    SinglePatchRequest& req = *m_request;
    const int W = req.n + 2;
    BorderedGrid(req, W, req.step, req.borderVertices.get(), req.borderHeights.get());
    GenerateChild(req, W, 0, 0, req.corners, req.borderVertices.get(), req.borderHeights.get(), req.out);
    m_result = std::make_unique<SSingleSplitResult>(req.key.Face(), req.depth);
    TakeArrays(req.out, m_result->data, req.corners, req.key.WithChild(req.depth + 1, 0), req.n);
}

void SinglePatchJob::OnFinish() {
    PatchResultReceivers::Deliver(m_request->path, m_result.release());
}

QuadPatchJob::QuadPatchJob(std::unique_ptr<QuadPatchRequest> request) : m_request(std::move(request)) {}

QuadPatchJob::~QuadPatchJob() {
    if (m_result)
        m_result->OnCancel();
}

void QuadPatchJob::OnRun() {
    QuadPatchRequest& req = *m_request;
    const int n = req.n;
    // Children share the middle row and column, so the parent spans 2n - 1 samples, plus one rim
    // sample at each end: n = 5 gives 9 + 2 = 11.
    const int W = 2 * n + 1;
    BorderedGrid(req, W, req.step * 0.5, req.borderVertices.get(), req.borderHeights.get());

    const vector3d* c = req.corners;
    const vector3d mAB = (c[0] + c[1]).Normalized(), mBC = (c[1] + c[2]).Normalized();
    const vector3d mCD = (c[2] + c[3]).Normalized(), mDA = (c[3] + c[0]).Normalized();
    const vector3d M = req.centre.Normalized();
    // Child i keeps the parent's corner i in slot i, so winding and the x and y directions carry
    // over. The offsets and the child keys below rely on this order.
    const vector3d kids[4][4] = {
        {c[0], mAB, M, mDA}, {mAB, c[1], mBC, M}, {M, mBC, c[2], mCD}, {mDA, M, mCD, c[3]}};
    // The step is n - 1 because the last column of one child is the first of the next: with n = 5,
    // column 4 at half spacing 0.125 lies at x = 0.5.
    const int offsets[4][2] = {{0, 0}, {n - 1, 0}, {n - 1, n - 1}, {0, n - 1}};

    m_result = std::make_unique<SQuadSplitResult>(req.key.Face(), req.depth);
    for (int i = 0; i < 4; ++i) {
        GenerateChild(req, W, offsets[i][0], offsets[i][1], kids[i], req.borderVertices.get(),
                      req.borderHeights.get(), req.out[i]);
        TakeArrays(req.out[i], m_result->data[i], kids[i], req.key.WithChild(req.depth + 1, i), n);
    }
}

void QuadPatchJob::OnFinish() {
    PatchResultReceivers::Deliver(m_request->path, m_result.release());
}
