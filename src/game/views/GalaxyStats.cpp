/*
 * Gathers statistics over a cube of sectors and returns them as text. Run turns each recognised
 * word into a Stat, feeds every system record of the cube to all of them in one pass, then joins
 * their reports. A Stat therefore accumulates in Add and does its sorting and formatting in
 * Report. Two of the statistics work from the sector's record alone; the other two fetch the full
 * star system through the galaxy's cache, which costs far more on a large cube.
 */
#include "game/views/GalaxyStats.h"

#include "galaxy/GalaxyObjectCache.h"
#include "galaxy/Sector.h"
#include "galaxy/StarSystem.h"
#include "galaxy/SystemBody.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

namespace GalaxyStats {

namespace {

// One statistic: Add is called once per system, and Report once after the last of them.
class Stat {
public:
    virtual ~Stat() = default;
    virtual void Add(const Sector::SystemRecord& record) = 0;
    virtual std::string Report() = 0;
};

class CountSystems : public Stat {
public:
    void Add(const Sector::SystemRecord&) override { m_count++; }
    std::string Report() override { return std::to_string(m_count) + " systems total.\n"; }

private:
    uint64_t m_count = 0;
};

// Counts how often each system name occurs and lists the most and least frequent.
class CountSystemNames : public Stat {
public:
    void Add(const Sector::SystemRecord& record) override { m_names[record.name]++; }
    std::string Report() override {
        std::vector<std::pair<std::string, uint64_t>> list(m_names.begin(), m_names.end());
        // Most frequent first, equal counts by name, so the ranking does not depend on the order
        // in which sectors were visited.
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
            return a.second != b.second ? a.second > b.second : a.first < b.first;
        });
        std::ostringstream out;
        out << "Top 10 system names:\n";
        for (size_t i = 0; i < list.size() && i < 10; i++)
            out << i + 1 << ". " << list[i].first << " : " << list[i].second << "\n";
        out << "Bottom 10 system names:\n";
        // With fewer than ten names the bottom list stays empty, which also keeps size() - 10 from
        // wrapping round. Ranks continue from the full list, so 12 names print ranks 3 to 12 here,
        // overlapping the top ten.
        if (list.size() >= 10)
            for (size_t i = list.size() - 10; i < list.size(); i++)
                out << i + 1 << ". " << list[i].first << " : " << list[i].second << "\n";
        out << "Total names: " << list.size() << "\n";
        return out.str();
    }

private:
    std::map<std::string, uint64_t> m_names;
};

// Counts explored and inhabited systems and sums their population. It holds a reference to the
// galaxy because the population comes from the generated system, not from the sector's record.
class CountPopulation : public Stat {
public:
    explicit CountPopulation(RefCountedPtr<Galaxy> galaxy) : m_galaxy(std::move(galaxy)) {}
    void Add(const Sector::SystemRecord& record) override {
        if (record.explored != 0)
            m_explored++;
        RefCountedPtr<StarSystem> system = m_galaxy->GetStarSystemCache().GetOrGenerate(record.GetPath());
        // A system that can't be had counts as uninhabited, though it has already been counted as
        // explored if its record says so.
        const double population = system ? system->GetTotalPop().AsDouble() : 0.0;
        if (population > 0) {
            m_inhabited++;
            m_sum += population;
        }
    }
    std::string Report() override {
        char sum[64];
        std::snprintf(sum, sizeof sum, "%f", m_sum);
        return std::to_string(m_explored) + " explored.\n" + std::to_string(m_inhabited) + " inhabited.\n" +
               "population: " + sum + " billion.\n";
    }

private:
    RefCountedPtr<Galaxy> m_galaxy;
    int64_t m_explored = 0;
    uint64_t m_inhabited = 0;
    double m_sum = 0;
};

