// The city flavours: size and building definitions from "configs/buildings".
#include "collision/CollMesh.h"
#include "core/FileSystem.h"
#include "core/JsonUtils.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "scenegraph/FindModel.h"
#include "scenegraph/Model.h"
#include "terrain/CityOnPlanet.h"
#include "world/ModelBody.h"
#include "world/TerrainBody.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// One entry for each definition file that loaded, in the order the directory listing gave;
// GetFlavours hands out a reference to this vector, so Uninit empties what its callers see.
std::vector<CityOnPlanet::CityFlavour> s_flavours;
// Between Init and Uninit: stations may grow cities.
bool s_citiesReady = false;

// Cells a length of the collision box covers (at least one).
int CellsFor(double length) {
    // Rounds up, so a box 2.25 cells long takes 3. A zero, negative, infinite or NaN length counts
    // as one cell.
    return std::isfinite(length) && length > 0 ? int(std::ceil(length / CityOnPlanet::kCellSize)) : 1;
}

// Numbers the known kinds from 1 in the table's order, so "monument" gives 3; a missing or unknown
// name, or one in other letter case, gives 0.
int32_t KindOf(const std::string& kind) {
    static const char* const kinds[5] = {"storage", "industry", "monument", "habitat", "frontier"};
    for (int32_t i = 0; i < 5; ++i)
        if (kind == kinds[i])
            return i + 1;
    return 0;
}

bool EndsWithJson(const std::string& name) {
    // Names shorter than five characters must stop here, as size() - 5 is unsigned and would wrap
    // round, making substr throw.
    if (name.size() <= 4)
        return false;
    std::string tail = name.substr(name.size() - 5);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return tail == ".json";
}

} // namespace

// A definition that throws is logged and skipped, so one bad file does not cost the others. Cities
// count as ready even when no file loaded, so users of GetFlavours must cope with an empty list.
void CityOnPlanet::Init() {
    std::vector<FileSystem::FileInfo> files;
    FileSystem::gameDataFiles.ReadDirectory("configs/buildings", files);
    for (const FileSystem::FileInfo& info : files) {
        if (!info.IsFile() || !EndsWithJson(info.GetName()))
            continue;
        try {
            LoadCityDefinition(info.GetPath());
        } catch (const std::exception& e) {
            Log::Warning("CityOnPlanet: failed to parse city definition '{}': {}", info.GetName(), e.what());
        }
    }
    if (s_flavours.empty())
        Log::Error("CityOnPlanet: failed to load any city definitions, no cities will be generated!");
    s_citiesReady = true;
}

void CityOnPlanet::Uninit() {
    s_citiesReady = false;
    s_flavours.clear();
}

std::unique_ptr<StationCity> CityOnPlanet::MakeFor(Body* planet, Body* station, uint32_t seed) {
    // The type checks come before the casts below and make them valid; a station or planet of
    // another type gets no city rather than an error.
    if (!s_citiesReady || !planet || !planet->IsType(OBJECT_TERRAINBODY) || !station ||
        !station->IsType(OBJECT_MODELBODY))
        return nullptr;
    return std::make_unique<CityOnPlanet>(static_cast<TerrainBody*>(planet), static_cast<ModelBody*>(station),
                                          seed);
}

const std::vector<CityOnPlanet::CityFlavour>& CityOnPlanet::GetFlavours() {
    return s_flavours;
}

