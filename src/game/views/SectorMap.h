#pragma once

#include "app/InputFrame.h"
#include "core/Color.h"
#include "core/DeleteEmitter.h"
#include "core/Matrix4x4.h"
#include "core/Vector2.h"
#include "core/Vector3.h"
#include "galaxy/Galaxy.h"
#include "game/views/NameSpread.h"
#include "game/views/SectorMapContext.h"
#include "graphics/Drawables.h"
#include "graphics/VertexArray.h"
#include "ui/ImGuiRenderer.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class Faction;
struct ImDrawList;
struct ImFont;
struct ImVec2;
namespace Graphics {
class RenderTarget;
}

// The 3-D galaxy map: a camera flying over the grid of sectors (8 ly cubes),
// the stars round its centre as billboards with clickable name labels at near
// zoom, a point cloud with faction labels at far zoom. Positions are in
// sector units (1 = 8 ly), drawing in light years. Owned by the sector view
// or by a script's Lua object; generates sectors and systems synchronously
// through the galaxy's caches. Main thread only.
class SectorMap : public DeleteEmitter {
public:
    class Label;
    class StarLabel;
    class FactionLabel;

    // The six map axes; the map never puts this frame on the input stack, an
    // owner that wants the keys does.
    struct InputBinding : public Input::InputFrame {
        using InputFrame::InputFrame;
        void RegisterBindings() override;
        InputBindings::Axis* moveForward = nullptr;
        InputBindings::Axis* moveLeft = nullptr;
        InputBindings::Axis* moveUp = nullptr;
        InputBindings::Axis* yaw = nullptr;
        InputBindings::Axis* pitch = nullptr;
        InputBindings::Axis* zoom = nullptr;
    };

    // Shared by every label of the map.
    struct LabelParams {
        std::string fontName = "reredado";
        int32_t fontSize = 15;
        float gap = 2.0f;
        ImFont* bigFont = nullptr;
        ImFont* font = nullptr;
        ImFont* smallFont = nullptr;
        std::array<float, 4> starHoverBox{};
        std::array<float, 8> factionHoverBoxes{};
        Color4ub highlightColour{255, 255, 255, 100};
        Color4ub shadeColour{25, 51, 82, 200};
        SectorMap* map = nullptr;
    };

    // A new map at the origin with the configured angles and zoom.
    explicit SectorMap(SectorMapContext&& context);
    // A map restored from the sector view's save object (its "sector_map").
    // Throws SavedGameCorruptException for a missing object, missing or
    // non-number keys or values that are not finite.
    SectorMap(const nlohmann::json& sectorViewObject, SectorMapContext&& context);
    ~SectorMap() override;
    SectorMap(const SectorMap&) = delete;
    SectorMap& operator=(const SectorMap&) = delete;

    // Writes "sector_map" into the given object.
    void SaveToJson(nlohmann::json& sectorViewObject) const;

    // One frame of input and animation.
    void Update(float frameTime);
    // The 3-D map into the current render target and viewport.
    void Draw3D();
    // Script mode: render target, ImGui image, map and labels.
    void DrawEmbed();
    // Labels over the map; origin is the map's top-left on screen.
    void DrawLabels(bool handleMouse, const ImVec2& origin);

    double GetZoomLevel() const;
    void GotoSectorPath(const SystemPath& path);
    // Paths must name existing systems (see HasSystem).
    void GotoSystemPath(const SystemPath& path);
    bool IsCenteredOn(const SystemPath& path);
    void ResetView();
    // Sizes below 1 are refused (false); sizes above 65535 are clamped.
    bool SetSize(const vector2d& size);
    void SetRotateMode(bool enable);
    void SetZoomMode(bool enable);
    void SetFactionVisible(Faction* faction, bool visible);
    void SetLabelParams(const std::string& font, int size, float gap, Color4ub highlight, Color4ub shade);
    void SetDrawUninhabitedLabels(bool draw) { m_drawUninhabitedLabels = draw; }
    void SetDrawVerticalLines(bool draw) { m_drawVerticalLines = draw; }
    // True hides the labels.
    void SetLabelsVisibility(bool hide) { m_hideLabels = hide; }

    std::vector<SystemPath> SearchNearbyStarSystemsByName(const std::string& pattern);
    SystemPath NearestSystemToPos(const vector3f& pos);
    // Whether the path names a system of an existing sector.
    bool HasSystem(const SystemPath& path);

    const std::set<Faction*>& GetVisibleFactions() const { return m_visibleFactions; }
    const std::set<Faction*>& GetHiddenFactions() const { return m_hiddenFactions; }
    RefCountedPtr<Galaxy> GetGalaxy() const { return m_context.galaxy; }
    const vector3f& GetPosition() const { return m_pos; }
    const vector3f& GetGoalPosition() const { return m_posMovingTo; }
    float GetZoom() const { return m_zoom; }
    float GetClampedZoom() const { return m_zoomClamped; }
    float GetGoalZoom() const { return m_zoomMovingTo; }
    float GetRotX() const { return m_rotX; }
    float GetRotZ() const { return m_rotZ; }
    float GetGoalRotX() const { return m_rotXMovingTo; }
    float GetGoalRotZ() const { return m_rotZMovingTo; }
    bool IsManualMove() const { return m_manualMove; }
    bool IsRotateMode() const { return m_rotateMode; }
    bool IsZoomMode() const { return m_zoomMode; }
    vector3f GetSystemPosition(const SystemPath& path);
    matrix4x4f GetViewTransform() const;
    InputBinding& GetInputBinding() { return m_inputFrame; }
    size_t GetLabelCount() const { return m_labels.size(); }
    size_t GetFarStarCount() const { return m_farPositions.size(); }
    Graphics::RenderTarget* GetRenderTarget() const { return m_renderTarget.get(); }
    SectorMapContext& GetContext() { return m_context; }

