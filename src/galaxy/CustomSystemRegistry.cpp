/*
 * Builds hand-made star systems from definition scripts and JSON files and stores them by sector.
 * Load runs the scripts first, then passes the JSON objects to LoadSystemFromJson, which reads the
 * keys, links the faction, builds the body tree and checks its orbits before AddCustomSystem takes
 * ownership. The helpers report an unusable definition by throwing, and LoadSystemFromJson turns
 * that into a warning, so one bad definition does not stop the rest. Load order matters, because a
 * later system can replace an earlier one of the same name in its sector.
 */
#include "galaxy/CustomSystemRegistry.h"

#include "core/EnumStrings.h"
#include "core/FileSystem.h"
#include "core/Fnv1a.h"
#include "core/JsonForms.h"
#include "core/JsonUtils.h"
#include "core/Log.h"
#include "core/Random.h"
#include "galaxy/DefinitionScripts.h"
#include "galaxy/FactionRegistry.h"
#include "galaxy/Galaxy.h"

#include <lua.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <stdexcept>

using nlohmann::json;

CustomSystemRegistry* CustomSystemRegistry::s_loadingCustomRegistry = nullptr;

namespace {

// A definition that cannot be used; the message says why.
struct RefusedDefinition : std::runtime_error {
    using std::runtime_error::runtime_error;
};

int32_t EnumValue(const char* enumName, const std::string& name) {
    // A negative result marks an unknown name; throwing here refuses the whole definition.
    const int value = EnumStrings::GetValue(enumName, name.c_str());
    if (value < 0)
        throw RefusedDefinition("unknown " + std::string(enumName) + " name " + name);
    return value;
}

// The files of a folder, with or without its subfolders, breadth first.
std::vector<std::string> JsonFilesIn(const std::string& dir, bool recursive) {
    std::vector<std::string> files;
    const int flags = recursive ? FileSystem::FileEnumerator::Recursive : 0;
    for (FileSystem::FileEnumerator e(FileSystem::gameDataFiles, dir, flags); !e.Finished(); e.Next()) {
        const FileSystem::FileInfo& info = e.Current();
        std::string name = info.GetName();
        // The suffix test below subtracts 5 from the length, which would wrap around for shorter
        // names.
        if (!info.IsFile() || name.size() <= 4)
            continue;
        // Only this copy is lowered, so "A.JSON" matches while the stored path keeps its case.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (name.compare(name.size() - 5, 5, ".json") == 0)
            files.push_back(info.GetPath());
    }
    return files;
}

void ReadSystemKeys(CustomSystem& cs, const json& j) {
    // Keys read with at() are required and throw when missing; the others fall back to a default.
    cs.SetName(j.at("name").get<std::string>());
    if (auto it = j.find("otherNames"); it != j.end() && it->is_array())
        for (const json& n : *it)
            cs.otherNames.push_back(n.get<std::string>());
    const json& stars = j.at("stars");
    if (!stars.is_array() || stars.empty())
        throw RefusedDefinition("no stars");
    // The full count is kept, even above 4, so that the caller can warn about it before cutting it
    // down. Only the first four types are checked and stored.
    cs.numStars = uint32_t(stars.size());
    for (size_t i = 0; i < stars.size() && i < 4; i++) {
        cs.primaryType[i] = EnumValue("BodyType", stars[i].get<std::string>());
        if (!SystemBodyType::IsStarType(cs.primaryType[i]))
            throw RefusedDefinition("star " + std::to_string(i + 1) + " is not a star type");
    }
    const json& sector = j.at("sector");
    cs.sectorX = sector.at(0).get<int32_t>();
    cs.sectorY = sector.at(1).get<int32_t>();
    cs.sectorZ = sector.at(2).get<int32_t>();
    // Lasts only for a system that overrides a random one and replaces no stored system;
    // AddCustomSystem sets the index otherwise.
    cs.systemIndex = j.value("index", 0u);
    const json& pos = j.at("pos");
    cs.pos = vector3f(pos.at(0).get<float>(), pos.at(1).get<float>(), pos.at(2).get<float>());
    // It is the presence of the key that counts, not its value: a seed of 0 is still a fixed seed.
    if (auto it = j.find("seed"); it != j.end()) {
        cs.seed = it->get<uint32_t>();
        cs.wantRandomSeed = false;
    }
    // Without the key this stays true, but wantRandomExplored stays set too, leaving the choice
    // open.
    cs.explored = true;
    if (auto it = j.find("explored"); it != j.end()) {
        cs.explored = it->get<bool>();
        cs.wantRandomExplored = false;
    }
    if (auto it = j.find("lawlessness"); it != j.end()) {
        JsonToFixed(*it, cs.lawlessness);
        cs.wantRandomLawlessness = false;
    }
    cs.overrideRandom = j.value("overrideRandom", false);
    cs.govType = EnumValue("PolitGovType", j.value("govType", std::string("NONE")));
    cs.shortDesc = j.value("shortDesc", std::string());
    cs.longDesc = j.value("longDesc", std::string());
}

// Builds the tree from the child positions. Every body may have one parent
// and the root none, so the tree can be neither freed twice nor walked for
// ever; bodies the root does not reach are dropped.
void LinkBodies(CustomSystem& cs, std::vector<std::unique_ptr<CustomSystemBody>>& pool, size_t rootIndex) {
    std::vector<bool> hasParent(pool.size(), false);
    // Marking the root as taken refuses any link back to it: with root 0, the links 0 to 1 and 1
    // to 0 fail at the second. A loop apart from the root, such as 1 to 2 and 2 to 1, passes here
    // but is never reached by the walk below.
    hasParent[rootIndex] = true;
    for (const auto& body : pool)
        for (uint32_t child : body->childIndices) {
            if (hasParent[child])
                throw RefusedDefinition("body " + std::to_string(child) + " is the root or a child twice");
            hasParent[child] = true;
        }
    std::vector<CustomSystemBody*> raw;
    for (const auto& body : pool)
        raw.push_back(body.get());
    // Ownership moves from the pool into the tree, depth first.
    auto take = [&](auto& self, size_t index, int depth) -> std::unique_ptr<CustomSystemBody> {
        // The root has depth 0, so a body at exactly the maximum depth is still accepted. The test
        // also bounds the recursion.
        if (depth > SystemBody::MAX_ORBIT_DEPTH)
            throw RefusedDefinition("its bodies orbit more than " +
                                    std::to_string(SystemBody::MAX_ORBIT_DEPTH) +
                                    " levels below the primary, more than a saved game holds");
        // Leaves null in the pool, which is fine because a body with a single parent is taken only
        // once.
        std::unique_ptr<CustomSystemBody> body = std::move(pool[index]);
        // Must come before the recursion, so that each body is listed ahead of its children.
        cs.bodies.push_back(body.get());
        for (uint32_t child : body->childIndices)
            body->children.push_back(self(self, child, depth + 1));
        return body;
    };
    cs.root = take(take, rootIndex, 0);
}

void ReadBodies(CustomSystem& cs, const std::string& fileName, const json::array_t& list, const json& j) {
    std::vector<std::unique_ptr<CustomSystemBody>> pool;
    // All bodies are read before any are linked, since a child position may point to an entry
    // further down the list.
    for (const json& entry : list) {
        auto body = std::make_unique<CustomSystemBody>();
        body->LoadFromJson(entry);
        if (body->type < 0 || body->type > SystemBodyType::STARPORT_SURFACE)
            throw RefusedDefinition("body " + body->name + " has an unknown type");
        if (auto it = entry.find("children"); it != entry.end()) {
            for (const json& c : *it) {
                if (!c.is_number() && !c.is_boolean())
                    throw RefusedDefinition("child position is not a number");
                // Compared as a double, so negative and huge numbers are caught before the
                // conversion. A fraction is cut off (2.7 means body 2), and true counts as 1. A
                // position out of range is only skipped with a warning.
                const double d = c.is_boolean() ? double(c.get<bool>()) : c.get<double>();
                // The limit is the size of the list, not of the pool, which is still being filled.
                if (d >= 0 && d < double(list.size()))
                    body->childIndices.push_back(uint32_t(d));
                else
                    Log::Warning("Body {} in system {} ({}) has out-of-range child index {}", body->name,
                                 cs.name, fileName, c.dump());
            }
        }
        pool.push_back(std::move(body));
    }
    const int64_t rootIndex = j.value("root", int64_t(0));
    size_t root = size_t(rootIndex);
    // Falling back to 0 needs at least one body, which the caller ensures by passing only a list
    // that is not empty.
    if (rootIndex < 0 || rootIndex >= int64_t(pool.size())) {
        Log::Warning(
            "System {} has invalid root index {} (out-of-range with {} bodies), using index 0 as root "
            "instead.",
            cs.name, rootIndex, pool.size());
        root = 0;
    }
    LinkBodies(cs, pool, root);
}

} // namespace

