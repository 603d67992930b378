#pragma once

#include "core/Job.h"
#include "core/RefCounted.h"
#include "core/Vector3.h"
#include "galaxy/SystemPath.h"
#include "terrain/Terrain.h"

#include <cstdint>
#include <functional>
#include <memory>

// Background jobs that paint the six faces of a gas giant's cube texture
// from its colour fractal.
namespace GasGiantJobs {

// One face to paint on a worker. Made on the main thread; the job owns it.
struct TextureFaceRequest {
    // A request for a size x size face, its pixels opaque black; null when
    // size is below 2 (a face needs its two edges) or the terrain is null.
    // corners: the face's four corners A, B, C, D in the gas giant's static
    // face table (not owned; must outlive the job).
    static std::unique_ptr<TextureFaceRequest> Create(const vector3d* corners, const SystemPath& path,
                                                      int32_t face, int32_t size,
                                                      RefCountedPtr<Terrain> terrain);

    // size x size RGBA pixels (bytes r, g, b, a), row along y.
    std::unique_ptr<uint32_t[]> pixels;
    const vector3d* corners = nullptr;
    SystemPath path;
    int32_t face = 0;
    int32_t size = 0;
    RefCountedPtr<Terrain> terrain;
};

struct TextureFaceResult {
    int32_t face = 0;
    std::unique_ptr<uint32_t[]> pixels;
    int32_t size = 0;
};

// Fills the request's pixels: the pixel (row i, column j) takes the colour
// at the face direction of x = j / (size - 1), y = i / (size - 1), so the
// first and last rows and columns lie exactly on the cube's edges and
// neighbouring faces repeat the edge colours.
void GenerateFaceTexture(TextureFaceRequest& request);

// Receiver of finished faces, installed by the gas giants at start-up and
// called on the main thread with the body's path; it owns the result from
// then on (the default, with nothing installed, frees it).
using TextureFaceReceiver = std::function<void(const SystemPath&, std::unique_ptr<TextureFaceResult>)>;
void SetTextureFaceReceiver(TextureFaceReceiver receiver);

// One face on a worker (OnRun); OnFinish hands the result to the receiver on
// the main thread. A cancelled job frees its pixels with its request. The
// request must come from TextureFaceRequest::Create (not null).
class SingleTextureFaceJob : public Job {
public:
    explicit SingleTextureFaceJob(std::unique_ptr<TextureFaceRequest> request);
    void OnRun() override;
    void OnFinish() override;

private:
    std::unique_ptr<TextureFaceRequest> m_request;
    std::unique_ptr<TextureFaceResult> m_result;
};

} // namespace GasGiantJobs
