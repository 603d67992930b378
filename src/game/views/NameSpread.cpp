#include "game/views/NameSpread.h"

#include <algorithm>

namespace {

bool BoxesMeet(const NameSpread::Box& a, const NameSpread::Box& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

} // namespace

std::vector<bool> NameSpread::Spread(const std::vector<Box>& boxes) {
    std::vector<bool> shown;
    std::vector<Box> taken;
    shown.reserve(boxes.size());
    for (const Box& box : boxes) {
        const bool free =
            std::none_of(taken.begin(), taken.end(), [&box](const Box& t) { return BoxesMeet(box, t); });
        if (free)
            taken.push_back(box);
        shown.push_back(free);
    }
    return shown;
}
