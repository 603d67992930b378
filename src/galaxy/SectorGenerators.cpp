/*
 * Builds a sector's list of star systems in three stages: custom systems first, then random ones,
 * then custom ones meant to replace a random one. The first stage sets customOnly, which the
 * second obeys, and customSystemCount, by which the third tells custom records from random ones,
 * so they must run in that order. The stages draw from the generator handed to them, so an added,
 * dropped or moved draw changes what is drawn after it.
 */
#include "galaxy/SectorGenerators.h"

#include "core/FileSystem.h"
#include "core/IniConfig.h"
#include "core/Log.h"
#include "core/Random.h"
#include "galaxy/CustomSystemRegistry.h"
#include "galaxy/FactionRegistry.h"
#include "galaxy/Galaxy.h"
#include "galaxy/NameGenerator.h"
#include "galaxy/Sector.h"

#include <algorithm>
#include <cstdlib>
#include <string>

using BT = SystemBodyType;

GalaxyExplorationSettings GalaxyExplorationSettings::Load() {
    IniConfig config;
    config.SetInt("GalaxyExploredMax", 90);
    config.SetInt("GalaxyExploredMin", 65);
    config.SetInt("GalaxyExploredMix", 40);
    config.Read(FileSystem::userFiles, "galaxy.ini");
    // Still marked changed: there was no file to read; write the defaults.
    if (config.IsDirty())
        config.Save();
    return {config.Int("GalaxyExploredMax", 0), config.Int("GalaxyExploredMin", 0),
            config.Int("GalaxyExploredMix", 0)};
}

namespace {
// Sums of squared sector coordinates overflow 32 bits far out; unsigned 64
// bits hold any three of them and give the same values wherever 32 bits do
// not overflow.
uint64_t Sq(int64_t v) {
    return uint64_t(v * v);
}

// The box lies evenly around the corner at the origin: a half size of 4 takes in -4 to 3 on each
// axis, and 0 takes in nothing.
bool IsCustomOnly(const Sector& s, int32_t halfSize) {
    auto inside = [halfSize](int32_t c) { return c >= -halfSize && c <= halfSize - 1; };
    return inside(s.sx) && inside(s.sy) && inside(s.sz);
}
} // namespace

SectorExplorationStage::SectorExplorationStage() {
    const GalaxyExplorationSettings settings = GalaxyExplorationSettings::Load();
    m_exploredMax = settings.exploredMax;
    m_exploredMin = settings.exploredMin;
    m_exploredMix = settings.exploredMix;
}

bool SectorExplorationStage::ExploredAtStart(Random& rng, const Galaxy& galaxy, const Sector& sector,
                                             uint32_t index) const {
    // The added 1 keeps d2 above 0 for the modulo below.
    const uint64_t d2 = Sq(sector.sx) + Sq(sector.sy) + Sq(sector.sz) + 1;
    if (d2 <= Sq(m_exploredMin))
        return true;
    // With the default settings, sector (80, 0, 0) has d2 = 6401, between 4225 and 8100, so a draw
    // modulo 6401 must be at most 1600: about one chance in four. The draw is made only in this
    // ring, so changing the limits can also shift the later draws for the sector.
    if (d2 <= Sq(m_exploredMax) && rng.Int32() % d2 <= Sq(m_exploredMix))
        return true;
    return galaxy.GetFactions().IsFactionHome(SystemPath(sector.sx, sector.sy, sector.sz, index));
}

void SectorExplorationStage::PlaceCustomSystem(Random& rng, const Galaxy& galaxy, Sector& sector,
                                               const CustomSystem& cs, uint32_t index) const {
    Sector::SystemRecord record(sector.sx, sector.sy, sector.sz, index, &sector);
    record.name = cs.name;
    record.otherNames = cs.otherNames;
    record.pos = cs.pos;
    record.seed = cs.seed;
    // The record keeps a plain pointer, so the custom system must outlive the sector's records.
    record.customSys = &cs;
    while (record.numStars < std::min<uint32_t>(cs.numStars, 4) && cs.primaryType[record.numStars] != 0) {
        record.starType[record.numStars] = BT::BodyType(cs.primaryType[record.numStars]);
        record.numStars++;
    }
    if (cs.wantRandomExplored)
        record.explored = ExploredAtStart(rng, galaxy, sector, index) ? eEXPLORED_AT_START : eUNEXPLORED;
    else
        record.explored = cs.explored ? eEXPLORED_AT_START : eUNEXPLORED;

    // An index inside the list replaces that record. Otherwise the record goes to the end, so a
    // caller that appends must pass the current size to keep idx equal to the position.
    if (index < sector.systems.size())
        sector.systems[index] = std::move(record);
    else
        sector.systems.push_back(std::move(record));
}

