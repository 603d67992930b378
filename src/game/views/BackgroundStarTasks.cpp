/*
 * Makes all the stars of one fill: real systems sampled from the galaxy, random ones up to the
 * wanted count, then the hyperspace stars. Sampling runs as two rounds of tasks over slabs of
 * sectors. The first collects stars and a brightness per slab, and the second scales them by the
 * mean of those, so it can't start until the first has finished. The generator is used only
 * outside the tasks, so their timing can't change the random stars.
 */
#include "game/views/BackgroundStarTasks.h"

#include "core/Log.h"
#include "core/Random.h"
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
            // The range counts layers from 0, both ends included: with lowest -7, layers 3 to 6
            // are dz -4 to -1.
            for (int dz = int(range.first) + L.lowest; dz <= int(range.last) + L.lowest && held() < m_quota;
                 dz++) {
                // Sectors are 8 units wide, hence 64 for squared steps. With radiusSqr 400, a step
                // of (2, 1, 0) gives 320 and passes, while (2, 2, 0) gives 512 and is skipped
                // before the sector is built.
                if (int64_t(dx * dx + dy * dy + dz * dz) * 64 >= L.radiusSqr)
                    continue;
                RefCountedPtr<Sector> sector = generator->BuildSector(
                    m_galaxy, SystemPath(here.sectorX + dx, here.sectorY + dy, here.sectorZ + dz), nullptr);
                // Only as many systems are looked at as there is room for. Those rejected below
                // leave their room to later sectors.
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
                        // Colours are weighted by luminosity: stars of 1 and 3 count 0.25 and
                        // 0.75. With no luminosity at all each counts fully, and the sum may pass
                        // 255.
                        const double w = lum > 0 ? StarLuminosity(s.starType[k]) / lum : 1.0;
                        r += c.r * w, g += c.g * w, b += c.b * w;
                    }
                    auto channel = [](double v, uint8_t lo, uint8_t hi) {
                        // Capped before the cast, because converting a double too large for
                        // uint8_t is undefined.
                        return std::clamp(uint8_t(std::min(v, 255.0)), lo, hi);
                    };
                    const Color4ub colour(channel(r, L.lowColour.r, L.highColour.r),
                                          channel(g, L.lowColour.g, L.highColour.g),
                                          channel(b, L.lowColour.b, L.highColour.b), 255);
                    const float d = std::sqrt(d2);
                    // Every star is put at distance 1000; its real distance survives only in the
                    // size.
                    m_out->positions.push_back(offset / d * 1000.0f);
                    m_out->colours.push_back(colour);
                    // For now the size is a logarithm: luminosity 1 at d2 = 100 gives about -7.1.
                    // The 0 for dark systems avoids the logarithm of zero.
                    m_out->sizes.push_back(lum > 0 ? float(std::log(lum / (4 * M_PI * double(d2)))) : 0.0f);
                }
            }
        }
    }
    const size_t n = m_out->sizes.size();
    // An empty slab leaves its brightness at the caller's 0.0; the index further down needs at
    // least one star.
    if (n == 0)
        return;
    // Order the stars by size, largest first, all three arrays alike.
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Stable, so stars of equal size keep their sampling order and the result repeats.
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

// Turns the logarithmic sizes into drawn sizes and dims the colours to match. The reference is the
// mean over the slabs of the size 70% down each sorted list, index 7 of 10. Each task changes only
// its own sample.
void SortStarsTask::OnExecute(TaskRange) {
    for (size_t i = 0; i < m_sample->sizes.size(); i++) {
        float& size = m_sample->sizes[i];
        // A negative ratio to a fractional power is NaN, and a zero reference gives infinity or
        // NaN; the test below catches both.
        float a = std::pow(float(size / m_reference), 7.5f);
        // A star brighter than the reference by sign (a positive size over
        // a negative reference) has no power: draw it as small as possible.
        if (!std::isfinite(a) || a < 0)
            a = 0;
        size = std::max(a * m_limits.sizeScale, 0.0f);
        Color4ub& c = m_sample->colours[i];
        const float r = c.r / 255.0f, g = c.g / 255.0f, b = c.b / 255.0f;
        const float f = std::max({r, g, b});
        // Black has no largest channel to divide by.
        if (f <= 0) {
            c = Color4ub(0, 0, 0, 255);
            continue;
        }
        // Scales all channels alike, which keeps the hue, until the largest reaches a * f or full.
        // For (200, 100, 50), a = 0.5 gives about (100, 50, 25), and a = 4 about (255, 127, 63).
        const float k = std::min(1.0f, a * f) / f;
        c = Color4ub(uint8_t(int(r * k * 255)), uint8_t(int(g * k * 255)), uint8_t(int(b * k * 255)), 255);
    }
}