uint32_t CustomSystemBody::CountStars() const {
    uint32_t count = SystemBodyType::IsStarType(type) ? 1 : 0;
    for (const auto& child : children)
        count += child->CountStars();
    return count;
}

CustomSystem::~CustomSystem() {
    // The faction registry was given a plain pointer to this system, so the link must be withdrawn
    // before the object goes.
    if (pendingIn)
        pendingIn->RemovePendingSystem(this, factionName);
}

void CustomSystem::SetName(const std::string& newName) {
    // Name and hash must change together: AddCustomSystem compares the hash first and would miss a
    // duplicate if it were stale.
    name = newName;
    nameHash = Fnv1a64(name);
}

void CustomSystem::SeedRandom(Random& rng) const {
    // The order of the words and the closing constant are part of the result; changing either
    // changes every derived seed. Negative sector coordinates wrap, so -1 becomes 4294967295.
    const uint32_t words[5] = {Fnv1a32(name), uint32_t(sectorX), uint32_t(sectorY), uint32_t(sectorZ),
                               0xABCD1234u};
    rng.seed(words, 5);
}

uint32_t CustomSystem::DerivedSeed() const {
    // A fresh generator each time, so the same name and sector give the same seed.
    Random rng;
    SeedRandom(rng);
    return rng.Int32();
}

