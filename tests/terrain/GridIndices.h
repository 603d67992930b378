#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

// Two triangles per cell of an n x n vertex grid, rows in order.
inline std::vector<uint32_t> GridIndices(uint32_t n) {
    std::vector<uint32_t> out;
    for (uint32_t y = 0; y + 1 < n; ++y)
        for (uint32_t x = 0; x + 1 < n; ++x) {
            const uint32_t a = y * n + x, b = a + 1, c = a + n, d = c + 1;
            out.insert(out.end(), {a, c, b, b, c, d});
        }
    return out;
}

// Vertex transforms a FIFO post-transform cache of the given size misses.
inline size_t FifoMisses(const std::vector<uint32_t>& indices, size_t size) {
    std::deque<uint32_t> fifo;
    size_t misses = 0;
    for (uint32_t i : indices) {
        bool hit = false;
        for (uint32_t v : fifo)
            hit |= v == i;
        if (hit)
            continue;
        ++misses;
        fifo.push_back(i);
        if (fifo.size() > size)
            fifo.pop_front();
    }
    return misses;
}
