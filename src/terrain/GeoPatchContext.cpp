/*
 * Derives the grid shared by the terrain patches from one edge length and builds its index buffer.
 * edgeLength must be set before Setup, which works out the triangle count and spacing and, given a
 * renderer, calls GenerateIndices; that does nothing while builtEdgeLength still matches. Uninit
 * forgets both, so a later Setup builds afresh.
 */
#include "terrain/GeoPatchContext.h"

#include "core/Log.h"
#include "graphics/Renderer.h"
#include "terrain/TriangleOrderOptimizer.h"

#include <cstring>

int32_t GeoPatchContext::edgeLength = 0;
int32_t GeoPatchContext::triangleCount = 0;
double GeoPatchContext::step = 0.0;
int32_t GeoPatchContext::builtEdgeLength = -1;
RefCountedPtr<Graphics::IndexBuffer> GeoPatchContext::indexBuffer;

int32_t GeoPatchContext::EdgeLengthForDetail(int detail) {
    static constexpr int32_t dataEdges[] = {9, 17, 17, 33, 33};
    const int index = detail < 0 ? 0 : detail > 4 ? 4 : detail;
    return dataEdges[index] + 2;
}

void GeoPatchContext::Setup(Graphics::Renderer* renderer) {
    // An edge length of 11 gives 200 triangles and a step of 1/8: its 9 data vertices have 8 gaps
    // between them, and the skirt ring adds nothing to the 0..1 span.
    triangleCount = 2 * (edgeLength - 1) * (edgeLength - 1);
    step = 1.0 / (edgeLength - 3);
    if (renderer)
        GenerateIndices(renderer);
}

std::vector<uint32_t> GeoPatchContext::BuildIndexList(int32_t e) {
    std::vector<uint32_t> list;
    list.reserve(size_t(6) * (e - 1) * (e - 1));
    for (int32_t i = 0; i < e - 1; ++i) {
        for (int32_t j = 0; j < e - 1; ++j) {
            // Both triangles share the cell's diagonal and wind the same way. With e = 11 the
            // first cell gives 0, 1, 11 and 1, 12, 11.
            const uint32_t tri[6] = {uint32_t(i + e * j),           uint32_t(i + 1 + e * j),
                                     uint32_t(i + e * (j + 1)),     uint32_t(i + 1 + e * j),
                                     uint32_t(i + 1 + e * (j + 1)), uint32_t(i + e * (j + 1))};
            list.insert(list.end(), tri, tri + 6);
        }
    }
    TriangleOrderOptimizer optimizer;
    optimizer.cacheDecayPower = 1.5f;
    optimizer.lastTriangleScore = 0.75f;
    optimizer.valenceBoostScale = 2.0f;
    optimizer.valenceBoostPower = 0.5f;
    optimizer.Optimize(list.data(), int(list.size() / 3));
    return list;
}

void GeoPatchContext::GenerateIndices(Graphics::Renderer* renderer) {
    const int32_t e = edgeLength;
    if (e == builtEdgeLength)
        return;
    Log::InfoPrintf("GenerateIndices: triangles count = %i, mid indexes = %i, hi edges = %i\n",
                    2 * (e - 1) * (e - 1), 6 * (e - 3) * (e - 1), 3 * (e - 1));
    const std::vector<uint32_t> list = BuildIndexList(e);
    RefCountedPtr<Graphics::IndexBuffer> buffer(
        renderer->CreateIndexBuffer(uint32_t(list.size()), Graphics::BUFFER_USAGE_STATIC, true));
    uint32_t* out = buffer->Map(Graphics::BUFFER_MAP_WRITE);
    std::memcpy(out, list.data(), list.size() * sizeof(uint32_t));
    buffer->Unmap();
    indexBuffer = buffer;
    builtEdgeLength = e;
}

void GeoPatchContext::Uninit() {
    indexBuffer.Reset();
    builtEdgeLength = -1;
}