// Collects the file into a local flavour that joins s_flavours only at the end. An exception from
// a size entry, such as one that is not an object, leaves for Init and drops the whole file.
void CityOnPlanet::LoadCityDefinition(const std::string& path) {
    const nlohmann::json data = JsonUtils::LoadJsonDataFile(path);
    if (!data.is_object()) {
        Log::Info("CityOnPlanet: Could not load city definition file '{}' as a valid JSON file.", path);
        return;
    }
    Log::Info("Loading city definition file '{}'", path);
    const auto size = data.find("size");
    if (size == data.end() || !size->is_array()) {
        Log::Warning("\tMissing city size definition array! Should be \"size\": [ ... ]");
        return;
    }
    const auto buildings = data.find("buildings");
    if (buildings == data.end() || !buildings->is_object()) {
        Log::Warning("\tMissing city buildings object! Should be \"buildings\": {{ ... }}");
        return;
    }
    CityFlavour flavour;
    int count = 0;
    for (const nlohmann::json& entry : *size) {
        ++count;
        CitySizeDef def;
        def.population = entry.value("population", 0.0);
        def.baseSize = entry.value("baseSize", 0.0f);
        def.atmoSize = entry.value("atmoSize", 0.0f);
        def.randomSize = entry.value("randomSize", 0.0f);
        def.density = entry.value("density", 1.0f);
        if (!flavour.sizes.empty() && def.population > flavour.sizes.back().population)
            Log::Warning("\tSize definition {} has higher population threshold than previous ({}b vs. {}b).\n"
                         "Size defs should be in descending order.",
                         count, def.population, flavour.sizes.back().population);
        flavour.sizes.push_back(def);
    }
    // Largest population first, whatever the file's order: 1000, 5000, 200 becomes 5000, 1000,
    // 200, with a warning for the 5000 above. Entries with equal populations keep their file
    // order.
    std::stable_sort(flavour.sizes.begin(), flavour.sizes.end(),
                     [](const CitySizeDef& a, const CitySizeDef& b) { return a.population > b.population; });
    Log::Verbose("\tLoaded {} city size definitions", flavour.sizes.size());

    count = 0;
    for (const auto& [name, value] : buildings->items()) {
        ++count;
        // Caught here for each building, so a bad one is left out and the rest of the flavour
        // still loads.
        try {
            flavour.buildings.push_back(LoadBuildingDefinition(name, value));
        } catch (const std::exception& e) {
            Log::Warning("Couldn't parse building def {}; error: {}", count, e.what());
        }
    }
    Log::Verbose("\tLoaded {} building definitions", count);
    s_flavours.push_back(std::move(flavour));
    Log::Info("\tCreated city definition flavour #{}", s_flavours.size());
}

CityOnPlanet::BuildingDef CityOnPlanet::LoadBuildingDefinition(const std::string& name,
                                                               const nlohmann::json& value) {
    if (!value.is_object())
        throw std::runtime_error("a building definition must be an object");
    // An absent or empty "model" means the entry's own key is the model name.
    std::string modelName = value.value("model", std::string());
    if (modelName.empty())
        modelName = name;
    BuildingDef def;
    def.model = Cv::FindModel(modelName);
    if (!def.model)
        throw std::runtime_error("no model " + modelName);
    // The footprint is measured from the collision box, so the mesh must exist before the next
    // lines read it.
    if (!def.model->GetCollisionMesh())
        def.model->CreateCollisionMesh();
    const Aabb& box = def.model->GetCollisionMesh()->GetAabb();
    int sizeX = CellsFor(box.max.x - box.min.x);
    int sizeY = CellsFor(box.max.z - box.min.z);
    // Read as integers and clamped before they become bytes: 260 must not
    // wrap to 4, and a footprint of 0 would stack buildings on one cell.
    sizeX = int(std::clamp<int64_t>(value.value("size-x", int64_t(sizeX)), 1, 1000));
    sizeY = int(std::clamp<int64_t>(value.value("size-y", int64_t(sizeY)), 1, 1000));
    if (sizeX > 32 || sizeY > 32)
        Log::Warning("\tCity building {} has {}x{}c footprint (at {} m/c), will be truncated to {}x{}c.",
                     name, sizeX, sizeY, kCellSize, 32, 32);
    def.sizeX = uint8_t(std::min(sizeX, 32));
    def.sizeY = uint8_t(std::min(sizeY, 32));
    def.airlessRarity = value.value("airless-rarity", 1.0f);
    def.atmoRarity = value.value("atmo-rarity", 1.0f);
    def.kind = KindOf(value.value("kind", std::string()));
    const std::string idle = value.value("idle", std::string());
    // A named animation that is not found leaves none, with a warning; it does not fall back to
    // "idle". Only a building that names none tries "idle", silently.
    if (!idle.empty()) {
        def.idleAnimation = def.model->FindAnimation(idle);
        if (!def.idleAnimation)
            Log::Warning("\tIdle animation {} specified for building {} not found!", idle, name);
    } else {
        def.idleAnimation = def.model->FindAnimation("idle");
    }
    Log::Verbose("\tLoaded city building {} ({}x{}c, atm: {}, arl: {}, kind: {}, idleAnim: {})", name,
                 def.sizeX, def.sizeY, def.atmoRarity, def.airlessRarity, def.kind,
                 def.idleAnimation != nullptr);
    return def;
}