namespace {

// Runs a set on the task graph and waits, or runs its tasks here.
void RunStarTasks(std::vector<Task*>& tasks, TaskGraph* graph) {
    if (graph) {
        TaskSet* set = new TaskSet;
        for (Task* t : tasks)
            set->AddTask(t);
        TaskSet* handle = graph->QueueTaskSet(set);
        // The wait is needed because the tasks write into vectors local to the caller.
        graph->WaitForTaskSet(handle);
    } else {
        // Without a graph the tasks are still owned here, so each is deleted once run.
        for (Task* t : tasks) {
            t->OnExecute(t->GetRange());
            delete t;
        }
    }
    tasks.clear();
}

// Appends the galaxy's systems around the path, at most about count, cut
// into slabs sampled by up to 8 tasks; answers the number of tasks.
int PickFromGalaxy(const StarFillSettings& settings, const SystemPath& path,
                   const RefCountedPtr<Galaxy>& galaxy, TaskGraph* graph, StarSet& out) {
    const int64_t count = settings.count;
    SampleLimits limits;
    limits.path = path;
    // The radius in sectors of a sphere sized for the count. For 10000 stars r is about 7.36, R is
    // 58 (in eighths of a sector), w is 7.25, and the sectors run from -7 to 7.
    const double r = std::cbrt(double(count) * 3.0 / (4.0 * M_PI) / 6.0);
    const int R = std::min(int(r * 8.0), 500);
    const float w = float(R) / 8.0f;
    limits.lowest = int(-w);
    limits.highest = int(w);
    limits.radiusSqr = R * R;
    auto byte = [](float v) { return uint8_t(int(v * 255)); };
    limits.lowColour = Color4ub(byte(settings.rMin), byte(settings.gMin), byte(settings.bMin), 255);
    limits.highColour = Color4ub(byte(settings.rMax), byte(settings.gMax), byte(settings.bMax), 255);
    limits.sizeScale = settings.sizeScale;

    const int H = limits.highest;
    const unsigned span = unsigned(H - limits.lowest);
    // No more tasks than layers, so each slab has at least one.
    const unsigned T = std::min({settings.samplers, 8u, span});
    // A radius under one sector leaves no slab to sample.
    if (T == 0 || H <= 0)
        return 0;
    const double density = double(count) / (4.0 / 3.0 * M_PI * double(H) * H * H);

    // Sized once and never resized, as the tasks keep pointers to the elements.
    std::vector<StarSample> samples(T);
    std::vector<double> brightness(T, 0.0);
    std::vector<Task*> tasks;
    const float width = float(span) / float(T);
    int64_t left = count;
    int J = 0;
    for (unsigned j = 1; j <= T; j++) {
        // With span 14 and 4 tasks the width is 3.5 and b becomes 3, 7, 10 and 14: slabs 0-2, 3-6,
        // 7-9 and 10-13.
        int b = std::max(int(float(j) * width), J + 1);
        int64_t quota;
        if (j == T) {
            b = int(span);
            // The last slab takes what is left, so rounding loses no stars and the quotas add up
            // to count.
            quota = left;
        } else {
            const double h = b - J;
            // The volume of a sphere's slice between two parallel planes, times the density. For H
            // = 7, J = 0 and b = 3 it is about 169.6 sectors, which at 6.96 stars each makes a
            // quota of 1180.
            quota = int64_t(M_PI * h / 6.0 *
                            (3.0 * (double(H) * H - double(H - b) * (H - b)) +
                             3.0 * (double(H) * H - double(H - J) * (H - J)) + h * h) *
                            density);
            left -= quota;
        }
        samples[j - 1].positions.reserve(size_t(std::max<int64_t>(quota, 0)));
        tasks.push_back(new SampleStarsTask(uint32_t(J), uint32_t(b - 1), galaxy, limits, quota,
                                            &samples[j - 1], &brightness[j - 1]));
        J = b;
    }
    RunStarTasks(tasks, graph);

    double M = 0;
    for (double v : brightness)
        M += v;
    // One reference for all slabs, or equal stars would differ in size from slab to slab.
    M /= double(T);
    for (StarSample& s : samples)
        tasks.push_back(new SortStarsTask(limits, &s, M));
    RunStarTasks(tasks, graph);

    // Joined in slab order, whichever task finished first.
    for (StarSample& s : samples) {
        out.positions.insert(out.positions.end(), s.positions.begin(), s.positions.end());
        out.colours.insert(out.colours.end(), s.colours.begin(), s.colours.end());
        out.sizes.insert(out.sizes.end(), s.sizes.begin(), s.sizes.end());
    }
    return int(T);
}

} // namespace