bool SectorCustomSystemsGenerator::Run(Random& rng, const RefCountedPtr<Galaxy>& galaxy,
                                       const RefCountedPtr<Sector>& sector, SectorGenerationFlags* flags) {
    if (IsCustomOnly(*sector, m_customOnlyHalfSize))
        flags->customOnly = true;

    const auto& systems =
        galaxy->GetCustomSystems().GetCustomSystemsForSector(sector->sx, sector->sy, sector->sz);
    uint32_t added = 0;
    for (const auto& cs : systems) {
        if (cs->overrideRandom)
            continue;
        PlaceCustomSystem(rng, *galaxy, *sector, *cs, added);
        added++;
    }
    // Overrides are not in the list yet, so this counts only the systems placed so far; the
    // indexes below it are closed to overriding.
    if (!systems.empty())
        flags->customSystemCount = int32_t(sector->systems.size());
    return true;
}

namespace {
// Bounds are running totals and must ascend: a type's share is its bound less the one before, so
// STAR_M in the outer table gets 900000 - 250000, or 65 percent.
struct TypeBound {
    uint32_t below;
    BT::BodyType type;
};

// Primary star by J = u mod 1000000: the first row whose bound J is below.
constexpr TypeBound outerPrimaries[] = {
    {1, BT::STAR_IM_BH},
    {3, BT::STAR_S_BH},
    {5, BT::STAR_O_WF},
    {8, BT::STAR_B_WF},
    {12, BT::STAR_M_WF},
    {15, BT::STAR_K_HYPER_GIANT},
    {18, BT::STAR_G_HYPER_GIANT},
    {23, BT::STAR_O_HYPER_GIANT},
    {28, BT::STAR_A_HYPER_GIANT},
    {33, BT::STAR_F_HYPER_GIANT},
    {41, BT::STAR_B_HYPER_GIANT},
    {48, BT::STAR_M_HYPER_GIANT},
    {58, BT::STAR_K_SUPER_GIANT},
    {68, BT::STAR_G_SUPER_GIANT},
    {78, BT::STAR_O_SUPER_GIANT},
    {88, BT::STAR_A_SUPER_GIANT},
    {98, BT::STAR_F_SUPER_GIANT},
    {108, BT::STAR_B_SUPER_GIANT},
    {158, BT::STAR_M_SUPER_GIANT},
    {208, BT::STAR_K_GIANT},
    {250, BT::STAR_G_GIANT},
    {300, BT::STAR_O_GIANT},
    {350, BT::STAR_A_GIANT},
    {400, BT::STAR_F_GIANT},
    {500, BT::STAR_B_GIANT},
    {700, BT::STAR_M_GIANT},
    {800, BT::STAR_O},
    {2000, BT::STAR_B},
    {8000, BT::STAR_A},
    {37300, BT::STAR_F},
    {113300, BT::STAR_G},
    {234300, BT::STAR_K},
    {250000, BT::WHITE_DWARF},
    {900000, BT::STAR_M},
};
// This table has no giants or black holes; from STAR_F on, its bounds match the outer table.
constexpr TypeBound corePrimaries[] = {
    {100, BT::STAR_O},    {1300, BT::STAR_B},   {7300, BT::STAR_A},        {37300, BT::STAR_F},
    {113300, BT::STAR_G}, {234300, BT::STAR_K}, {250000, BT::WHITE_DWARF}, {900000, BT::STAR_M},
};

template <size_t N>
BT::BodyType PrimaryFrom(const TypeBound (&table)[N], uint32_t j) {
    for (const TypeBound& row : table)
        if (j < row.below)
            return row.type;
    return BT::BROWN_DWARF;
}

// An outer sector's dim primary that became a giant, by R = u mod 1000.
BT::BodyType GiantReplacement(uint32_t r) {
    // The tests run from the top down, each taking what is left above its limit: 875 to 949 gives
    // STAR_M_SUPER_GIANT 7.5 percent, and the last return takes the 87.5 percent below 875.
    if (r == 999)
        return BT::STAR_B_HYPER_GIANT;
    if (r == 998)
        return BT::STAR_O_HYPER_GIANT;
    if (r == 997)
        return BT::STAR_K_HYPER_GIANT;
    if (r >= 995)
        return BT::STAR_B_SUPER_GIANT;
    if (r >= 993)
        return BT::STAR_O_SUPER_GIANT;
    if (r >= 990)
        return BT::STAR_K_SUPER_GIANT;
    if (r >= 985)
        return BT::STAR_B_GIANT;
    if (r >= 980)
        return BT::STAR_O_GIANT;
    if (r >= 975)
        return BT::STAR_K_GIANT;
    if (r >= 950)
        return BT::STAR_M_HYPER_GIANT;
    if (r >= 875)
        return BT::STAR_M_SUPER_GIANT;
    return BT::STAR_M_GIANT;
}

// How rarely a star of this type far out gets a proper name: a name is
// given when a draw modulo this divisor is below 500.
int64_t NameChanceDivisor(BT::BodyType type, int64_t dist) {
    // A divisor of 500 or less always yields a name. For STAR_M that holds up to distance 25 (25 *
    // 16 + 100 = 500); at 100 the divisor is 1700 and about 29 percent are named.
    switch (type) {
    case BT::BROWN_DWARF:
    case BT::WHITE_DWARF:
    case BT::STAR_M:
        return dist * 16 + 100;
    case BT::STAR_K:
        return dist * 8 + 100;
    case BT::STAR_G:
        return dist * 4 + 100;
    case BT::STAR_F:
        return dist * 2 + 100;
    case BT::STAR_A:
        return dist + 100;
    case BT::STAR_B:
    case BT::STAR_O:
        return 100;
    case BT::STAR_M_GIANT:
    case BT::STAR_K_GIANT:
        return dist;
    case BT::STAR_G_GIANT:
        return int64_t(double(dist) * 0.5);
    case BT::STAR_F_GIANT:
        return int64_t(double(dist) * 0.4);
    case BT::STAR_A_GIANT:
        return int64_t(double(dist) * 0.2);
    case BT::STAR_B_GIANT:
    case BT::STAR_O_GIANT:
        return 50;
    case BT::STAR_M_SUPER_GIANT:
        return 20;
    case BT::STAR_K_SUPER_GIANT:
    case BT::STAR_G_SUPER_GIANT:
    case BT::STAR_F_SUPER_GIANT:
    case BT::STAR_A_SUPER_GIANT:
        return 15;
    case BT::STAR_B_SUPER_GIANT:
    case BT::STAR_O_SUPER_GIANT:
        return 10;
    case BT::STAR_M_HYPER_GIANT:
    case BT::STAR_K_HYPER_GIANT:
    case BT::STAR_G_HYPER_GIANT:
    case BT::STAR_F_HYPER_GIANT:
    case BT::STAR_A_HYPER_GIANT:
    case BT::STAR_B_HYPER_GIANT:
    case BT::STAR_O_HYPER_GIANT:
        return 1;
    default: // the white-flare stars and the black holes
        return dist * 16 + 100;
    }
}

std::string RandomSystemName(Random& rng, const Galaxy& galaxy, const Sector& sector, uint32_t index,
                             BT::BodyType primary) {
    // The distance is the largest coordinate, not a straight line, widened before abs so that the
    // lowest 32-bit value has a positive counterpart.
    const int64_t dist =
        std::max({std::abs(int64_t(sector.sx)), std::abs(int64_t(sector.sy)), std::abs(int64_t(sector.sz))});
    // Never 0 for the types this stage makes; kept at 1 or more regardless.
    const int64_t divisor = std::max<int64_t>(NameChanceDivisor(primary, dist), 1);
    const int64_t chance = int64_t(rng.Int32() % uint64_t(divisor));
    std::string name;
    if (chance < 500 ||
        galaxy.GetFactions().IsFactionHome(SystemPath(sector.sx, sector.sy, sector.sz, index))) {
        NameGenerator::GenerateSystemName(name, rng);
        return name;
    }
    const uint32_t u = rng.Int32();
    // A catalogue name: its prefix, a number and the sector's x and y, each
    // with its sign ("DSC 5331-3125+0"), made without a format parser:
    // far out, most systems get one.
    name = chance < 800 ? "MJBN " : chance < 1200 ? "SC " : "DSC ";
    name += std::to_string(chance < 800 ? (u % 990) + 10 : (u % 9000) + 1000);
    for (const int32_t coordinate : {sector.sx, sector.sy}) {
        name += coordinate < 0 ? '-' : '+';
        name += std::to_string(std::abs(int64_t(coordinate)));
    }
    return name;
}
} // namespace

