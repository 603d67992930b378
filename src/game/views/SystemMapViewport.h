#pragma once

#include "app/InputFrame.h"
#include "core/Color.h"
#include "core/Matrix4x4.h"
#include "core/RefCounted.h"
#include "core/Vector2.h"
#include "core/Vector3.h"
#include "galaxy/Orbit.h"
#include "graphics/Drawables.h"
#include "graphics/VertexArray.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Body;
class StarSystem;
class SystemBody;
namespace Background {
class Container;
}
namespace Graphics {
class Material;
class Renderer;
} // namespace Graphics

// One object of the system map: a system body, a body, a ship, the player or
// the planned burn, as an object, an orbit, an apsis or a Lagrange point.
struct Projectable {
    enum Type { NONE = 0, OBJECT = 1, L4 = 2, L5 = 3, APOAPSIS = 4, PERIAPSIS = 5, ORBIT = 6 };
    enum Base { SYSTEMBODY = 0, BODY = 1, SHIP = 2, PLAYER = 3, PLANNER = 4 };

    int type = NONE;
    int base = SYSTEMBODY;
    // The SystemBody for base SYSTEMBODY, else the Body.
    const void* ref = nullptr;
    vector3f screenPos;
    float screenSize = 0.0f;
    // Relative to the system's root frame.
    vector3d worldPos;
    int orbitIndex = -1;

    const SystemBody* GetSystemBody() const {
        return base == SYSTEMBODY ? static_cast<const SystemBody*>(ref) : nullptr;
    }
    Body* GetBody() const {
        return base != SYSTEMBODY ? static_cast<Body*>(const_cast<void*>(ref)) : nullptr;
    }
    bool SameObject(const Projectable& o) const { return type == o.type && base == o.base && ref == o.ref; }
};

struct ProjectableGroup {
    int type = Projectable::NONE;
    vector3f screenPos;
    int flags = 0;
    // Into the projected list; the first is the main object.
    std::vector<int> indices;
};

// One node of the atlas: a body's icon and the extent of its children.
struct AtlasBodyLayout {
    const SystemBody* body = nullptr;
    float radius = 0.0f;
    bool vertical = false;
    bool sizedByChildren = false;
    float offsetX = 0.0f, offsetY = 0.0f;
    float extentX = 0.0f, extentY = 0.0f;
    std::vector<AtlasBodyLayout> children;
};

// The map engine of the system view: its own camera (pitch, yaw, zoom and a
// centre that follows a viewed object), its own map time, the objects and
// orbits of one frame, their screen projection and grouping, visibility and
// colours; draws the orrery (3-D bodies and orbits over a grid) or the atlas
// (body icons laid out as a tree). Owned by the system view; main thread only.
class SystemMapViewport {
public:
    enum Mode { ORRERY = 0, ATLAS = 1 };
    enum LagrangeMode { LAG_ICON, LAG_ICONTEXT, LAG_OFF };
    enum ShipMode { SHIPS_ON, SHIPS_ORBITS, SHIPS_OFF };
    enum CloudMode { CLOUDS_ON, CLOUDS_ARRIVAL, CLOUDS_DEPARTURE, CLOUDS_OFF };
    enum GridMode { GRID_ON, GRID_AND_LEGS, GRID_OFF };
    enum ColorIndex {
        GRID,
        GRID_LEG,
        SYSTEMBODY,
        SYSTEMBODY_ORBIT,
        PLAYER_ORBIT,
        PLANNER_ORBIT,
        SELECTED_SHIP_ORBIT,
        SHIP_ORBIT,
        COLOR_COUNT
    };
    static constexpr double AU = 1.49598e11;

    struct InputBindings : public Input::InputFrame {
        using InputFrame::InputFrame;
        void RegisterBindings() override;
        ::InputBindings::Axis* pitch = nullptr;
        ::InputBindings::Axis* yaw = nullptr;
        ::InputBindings::Axis* zoom = nullptr;
    };

    SystemMapViewport(Graphics::Renderer* renderer, Input::Manager* input);
    ~SystemMapViewport();

    // The shown system (or none); clears the selection, lays out the atlas
    // and resets the viewpoint.
    void SetReferenceSystem(RefCountedPtr<StarSystem> system);
    StarSystem* GetSystem() const { return m_system.Get(); }

    void Update(float frameTime);
    void HandleInput(float frameTime);
    void AddObject(const Projectable& p);
    void AddOrbit(Projectable p, const Orbit& orbit, const Color4ub& colour, double clipRadius);
    void Draw3D();

    std::vector<ProjectableGroup> GetProjectedGrouped(const vector2f& gap,
                                                      const std::vector<Projectable>& specials) const;
    const std::vector<Projectable>& GetProjected() const { return m_projected; }
    const std::vector<Projectable>& GetObjects() const { return m_objects; }

    void ResetViewpoint();
    void ViewSelectedObject();
    void SetSelectedObject(const Projectable& p);
    void ClearSelectedObject() { m_selected.type = Projectable::NONE; }
    const Projectable& GetSelectedObject() const { return m_selected; }
    const Projectable& GetViewedObject() const { return m_viewed; }

