#include "game/views/NameSpread.h"

#include <algorithm>

namespace {

bool BoxesMeet(const NameSpread::Box& a, const NameSpread::Box& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

} // namespace

std::vector<NameSpread::Place> NameSpread::Spread(const std::vector<std::array<Box, 2>>& places) {
    std::vector<Place> chosen;
    std::vector<Box> taken;
    chosen.reserve(places.size());
    for (const std::array<Box, 2>& name : places) {
        Place place = Place::None;
        for (size_t i = 0; i < name.size() && place == Place::None; ++i) {
            const Box& box = name[i];
            if (std::none_of(taken.begin(), taken.end(),
                             [&box](const Box& t) { return BoxesMeet(box, t); })) {
                taken.push_back(box);
                place = i == 0 ? Place::First : Place::Second;
            }
        }
        chosen.push_back(place);
    }
    return chosen;
}
