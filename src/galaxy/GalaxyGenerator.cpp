/*
 * Chooses and assembles the generator pipeline, runs it to build sectors and star systems, and
 * saves and restores its state. CreateGalaxy is the central path: start-up and loading a save both
 * go through it, and it either reuses or replaces the one shared galaxy. Each build seeds its own
 * random sequence from the coordinates and passes it through the stages in order. A star system
 * build first needs its sector, whose record supplies part of the seed. Loading takes two steps:
 * LoadFromJson picks the galaxy, then FromJson restores the stages.
 */
#include "galaxy/GalaxyGenerator.h"

#include "core/Log.h"
#include "core/Random.h"
#include "core/SavedGameExceptions.h"
#include "galaxy/DensityMapGalaxy.h"
#include "galaxy/GalaxyObjectCache.h"
#include "galaxy/Sector.h"
#include "galaxy/SectorGenerators.h"
#include "galaxy/SectorPersistenceGenerator.h"
#include "galaxy/StarSystemGenerators.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace {
RefCountedPtr<Galaxy> s_galaxy;
// The built-in default generator, until GalaxyGenerator::Init names another.
std::string s_defaultGeneratorName = "legacy";
int32_t s_defaultGeneratorVersion = 1;

const std::string LEGACY = "legacy";

// The sector and star-system seeds end with this word.
constexpr uint32_t SEED_MARKER = 0xABCD1234;
} // namespace

GalaxyGenerator::GalaxyGenerator(const std::string& name, int32_t version)
    : m_name(name), m_version(version) {}

GalaxyGenerator::~GalaxyGenerator() = default;

// Stages run, and are saved, in the order they are added. The generator takes ownership, so the
// caller must pass a stage made with new and not delete it.
GalaxyGenerator* GalaxyGenerator::AddSectorStage(SectorGeneratorStage* stage) {
    stage->m_galaxyGenerator = this;
    m_sectorStages.emplace_back(stage);
    return this;
}

GalaxyGenerator* GalaxyGenerator::AddStarSystemStage(StarSystemGeneratorStage* stage) {
    stage->m_galaxyGenerator = this;
    m_starSystemStages.emplace_back(stage);
    return this;
}

RefCountedPtr<Galaxy> GalaxyGenerator::CreateGalaxy(const std::string& name, int32_t version) {
    // Only the legacy name resolves -1. With another name it stays -1 and ends in the unknown
    // generator branch.
    if (version == -1 && name == LEGACY)
        version = 1;

    RefCountedPtr<GalaxyGenerator> generator;
    if (name == LEGACY) {
        Log::InfoPrintf("Creating new galaxy generator '%s' version %d\n", name.c_str(), version);
        if (version == 0 || version == 1) {
            generator.Reset(new GalaxyGenerator(name, version));
            // The stages share one random sequence and one flags record, so their order is part of
            // the result: moving one can change what the later ones generate. Custom systems come
            // first because the flags tell later stages how many there are and whether to add
            // random ones.
            generator->AddSectorStage(new SectorCustomSystemsGenerator(4))
                ->AddSectorStage(new SectorRandomSystemsGenerator)
                ->AddSectorStage(new SectorOverrideSystemsGenerator)
                ->AddSectorStage(new SectorPersistenceGenerator(version));
            generator->AddStarSystemStage(new StarSystemFromSectorGenerator)
                ->AddStarSystemStage(new StarSystemCustomGenerator)
                ->AddStarSystemStage(new StarSystemRandomGenerator)
                ->AddStarSystemStage(new PopulateStarSystemGenerator);
        }
    }
    // Returns before the shared galaxy is touched, so a failed request leaves the current one in
    // use.
    if (!generator) {
        Log::InfoPrintf("Galaxy generation failed: Unknown generator '%s' version %d\n", name.c_str(),
                        version);
        return {};
    }

    // With the same name and version the galaxy object survives, along with its loaded factions
    // and custom systems, and Init is not run again. The new generator brings fresh stages, and
    // clearing the caches keeps objects built by the old one from being served.
    if (s_galaxy && s_galaxy->GetGeneratorName() == name && s_galaxy->GetGeneratorVersion() == version) {
        Log::InfoPrintf("Clearing and re-using previous Galaxy object\n");
        s_galaxy->ReplaceGenerator(generator);
        s_galaxy->ResetCaches();
        return s_galaxy;
    }

    s_galaxy.Reset(
        new DensityMapGalaxy(generator, "galaxy_dense.bmp", 50000.0f, 25000.0f, 0.0f, "factions", "systems"));
    // Runs after the assignment, so code called during loading already gets this galaxy from
    // GetGalaxy.
    s_galaxy->Init();
    return s_galaxy;
}