bool SectorRandomSystemsGenerator::Run(Random& rng, const RefCountedPtr<Galaxy>& galaxy,
                                       const RefCountedPtr<Sector>& sector, SectorGenerationFlags* flags) {
    if (flags->customOnly)
        return true;

    Sector& s = *sector;
    const uint32_t base = uint32_t(s.systems.size());
    const uint64_t dxy2 = Sq(s.sx) + Sq(s.sy) + 1;
    // z plays no part, so the core is a column: x and y of 9 and 4 give 98 and are inside, 10 and
    // 0 give 101 and are outside.
    const bool core = dxy2 <= 100;

    const uint32_t countDraw = rng.Int32();
    const uint32_t density = galaxy->SectorDensityAt(s.sx, s.sy, s.sz);
    // The draw gives a factor of 4 to 20, so a density of 128 makes 2 to 10 systems, and a density
    // of 12 or less makes none.
    const uint32_t count = (density * ((countDraw % 17) + 4)) >> 8;
    s.systems.reserve(base + count);

    for (uint32_t k = 0; k < count; k++) {
        Sector::SystemRecord record(s.sx, s.sy, s.sz, base + k, &s);

        const uint32_t r = rng.Int32() % 15;
        // Of the 15 remainders, 8 mean one star, 4 mean two, 2 mean three and 1 means four.
        record.numStars = r == 0 ? 4 : r <= 2 ? 3 : r <= 6 ? 2 : 1;

        // Separate statements fix the order of the draws: x, then y, then z.
        record.pos.x = float(double(rng.Int32()) * (1.0 / 4294967296.0) * 8.0);
        record.pos.y = float(double(rng.Int32()) * (1.0 / 4294967296.0) * 8.0);
        record.pos.z = float(double(rng.Int32()) * (1.0 / 4294967296.0) * 8.0);

        record.explored = ExploredAtStart(rng, *galaxy, s, base + k) ? eEXPLORED_AT_START : eUNEXPLORED;

        const uint32_t j = rng.Int32() % 1000000;
        const BT::BodyType primary = core ? PrimaryFrom(corePrimaries, j) : PrimaryFrom(outerPrimaries, j);
        record.starType[0] = primary;
        // A companion's type value runs from 1 to that of the primary, so it never exceeds the
        // primary as drawn. The modulo needs the primary's value to be above 0.
        if (record.numStars > 1)
            record.starType[1] = BT::BodyType((rng.Int32() % uint32_t(primary)) + 1);
        // The fourth type is drawn for three stars as well; numStars says how many entries count.
        if (record.numStars > 2) {
            record.starType[2] = BT::BodyType((rng.Int32() % uint32_t(primary)) + 1);
            record.starType[3] = BT::BodyType((rng.Int32() % uint32_t(record.starType[2])) + 1);
        }

        // One in ten of these primaries is replaced. The second draw is made only for types up to
        // STAR_A, and the companions keep the types drawn from the old primary.
        if (primary <= BT::STAR_A && rng.Int32() % 10 == 0) {
            if (core)
                record.starType[0] = dxy2 <= 25 ? BT::STAR_M : BT::STAR_M_GIANT;
            else
                record.starType[0] = GiantReplacement(rng.Int32() % 1000);
        }

        // Takes starType[0] rather than primary, so a replaced star is named by its new type.
        record.name = RandomSystemName(rng, *galaxy, s, base + k, record.starType[0]);
        record.seed = rng.Int32();
        s.systems.push_back(std::move(record));
    }
    return true;
}

bool SectorOverrideSystemsGenerator::Run(Random& rng, const RefCountedPtr<Galaxy>& galaxy,
                                         const RefCountedPtr<Sector>& sector, SectorGenerationFlags* flags) {
    const auto& systems =
        galaxy->GetCustomSystems().GetCustomSystemsForSector(sector->sx, sector->sy, sector->sz);
    for (const auto& cs : systems) {
        if (!cs->overrideRandom)
            continue;
        uint32_t index = cs->systemIndex;
        const uint32_t count = uint32_t(sector->systems.size());
        // Only a random system can be replaced. With 2 custom and 5 random systems, indexes 2 to 6
        // qualify; 1 or 7 logs the warning, and the system is appended as 7.
        if (index >= count || int64_t(index) < flags->customSystemCount) {
            Log::Warning(
                "Custom system {} specifies it wants to override random system with index {} but no such "
                "random system exists.",
                cs->name, index);
            index = count;
        }
        PlaceCustomSystem(rng, *galaxy, *sector, *cs, index);
    }
    return true;
}
