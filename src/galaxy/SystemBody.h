#pragma once

#include "core/Color.h"
#include "core/Fixed.h"
#include "core/RefCounted.h"
#include "galaxy/Orbit.h"
#include "galaxy/SystemBodyType.h"
#include "galaxy/SystemPath.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class StarSystem;

// Super types group the body types: what the rest of the program mostly asks.
enum BodySuperType : int32_t {
    SUPERTYPE_NONE = 0,
    SUPERTYPE_STAR = 1,
    SUPERTYPE_ROCKY_PLANET = 2,
    SUPERTYPE_GAS_GIANT = 3,
    SUPERTYPE_STARPORT = 4,
};

// What the drawing of atmospheres needs of a body.
struct AtmosphereParameters {
    float outerRadius = 0.0f;
    float invScaleHeight = 0.0f;
    float density = 0.0f;
    float planetRadius = 0.0f;
    Color4ub color;
    float rayleighCoefficients[3] = {};
    float mieCoefficients[3] = {};
    float rayleighScaleHeight = 0.0f;
    float mieScaleHeight = 0.0f;
};

// The plain generated description of a body, shared with hand-made body
// definitions. Radius and mass are in Earth units for planets and starports,
// in solar units for stars and gravity points.
class SystemBodyData {
public:
    std::string name;
    SystemBodyType::BodyType type = SystemBodyType::GRAVPOINT;
    uint32_t seed = 0;
    fixed radius;
    fixed aspectRatio = fixed::FromInt(1);
    fixed mass;
    fixed rotationPeriod; // days
    fixed rotationPhase;
    fixed humanActivity;
    fixed semiMajorAxis; // AU
    fixed eccentricity;
    fixed orbitalOffset;
    fixed orbitalPhase;
    fixed axialTilt;
    fixed inclination;
    fixed argOfPeriapsis;
    int32_t averageTemp = 0;
    fixed metallicity;
    fixed volcanicity;
    fixed volatileLiquid;
    fixed volatileIces;
    fixed atmosDensity;
    fixed atmosOxidizing;
    fixed life;
    fixed population; // billions
    fixed agricultural;
    fixed ringsMinRadius;
    fixed ringsMaxRadius;
    Color4ub ringsBaseColor{0, 0, 0, 255};
    Color4ub atmosColor{0, 0, 0, 255};
    std::string heightMapFilename;
    uint32_t heightMapFractal = 0;
    std::string spaceStationType;
    Color4ub starColor{255, 0, 255, 255};

    // Black-body colour of averageTemp.
    void CalcStarColor();
    // Rings from the body's own seed; `force` skips the chance draw.
    void DecideRings(bool force);

    void SaveToJson(nlohmann::json& out) const;
    void LoadFromJson(const nlohmann::json& in);
};

// One node of a star system's body tree.
class SystemBody : public RefCounted, public SystemBodyType, public SystemBodyData {
public:
    SystemBody(const SystemPath& path, StarSystem* system);
    ~SystemBody() override;

    static constexpr double EARTH_RADIUS = 6378135.0;
    static constexpr double SOL_RADIUS = 6.955e8;
    static constexpr double EARTH_MASS = 5.9742e24;
    static constexpr double SOL_MASS = 1.98892e30;
    static constexpr double AU = 1.49598e11;
    // How many levels below its primary a body may orbit (a moon of a
    // planet of the primary is two). A saved game holds a system's frames,
    // which nest one level for each and one more for a planet's spin, only
    // this deep: hand-made systems are refused past it.
    static constexpr int MAX_ORBIT_DEPTH = 63;

    BodySuperType GetSuperType() const;
    double GetRadius() const;
    double GetMassInKg() const;
    double SurfaceGravity() const;
    double CalcEscapeVelocity() const;
    double CalcMeanDensity() const;

    void SetOrbitFromParameters();
    void SetAtmFromParameters();
    double GetAtmPressure(double altitude) const;
    double GetAtmDensity(double altitude, double pressure) const;
    AtmosphereParameters ComputeAtmosphere() const;
    void PickAtmosphere();

    bool IsAtmospheric() const;
    bool CanScoopFuel() const;
    bool IsPrimaryPlanet() const;
    bool IsCoOrbital() const;
    bool IsCoOrbitalWith(const SystemBody* other) const;
    double OutermostChildOrbit() const;
    SystemBody* GetNearestJumpable(double time);
    void ClearParentAndChildPointers();

    std::string GetAstroDescription() const;
    const char* IconFile() const;
    int Dump(FILE* file, const char* prefix) const;

    SystemBody* GetParent() const { return parent; }
    const std::vector<SystemBody*>& GetChildren() const { return children; }
    StarSystem* GetStarSystem() const { return system; }
    SystemPath GetPath() const { return path; }
    const Orbit& GetOrbit() const { return orbit; }
    bool HasChildren() const { return !children.empty(); }

    SystemBody* parent = nullptr;
    std::vector<SystemBody*> children;
    StarSystem* system;
    SystemPath path;
    Orbit orbit;
    fixed orbMin;
    fixed orbMax;
    bool isCustom = false;
    double atmosPressure = 0.0;
    double atmosHeight = 0.0;
};
