/*
 * Finds star systems for the sector map, either by part of a name or by closeness to a position.
 * The name search reads just the sectors already in m_sectorCache, while the position search asks
 * GetSector for each sector it needs, working outwards from the one that holds the position.
 */
#include "core/StringUtils.h"
#include "game/views/SectorMap.h"

#include <cstring>
#include <limits>
#include <strings.h>

namespace {

// Ignores case and accepts the pattern anywhere in the name. A pattern of length zero matches
// every name, as comparing no characters counts as equal.
bool NameMatches(const std::string& name, const std::string& pattern) {
    return strncasecmp(name.c_str(), pattern.c_str(), pattern.size()) == 0 ||
           StrCaseStr(name.c_str(), pattern.c_str()) != nullptr;
}

// Half-open box of sectors [lo, hi) per axis.
struct Box {
    int32_t lo[3];
    int32_t hi[3];
    // A box whose lo equals its hi contains nothing, which is how the search below starts with no
    // sector marked as done.
    bool Contains(int32_t x, int32_t y, int32_t z) const {
        return x >= lo[0] && x < hi[0] && y >= lo[1] && y < hi[1] && z >= lo[2] && z < hi[2];
    }
};

} // namespace

std::vector<SystemPath> SectorMap::SearchNearbyStarSystemsByName(const std::string& pattern) {
    std::vector<SystemPath> found;
    for (auto it = m_sectorCache->Begin(); it != m_sectorCache->End(); ++it) {
        for (const Sector::SystemRecord& record : it->second->systems) {
            bool matches = NameMatches(record.name, pattern);
            for (size_t i = 0; !matches && i < record.otherNames.size(); ++i)
                matches = NameMatches(record.otherNames[i], pattern);
            // Listed once, however many of its names match.
            if (matches)
                found.push_back(record.GetPath());
        }
    }
    return found;
}

SystemPath SectorMap::NearestSystemToPos(const vector3f& pos) {
    // Floor, not a plain cast, keeps negative positions in the right sector: -0.3 belongs to
    // sector -1, at 0.7 of its width.
    const int32_t s[3] = {int32_t(std::floor(pos.x)), int32_t(std::floor(pos.y)), int32_t(std::floor(pos.z))};
    const float local[3] = {(pos.x - float(s[0])) * Sector::SIZE, (pos.y - float(s[1])) * Sector::SIZE,
                            (pos.z - float(s[2])) * Sector::SIZE};
    const float none = std::numeric_limits<float>::max();
    float best = none;
    SystemPath result(0, 0, 0);

    Box box{{s[0], s[1], s[2]}, {s[0] + 1, s[1] + 1, s[2] + 1}};
    Box searched{{s[0], s[1], s[2]}, {s[0], s[1], s[2]}};
    // Scans the sectors of box that are not yet in searched, then marks the whole box as done.
    // Tells whether a system has been found so far, in this pass or an earlier one.
    const auto pass = [&]() {
        for (int32_t i = box.lo[0]; i < box.hi[0]; ++i)
            for (int32_t j = box.lo[1]; j < box.hi[1]; ++j)
                for (int32_t k = box.lo[2]; k < box.hi[2]; ++k) {
                    if (searched.Contains(i, j, k))
                        continue;
                    RefCountedPtr<Sector> sector = GetSector(i, j, k);
                    const float offset[3] = {float(i - s[0]) * Sector::SIZE, float(j - s[1]) * Sector::SIZE,
                                             float(k - s[2]) * Sector::SIZE};
                    for (const Sector::SystemRecord& record : sector->systems) {
                        const float dx = local[0] - offset[0] - record.pos.x;
                        const float dy = local[1] - offset[1] - record.pos.y;
                        const float dz = local[2] - offset[2] - record.pos.z;
                        const float d2 = dx * dx + dy * dy + dz * dz;
                        // Squared distances are compared, and of two equally near systems the
                        // first one met is kept.
                        if (d2 < best) {
                            best = d2;
                            result = record.GetPath();
                        }
                    }
                }
        searched = box;
        return best != none;
    };

    while (!pass()) {
        for (int a = 0; a < 3; ++a) {
            --box.lo[a];
            ++box.hi[a];
        }
        // The box is 1, 3, 5, 7 and then 9 sectors wide; at 11 the search gives up with a path
        // that names no system, so callers must check for that, as SectorView::Update does.
        if (box.hi[0] - box.lo[0] > 10)
            return SystemPath(0, 0, 0);
    }
    // A first hit need not be the nearest, since a system just across a face may be closer. Each
    // side nearer than the best hit gets one more layer: with the hit 3 away and a face 1 away, 1
    // is less than 9, so that side grows.
    bool moved = false;
    for (int a = 0; a < 3; ++a) {
        const float toLow = float(box.lo[a] - s[a]) * Sector::SIZE - local[a];
        const float toHigh = float(box.hi[a] - s[a]) * Sector::SIZE - local[a];
        if (toLow * toLow < best) {
            --box.lo[a];
            moved = true;
        }
        if (toHigh * toHigh < best) {
            ++box.hi[a];
            moved = true;
        }
    }
    if (moved)
        pass();
    return result;
}
