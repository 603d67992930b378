/*
 * Maps body pointers to list places by linear probing: an entry sits in its home slot or the next
 * free one after it, wrapping at the end. At least half the slots stay empty, which is what ends
 * each probe.
 */
#include "ship/BodyPlaceIndex.h"

#include <algorithm>

void BodyPlaceIndex::Clear() {
    std::fill(m_slots.begin(), m_slots.end(), Slot());
    m_count = 0;
}

size_t BodyPlaceIndex::Home(const Body* body) const {
    // Fibonacci hashing: the high bits of the product mix every bit of the
    // address, whose low bits are all alike.
    const uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(body)) * 0x9E3779B97F4A7C15ull;
    // The mask replaces a division and works only while the size is a power of two.
    return size_t(h >> 32) & (m_slots.size() - 1);
}

void BodyPlaceIndex::Insert(const Body* body, uint32_t place) {
    // Tested before adding: with 16 slots the ninth body gives 18 > 16 and doubles the table. An
    // empty table grows here too.
    if ((m_count + 1) * 2 > m_slots.size())
        Grow();
    size_t i = Home(body);
    while (m_slots[i].body)
        i = (i + 1) & (m_slots.size() - 1);
    m_slots[i] = {body, place};
    m_count++;
}

int64_t BodyPlaceIndex::Find(const Body* body) const {
    if (m_slots.empty())
        return -1;
    for (size_t i = Home(body); m_slots[i].body; i = (i + 1) & (m_slots.size() - 1))
        if (m_slots[i].body == body)
            return m_slots[i].place;
    return -1;
}

void BodyPlaceIndex::Grow() {
    std::vector<Slot> old(std::max<size_t>(16, m_slots.size() * 2));
    old.swap(m_slots);
    // Insert counts the entries again as they move to their new homes.
    m_count = 0;
    for (const Slot& s : old)
        if (s.body)
            Insert(s.body, s.place);
}