void CustomSystemRegistry::Load() {
    // Set only while the scripts run, so that code they call can find this registry; cleared once
    // the state is closed.
    s_loadingCustomRegistry = this;
    lua_State* L = CreateLuaState();
    DefinitionScripts::RunDirectory(L, m_directory, "Custom system definition");
    lua_close(L);
    s_loadingCustomRegistry = nullptr;

    struct Group {
        std::string dir;
        bool recursive;
        bool partial;
    };
    // The top folder is read without its subfolders, which would otherwise load the files of the
    // three below twice. Later groups can replace systems of earlier ones.
    const Group groups[] = {{m_directory, false, false},
                            {m_directory + "/factions", true, false},
                            {m_directory + "/custom", true, false},
                            {m_directory + "/partial", true, true}};
    for (const Group& group : groups) {
        for (const std::string& path : JsonFilesIn(group.dir, group.recursive)) {
            const json document = JsonUtils::LoadJsonDataFile(path);
            if (!group.partial) {
                if (!document.is_null())
                    LoadSystemFromJson(path, document);
                continue;
            }
            // A partial file holds several systems, either as array elements or as the values of
            // an object; entries that are not objects are passed over.
            if (document.is_array() || document.is_object())
                for (const json& element : document)
                    if (element.is_object())
                        LoadSystemFromJson(path, element);
        }
    }
}

bool CustomSystemRegistry::LoadSystemFromJson(const std::string& fileName, const json& j) {
    auto cs = std::make_unique<CustomSystem>();
    try {
        if (!j.is_object())
            throw RefusedDefinition("not an object");
        ReadSystemKeys(*cs, j);
        if (cs->numStars > 4) {
            Log::Warning(
                "Custom system {} ({}) defines {} stars of {} max! Extra stars will not be used in Sector "
                "generation.",
                cs->name, fileName, cs->numStars, 4);
            // Keeps the count within the four slots of primaryType.
            cs->numStars = 4;
        }
        if (auto it = j.find("faction"); it != j.end() && !it->get<std::string>().empty()) {
            cs->factionName = it->get<std::string>();
            FactionRegistry& factions = m_galaxy->GetFactions();
            if (factions.IsLoaded()) {
                Faction* f = factions.FindByName(cs->factionName);
                // An unknown faction is not fatal: the system is still added, with a null faction.
                if (f->id == Faction::NoFactionId) {
                    Log::Warning("Unknown faction {} for custom system {} ({}).", cs->factionName, cs->name,
                                 fileName);
                    f = nullptr;
                }
                cs->faction = f;
            } else {
                // The pointer stays good when cs is moved into the sector list, since only its
                // owner changes.
                factions.AddPendingSystem(cs.get(), cs->factionName);
            }
        }
        // Has to follow ReadSystemKeys, because the derived seed depends on the name and the
        // sector.
        if (cs->wantRandomSeed) {
            cs->seed = cs->DerivedSeed();
            cs->wantRandomSeed = false;
        }
        // A "bodies" value that is not an array makes get_ref throw, which refuses the definition.
        // An empty one leaves root null.
        if (auto it = j.find("bodies"); it != j.end() && !it->empty())
            ReadBodies(*cs, fileName, it->get_ref<const json::array_t&>(), j);
        if (cs->root)
            if (std::string problem = CustomOrbitProblem(*cs->root); !problem.empty())
                throw RefusedDefinition(problem);
    } catch (const std::exception& e) {
        // json's exceptions and refusals alike; the pending link goes with cs.
        Log::Warning("Could not load JSON system definition {}! ({})", fileName, e.what());
        return false;
    }
    const SystemPath sector(cs->sectorX, cs->sectorY, cs->sectorZ);
    // This can also be false for a sound definition: one without bodies whose name is already
    // taken in the sector.
    return AddCustomSystem(sector, std::move(cs));
}

const CustomSystemRegistry::SystemList& CustomSystemRegistry::GetCustomSystemsForSector(int32_t x, int32_t y,
                                                                                        int32_t z) const {
    // Lets a reference be returned for an unknown sector without adding an entry to the map.
    static const SystemList empty;
    auto it = m_sectorMap.find(SystemPath(x, y, z));
    return it == m_sectorMap.end() ? empty : it->second;
}

bool CustomSystemRegistry::AddCustomSystem(const SystemPath& sectorPath,
                                           std::unique_ptr<CustomSystem> system) {
    SystemList& list = m_sectorMap[sectorPath.SectorOnly()];
    for (std::unique_ptr<CustomSystem>& stored : list) {
        // The hash rules out most names cheaply; the names are then compared because two of them
        // can share a hash.
        if (stored->nameHash != system->nameHash || stored->name != system->name)
            continue;
        if (!system->root)
            return false;
        // The replacement takes over the index of the old system, even if it overrides a random
        // one, so the numbering of the sector does not shift.
        system->systemIndex = stored->systemIndex;
        stored = std::move(system);
        return true;
    }
    if (!system->overrideRandom)
        system->systemIndex = uint32_t(list.size());
    list.push_back(std::move(system));
    return true;
}
