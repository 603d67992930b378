/*
 * Fills a generated star system with people, trade, a government, goods legality, stations and an
 * economy type. Run walks the body tree once with PopulateBody, which works from the children up
 * and adds to a shared total and to the system's trade and farming sums. The later steps depend on
 * that walk: the government looks at the total, and the legality looks at the government. The
 * draws come from generators seeded with the system's own seed and coordinates, not from the one
 * handed to Run.
 */
#include "core/Random.h"
#include "galaxy/BodyNameGenerator.h"
#include "galaxy/CustomSystemRegistry.h"
#include "galaxy/Economy.h"
#include "galaxy/Faction.h"
#include "galaxy/Galaxy.h"
#include "galaxy/StarSystemGenerators.h"

#include <cmath>
#include <cstdlib>

using GeneratorMath::ONE;
using GeneratorMath::Times;

namespace {
// The system's words, then one more.
Random SeededFor(const StarSystem* system, uint32_t last) {
    const SystemPath& p = system->GetPath();
    const uint32_t words[5] = {system->GetSeed(), uint32_t(p.sectorX), uint32_t(p.sectorY),
                               uint32_t(p.sectorZ), last};
    return Random(words, 5);
}

// Each call starts the same sequence again for a given body. PopulateBody makes one generator for
// names and one for goods, so making or skipping a name does not shift the goods draws.
Random SeededForBody(const StarSystem* system, const SystemBody* body) {
    const SystemPath& p = system->GetPath();
    const uint32_t words[6] = {system->GetSeed(),   uint32_t(p.sectorX), uint32_t(p.sectorY),
                               uint32_t(p.sectorZ), 0xABCD1234,          body->seed};
    return Random(words, 6);
}

fixed ClampUnit(fixed x) {
    return std::clamp(x, fixed(), ONE);
}

void AddTradeLevel(StarSystem::GeneratorAPI* system, uint32_t id, int32_t amount) {
    if (id < system->tradeLevel.size())
        system->tradeLevel[id] += amount;
}
} // namespace

bool PopulateStarSystemGenerator::Run(Random&, RefCountedPtr<Galaxy> galaxy,
                                      RefCountedPtr<const Sector> sector,
                                      RefCountedPtr<StarSystem::GeneratorAPI> sys,
                                      SystemGenerationFlags* flags) {
    StarSystem::GeneratorAPI* system = sys.Get();
    Random rand = SeededFor(system, 0xABCD1234);
    const SystemPath& path = system->GetPath();

    if (galaxy->GetFactions().IsFactionHome(path)) {
        system->humanProx = fixed(0xAAAAAAAA);
    } else {
        // Wide arithmetic: far sectors would overflow 32 bits.
        const int64_t x = path.sectorX, y = path.sectorY, z = path.sectorZ;
        // At the origin n is 9 and s is 3, giving 1; at sector (10, 0, 0) n is 1009 and s is 31,
        // giving about 0.097. The added 9 also keeps the divisor above 0.
        const int64_t n = 10 * (x * x + y * y + z * z) + 9;
        const int64_t s = int64_t(std::sqrt(double(n)));
        system->humanProx = fixed::FromInt(3) / fixed::FromInt(s);
    }
    system->industrial = rand.Fixed();
    system->agricultural = fixed();

    fixed total;
    if (system->rootBody)
        PopulateBody(system->rootBody.Get(), system, total);
    system->totalPop = total;

    const auto& commodities = Economy::GetCommodities();
    int32_t largest = 0;
    for (const auto& c : commodities)
        if (c.id < system->tradeLevel.size())
            largest = std::max(largest, std::abs(system->tradeLevel[c.id]));
    if (largest != 0) {
        for (const auto& c : commodities) {
            if (c.id >= system->tradeLevel.size())
                continue;
            int32_t& level = system->tradeLevel[c.id];
            // Scales the largest level to 25 either way, then shifts each by -5 to 5: with largest
            // 200, a level of -80 becomes -10 and ends between -15 and -5.
            level = int32_t(int64_t(level) * 25 / largest);
            level += int32_t(rand.Int32() % 11) - 5;
        }
    }

    SetGovernment(sector.Get(), system, system->totalPop);
    SetCommodityLegality(system);
    if (!flags->hasCustomBodies && system->rootBody)
        PlaceStations(system->rootBody.Get(), system);
    if (system->shortDesc.empty()) {
        PickEconomyType(system);
        system->MakeShortDescription();
    }
    return true;
}

