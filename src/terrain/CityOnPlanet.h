#pragma once

#include "core/Matrix3x3.h"
#include "core/Matrix4x4.h"
#include "core/Random.h"
#include "world/FrameId.h"
#include "world/StationCity.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <vector>

class Geom;
class ModelBody;
class SystemBody;
class SystemPath;
class TerrainBody;
namespace SceneGraph {
class Animation;
class Model;
} // namespace SceneGraph

// The city round a surface starport: building models on a grid of 50 m
// cells around the station, standing on the terrain, with collision geoms in
// the planet's frame; the same station seed always gives the same city. The
// flavours (size and building definitions) are read once at start-up from
// "configs/buildings". Made by the station on its first draw (through
// WorldGame::MakeCity) and owned by it; the planet and its frame outlive
// it. Main thread only.
class CityOnPlanet : public StationCity {
public:
    static constexpr double kCellSize = 50.0;

    struct BuildingDef {
        uint8_t sizeX = 1;
        uint8_t sizeY = 1;
        float airlessRarity = 1.0f;
        float atmoRarity = 1.0f;
        int32_t kind = 0; // 0 none, 1 storage, 2 industry, 3 monument, 4 habitat, 5 frontier
        SceneGraph::Model* model = nullptr;             // the model cache's; not owned
        SceneGraph::Animation* idleAnimation = nullptr; // the model's, or null
    };
    struct CitySizeDef {
        double population = 0.0;
        float baseSize = 0.0f;
        float atmoSize = 0.0f;
        float randomSize = 0.0f;
        float density = 1.0f;
    };
    struct CityFlavour {
        std::vector<CitySizeDef> sizes; // largest population first
        std::vector<BuildingDef> buildings;
    };
    struct CityBuilding {
        float x, y, z; // relative to the station, in its frame's axes
        float clipRadius;
        uint32_t defIndex;
        uint32_t rotation; // quarter turns
        Geom* geom;        // owned by the city
    };

    // Start-up step "CityOnPlanet::Init": every "*.json" directly in
    // "configs/buildings", in folder order, one flavour each. Needs the
    // model cache.
    static void Init();
    static void Uninit();
    static const std::vector<CityFlavour>& GetFlavours();
    // One definition file read into the flavour list; errors are logged and
    // leave the list as it was (a bad building only drops that building).
    static void LoadCityDefinition(const std::string& path);
    // A building kind's weight at t (0 at the city's centre, 1 at its edge),
    // times the rarity.
    static float KindWeight(int32_t kind, float t, float rarity);
    // The city of a surface starport on its terrain body, grown from seed;
    // null outside Init .. Uninit or for bodies of other kinds.
    static std::unique_ptr<StationCity> MakeFor(Body* planet, Body* station, uint32_t seed);

    // Generates the city; seed is the station's system-body seed.
    CityOnPlanet(TerrainBody* planet, ModelBody* station, uint32_t seed);
    // Takes the buildings' geoms out of the frame and deletes them.
    ~CityOnPlanet() override;

    void Render(Graphics::Renderer* renderer, const Body* station, const matrix4x4d& viewTransform) override;
    // The idle animations belong to the flavour's shared models: every city
    // of the flavour runs them on once more in the same step.
    void AdvanceAnimations(float step) override;
    float GetClipRadius() const override { return m_clipRadius; }

    // Colours and patterns of every building model for a star system.
    static void SetCityModelPatterns(const SystemPath& path);

    const std::vector<CityBuilding>& GetBuildings() const { return m_buildings; }
    const std::vector<CityBuilding>& GetVisibleBuildings() const { return m_visibleBuildings; }
    const vector3d& GetBoundingCentre() const { return m_boundingCentre; }
    double GetRadius() const { return m_radius; }
    int GetFlavourIndex() const { return m_flavour; }

    // The visible share for the current city detail, their geoms added to
    // the planet's frame.
    void SelectVisibleBuildings();
    void SetupInstanceTransforms(const matrix3x3d& stationOrientation);

private:
    // Throws std::exception (with the reason) for a building to leave out.
    static BuildingDef LoadBuildingDefinition(const std::string& name, const nlohmann::json& value);
    void Generate(ModelBody* station);
    void RemoveVisibleGeoms();

    TerrainBody* m_planet;
    const SystemBody* m_sbody;
    FrameId m_frame;
    Random m_rand;
    int m_flavour = -1;
    double m_radius = 0.0;
    double m_density = 0.0;
    uint32_t m_gridSize = 0;
    std::vector<CityBuilding> m_buildings;
    std::vector<CityBuilding> m_visibleBuildings;
    std::vector<uint32_t> m_visibleCounts;
    std::vector<matrix4x4f> m_instanceTransforms;
    int m_detailLevel = -1;
    vector3d m_boundingCentre;
    float m_clipRadius = 0.1f;
};
