/*
 * Holds the parts of the galaxy model together and passes work on to them. Init loads the custom
 * systems and then the factions, whose loading ends by calling back into ResetCaches. Saving and
 * loading go through the generator, which can be swapped while the registries stay loaded.
 */
#include "galaxy/Galaxy.h"

#include "core/SavedGameExceptions.h"
#include "galaxy/GalaxyGenerator.h"

#include <nlohmann/json.hpp>

// The caches and registries receive this before the derived class is constructed, so their
// constructors must not call SectorDensityAt, which is still pure virtual at that point.
Galaxy::Galaxy(RefCountedPtr<GalaxyGenerator> generator, float radius, float solOffsetX, float solOffsetY,
               const std::string& factionsDir, const std::string& customSysDir)
    : m_radius(radius), m_solOffsetX(solOffsetX), m_solOffsetY(solOffsetY), m_generator(std::move(generator)),
      m_sectorCache(this), m_starSystemCache(this), m_factions(this, factionsDir),
      m_customSystems(this, customSysDir) {}

// Members go in reverse order of declaration: the registries first, then the star systems, the
// sectors and finally the generator.
Galaxy::~Galaxy() = default;

void Galaxy::Init() {
    // Custom systems first: they name the factions that link them.
    m_customSystems.Load();
    m_factions.LoadScripts();
    m_initialised = true;
}

void Galaxy::ResetCaches() {
    // Star systems first: they hold their sectors.
    m_starSystemCache.LogStatistics(true);
    m_starSystemCache.ClearSlaves();
    m_sectorCache.LogStatistics(true);
    m_sectorCache.ClearSlaves();
}

RefCountedPtr<GalaxyGenerator> Galaxy::GetGenerator() const {
    return m_generator;
}

const std::string& Galaxy::GetGeneratorName() const {
    return m_generator->GetName();
}

int32_t Galaxy::GetGeneratorVersion() const {
    return m_generator->GetVersion();
}

void Galaxy::ReplaceGenerator(RefCountedPtr<GalaxyGenerator> generator) {
    m_generator = std::move(generator);
}

void Galaxy::ToJson(nlohmann::json& json) {
    // Wraps this in a new counted pointer, so the galaxy must already be held by another one;
    // otherwise releasing the temporary would destroy it.
    m_generator->ToJson(json, RefCountedPtr<Galaxy>(this));
}

RefCountedPtr<Galaxy> Galaxy::LoadFromJson(const nlohmann::json& json) {
    // The key is tested first because reading a missing key from a const json object is undefined
    // behaviour.
    if (!json.is_object() || !json.contains("galaxy_generator"))
        throw SavedGameCorruptException();
    const nlohmann::json& g = json["galaxy_generator"];
    RefCountedPtr<Galaxy> galaxy = GalaxyGenerator::LoadFromJson(g);
    // The galaxy may be a reused one, but its generator is new at this point, so the stages
    // restore their saved state into a clean pipeline.
    galaxy->GetGenerator()->FromJson(g, galaxy);
    return galaxy;
}
