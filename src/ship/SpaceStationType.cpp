// Station types: the registry, reading a definition, and the lookups.

#include "ship/SpaceStationType.h"

#include <algorithm>
#include <cctype>

#include "core/FileSystem.h"
#include "core/JsonUtils.h"
#include "core/Log.h"
#include "core/Random.h"
#include "scenegraph/FindModel.h"

// Reads station definitions into a registry and answers lookups by id, kind, bay and stage. Init
// walks the data folder and constructs a type per JSON file; the constructor reads the values,
// finds the model and lets OnSetupComplete build the ports and paths. The map owns the types,
// while the surface and orbital lists point into it, so entries must not be erased while those
// pointers are in use. Load errors travel as StationTypeLoadError up to Init, which makes them
// fatal.
std::map<std::string, SpaceStationType> SpaceStationType::stationTypes;
std::vector<const SpaceStationType*> SpaceStationType::surfaceTypes;
std::vector<const SpaceStationType*> SpaceStationType::orbitalTypes;
bool SpaceStationType::loaded = false;

namespace {

// The start of the fatal message; the reason follows it.
const char* const kLoadFailure = "Error while loading Space Station data (check stdout/output.txt)";

// Ignores case, so "hub.JSON" counts too. The length test comes first because size() - 5 would
// wrap around for a shorter path and substr would throw.
bool EndsWithJson(const std::string& path) {
    if (path.size() < 5)
        return false;
    std::string tail = path.substr(path.size() - 5);
    // tolower is undefined for negative values, which a plain char can hold in a non-ASCII name;
    // hence the unsigned char.
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return tail == ".json";
}

} // namespace

void StationTypeLoadError::Raise(const std::string& reason) {
    Log::Info("{}", reason);
    throw StationTypeLoadError(reason);
}

SpaceStationType::SpaceStationType(const std::string& id_, const std::string& path) : id(id_), padOffset(0) {
    const nlohmann::json data = JsonUtils::LoadJsonDataFile(path);
    if (data.is_null()) {
        StationTypeLoadError::Raise(fmt::sprintf("couldn't read station def '%s'", path));
    }
    std::string type;
    try {
        if (!data.is_object())
            throw nlohmann::json::type_error::create(302, "a station definition must be an object", &data);
        // A missing key takes the default, but a present value of the wrong type throws and ends
        // in the catch below. A missing "type" is therefore reported later, as an unknown type.
        modelName = data.value("model", std::string());
        type = data.value("type", std::string());
        angVel = data.value("angular_velocity", 0.0f);
        parkingDistance = data.value("parking_distance", 0.0f);
        parkingGapSize = data.value("parking_gap_size", 0.0f);
        // A definition without this key gets 150, not the 0 from the initializer list.
        padOffset = data.value("pad_offset", 150.0f);
        customOnly = data.value("custom_only", false);
    } catch (const nlohmann::json::exception& e) {
        StationTypeLoadError::Raise(fmt::sprintf("couldn't parse station def '%s': %s", path, e.what()));
    }
    if (type == "surface")
        dockMethod = SURFACE;
    else if (type == "orbital")
        dockMethod = ORBITAL;
    else {
        StationTypeLoadError::Raise(
            fmt::sprintf("couldn't parse station def '%s': unknown type '%s'", path, type));
    }
    model = Cv::FindModel(modelName, false);
    if (!model) {
        StationTypeLoadError::Raise(fmt::sprintf("couldn't initialize station type '%s' because the "
                                                 "corresponding model ('%s') could not be found.",
                                                 path, modelName));
    }
    // Must stay last: it reads the tags of model and chooses waypoints and stages by dockMethod.
    OnSetupComplete(path);
}

