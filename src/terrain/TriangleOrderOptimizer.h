#pragma once

#include <cstdint>
#include <vector>

// Reorders the triangles of an indexed triangle list so that consecutive
// triangles reuse vertices a 32-entry post-transform vertex cache still
// holds: the greedy method that scores vertices by their place in a simulated
// LRU cache and by how many triangles still wait for them, and always emits
// the best-scoring triangle. Each triangle keeps its vertex order (and so its
// winding). Used once per patch-context build on the main thread; one object
// serves one run at a time.
class TriangleOrderOptimizer {
public:
    // Tuning, set before Optimize.
    float cacheDecayPower = 1.5f;
    float lastTriangleScore = 0.75f;
    float valenceBoostScale = 2.0f;
    float valenceBoostPower = 0.5f;

    // Rewrites indices[0 .. 3 x triangleCount) in the new order. Returns 0 when
    // done, 2 for no triangles, 1 for an index of 2^31 - 1 or more (the value
    // that marks an empty cache entry); on 1 or 2 the indices are untouched.
    int Optimize(uint32_t* indices, int triangleCount);

private:
    static constexpr int CacheSize = 32;
    static constexpr int CacheEntries = 40;
    static constexpr uint32_t Empty = 0x7fffffff;

    struct Vertex {
        int32_t cachePos = -1;
        float score = 0.0f;
        int32_t totalTriangles = 0;
        int32_t remainingTriangles = 0;
        std::vector<int32_t> triangles;
        bool scoreValid = false;
    };
    struct Triangle {
        bool added = false;
        bool scoreValid = false;
        float score = 0.0f;
        uint32_t v[3] = {};
    };

    float VertexScore(const Vertex& v) const;
    int FullRescore();
    int PartialRescore();
    void Emit(int t);

    std::vector<Vertex> m_vertices;
    std::vector<Triangle> m_triangles;
    std::vector<int32_t> m_output;
    uint32_t m_cache[CacheEntries] = {};
};