    // Owner drawing: positions of lines in light years, billboards in eye space.
    void AddStarBillboard(const matrix4x4f& m, const vector3f& offset, const Color4ub& colour, float size);
    void AddSphere(const matrix4x4f& transform, const Color4ub& colour);
    void AddLineVertex(const vector3f& position, const Color4ub& colour);
    void ClearLineVerts();

    // Registers the map bindings (start-up).
    static void RegisterInputBindings(Input::Manager* input);

    // The far-zoom limit: clamped zoom above it draws the point cloud.
    static constexpr float FarZoom = 7.5f;

private:
    friend class StarLabel;
    friend class FactionLabel;

    void InitDefaults();
    void InitObject();
    void FinishConstruction();
    void HandleInput(float frameTime);
    void ShrinkCache();
    RefCountedPtr<Sector> GetSector(int32_t x, int32_t y, int32_t z);
    const Sector::SystemRecord* FindRecord(const SystemPath& path);
    bool AtRest() const;

    void DrawNearSector(int32_t sx, int32_t sy, int32_t sz, const matrix4x4f& sectorTransform);
    void DrawFarSectors(const matrix4x4f& transform);
    void BuildFarSector(const RefCountedPtr<Sector>& sector, const vector3f& origin);
    // A star of the near-zoom pass on the map, for the billboard transform
    // the renderer holds: its centre in the map's pixels, its depth and its
    // drawn radius; nothing for a star behind the eye.
    struct StarOnScreen {
        float x, y, depth, radius;
    };
    std::optional<StarOnScreen> ProjectStar() const;
    void AddStarLabel(Sector::SystemRecord& system, const StarOnScreen& star, bool shade);
    void AddFactionLabels(const vector3f& origin);
    void RefreshLabelFonts();
    // Places the star names, the nearest stars' first, right or else left of
    // their star, so that none covers a star's dot or another name (after
    // the labels are sorted, far to near, and the fonts refreshed).
    void SpreadStarNames();
    void RenderLabels(bool handleMouse, const ImVec2& origin);

    InputBinding m_inputFrame;
    SectorMapContext m_context;

    vector3f m_pos{0.0f, 0.0f, 0.0f};
    vector3f m_posMovingTo{0.0f, 0.0f, 0.0f};
    float m_rotXDefault = -10.0f, m_rotZDefault = 0.0f, m_zoomDefault = 2.0f;
    float m_rotX = 0.0f, m_rotZ = 0.0f;
    float m_rotXMovingTo = 0.0f, m_rotZMovingTo = 0.0f;
    float m_zoom = 0.0f, m_zoomClamped = 1.0f, m_zoomMovingTo = 0.0f;
    bool m_rotateDrag = false;
    bool m_rotateMode = false;
    bool m_zoomMode = false;
    bool m_manualMove = false;
    bool m_drawUninhabitedLabels = false;
    bool m_drawVerticalLines = false;
    std::set<Faction*> m_visibleFactions;
    std::set<Faction*> m_hiddenFactions;
    uint8_t m_detailBoxVisible = 1;
    RefCountedPtr<Galaxy::SectorCache::Slave> m_sectorCache;

    std::vector<vector3f> m_farPositions;
    std::vector<Color4ub> m_farColours;
    vector3f m_farCentre;
    int32_t m_farRadius = 0;
    bool m_farDirty = false;
    // What the far stars' quads were last made for.
    bool m_farQuadsStale = true;
    std::array<float, 9> m_farQuadTurn{};
    float m_farQuadSize = 0.0f;
    std::array<int32_t, 6> m_cacheWindow{};

    std::unique_ptr<ImDrawList> m_labelDrawList;
    CvGui::ImGuiRenderer::CommandDepths m_commandDepths;
    std::unique_ptr<Graphics::RenderTarget> m_renderTarget;
    float m_width = 0.0f, m_height = 0.0f;
    // Made on the first embedded draw.
    bool m_renderTargetDirty = true;

    Graphics::VertexArray m_verticalLines;
    Graphics::VertexArray m_sectorLines;
    Graphics::VertexArray m_starVerts;
    Graphics::VertexArray m_ownerLines;
    bool m_ownerLinesChanged = false;
    RefCountedPtr<Graphics::Material> m_starMaterial;
    RefCountedPtr<Graphics::Material> m_farStarMaterial;
    RefCountedPtr<Graphics::Material> m_lineMaterial;
    RefCountedPtr<Graphics::Material> m_fresnelMaterial;
    RefCountedPtr<Graphics::Material> m_labelMaterial;
    Graphics::Drawables::Lines m_verticalLinesDrawable;
    Graphics::Drawables::Lines m_ownerLinesDrawable;
    Graphics::Drawables::Lines m_sectorLinesDrawable;
    Graphics::Drawables::Points m_farStarsDrawable{false};
    struct QueuedSphere {
        matrix4x4f transform;
        Color4ub colour;
    };
    std::vector<QueuedSphere> m_spheres;
    std::unique_ptr<Graphics::Drawables::Sphere3D> m_fresnelSphere;

    LabelParams m_labelParams;
    std::vector<std::unique_ptr<Label>> m_labels;
    // The box round each star's dot the last drawing pass drew in front of
    // the eye, which the names keep clear of.
    std::vector<NameSpread::Box> m_starDots;
    bool m_hideLabels = false;
};
