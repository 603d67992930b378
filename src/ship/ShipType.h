#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/Color.h"

namespace SceneGraph {
class Model;
}

// The kind of a ship definition (script enum "ShipTypeTag").
enum class ShipTypeTag : int32_t { NONE = 0, SHIP = 1, STATIC_SHIP = 2, MISSILE = 3 };

// The six linear thrust directions, the index of every per-direction array
// (script enum "ShipTypeThruster"). In body axes REVERSE pushes towards +z,
// FORWARD towards -z, UP +y, DOWN -y, LEFT -x, RIGHT +x.
enum ShipTypeThruster : int32_t {
    THRUSTER_REVERSE,
    THRUSTER_FORWARD,
    THRUSTER_UP,
    THRUSTER_DOWN,
    THRUSTER_LEFT,
    THRUSTER_RIGHT,
    THRUSTER_MAX
};

// Thrown by the file parser after it logged why the file is unusable.
struct ShipTypeLoadError {};

// One ship definition, read from "ships/<id>.json". Every ship, static ship
// and missile is built from one. The global table is filled once by Init on
// the main thread before any script runs and is read-only afterwards;
// pointers into it stay valid for the program's lifetime.
class ShipType {
public:
    using Id = std::string;

    ShipType() = default;
    // Parses one file; logs the problem and throws ShipTypeLoadError for a
    // missing or invalid file, a value of the wrong JSON type, a number out of
    // range, a malformed colour or a hull mass that is not positive.
    ShipType(const Id& id, const std::string& path);

    // Percent of the tank used per second at full forward thrust (1e9 for a
    // type without a usable tank or exhaust velocity).
    float GetThrusterFuelUse() const;
    // Colours the model's thruster flames as this type gives them: the global
    // colour first, then each direction's own. A model made anew has the
    // default colour.
    void ApplyThrusterColors(SceneGraph::Model& model) const;

    ShipTypeTag tag = ShipTypeTag::NONE;
    Id id;
    std::string name;
    std::string i18n_key;
    std::string shipClass;
    std::string manufacturer;
    std::string modelName;
    std::string cockpitName;
    std::string shieldModelName;
    float linearThrust[THRUSTER_MAX] = {};
    float angularThrust = 0;
    float linAccelerationCap[THRUSTER_MAX] = {};
    std::map<std::string, bool> roles;
    Color4ub globalThrusterColor = Color4ub(0, 0, 0, 255);
    bool hasGlobalThrusterColor = false;
    Color4ub directionalThrusterColor[THRUSTER_MAX] = {Color4ub(0, 0, 0, 255), Color4ub(0, 0, 0, 255),
                                                       Color4ub(0, 0, 0, 255), Color4ub(0, 0, 0, 255),
                                                       Color4ub(0, 0, 0, 255), Color4ub(0, 0, 0, 255)};
    bool hasDirectionalThrusterColor[THRUSTER_MAX] = {};
    double thrustUpgrades[4] = {};
    double atmosphericPressureLimit = 0;
    float equipCapacity = 0;
    int32_t cargo = 0;
    int32_t hullMass = 0;
    float effectiveExhaustVelocity = 0;
    int32_t fuelTankMass = 0;
    double topCrossSec = 0, sideCrossSec = 0, frontCrossSec = 0;
    double topDragCoeff = 0, sideDragCoeff = 0, frontDragCoeff = 0;
    double liftCoeff = 0;
    double aeroStability = 0;
    double basePrice = 0;
    int32_t hyperdriveClass = 0;
    int32_t minCrew = 0, maxCrew = 0;
    std::string path;

    // Loads every definition under "ships" once; later calls return at once.
    // A broken file or no playable type at all is fatal.
    static void Init();
    // The definition of an id, or null: nothing is ever added by a lookup.
    static const ShipType* FindDefinition(const Id& id);

    static std::map<Id, ShipType> definitions;
    static std::vector<Id> playableIds;
    static std::vector<Id> staticIds;
    static std::vector<Id> missileIds;
    static bool loaded;
};
