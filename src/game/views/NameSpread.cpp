#include "game/views/NameSpread.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace {

bool BoxesMeet(const NameSpread::Box& a, const NameSpread::Box& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// The boxes taken so far, found by the square cells of the screen they
// cover, so that a place is checked only against the boxes near it: a view
// of a crowded sector has thousands of stars and names.
class TakenBoxes {
public:
    explicit TakenBoxes(const std::vector<NameSpread::Box>& boxes) {
        for (const NameSpread::Box& box : boxes)
            Add(box);
    }

    void Add(const NameSpread::Box& box) {
        const size_t index = m_boxes.size();
        m_boxes.push_back(box);
        ForCells(box, [this, index](int64_t key) {
            m_cells[key].push_back(index);
            return false;
        });
    }

    bool Meets(const NameSpread::Box& box) const {
        return ForCells(box, [this, &box](int64_t key) {
            const auto cell = m_cells.find(key);
            return cell != m_cells.end() &&
                   std::any_of(cell->second.begin(), cell->second.end(),
                               [this, &box](size_t i) { return BoxesMeet(box, m_boxes[i]); });
        });
    }

private:
    static constexpr float CellSize = 64.0f;
    // Cells far off screen are folded into the outermost ones (a name there
    // is not seen), which keeps the count of cells a box covers small.
    static int32_t Cell(float v) {
        const float c = std::floor(v / CellSize);
        return c > -64.0f ? (c < 192.0f ? int32_t(c) : 192) : -64;
    }

    // Calls `visit` with each cell the box covers until it answers true.
    template <typename Visit>
    static bool ForCells(const NameSpread::Box& box, Visit visit) {
        for (int32_t y = Cell(box.y0); y <= Cell(box.y1); ++y)
            for (int32_t x = Cell(box.x0); x <= Cell(box.x1); ++x)
                if (visit((int64_t(y) << 32) | uint32_t(x)))
                    return true;
        return false;
    }

    std::vector<NameSpread::Box> m_boxes;
    std::unordered_map<int64_t, std::vector<size_t>> m_cells;
};

} // namespace

std::vector<int> NameSpread::Spread(const std::vector<std::vector<Box>>& places,
                                    const std::vector<Box>& marks) {
    std::vector<int> chosen;
    chosen.reserve(places.size());
    TakenBoxes taken(marks);
    for (const std::vector<Box>& boxes : places) {
        const auto free =
            std::find_if(boxes.begin(), boxes.end(), [&taken](const Box& box) { return !taken.Meets(box); });
        if (free == boxes.end()) {
            chosen.push_back(-1);
            continue;
        }
        taken.Add(*free);
        chosen.push_back(int(free - boxes.begin()));
    }
    return chosen;
}
