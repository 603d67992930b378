/*
 * Paints one cube face in memory and passes it on. Create allocates the pixels, OnRun fills them
 * on a worker and moves them into a result, and OnFinish gives that result to the installed
 * receiver. The pixel buffer has one owner at each stage, so it is never copied.
 */
#include "terrain/GasGiantJobs.h"

#include "terrain/PatchGeometry.h"

#include <cstring>
#include <utility>

namespace GasGiantJobs {

namespace {

// Read in OnFinish, on the main thread, and not by the worker's code, so it has no lock.
TextureFaceReceiver s_receiver;

uint32_t PackRGBA(const Color3ub& c) {
    // Byte order r, g, b, a in memory.
    const uint8_t bytes[4] = {c.r, c.g, c.b, 255};
    uint32_t pixel;
    std::memcpy(&pixel, bytes, 4);
    return pixel;
}

} // namespace

std::unique_ptr<TextureFaceRequest> TextureFaceRequest::Create(const vector3d* corners,
                                                               const SystemPath& path, int32_t face,
                                                               int32_t size, RefCountedPtr<Terrain> terrain) {
    // A size of 1 would make the divisor in GenerateFaceTexture 0.
    if (size < 2 || !corners || !terrain)
        return nullptr;
    auto request = std::make_unique<TextureFaceRequest>();
    // Widened before multiplying, so that a large size doesn't overflow 32 bits.
    const size_t count = size_t(size) * size;
    request->pixels.reset(new uint32_t[count]);
    const uint32_t black = PackRGBA(Color3ub(0, 0, 0));
    for (size_t i = 0; i < count; ++i)
        request->pixels[i] = black;
    request->corners = corners;
    request->path = path;
    request->face = face;
    request->size = size;
    request->terrain = std::move(terrain);
    return request;
}

void GenerateFaceTexture(TextureFaceRequest& request) {
    const int n = request.size;
    // Divided rather than multiplied by 1 / (n - 1), so the last row and
    // column land on 1 exactly.
    const double last = n - 1;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // With n = 5, columns 0 to 4 give 0, 0.25, 0.5, 0.75 and 1.
            const double x = j / last;
            const double y = i / last;
            const vector3d p = PatchDirection(request.corners, x, y);
            request.pixels[size_t(i) * n + j] = PackRGBA(ColourBytes(request.terrain->GetColor(p, 0.0, p)));
        }
    }
}

void SetTextureFaceReceiver(TextureFaceReceiver receiver) {
    s_receiver = std::move(receiver);
}

SingleTextureFaceJob::SingleTextureFaceJob(std::unique_ptr<TextureFaceRequest> request)
    : m_request(std::move(request)) {}

void SingleTextureFaceJob::OnRun() {
    GenerateFaceTexture(*m_request);
    m_result = std::make_unique<TextureFaceResult>();
    m_result->face = m_request->face;
    // Leaves the request without pixels, so a job can run only once. The request itself stays, as
    // OnFinish still needs its path.
    m_result->pixels = std::move(m_request->pixels);
    m_result->size = m_request->size;
}

void SingleTextureFaceJob::OnFinish() {
    if (s_receiver)
        s_receiver(m_request->path, std::move(m_result));
    // Frees the result when no receiver is installed; after a handover the pointer is already
    // null.
    m_result.reset();
}

} // namespace GasGiantJobs