StarSet MakeStars(const StarFillSettings& settings, Random& rand, const SystemPath* path,
                  const RefCountedPtr<Galaxy>& galaxy, TaskGraph* graph) {
    const int64_t count = settings.count;
    constexpr int kHyper = Starfield::kHyperspaceStars;
    StarSet out;
    out.hyperPositions = std::make_unique<vector3f[]>(3 * kHyper);
    out.hyperColours = std::make_unique<Color4ub[]>(3 * kHyper);
    std::fill_n(out.hyperColours.get(), 3 * kHyper, Color4ub(0, 0, 0, 255));

    out.positions.reserve(size_t(count));
    out.colours.reserve(size_t(count));
    out.sizes.reserve(size_t(count));
    if (path && galaxy)
        out.samplingTasks = PickFromGalaxy(settings, *path, galaxy, graph, out);
    const int64_t picked = std::min<int64_t>(int64_t(out.positions.size()), count);
    Log::Info("Stars picked from galaxy: {}\n", picked);
    // Pads the arrays to exactly count; the loop below overwrites the padding.
    out.positions.resize(size_t(count), vector3f(0.0f));
    out.colours.resize(size_t(count), Color4ub(0, 0, 0, 255));
    out.sizes.resize(size_t(count), 0.0f);

    Log::Info("Generating {} random stars\n", count - picked);
    for (int64_t i = picked; i < count; i++) {
        // Six draws per star in a fixed order. Changing the order or number changes every later
        // star for the same seed, the hyperspace ones included.
        const double u0 = rand.NextUnit(), u1 = rand.NextUnit(), u2 = rand.NextUnit();
        const double u3 = rand.NextUnit(), u4 = rand.NextUnit(), u5 = rand.NextUnit();
        const float brightness = float(0.2 + 0.7 * u0);
        const uint8_t F = uint8_t(int(brightness * 255));
        // With brightness 0.5, F is 127; limits 0.6 and 1 with u = 0.5 then give 101.
        auto channel = [F](float lo, float hi, double u) { return uint8_t(int((lo + u * (hi - lo)) * F)); };
        const uint8_t b = channel(settings.bMin, settings.bMax, u1);
        const uint8_t g = channel(settings.gMin, settings.gMax, u2);
        const uint8_t r = channel(settings.rMin, settings.rMax, u3);
        out.colours[size_t(i)] = Color4ub(r, g, b, 255);
        // An even z with an even angle spreads points evenly over a sphere; the 400 below then
        // flattens it along the third axis.
        const double theta = 2 * M_PI * u4, z = 2 * u5 - 1, s = std::sqrt(1 - z * z);
        out.positions[size_t(i)] =
            vector3f(float(1000 * std::cos(theta) * s), float(1000 * z), float(400 * std::sin(theta) * s));
        out.sizes[size_t(i)] = brightness;
    }

    for (int i = 0; i < kHyper; i++) {
        const double theta = 2 * M_PI * rand.NextUnit(), z = 2 * rand.NextUnit() - 1,
                     s = std::sqrt(1 - z * z);
        // Only the last third of the arrays, from index 16000, gets stars here; the other colours
        // stay black. The flattened axis is the second one.
        out.hyperPositions[2 * kHyper + i] =
            vector3f(float(1000 * std::cos(theta) * s), float(400 * z), float(1000 * std::sin(theta) * s));
        out.hyperColours[2 * kHyper + i] = Color4ub(204, 204, 204, 204);
    }
    Log::Info("Final stars number: {}\n", count);
    out.picked = uint32_t(picked);
    return out;
}

} // namespace Background