void SpaceStationType::Init() {
    if (loaded)
        return;
    // Set before the loading starts, so a later call returns at once even if this one did not
    // finish.
    loaded = true;
    try {
        for (FileSystem::FileEnumerator files(FileSystem::gameDataFiles, "stations"); !files.Finished();
             files.Next()) {
            const FileSystem::FileInfo& info = files.Current();
            if (!info.IsFile() || !EndsWithJson(info.GetPath()))
                continue;
            const std::string name = info.GetName();
            // Cuts the five characters of ".json": "hub.json" becomes "hub".
            const std::string typeId = name.substr(0, name.size() - 5);
            SpaceStationType type(typeId, info.GetPath());
            // Elements of a std::map stay put when others are added, so the pointers kept in the
            // lists remain valid as loading goes on. For an id that is already present, emplace
            // keeps the first definition.
            const SpaceStationType& entry = stationTypes.emplace(typeId, std::move(type)).first->second;
            // Custom types can still be found by name, but they are not drawn at random and do not
            // count towards the check that both kinds exist.
            if (entry.customOnly)
                continue;
            (entry.dockMethod == SURFACE ? surfaceTypes : orbitalTypes).push_back(&entry);
        }
    } catch (const StationTypeLoadError& e) {
        Log::Fatal("{}: {}\n", kLoadFailure, e.what());
    }
    // Starports of either kind may occur in any system: each needs a type.
    if (surfaceTypes.empty() || orbitalTypes.empty()) {
        // If both lists are empty, the message names only the surface kind.
        const std::string reason =
            fmt::format("no {} station type in 'stations'", surfaceTypes.empty() ? "surface" : "orbital");
        Log::Info("{}", reason);
        Log::Fatal("{}: {}\n", kLoadFailure, reason);
    }
}

const SpaceStationType* SpaceStationType::FindByName(const std::string& name) {
    auto found = stationTypes.find(name);
    return found == stationTypes.end() ? nullptr : &found->second;
}

const SpaceStationType* SpaceStationType::RandomStationType(Random& rand, bool surface) {
    const std::vector<const SpaceStationType*>& list = surface ? surfaceTypes : orbitalTypes;
    if (list.empty())
        return nullptr;
    // The result depends on the order of the list, which is the order the files were enumerated
    // in: adding or renaming a definition can change what a given seed yields. With three types, a
    // draw of 7 picks index 1.
    return list[rand.Int32() % list.size()];
}

const SpaceStationType::SPort* SpaceStationType::FindPortByBay(int bayIndex) const {
    for (const SPort& port : ports)
        for (const auto& bay : port.bayIDs)
            if (bay.first == bayIndex)
                return &port;
    return nullptr;
}

matrix4x4f SpaceStationType::GetStageTransform(int bayIndex, DockStage stage) const {
    // Callers count bays from 0 while bayPaths is keyed from 1, so bay 0 reads entry 1.
    return bayPaths.at(uint32_t(bayIndex + 1)).stages.at(stage);
}

bool SpaceStationType::GetApproachWaypoint(int bayIndex, DockStage stage, PositionOrient& out) const {
    const SPort* port = FindPortByBay(bayIndex);
    if (!port)
        return false;
    auto found = port->approach.find(stage);
    if (found == port->approach.end())
        return false;
    const matrix4x4f& m = found->second;
    // Columns hold the axes, four floats apart: axis 1 is m[4], m[5], m[6].
    auto axis = [&m](int c) {
        const vector3f v = vector3f(m[4 * c], m[4 * c + 1], m[4 * c + 2]).Normalized();
        return vector3d(v.x, v.y, v.z);
    };
    const vector3f p = m.GetTranslate();
    out.pos = vector3d(p.x, p.y, p.z);
    out.xaxis = axis(0);
    out.yaxis = axis(1);
    out.zaxis = axis(2);
    return true;
}

// The results 0 and 1 are codes, while larger ones are the stage's own number, which
// PositionDockingShip casts back. A stage with a path locator must therefore not have the value 0
// or 1.
int SpaceStationType::GetPositioningStage(DockStage stage) {
    switch (stage) {
    case DockStage::CLEARANCE_GRANTED:
    case DockStage::LEAVE:
    case DockStage::APPROACH1:
    case DockStage::APPROACH2:
        return 0;
    case DockStage::TOUCHDOWN:
    case DockStage::LEVELING:
    case DockStage::REPOSITION:
    case DockStage::JUST_DOCK:
        return 1;
    default:
        return int(stage);
    }
}
