/*
 * Reorders a triangle list greedily while simulating the vertex cache. Optimize copies the indices
 * into vertex and triangle tables and takes its first triangle from FullRescore. It then
 * alternates Emit, which updates the cache, with PartialRescore, which looks only at waiting
 * triangles that touch a cached vertex; when there are none, FullRescore searches the whole list
 * again. The caller's array is overwritten only at the end, from the copy in m_triangles.
 */
#include "terrain/TriangleOrderOptimizer.h"

#include <algorithm>
#include <cmath>

int TriangleOrderOptimizer::Optimize(uint32_t* indices, int triangleCount) {
    if (triangleCount <= 0 || !indices)
        return 2;
    const size_t indexCount = size_t(triangleCount) * 3;
    // Check every index before the vertex table is sized from the largest.
    uint32_t largest = 0;
    for (size_t i = 0; i < indexCount; ++i) {
        if (indices[i] >= Empty)
            return 1;
        largest = std::max(largest, indices[i]);
    }

    m_vertices.assign(size_t(largest) + 1, Vertex());
    m_triangles.assign(size_t(triangleCount), Triangle());
    for (int t = 0; t < triangleCount; ++t)
        for (int k = 0; k < 3; ++k)
            m_triangles[t].v[k] = indices[3 * size_t(t) + k];
    std::fill(std::begin(m_cache), std::end(m_cache), Empty);
    m_output.clear();
    m_output.reserve(size_t(triangleCount));

    // Counts go by corner: a triangle that names a vertex twice is listed there twice, matching
    // the two removals Emit makes.
    for (size_t i = 0; i < indexCount; ++i) {
        Vertex& v = m_vertices[indices[i]];
        ++v.totalTriangles;
        ++v.remainingTriangles;
        v.triangles.push_back(int32_t(i / 3));
    }

    int best = FullRescore();
    while (m_output.size() < size_t(triangleCount) && best >= 0) {
        Emit(best);
        bool met = false;
        for (int e = 0; e < CacheSize; ++e) {
            if (m_cache[e] == Empty)
                continue;
            const Vertex& v = m_vertices[m_cache[e]];
            for (int k = 0; k < v.remainingTriangles; ++k) {
                Triangle& tri = m_triangles[v.triangles[k]];
                // The last Emit moved cache positions, so the scores of these triangles and of all
                // their corners, cached or not, must be computed afresh.
                tri.scoreValid = false;
                for (uint32_t w : tri.v)
                    m_vertices[w].scoreValid = false;
                met = true;
            }
        }
        best = met ? PartialRescore() : FullRescore();
    }

    for (size_t o = 0; o < m_output.size(); ++o)
        for (int k = 0; k < 3; ++k)
            indices[3 * o + k] = m_triangles[m_output[o]].v[k];
    return 0;
}

float TriangleOrderOptimizer::VertexScore(const Vertex& v) const {
    // Returning early also keeps zero out of the negative power below, which would be infinite.
    if (v.remainingTriangles <= 0)
        return -1.0f;
    float score = 0.0f;
    if (v.cachePos >= 0) {
        if (v.cachePos < 3)
            score = lastTriangleScore;
        else
            score = std::pow(1.0f - float(v.cachePos - 3) * 0.03448276f, cacheDecayPower);
    }
    // Few waiting triangles raise the score: with the default tuning one adds 2.0 and four add
    // 1.0. A vertex at cache position 3 with four waiting thus scores 1.0 + 1.0 = 2.0.
    return score + valenceBoostScale * std::pow(float(v.remainingTriangles), -valenceBoostPower);
}

int TriangleOrderOptimizer::FullRescore() {
    for (Vertex& v : m_vertices)
        v.score = VertexScore(v);
    int best = -1;
    float bestScore = 0.0f;
    for (size_t t = 0; t < m_triangles.size(); ++t) {
        Triangle& tri = m_triangles[t];
        if (tri.added)
            continue;
        tri.score = m_vertices[tri.v[0]].score + m_vertices[tri.v[1]].score + m_vertices[tri.v[2]].score;
        // Testing best < 0 lets the first waiting triangle win whatever its score; on a tie the
        // lower index stays.
        if (best < 0 || tri.score > bestScore) {
            best = int(t);
            bestScore = tri.score;
        }
    }
    return best;
}

int TriangleOrderOptimizer::PartialRescore() {
    int best = -1;
    float bestScore = 0.0f;
    for (int e = 0; e < CacheSize; ++e) {
        if (m_cache[e] == Empty)
            continue;
        const Vertex& cached = m_vertices[m_cache[e]];
        for (int k = 0; k < cached.remainingTriangles; ++k) {
            const int t = cached.triangles[k];
            Triangle& tri = m_triangles[t];
            // A triangle can be reached through up to three cached vertices; the flags make sure
            // its score is computed once per round.
            if (!tri.scoreValid) {
                float sum = 0.0f;
                for (uint32_t w : tri.v) {
                    Vertex& v = m_vertices[w];
                    if (!v.scoreValid) {
                        v.score = VertexScore(v);
                        v.scoreValid = true;
                    }
                    sum += v.score;
                }
                tri.score = sum;
                tri.scoreValid = true;
            }
            if (best < 0 || tri.score > bestScore) {
                best = t;
                bestScore = tri.score;
            }
        }
    }
    return best;
}

void TriangleOrderOptimizer::Emit(int t) {
    // Positions are cleared first and written again at the end, so a vertex pushed past entry 31
    // is left with -1.
    for (int e = 0; e < CacheSize; ++e)
        if (m_cache[e] != Empty)
            m_vertices[m_cache[e]].cachePos = -1;

    Triangle& tri = m_triangles[t];
    if (!tri.added) {
        for (uint32_t w : tri.v) {
            // Moves w to the front: A, B, C becomes C, A, B when C is used. The last entry need
            // not be searched, because the shift to the right drops it anyway.
            for (int i = 0; i < CacheEntries - 1; ++i) {
                if (m_cache[i] == w) {
                    std::copy(m_cache + i + 1, m_cache + CacheEntries, m_cache + i);
                    break;
                }
            }
            std::copy_backward(m_cache, m_cache + CacheEntries - 1, m_cache + CacheEntries);
            m_cache[0] = w;

            Vertex& v = m_vertices[w];
            --v.remainingTriangles;
            // Moving t to the back keeps the waiting triangles in the first remainingTriangles
            // places, the range both rescoring loops rely on.
            auto it = std::find(v.triangles.begin(), v.triangles.end(), t);
            if (it != v.triangles.end())
                v.triangles.erase(it);
            v.triangles.push_back(t);
        }
        m_output.push_back(t);
        tri.added = true;
    }

    for (int e = 0; e < CacheSize; ++e)
        if (m_cache[e] != Empty)
            m_vertices[m_cache[e]].cachePos = e;
}
