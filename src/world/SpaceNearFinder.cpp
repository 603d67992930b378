// The Space's distance-sorted body list and the proximity queries over it.

#include <algorithm>

#include "world/Body.h"
#include "world/Space.h"

namespace {

bool IsCraft(const Body* b) {
    return b->IsType(OBJECT_SHIP) || b->IsType(OBJECT_MISSILE);
}

} // namespace

void Space::BodyNearFinder::Prepare() {
    const FrameId root = m_space->GetRootFrame();
    auto byDistance = [](const Entry& a, const Entry& b) { return a.distance < b.distance; };
    const std::vector<Body*>& bodies = m_space->GetBodies();
    if (m_listVersion != m_space->m_bodiesVersion || m_bodyDist.size() != bodies.size()) {
        m_bodyDist.clear();
        for (size_t i = 0; i < bodies.size(); i++)
            m_bodyDist.push_back(
                {bodies[i], bodies[i]->GetPositionRelTo(root).Length(), uint32_t(i), IsCraft(bodies[i])});
        std::sort(m_bodyDist.begin(), m_bodyDist.end(), byDistance);
        m_listVersion = m_space->m_bodiesVersion;
        m_craftListed = false;
        return;
    }
    // The same bodies as last step, which moved little: the old order is
    // nearly sorted, and an insertion sort fixes it in about linear time.
    // Should it need far more moves, a full sort takes over. The bodies are
    // read in the list's order, the order they were made and lie in memory,
    // not in the sorted order, which hops between them.
    m_listDist.resize(bodies.size());
    for (size_t i = 0; i < bodies.size(); i++)
        m_listDist[i] = bodies[i]->GetPositionRelTo(root).Length();
    for (Entry& entry : m_bodyDist)
        entry.distance = m_listDist[entry.index];
    size_t budget = 8 * m_bodyDist.size() + 64;
    for (size_t i = 1; i < m_bodyDist.size() && budget != 0; i++) {
        const Entry entry = m_bodyDist[i];
        size_t j = i;
        while (j > 0 && entry.distance < m_bodyDist[j - 1].distance) {
            m_bodyDist[j] = m_bodyDist[j - 1];
            j--;
            if (--budget == 0)
                break;
        }
        m_bodyDist[j] = entry;
    }
    if (budget == 0)
        std::sort(m_bodyDist.begin(), m_bodyDist.end(), byDistance);
    m_craftListed = false;
}

void Space::BodyNearFinder::ListCraft() {
    if (m_craftListed)
        return;
    m_craftListed = true;
    m_craft.clear();
    m_craftDist.clear();
    for (const Entry& entry : m_bodyDist)
        if (entry.craft) {
            m_craft.push_back(entry.body);
            m_craftDist.push_back(entry.distance);
        }
}

std::vector<Body*> Space::BodyNearFinder::GetBodiesMaybeNear(const vector3d& pos, double dist) {
    m_nearBodies.clear();
    const double e = pos.Length();
    auto lo = std::lower_bound(m_bodyDist.begin(), m_bodyDist.end(), e - dist,
                               [](const Entry& entry, double v) { return entry.distance < v; });
    auto hi = std::upper_bound(lo, m_bodyDist.end(), e + dist,
                               [](double v, const Entry& entry) { return v < entry.distance; });
    for (auto it = lo; it != hi; ++it)
        m_nearBodies.push_back(it->body);
    return m_nearBodies;
}

std::vector<Body*> Space::BodyNearFinder::GetBodiesMaybeNear(const Body* b, double dist) {
    return GetBodiesMaybeNear(b->GetPositionRelTo(m_space->GetRootFrame()), dist);
}

std::span<Body* const> Space::BodyNearFinder::GetCraftMaybeNear(const vector3d& pos, double dist) {
    ListCraft();
    const double e = pos.Length();
    const auto lo = std::lower_bound(m_craftDist.begin(), m_craftDist.end(), e - dist);
    const auto hi = std::upper_bound(lo, m_craftDist.end(), e + dist);
    const size_t first = size_t(lo - m_craftDist.begin());
    return std::span<Body* const>(m_craft.data() + first, size_t(hi - lo));
}

std::span<Body* const> Space::BodyNearFinder::GetCraftMaybeNear(const Body* b, double dist) {
    return GetCraftMaybeNear(b->GetPositionRelTo(m_space->GetRootFrame()), dist);
}