void GalaxyGenerator::Init(const std::string& name, int32_t version) {
    // Resolved here as well as in CreateGalaxy, so that GetDefaultGeneratorVersion reports 1 and
    // not -1. The defaults are stored even if no galaxy can be created for them.
    if (version == -1 && name == LEGACY)
        version = 1;
    s_defaultGeneratorName = name;
    s_defaultGeneratorVersion = version;
    CreateGalaxy(name, version);
}

void GalaxyGenerator::Uninit() {
    // Caches are emptied while the galaxy is still held, since other holders may keep it alive
    // after the release below.
    if (s_galaxy)
        s_galaxy->ResetCaches();
    s_galaxy.Reset();
}

RefCountedPtr<Galaxy> GalaxyGenerator::GetGalaxy() {
    return s_galaxy;
}

const std::string& GalaxyGenerator::GetDefaultGeneratorName() {
    return s_defaultGeneratorName;
}

int32_t GalaxyGenerator::GetDefaultGeneratorVersion() {
    return s_defaultGeneratorVersion;
}

RefCountedPtr<Sector> GalaxyGenerator::BuildSector(const RefCountedPtr<Galaxy>& galaxy,
                                                   const SystemPath& path, SectorCache* cache) {
    // The same path gives the same seed on each build, which makes sectors repeatable. Negative
    // coordinates are well defined here: -1 becomes 4294967295.
    const uint32_t seed[4] = {uint32_t(path.sectorX), uint32_t(path.sectorY), uint32_t(path.sectorZ),
                              SEED_MARKER};
    Random rng(seed, 4);
    RefCountedPtr<Sector> sector(new Sector(galaxy, path, cache));
    SectorGenerationFlags flags;
    // A stage that returns false skips the stages after it, but the sector built so far is still
    // returned.
    for (const auto& stage : m_sectorStages)
        if (!stage->Run(rng, galaxy, sector, &flags))
            break;
    return sector;
}

RefCountedPtr<const Sector> GalaxyGenerator::FindSectorForSystem(RefCountedPtr<Galaxy> galaxy,
                                                                 const SystemPath& path) {
    RefCountedPtr<Sector> sector = galaxy->GetSectorCache().FindLive(path);
    if (!sector)
        sector = BuildSector(galaxy, path, nullptr);
    // This test is what allows BuildStarSystem to index the systems directly: in a sector with 3
    // systems, index 2 passes and index 3 gives null.
    if (path.systemIndex >= sector->systems.size())
        return {};
    return sector;
}

RefCountedPtr<StarSystem> GalaxyGenerator::BuildStarSystem(RefCountedPtr<Galaxy> galaxy,
                                                           const SystemPath& path, StarSystemCache* cache) {
    RefCountedPtr<const Sector> sector = FindSectorForSystem(galaxy, path);
    if (!sector)
        return {};
    const Sector::SystemRecord& record = sector->systems[path.systemIndex];
    // The record's seed comes first, so systems that share a sector, and hence the three
    // coordinates, can still differ in their sequences.
    const uint32_t seed[5] = {record.seed, uint32_t(path.sectorX), uint32_t(path.sectorY),
                              uint32_t(path.sectorZ), SEED_MARKER};
    Random rng(seed, 5);
    RefCountedPtr<StarSystem::GeneratorAPI> system(new StarSystem::GeneratorAPI(path, galaxy, cache, rng));
    SystemGenerationFlags flags;
    for (const auto& stage : m_starSystemStages)
        if (!stage->Run(rng, galaxy, sector, system, &flags))
            break;
    return system;
}

