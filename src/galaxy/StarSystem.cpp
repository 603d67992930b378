/*
 * Holds a system's lifetime, body lookup, exploration state and save reference. Exploring a system
 * updates the object, then its record in the sector, then the description built from both state
 * and date, and last queues the script event. A save holds only the system's coordinates and
 * index, from which loading gets the system back through the galaxy's caches.
 */
#include "galaxy/StarSystem.h"

#include "core/FormatString.h"
#include "core/Lang.h"
#include "core/SavedGameExceptions.h"
#include "core/UnitFormats.h"
#include "galaxy/Economy.h"
#include "galaxy/Galaxy.h"
#include "lua/LuaEvent.h"

#include <nlohmann/json.hpp>

// The path is copied without its body index. Both commodity tables have one element more than
// there are commodities, so an index equal to the count is still valid; they start at level 0 and
// legal.
StarSystem::StarSystem(const SystemPath& path_, RefCountedPtr<Galaxy> galaxy_, Cache* cache_)
    : galaxy(std::move(galaxy_)), path(path_.sectorX, path_.sectorY, path_.sectorZ, path_.systemIndex),
      tradeLevel(Economy::GetCommodities().size() + 1, 0),
      commodityLegal(Economy::GetCommodities().size() + 1, true), cache(cache_) {}

// Bodies are reference counted and may be held elsewhere, so the tree is unlinked before the
// system goes. The cache may be null.
StarSystem::~StarSystem() {
    if (rootBody)
        rootBody->ClearParentAndChildPointers();
    if (cache)
        cache->Forget(path, this);
}

StarSystem::GeneratorAPI::GeneratorAPI(const SystemPath& path, RefCountedPtr<Galaxy> galaxy, Cache* cache,
                                       Random&)
    : StarSystem(path, std::move(galaxy), cache) {}

// The body index is the position in the list, which BodyAt relies on: bodies must be neither
// reordered nor removed.
SystemBody* StarSystem::GeneratorAPI::NewBody() {
    SystemPath bodyPath = path;
    bodyPath.bodyIndex = uint32_t(bodies.size());
    bodies.emplace_back(new SystemBody(bodyPath, this));
    return bodies.back().Get();
}

SystemBody* StarSystem::BodyAt(const SystemPath& bodyPath) const {
    if (bodyPath.bodyIndex >= bodies.size())
        return nullptr;
    return bodies[bodyPath.bodyIndex].Get();
}

void StarSystem::ExploreSystem(double time) {
    if (explored != eUNEXPLORED)
        return;
    explored = eEXPLORED_BY_PLAYER;
    exploredTime = time;
    RefCountedPtr<Sector> sector = galaxy->GetSectorCache().GetOrGenerate(path);
    if (path.systemIndex < sector->systems.size())
        sector->systems[path.systemIndex].MarkExplored(explored, exploredTime);
    // Must follow the two assignments above, since the text depends on the state and shows the
    // date.
    MakeShortDescription();
    LuaEvent::Queue("onSystemExplored", this);
}

void StarSystem::MakeShortDescription() {
    if (explored == eUNEXPLORED) {
        shortDesc = Lang::UNEXPLORED_SYSTEM_NO_DATA;
        return;
    }
    // For a system the player explored the date replaces any text about population or economy.
    if (explored == eEXPLORED_BY_PLAYER) {
        FormatArgT<std::string> date("date", FormatDateOnly(exploredTime));
        FormatArg* args[] = {&date};
        shortDesc = FormatString(Lang::RECENTLY_EXPLORED_SYSTEM, 1, args);
        return;
    }
    if (totalPop.v == 0) {
        shortDesc = Lang::SMALL_SCALE_PROSPECTING_NO_SETTLEMENTS;
        return;
    }
    const Economy::EconomyType& economy = Economy::GetEconomyById(uint32_t(econType));
    // Picks the text by population: below 0.1 is 0, below 0.5 is 1, below 5 is 2, the rest 3. A
    // population of 0.3 gives 1.
    int size = 3;
    if (totalPop < fixed(1, 10))
        size = 0;
    else if (totalPop < fixed(1, 2))
        size = 1;
    else if (totalPop < fixed::FromInt(5))
        size = 2;
    shortDesc = Lang::GetCore().Get(economy.l10n_key[size]);
}

// Null writes no key at all, and RefFromJson throws when the key is absent, so a caller must know
// whether a reference was written.
void StarSystem::RefToJson(nlohmann::json& out, const StarSystem* system) {
    if (!system)
        return;
    nlohmann::json ref = nlohmann::json::object();
    ref["sector_x"] = system->path.sectorX;
    ref["sector_y"] = system->path.sectorY;
    ref["sector_z"] = system->path.sectorZ;
    ref["system_index"] = system->path.systemIndex;
    out["star_system"] = std::move(ref);
}

RefCountedPtr<StarSystem> StarSystem::RefFromJson(RefCountedPtr<Galaxy> galaxy, const nlohmann::json& in) {
    const nlohmann::json& ref = in.at("star_system");
    const SystemPath systemPath(ref.at("sector_x").get<int32_t>(), ref.at("sector_y").get<int32_t>(),
                                ref.at("sector_z").get<int32_t>(), ref.at("system_index").get<uint32_t>());
    // The index comes from the save: a system the sector does not have is a
    // damaged save, not something to generate.
    RefCountedPtr<Sector> sector = galaxy->GetSectorCache().GetOrGenerate(systemPath);
    if (systemPath.systemIndex >= sector->systems.size())
        throw SavedGameCorruptException();
    return galaxy->GetStarSystemCache().GetOrGenerate(systemPath);
}
