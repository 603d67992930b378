#pragma once

#include "core/RefCounted.h"
#include "graphics/VertexBuffer.h"

#include <cstdint>
#include <vector>

namespace Graphics {
class Renderer;
}

// The mesh layout every terrain patch of every sphere shares: a square grid
// of edgeLength x edgeLength vertices whose outer ring is a skirt, so a
// patch's data grid has edgeLength - 2 vertices per edge spanning 0..1, and
// one index buffer for all patch meshes. One instance at a time, made by the
// sphere's start-up and again at every planet-detail change, and referenced
// by every patch; the layout itself is class-wide. Main thread only: jobs
// copy the values into their requests.
class GeoPatchContext : public RefCounted {
public:
    // Set before Setup (11, 19 or 35).
    static int32_t edgeLength;
    // 2 (edgeLength - 1)^2.
    static int32_t triangleCount;
    // 1 / (edgeLength - 3): spacing of the data grid.
    static double step;
    // Edge length of the current index buffer; -1 before the first.
    static int32_t builtEdgeLength;
    // 32-bit indices of the patch mesh, built once per edge length.
    static RefCountedPtr<Graphics::IndexBuffer> indexBuffer;

    // The edge length for a planet detail level: the data edges 9, 17, 17,
    // 33, 33 plus the skirt ring (levels above 4 use 33, below 0 use 9).
    static int32_t EdgeLengthForDetail(int detail);

    // Derives triangleCount and step from edgeLength, then the index buffer
    // when a renderer is given (without one, only jobs and trees can run).
    static void Setup(Graphics::Renderer* renderer);
    // Builds the index buffer unless it is already built for edgeLength.
    static void GenerateIndices(Graphics::Renderer* renderer);
    // Releases the index buffer; before the graphics context goes.
    static void Uninit();

    // The patch mesh's triangles for edge length e, in vertex-cache order.
    static std::vector<uint32_t> BuildIndexList(int32_t e);

    // Vertices per edge of a patch's data grid.
    static int32_t DataEdge() { return edgeLength - 2; }
};
