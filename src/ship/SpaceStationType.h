#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/Matrix4x4.h"
#include "core/Vector3.h"
#include "ship/DockStage.h"

class Random;
namespace SceneGraph {
class Model;
}

// A station definition from "stations/<id>.json" could not be used. Its
// text is the reason, naming the file.
struct StationTypeLoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
    // Logs the reason at level Info, then throws it.
    [[noreturn]] static void Raise(const std::string& reason);
};

// One kind of space station: its model, whether it is an orbital or a
// surface starport, its spin and parking distances, and the docking ports,
// bays and locator paths built once from the model's "entrance_", "loc_" and
// "exit_" tags. Loaded by Init at start-up into a registry that lives until
// exit; read-only afterwards and shared by every station of the type.
// Main thread only.
class SpaceStationType {
public:
    enum DockMethod : int32_t { SURFACE = 0, ORBITAL = 1 };

    // One docking port; stations keep their own copies to mark ports in use.
    struct SPort {
        int32_t portId = -1;
        int32_t minShipSize = 5000; // metres; a port without bays accepts no ship
        int32_t maxShipSize = -1;
        bool inUse = false;                                  // only ever set in a station's copy
        std::vector<std::pair<int32_t, std::string>> bayIDs; // (0-based bay, four-character name)
        std::string name;
        std::map<DockStage, matrix4x4f> approach; // APPROACH1, APPROACH2
    };
    struct BayPath {
        std::map<DockStage, matrix4x4f> stages;
    };
    // A waypoint as the autopilot takes it; the axes are unit vectors.
    struct PositionOrient {
        vector3d pos, xaxis, yaxis, zaxis;
    };

    // Reads one definition and builds its ports and paths from the model's
    // tags. StationTypeLoadError (also logged at Info) naming the path for a
    // missing or unreadable file, a value of the wrong JSON type, an unknown
    // "type", a model the cache can't find, or tags that break the naming
    // rules (a partial name, bay 0, gaps between bay numbers, a locator of a
    // port that has no entrance).
    SpaceStationType(const std::string& id, const std::string& path);

    // Loads every definition of the data folder "stations" once; later calls
    // do nothing. A bad definition, or no usable orbital or surface type, is
    // fatal ("Error while loading Space Station data (check
    // stdout/output.txt): " and the reason).
    static void Init();
    static const SpaceStationType* FindByName(const std::string& id);
    // One of the non-custom types of that kind, by the next draw of rand;
    // null when there is none (Init makes sure there are).
    static const SpaceStationType* RandomStationType(Random& rand, bool surface);

    // The first port serving a 0-based bay, or null.
    const SPort* FindPortByBay(int bayIndex) const;
    // The locator of a bay and stage; std::out_of_range for one the type
    // does not hold.
    matrix4x4f GetStageTransform(int bayIndex, DockStage stage) const;
    // APPROACH1 or APPROACH2 of the bay's port; false (out unchanged) when
    // no port serves the bay or it has no such waypoint.
    bool GetApproachWaypoint(int bayIndex, DockStage stage, PositionOrient& out) const;
    // How a ship at that stage is placed: 0 not by the station, 1 at its
    // docked pose, otherwise along the path towards that stage's locator.
    static int GetPositioningStage(DockStage stage);

    const std::string& GetId() const { return id; }
    bool IsSurface() const { return dockMethod == SURFACE; }

    std::string id;
    SceneGraph::Model* model = nullptr; // the cache's template, not owned
    std::string modelName;
    float angVel = 0;
    DockMethod dockMethod = SURFACE;
    int32_t numDockingPorts = 0; // at least 1 in a loaded type
    DockStage lastDockStage = DockStage::DOCK_ANIMATION_NONE;
    DockStage lastUndockStage = DockStage::UNDOCK_ANIMATION_NONE;
    float parkingDistance = 0;
    float parkingGapSize = 0;
    std::map<uint32_t, BayPath> bayPaths; // by 1-based bay number
    std::vector<SPort> ports;
    float padOffset = 150;
    bool customOnly = false;

    // The registry, filled by Init.
    static std::map<std::string, SpaceStationType> stationTypes;
    static std::vector<const SpaceStationType*> surfaceTypes;
    static std::vector<const SpaceStationType*> orbitalTypes;
    static bool loaded;

private:
    void OnSetupComplete(const std::string& path);
};