void PopulateStarSystemGenerator::PopulateBody(SystemBody* body, StarSystem::GeneratorAPI* system,
                                               fixed& total) {
    for (size_t i = 0; i < body->children.size(); i++)
        PopulateBody(body->children[i], system, total);

    // The state belongs to the whole system, so here every body ends with no population and the
    // total stays 0.
    if (system->explored != eEXPLORED_AT_START) {
        total = fixed();
        body->population = fixed();
        return;
    }
    if (body->type == SystemBody::GRAVPOINT) {
        body->population = fixed();
        return;
    }

    Random bodyRand = SeededForBody(system, body);
    Random nameRand = SeededForBody(system, body);
    body->population = fixed();

    const double gravity = body->SurfaceGravity();
    const bool rocky =
        body->type == SystemBody::PLANET_TERRESTRIAL || body->type == SystemBody::PLANET_ASTEROID;
    if (body->averageTemp > 373.15 || body->averageTemp < 100 || gravity > 50.0 || !rocky) {
        Random portRand = SeededForBody(system, body);
        const uint32_t g = portRand.Int32();
        if (body->type == SystemBody::STARPORT_ORBITAL) {
            // 42949 is about 0.00001 with 32 fraction bits. Taking population in billions, that is
            // 10,000 people; the draw adds -1,000 to 20,000, so a port holds 9,000 to 30,000.
            body->population = fixed((int64_t(g % 21001) - 1000) * (int64_t(1) << 32) / 1000000000 + 42949);
            total += body->population;
        } else if (body->type == SystemBody::STARPORT_SURFACE && gravity <= 50.0) {
            // Here the base is 100,000 people and the draw adds -20,000 to 150,000, for 80,000 to
            // 250,000.
            body->population = fixed((int64_t(g % 17001) - 2000) * (int64_t(1) << 32) / 100000000 + 0x68DB8);
            total += body->population;
        }
        // A surface port on a crushing world stays empty; what the rest of
        // the system counted so far is kept.
        return;
    }

    const int32_t T = body->averageTemp;
    if (body->life > fixed(0xE6666666)) {
        // Farming falls with cold: at 278 the truncated gap is 20, so the result is 1 - 20/40 =
        // 0.5. From 298 up it stays at 1.
        body->agricultural = ClampUnit(ONE - fixed(int64_t(298.15 - T), 40));
        system->agricultural += Times(body->agricultural, 2);
    } else if (body->life > fixed(1, 2)) {
        body->agricultural = ClampUnit(ONE - fixed(int64_t(303.15 - T), 50));
        system->agricultural += body->agricultural;
    } else if (body->metallicity < fixed(1, 2) && body->metallicity < ONE - system->humanProx) {
        // Metal-poor worlds are settled only where humanProx is high: a metallicity of 0.3 needs
        // at least 0.7.
        return;
    }

    const auto& consumables = Economy::GetConsumables();
    fixed c;
    for (const auto& k : Economy::GetCommodities()) {
        const Economy::EconomyType& e = Economy::GetEconomyById(k.producer);
        fixed a;
        int terms = 0;
        if (e.affinity.agricultural.v > 0) {
            a += e.affinity.agricultural * body->agricultural;
            terms++;
        }
        if (e.affinity.metallicity.v > 0) {
            a += e.affinity.metallicity * body->metallicity;
            terms++;
        }
        if (e.affinity.industrial.v > 0) {
            a += e.affinity.industrial * system->industrial;
            terms++;
        }
        // The mean runs over the affinities above 0 only; a good with none gets the full 1.
        a = terms ? a / fixed::FromInt(terms) : ONE;

        fixed u = a * bodyRand.Fixed();
        if (consumables.count(k.id))
            u = Times(u, 2);
        c += u * system->humanProx;
        const fixed x = Times(Times(u, 256) * bodyRand.Fixed(), 3);
        // Only whole units trade: u = 0.1 and a draw of 0.5 give x = 38.4, so n is 38 and the
        // product's level drops by 76, while the levels of its inputs go the other way.
        const int32_t n = int32_t(x.v >> 32);
        if (n != 0) {
            AddTradeLevel(system, k.id, -2 * n);
            for (const auto& input : k.inputs)
                AddTradeLevel(system, input.id, int32_t((x * input.amount).v >> 32));
        }
    }

    body->population = c;
    if (!system->hasCustomBodies && body->population.v > 0)
        body->name = BodyNameGenerator::BodyName(*body, nameRand);

    for (const auto& [id, consumable] : consumables) {
        if (body->life <= consumable.locallyProducedMin) {
            // Both ends are included, so 2 to 5 gives a range of 4. A span of all 32-bit values
            // wraps to 0, which must not be used as a divisor.
            const uint32_t range = uint32_t(consumable.randomMax) - uint32_t(consumable.randomMin) + 1u;
            const uint32_t draw = bodyRand.Int32();
            AddTradeLevel(system, id, consumable.randomMin + int32_t(range ? draw % range : 0));
        }
    }

    // The sum is scaled by farming plus a tenth: 4 with agricultural 0.5 becomes 2.4, and with no
    // farming 0.4 is left.
    body->population = body->population * body->agricultural + fixed(0x19999999) * body->population;
    total += body->population;
}

