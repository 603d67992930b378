#include "game/views/BackgroundStarTasks.h"

#include "galaxy/GalaxyGenerator.h"
#include "galaxy/Sector.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace Background {

SampleStarsTask::SampleStarsTask(uint32_t first, uint32_t last, RefCountedPtr<Galaxy> galaxy,
                                 const SampleLimits& limits, int64_t quota, StarSample* out,
                                 double* brightness)
    : Task(TaskRange{first, last}), m_galaxy(std::move(galaxy)), m_limits(limits), m_quota(quota), m_out(out),
      m_brightness(brightness) {}

void SampleStarsTask::OnExecute(TaskRange range) {
    const SampleLimits& L = m_limits;
    const SystemPath& here = L.path;
    RefCountedPtr<GalaxyGenerator> generator = m_galaxy->GetGenerator();
    auto held = [this] { return int64_t(m_out->positions.size()); };
    for (int dx = L.lowest; dx <= L.highest && held() < m_quota; dx++) {
        for (int dy = L.lowest; dy <= L.highest && held() < m_quota; dy++) {
            for (int dz = int(range.first) + L.lowest; dz <= int(range.last) + L.lowest && held() < m_quota;
                 dz++) {
                if (int64_t(dx * dx + dy * dy + dz * dz) * 64 >= L.radiusSqr)
                    continue;
                RefCountedPtr<Sector> sector = generator->BuildSector(
                    m_galaxy, SystemPath(here.sectorX + dx, here.sectorY + dy, here.sectorZ + dz), nullptr);
                const int64_t n = std::min<int64_t>(int64_t(sector->systems.size()), m_quota - held());
                for (int64_t i = 0; i < n; i++) {
                    const Sector::SystemRecord& s = sector->systems[size_t(i)];
                    const vector3f offset(float(here.sectorX * 8) - (float(s.sx * 8) + s.pos.x),
                                          float(here.sectorY * 8) - (float(s.sy * 8) + s.pos.y),
                                          float(here.sectorZ * 8) - (float(s.sz * 8) + s.pos.z));
                    const float d2 = offset.LengthSqr();
                    // The current system itself has no direction.
                    if (d2 >= float(L.radiusSqr) || d2 <= 0.0f)
                        continue;
                    double lum = 0;
                    double r = 0, g = 0, b = 0;
                    for (uint32_t k = 0; k < s.numStars && k < 4; k++)
                        lum += StarLuminosity(s.starType[k]);
                    for (uint32_t k = 0; k < s.numStars && k < 4; k++) {
                        const Color4ub c = StarColour(s.starType[k]);
                        const double w = lum > 0 ? StarLuminosity(s.starType[k]) / lum : 1.0;
                        r += c.r * w, g += c.g * w, b += c.b * w;
                    }
                    auto channel = [](double v, uint8_t lo, uint8_t hi) {
                        return std::clamp(uint8_t(std::min(v, 255.0)), lo, hi);
                    };
                    const Color4ub colour(channel(r, L.lowColour.r, L.highColour.r),
                                          channel(g, L.lowColour.g, L.highColour.g),
                                          channel(b, L.lowColour.b, L.highColour.b), 255);
                    const float d = std::sqrt(d2);
                    m_out->positions.push_back(offset / d * 1000.0f);
                    m_out->colours.push_back(colour);
                    m_out->sizes.push_back(lum > 0 ? float(std::log(lum / (4 * M_PI * double(d2)))) : 0.0f);
                }
            }
        }
    }
    const size_t n = m_out->sizes.size();
    if (n == 0)
        return;
    // Order the stars by size, largest first, all three arrays alike.
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [this](size_t a, size_t b) { return m_out->sizes[a] > m_out->sizes[b]; });
    StarSample sorted;
    for (size_t i : order) {
        sorted.positions.push_back(m_out->positions[i]);
        sorted.colours.push_back(m_out->colours[i]);
        sorted.sizes.push_back(m_out->sizes[i]);
    }
    *m_out = std::move(sorted);
    *m_brightness = m_out->sizes[std::min(n - 1, size_t(int64_t(double(n) * 0.7)))];
}

void SortStarsTask::OnExecute(TaskRange) {
    for (size_t i = 0; i < m_sample->sizes.size(); i++) {
        float& size = m_sample->sizes[i];
        float a = std::pow(float(size / m_reference), 7.5f);
        // A star brighter than the reference by sign (a positive size over
        // a negative reference) has no power: draw it as small as possible.
        if (!std::isfinite(a) || a < 0)
            a = 0;
        size = std::max(a * m_limits.sizeScale, 0.0f);
        Color4ub& c = m_sample->colours[i];
        const float r = c.r / 255.0f, g = c.g / 255.0f, b = c.b / 255.0f;
        const float f = std::max({r, g, b});
        if (f <= 0) {
            c = Color4ub(0, 0, 0, 255);
            continue;
        }
        const float k = std::min(1.0f, a * f) / f;
        c = Color4ub(uint8_t(int(r * k * 255)), uint8_t(int(g * k * 255)), uint8_t(int(b * k * 255)), 255);
    }
}

} // namespace Background
