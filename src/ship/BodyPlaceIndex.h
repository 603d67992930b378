#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Body;

// The place of each body in a list, by body: an open-addressing table of
// pointers, which the radar asks once per contact each step (a node-based
// map costs a division and a pointer chase per look-up). The bodies are not
// owned. Main thread only.
class BodyPlaceIndex {
public:
    void Clear();
    // Adds a body that is not in the index yet.
    void Insert(const Body* body, uint32_t place);
    // The body's place, or -1 when it is not in the index.
    int64_t Find(const Body* body) const;

private:
    struct Slot {
        const Body* body = nullptr;
        uint32_t place = 0;
    };
    size_t Home(const Body* body) const;
    void Grow();

    // A power of two in size, at most half full.
    std::vector<Slot> m_slots;
    size_t m_count = 0;
};