    // Unknown names are logged at Info and change nothing.
    void SetVisibility(const std::string& name);
    // False for an index outside the table.
    bool SetColor(int index, const Color4ub& colour);
    const Color4ub& GetColor(int index) const { return m_colors[size_t(index)]; }
    void SetRotateMode(bool enable);
    void SetZoomMode(bool enable);
    void AccelerateTime(float step);
    void SetRealTime() { m_realTime = true; }

    float GetZoom() const;
    float AtlasViewPixelPerUnit() const;
    static float AtlasViewPlanetGap(float radius);
    double GetTime() const { return m_time; }
    void SetGameTime(double time) { m_gameTime = time; }
    void SetDisplayMode(int mode) { m_displayMode = mode; }
    void SetBackground(Background::Container* background) { m_background = background; }
    int GetShipMode() const { return m_shipMode; }
    int GetCloudMode() const { return m_cloudMode; }
    int GetGridMode() const { return m_gridMode; }
    int GetLagrangeMode() const { return m_lagrangeMode; }
    float GetZoomTarget() const { return m_zoomTo; }
    float GetAtlasZoomTarget() const { return m_atlasZoomTo; }
    float GetPitchTarget() const { return m_rotXTo; }
    InputBindings& GetInputFrame() { return m_inputFrame; }
    const AtlasBodyLayout& GetAtlasLayout() const { return m_atlasLayout; }

    // The distance of a surface starport from its planet's centre; empty:
    // the starport's own radius.
    std::function<double(const SystemBody*)> radiusCallback;

private:
    void AddBodies(const SystemBody* body, const vector3d& position);
    void AddProjected(const Projectable& p, int type, const vector3d& point, float size);
    void DrawOrrery();
    void DrawAtlas();
    void DrawBody(const SystemBody* body, const vector3d& q, const matrix4x4f& modelView);
    void DrawOrbit(const Projectable& p, size_t record, const vector3d& q);
    void DrawGrid(int n);
    void DrawAtlasBody(const AtlasBodyLayout& entry, const vector3f& offset, const matrix4x4f& view);
    void LayoutAtlas(const SystemBody* body, AtlasBodyLayout& entry);
    void FitAtlas();
    float WholeSystemZoom() const;
    void MakeDrawingObjects();

    struct OrbitRecord {
        Orbit orbit;
        Color4ub colour;
        double clipRadius;
    };

    std::array<Color4ub, COLOR_COUNT> m_colors;
    InputBindings m_inputFrame;
    Input::Manager* m_input;
    Graphics::Renderer* m_renderer;
    Background::Container* m_background = nullptr;
    RefCountedPtr<StarSystem> m_system;
    Projectable m_selected;
    Projectable m_viewed;
    std::vector<Projectable> m_objects;
    std::vector<OrbitRecord> m_orbits;
    std::vector<Projectable> m_projected;
    int m_displayMode = ORRERY;
    int m_viewport[4] = {0, 0, 0, 0};
    AtlasBodyLayout m_atlasLayout;
    float m_atlasZoom = 1.0f, m_atlasZoomTo = 1.0f, m_atlasZoomDefault = 1.0f;
    float m_atlasPosX = 0.0f, m_atlasPosY = 0.0f, m_atlasPosXTo = 0.0f, m_atlasPosYTo = 0.0f;
    float m_atlasPosDefaultX = 0.0f, m_atlasPosDefaultY = 0.0f;
    float m_atlasFitWidth = 1.0f, m_atlasFitHeight = 1.0f;
    int m_lagrangeMode = LAG_OFF;
    int m_shipMode = SHIPS_OFF;
    int m_cloudMode = CLOUDS_ON;
    int m_gridMode = GRID_OFF;
    bool m_rmbDown = false;
    bool m_rotateMode = false;
    bool m_zoomMode = false;
    matrix4x4f m_modelView = matrix4x4f::Identity;
    float m_rotX = 50.0f, m_rotZ = 0.0f, m_rotXTo = 50.0f, m_rotZTo = 0.0f;
    float m_zoom = float(1.0 / AU), m_zoomTo = float(1.0 / AU);
    int m_transition = 0;
    vector3d m_center, m_centerTo;
    double m_time = 0.0, m_gameTime = 0.0;
    bool m_realTime = true;
    double m_timeStep = 1.0;

    std::unique_ptr<Graphics::Drawables::Disk> m_disk;
    RefCountedPtr<Graphics::Material> m_discMaterial;
    RefCountedPtr<Graphics::Material> m_iconMaterial;
    RefCountedPtr<Graphics::Material> m_orbitMaterial;
    RefCountedPtr<Graphics::Material> m_gridMaterial;
    Graphics::Drawables::Lines m_orbitLines;
    std::array<vector3f, 101> m_orbitPoints;
    std::array<Color4ub, 101> m_orbitColours;
    Graphics::VertexArray m_gridVerts;
    Graphics::Drawables::Lines m_gridLines;
};