void GalaxyGenerator::ToJson(nlohmann::json& json, RefCountedPtr<Galaxy> galaxy) {
    nlohmann::json generator = nlohmann::json::object();
    generator["name"] = m_name;
    // Version 0 differs only in ignoring saved exploration; its saves load as 1.
    generator["version"] = m_name == LEGACY && m_version == 0 ? 1 : m_version;

    nlohmann::json sectorStages = nlohmann::json::array();
    // Each stage adds an entry, even an empty object, because FromJson matches entries to stages
    // by position alone. Inserting or reordering stages therefore shifts what older saves restore.
    for (const auto& stage : m_sectorStages) {
        nlohmann::json entry = nlohmann::json::object();
        stage->ToJson(entry, galaxy);
        sectorStages.push_back(std::move(entry));
    }
    generator["sector_stage"] = std::move(sectorStages);
    nlohmann::json systemStages = nlohmann::json::array();
    for (const auto& stage : m_starSystemStages) {
        nlohmann::json entry = nlohmann::json::object();
        stage->ToJson(entry, galaxy);
        systemStages.push_back(std::move(entry));
    }
    generator["star_system_stage"] = std::move(systemStages);
    json["galaxy_generator"] = std::move(generator);
}

void GalaxyGenerator::FromJson(const nlohmann::json& json, RefCountedPtr<Galaxy> galaxy) {
    if (!json.is_object())
        throw SavedGameCorruptException();
    const auto sectorStages = json.find("sector_stage");
    const auto systemStages = json.find("star_system_stage");
    if (sectorStages == json.end() || !sectorStages->is_array() || systemStages == json.end() ||
        !systemStages->is_array())
        throw SavedGameCorruptException();

    // Stands in for entries the save lacks, so each stage still has FromJson called and must cope
    // with a null value. If the save has 2 entries and there are 4 stages, the last two get this
    // one. Surplus entries are ignored.
    static const nlohmann::json missing;
    for (size_t i = 0; i < m_sectorStages.size(); i++)
        m_sectorStages[i]->FromJson(i < sectorStages->size() ? (*sectorStages)[i] : missing, galaxy);
    for (size_t i = 0; i < m_starSystemStages.size(); i++)
        m_starSystemStages[i]->FromJson(i < systemStages->size() ? (*systemStages)[i] : missing, galaxy);
}

RefCountedPtr<Galaxy> GalaxyGenerator::LoadFromJson(const nlohmann::json& json) {
    if (!json.is_object())
        throw SavedGameCorruptException();
    const auto name = json.find("name");
    const auto version = json.find("version");
    if (name == json.end() || !name->is_string() || version == json.end() ||
        !(version->is_number() || version->is_boolean()))
        throw SavedGameCorruptException();

    const std::string generatorName = name->get<std::string>();
    // Booleans count as 0 or 1 and fractions are cut; a number beyond 32 bits
    // names no version and is taken as a damaged save.
    const double versionValue = version->is_boolean()           ? (version->get<bool>() ? 1.0 : 0.0)
                                : version->is_number_float()    ? std::trunc(version->get<double>())
                                : version->is_number_unsigned() ? double(version->get<uint64_t>())
                                                                : double(version->get<int64_t>());
    // Written as a negated range so that a NaN, for which both comparisons are false, is refused
    // too. It has to precede the cast, as converting a double outside the range of int32_t is
    // undefined. A saved 1.9 has already been cut to 1.
    if (!(versionValue >= -2147483648.0 && versionValue <= 2147483647.0))
        throw SavedGameCorruptException();
    const auto generatorVersion = int32_t(versionValue);

    // From here on the shared galaxy may have been replaced or had its caches cleared, even if
    // restoring the stages fails later.
    RefCountedPtr<Galaxy> galaxy = CreateGalaxy(generatorName, generatorVersion);
    if (!galaxy) {
        Log::InfoPrintf("can't load savefile, unsupported galaxy generator %s, version %d\n",
                        generatorName.c_str(), generatorVersion);
        // A well-formed save with an unknown name or version gets its own exception, so callers
        // can tell it from a damaged one.
        throw SavedGameWrongVersionException();
    }
    return galaxy;
}