// Ranks the bodies that have a surface starport by their surface gravity.
class PlanetsGravity : public Stat {
public:
    explicit PlanetsGravity(RefCountedPtr<Galaxy> galaxy) : m_galaxy(std::move(galaxy)) {}
    void Add(const Sector::SystemRecord& record) override {
        RefCountedPtr<StarSystem> system = m_galaxy->GetStarSystemCache().GetOrGenerate(record.GetPath());
        if (!system)
            return;
        for (const auto& body : system->GetBodies()) {
            const auto& kids = body->GetChildren();
            // Only direct children are looked at, and a body with several ports is still recorded
            // once.
            const bool port = std::any_of(kids.begin(), kids.end(), [](const SystemBody* c) {
                return c->type == SystemBodyType::STARPORT_SURFACE;
            });
            // A body of no size has no surface gravity.
            if (!port || body->radius.v == 0)
                continue;
            const double r = body->radius.AsDouble();
            // Gravity is mass over radius squared in the body's own units: mass 2 and radius 1.25
            // give 2 / 1.5625 = 1.28. Names and path are kept in the record so that Report needs
            // no system again.
            m_records.push_back({body->name, record.name, body->mass.AsDouble() / (r * r), body->GetPath()});
        }
    }
    std::string Report() override {
        // Highest gravity first; the histogram's limits and both lists below rely on this order.
        std::stable_sort(m_records.begin(), m_records.end(),
                         [](const Record& a, const Record& b) { return a.gravity > b.gravity; });
        const size_t total = m_records.size();
        // Half the total at most, so no planet appears in both lists: 7 planets give 3 and 3 with
        // the middle one in neither, and a single planet gives two empty lists.
        const size_t n = std::min<size_t>(total / 2, 20);
        std::ostringstream out;
        out.precision(3);
        out << "Total number of planets with star ports: " << total;
        if (total > 0) {
            out << "\nNumber of planets by gravity on the surface:";
            // The bins are 0.1 wide and start at multiples of 0.1. For gravities from 0.34 to
            // 1.27, low is 0.3 and end is 1.25, which gives ten bins, the last from 1.2 to 1.3.
            double low = std::floor(m_records.back().gravity / 0.1) * 0.1;
            // The extra half bin keeps the rounding errors that build up in low from adding or
            // dropping the last bin.
            const double end = std::floor(m_records.front().gravity / 0.1) * 0.1 + 0.05;
            // From here on the precision of 3 means three decimals, in the bins and in both lists.
            out << std::fixed;
            while (end > low) {
                size_t count = 0;
                for (const Record& r : m_records)
                    if (r.gravity > low && r.gravity <= low + 0.1)
                        count++;
                out << "\n"
                    << low << "g .. " << low + 0.1 << "g: " << float(count) / float(total) * 100.0f << "% ("
                    << count << " planets)";
                low += 0.1;
            }
            auto line = [&](size_t i) {
                const Record& r = m_records[i];
                out << "\n"
                    << i + 1 << ". " << r.planet << " : " << r.gravity << "g (" << r.system << " "
                    << r.path.sectorX << ", " << r.path.sectorY << ", " << r.path.sectorZ << ")";
            };
            out << "\n------------------------------\nTop " << n << " planets with max gravity:";
            for (size_t i = 0; i < n; i++)
                line(i);
            out << "\n------------------------------\nBottom " << n << " planets with min gravity:";
            for (size_t i = total - n; i < total; i++)
                line(i);
        }
        out << "\n";
        return out.str();
    }

private:
    struct Record {
        std::string planet;
        std::string system;
        double gravity;
        SystemPath path;
    };
    RefCountedPtr<Galaxy> m_galaxy;
    std::vector<Record> m_records;
};

std::unique_ptr<Stat> Make(const std::string& name, const RefCountedPtr<Galaxy>& galaxy) {
    if (name == "CountSystems")
        return std::make_unique<CountSystems>();
    if (name == "CountSystemNames")
        return std::make_unique<CountSystemNames>();
    if (name == "CountPopulation")
        return std::make_unique<CountPopulation>(galaxy);
    if (name == "PlanetsGravity")
        return std::make_unique<PlanetsGravity>(galaxy);
    // Null tells Run to skip the word.
    return nullptr;
}

} // namespace

std::string Run(RefCountedPtr<Galaxy> galaxy, int x, int y, int z, int radius, const std::string& names) {
    std::vector<std::string> chosen;
    std::vector<std::unique_ptr<Stat>> stats;
    std::istringstream words(names);
    for (std::string word; words >> word;) {
        // A repeated name would count every system twice.
        if (std::find(chosen.begin(), chosen.end(), word) != chosen.end())
            continue;
        if (auto stat = Make(word, galaxy)) {
            chosen.push_back(word);
            stats.push_back(std::move(stat));
        }
    }
    // Leaves before any sector is generated when no word was recognised.
    if (stats.empty())
        return {};
    // A negative radius is taken as 0, the centre sector alone. The cube has (2 * radius + 1)
    // cubed sectors, so radius 1 visits 27 and the cost grows quickly.
    radius = std::max(radius, 0);
    for (int X = x - radius; X <= x + radius; X++)
        for (int Y = y - radius; Y <= y + radius; Y++)
            for (int Z = z - radius; Z <= z + radius; Z++) {
                // This reference keeps the sector alive while its records are handed out below.
                RefCountedPtr<Sector> sector = galaxy->GetSectorCache().GetOrGenerate(SystemPath(X, Y, Z));
                if (!sector)
                    continue;
                for (const Sector::SystemRecord& record : sector->systems)
                    for (auto& stat : stats)
                        stat->Add(record);
            }
    std::string text;
    for (auto& stat : stats)
        text += stat->Report();
    return text;
}

} // namespace GalaxyStats