void PopulateStarSystemGenerator::SetGovernment(const Sector* sector, StarSystem::GeneratorAPI* system,
                                                fixed totalPop) {
    Random rand = SeededFor(system, 0x1234ABCD);
    const SystemPath& path = system->GetPath();
    const CustomSystem* custom =
        path.systemIndex < sector->systems.size() ? sector->systems[path.systemIndex].customSys : nullptr;

    if (!custom || system->polit.govType == GOV_INVALID) {
        int32_t type;
        if (path.sectorX == 0 && path.sectorY == 0 && path.sectorZ == 0 && path.systemIndex == 0) {
            type = GOV_EARTHDEMOC;
        } else if (totalPop.v <= 0) {
            type = GOV_NONE;
        } else {
            type = system->faction ? system->faction->ChooseGovernment(rand) : 0;
            // 0 stands for no faction or no choice by it; the draw then covers 2 to 16, every type
            // but unset and GOV_NONE.
            if (type == 0)
                type = int32_t(rand.Int32() % 15) + 2;
        }
        system->polit.govType = type;
    }
    if (!custom || custom->wantRandomLawlessness)
        system->polit.lawlessness = Polit::BaseLawlessnessOf(system->polit.govType) * rand.Fixed();
}

void PopulateStarSystemGenerator::SetCommodityLegality(StarSystem::GeneratorAPI* system) {
    const Faction* faction = system->faction;
    if (system->polit.govType == GOV_NONE || !faction || faction->id == Faction::NoFactionId)
        return;
    Random rand = SeededFor(system, 0x8732ABDF);
    for (const auto& [id, percent] : faction->legality) {
        // Drawn even for an id that is out of range, so the goods after it keep their draws. With
        // percent 30, remainders 0 to 29 forbid the good.
        const uint32_t draw = rand.Int32();
        if (id < system->commodityLegal.size())
            system->commodityLegal[id] = !(draw % 100 < percent);
    }
}

void PopulateStarSystemGenerator::PickEconomyType(StarSystem::GeneratorAPI* system) {
    fixed best;
    int32_t id = 0;
    for (const auto& t : Economy::GetEconomies()) {
        const fixed w = system->agricultural * t.generation.agricultural +
                        system->industrial * t.generation.industrial +
                        system->metallicity * t.generation.metallicity;
        // Strictly greater, so the first of equal economies wins, and id stays 0 when no weight is
        // above 0.
        if (w > best) {
            best = w;
            id = int32_t(t.id);
        }
    }
    system->econType = id;
}
