/*
 * Keeps the map's camera and its sector cache and moves them forward frame by frame. Callers and
 * input set goals for position, angles and zoom, and Update eases the current values towards them,
 * then drops cached sectors that have fallen out of range. Positions are in sector units, so star
 * offsets, which are in light years, are divided by Sector::SIZE when they become goals. Both
 * constructors run InitDefaults before they set the camera and InitObject last. An owner queues
 * its spheres after Update and before drawing, because Update empties that queue.
 */
#include "game/views/SectorMap.h"

#include "app/GameConfig.h"
#include "app/InputManager.h"
#include "core/SaveReaders.h"
#include "game/views/SectorMapLabels.h"
#include "graphics/RenderTarget.h"
#include "graphics/Renderer.h"

#include <imgui.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace {

// Exponential approach at `rate` per second that snaps when it would overshoot.
void Approach(float& value, float goal, float rate, float frameTime) {
    // The step is a share of what is left. At rate 10, a 0.05 s frame covers half the distance,
    // while a 0.2 s frame would cover twice the distance and so lands on the goal.
    const float delta = goal - value;
    const float step = delta * rate * frameTime;
    if (std::fabs(step) > std::fabs(delta))
        value = goal;
    else
        value += step;
}

} // namespace

SectorMap::SectorMap(SectorMapContext&& context)
    : m_inputFrame(context.input), m_context(std::move(context)),
      m_verticalLines(Graphics::POSITION | Graphics::DIFFUSE),
      m_sectorLines(Graphics::POSITION | Graphics::DIFFUSE),
      m_starVerts(Graphics::POSITION | Graphics::DIFFUSE | Graphics::UV0),
      m_ownerLines(Graphics::POSITION | Graphics::DIFFUSE) {
    m_labelParams.map = this;
    InitDefaults();
    m_rotX = m_rotXMovingTo = m_rotXDefault;
    m_rotZ = m_rotZMovingTo = m_rotZDefault;
    m_zoom = m_zoomMovingTo = m_zoomDefault;
    // The default zoom may be as low as 0.1, but this copy, which picks near or far drawing,
    // starts at 1.
    m_zoomClamped = std::clamp(m_zoom, 1.0f, 36.0f);
    InitObject();
}

SectorMap::SectorMap(const nlohmann::json& sectorViewObject, SectorMapContext&& context)
    : m_inputFrame(context.input), m_context(std::move(context)),
      m_verticalLines(Graphics::POSITION | Graphics::DIFFUSE),
      m_sectorLines(Graphics::POSITION | Graphics::DIFFUSE),
      m_starVerts(Graphics::POSITION | Graphics::DIFFUSE | Graphics::UV0),
      m_ownerLines(Graphics::POSITION | Graphics::DIFFUSE) {
    m_labelParams.map = this;
    InitDefaults();
    // A throw from here on leaves the constructor, so the destructor body doesn't run and the
    // members already built are released by themselves.
    const nlohmann::json& map = SaveRead::Object(sectorViewObject, "sector_map");
    // Positions beyond the galaxy would reach the integer sector window.
    const float limit = m_context.galaxy ? m_context.galaxy->GetRadius() / Sector::SIZE + 1.0f : 1.0e6f;
    m_pos.x = std::clamp(SaveRead::FiniteFloat(map, "pos_x"), -limit, limit);
    m_pos.y = std::clamp(SaveRead::FiniteFloat(map, "pos_y"), -limit, limit);
    m_pos.z = std::clamp(SaveRead::FiniteFloat(map, "pos_z"), -limit, limit);
    // With goal and position equal, a restored map stands still instead of gliding in from the
    // origin.
    m_posMovingTo = m_pos;
    m_rotX = m_rotXMovingTo = SaveRead::FiniteFloat(map, "rot_x");
    m_rotZ = m_rotZMovingTo = SaveRead::FiniteFloat(map, "rot_z");
    m_zoom = m_zoomMovingTo = SaveRead::FiniteFloat(map, "zoom");
    m_zoomClamped = std::clamp(m_zoom, 1.0f, 36.0f);
    m_detailBoxVisible = SaveRead::FiniteFloat(map, "detail_box_visible") != 0.0f ? 1 : 0;
    InitObject();
}

SectorMap::~SectorMap() {
    // Labels go first, while the parameters they share and the rest of the map still exist.
    m_labels.clear();
}

// Stores the current values, not the goals, so a map saved in mid-flight comes back at rest where
// it was. The zoom is stored unclamped, and loading derives the clamped copy again.
void SectorMap::SaveToJson(nlohmann::json& sectorViewObject) const {
    nlohmann::json map = nlohmann::json::object();
    map["pos_x"] = double(m_pos.x);
    map["pos_y"] = double(m_pos.y);
    map["pos_z"] = double(m_pos.z);
    map["rot_x"] = double(m_rotX);
    map["rot_z"] = double(m_rotZ);
    map["zoom"] = double(m_zoom);
    map["detail_box_visible"] = uint32_t(m_detailBoxVisible ? 1 : 0);
    sectorViewObject["sector_map"] = std::move(map);
}

// Without a config the member initialisers stand: -10, 0 and 2. With one, the pitch and zoom are
// forced into range, so a configured 0 for both gives -10 degrees and 0.1.
void SectorMap::InitDefaults() {
    if (m_context.config) {
        m_rotXDefault = std::clamp(m_context.config->Float("SectorViewXRotation", 0.0f), -170.0f, -10.0f);
        m_rotZDefault = m_context.config->Float("SectorViewZRotation", 0.0f);
        m_zoomDefault = std::clamp(m_context.config->Float("SectorViewZoom", 0.0f), 0.1f, 5.0f);
    }
    // No real centre or radius equals these two values, so the first far-zoom draw has to build
    // its star cloud.
    m_farCentre = vector3f(2147483648.0f, 2147483648.0f, 2147483648.0f);
    m_farRadius = 0;
    m_sectorCache = m_context.galaxy->GetSectorCache().CreateSlave();
    m_inputFrame.RegisterBindings();
    if (m_context.renderer) {
        m_width = float(m_context.renderer->GetWindowWidth());
        m_height = float(m_context.renderer->GetWindowHeight());
    }
}

double SectorMap::GetZoomLevel() const {
    // Grows linearly with the clamped zoom: 1 gives about 9.3, FarZoom (7.5) gives 44 and 36 gives
    // 196.
    return (m_zoomClamped / FarZoom) * 40.0 + 4.0;
}

RefCountedPtr<Sector> SectorMap::GetSector(int32_t x, int32_t y, int32_t z) {
    return m_sectorCache->GetOrGenerate(SystemPath(x, y, z));
}

// The result points into the sector's own list, so use it at once: ShrinkCache may drop that
// sector. An unset index is refused before the lookup, which would otherwise generate the sector
// for nothing.
const Sector::SystemRecord* SectorMap::FindRecord(const SystemPath& path) {
    if (path.systemIndex == SystemPath::Unset)
        return nullptr;
    RefCountedPtr<Sector> sector = GetSector(path.sectorX, path.sectorY, path.sectorZ);
    if (!sector || path.systemIndex >= sector->systems.size())
        return nullptr;
    return &sector->systems[path.systemIndex];
}

bool SectorMap::HasSystem(const SystemPath& path) {
    return FindRecord(path) != nullptr;
}

// In light years: sector (2, 0, -1) with a star at (3, 4, 5) gives (19, 4, -3). An unknown system
// yields its sector's corner.
vector3f SectorMap::GetSystemPosition(const SystemPath& path) {
    const Sector::SystemRecord* record = FindRecord(path);
    const vector3f inSector = record ? record->pos : vector3f(0.0f, 0.0f, 0.0f);
    return vector3f(float(path.sectorX) * Sector::SIZE + inSector.x,
                    float(path.sectorY) * Sector::SIZE + inSector.y,
                    float(path.sectorZ) * Sector::SIZE + inSector.z);
}

// Aims at the sector's lowest corner, not its middle, and doesn't check that the sector holds any
// system.
void SectorMap::GotoSectorPath(const SystemPath& path) {
    m_posMovingTo = vector3f(float(path.sectorX), float(path.sectorY), float(path.sectorZ));
}

void SectorMap::GotoSystemPath(const SystemPath& path) {
    const Sector::SystemRecord* record = FindRecord(path);
    if (!record)
        return;
    // A star 4 ly into sector 2 becomes the goal 2.5. Update does the moving.
    m_posMovingTo = vector3f(float(path.sectorX) + record->pos.x / Sector::SIZE,
                             float(path.sectorY) + record->pos.y / Sector::SIZE,
                             float(path.sectorZ) + record->pos.z / Sector::SIZE);
}

bool SectorMap::IsCenteredOn(const SystemPath& path) {
    const Sector::SystemRecord* record = FindRecord(path);
    if (!record)
        return false;
    const vector3f target(float(path.sectorX) + record->pos.x / Sector::SIZE,
                          float(path.sectorY) + record->pos.y / Sector::SIZE,
                          float(path.sectorZ) + record->pos.z / Sector::SIZE);
    // The tolerance is 0.04 ly on each axis, measured from the current position, so this stays
    // false until the glide has nearly ended.
    return std::fabs(m_pos.x - target.x) < 0.005f && std::fabs(m_pos.y - target.y) < 0.005f &&
           std::fabs(m_pos.z - target.z) < 0.005f;
}

void SectorMap::ResetView() {
    // Whole turns are taken off first, so the view doesn't unwind them on its way back: 725
    // degrees becomes 5. The picture stays the same, as the angle changes by full circles.
    while (m_rotZ > 180.0f)
        m_rotZ -= 360.0f;
    while (m_rotZ < -180.0f)
        m_rotZ += 360.0f;
    m_rotXMovingTo = m_rotXDefault;
    m_rotZMovingTo = m_rotZDefault;
    m_zoomMovingTo = m_zoomDefault;
}

bool SectorMap::SetSize(const vector2d& size) {
    // Written as negated comparisons so that NaN is refused too.
    if (!(size.x >= 1.0) || !(size.y >= 1.0))
        return false;
    // The upper limit keeps the size within the 16-bit fields that DrawEmbed fills for the render
    // target.
    const float width = float(std::min(size.x, 65535.0));
    const float height = float(std::min(size.y, 65535.0));
    if (width != m_width || height != m_height) {
        m_width = width;
        m_height = height;
        m_renderTargetDirty = true;
    }
    return true;
}

void SectorMap::SetRotateMode(bool enable) {
    if (enable == m_rotateMode)
        return;
    if (m_context.input)
        m_context.input->SetCapturingMouse(enable);
    m_rotateMode = enable;
    // The other flag is cleared directly. Going through SetZoomMode(false) would release the mouse
    // that was captured just above.
    if (enable)
        m_zoomMode = false;
}

void SectorMap::SetZoomMode(bool enable) {
    if (enable == m_zoomMode)
        return;
    if (m_context.input)
        m_context.input->SetCapturingMouse(enable);
    m_zoomMode = enable;
    if (enable)
        m_rotateMode = false;
}

void SectorMap::SetFactionVisible(Faction* faction, bool visible) {
    if (visible)
        m_hiddenFactions.erase(faction);
    else
        m_hiddenFactions.insert(faction);
    // Hidden factions are left out when the far cloud is built, so it must be built again. The
    // near pass reads the set on each draw.
    m_farDirty = true;
}

void SectorMap::SetLabelParams(const std::string& font, int size, float gap, Color4ub highlight,
                               Color4ub shade) {
    m_labelParams.fontName = font;
    m_labelParams.fontSize = size;
    m_labelParams.gap = gap;
    m_labelParams.highlightColour = highlight;
    m_labelParams.shadeColour = shade;
}

// Within 0.008 ly of the goal on each axis. DrawNearSector waits for this before it generates
// whole star systems.
bool SectorMap::AtRest() const {
    return std::fabs(m_posMovingTo.x - m_pos.x) < 0.001f && std::fabs(m_posMovingTo.y - m_pos.y) < 0.001f &&
           std::fabs(m_posMovingTo.z - m_pos.z) < 0.001f;
}

void SectorMap::Update(float frameTime) {
    // Input comes first, so goals it changes already act in this frame.
    HandleInput(frameTime);

    const vector3f delta = m_posMovingTo - m_pos;
    const vector3f step = delta * (10.0f * frameTime);
    // Same rule as Approach, but on the whole vector, so the path stays straight and the three
    // axes arrive together.
    if (step.LengthSqr() > delta.LengthSqr())
        m_pos = m_posMovingTo;
    else
        m_pos += step;
    Approach(m_rotX, m_rotXMovingTo, 10.0f, frameTime);
    Approach(m_rotZ, m_rotZMovingTo, 10.0f, frameTime);
    Approach(m_zoom, m_zoomMovingTo, 15.0f, frameTime);
    m_zoomClamped = std::clamp(m_zoom, 1.0f, 36.0f);

    ShrinkCache();

    // Made once, on the first update that has a renderer. Until then Draw3D skips the queued
    // spheres.
    if (!m_fresnelSphere && m_context.renderer) {
        const Graphics::RenderStateDesc state =
            Graphics::OverlayState(Graphics::BLEND_ALPHA, Graphics::PRIMITIVE_TRIANGLES, Graphics::CULL_NONE);
        m_fresnelSphere = std::make_unique<Graphics::Drawables::Sphere3D>(
            m_context.renderer, 4, 1.0f, Graphics::POSITION | Graphics::NORMAL | Graphics::UV0);
        m_fresnelMaterial.Reset(m_context.renderer->CreateMaterial(
            "fresnel_sphere", Graphics::MaterialDescriptor(), state, m_fresnelSphere->GetVertexFormat()));
        m_fresnelMaterial->diffuse = Color4ub(255, 255, 255, 255);
    }
    m_spheres.clear();
    m_verticalLines.Clear();
}

void SectorMap::ShrinkCache() {
    // The window must cover what drawing asks for, or sectors would be dropped and generated again
    // each frame. Near zoom uses 5 sectors each way; at zoom 15 this gives 10, while
    // DrawFarSectors needs 6.
    const int32_t k = m_zoomClamped <= FarZoom ? 5 : int32_t(std::ceil(m_zoomClamped / FarZoom * 5.0f));
    const int32_t cx = int32_t(std::floor(m_pos.x));
    const int32_t cy = int32_t(std::floor(m_pos.y));
    const int32_t cz = int32_t(std::floor(m_pos.z));
    const std::array<int32_t, 6> window{cx - k, cx + k, cy - k, cy + k, cz - k, cz + k};
    // The all-zero initial window never matches, since k is at least 5, so the first call does its
    // pass.
    if (window == m_cacheWindow)
        return;
    for (auto it = m_sectorCache->Begin(); it != m_sectorCache->End();) {
        if (!it->second->IsInBox(window[0], window[1], window[2], window[3], window[4], window[5]))
            it = m_sectorCache->Erase(it);
        else
            ++it;
    }
    m_cacheWindow = window;
}

// The transform is handed to the renderer as it stands, so it must already include the view.
void SectorMap::AddSphere(const matrix4x4f& transform, const Color4ub& colour) {
    m_spheres.push_back({transform, colour});
}

void SectorMap::AddLineVertex(const vector3f& position, const Color4ub& colour) {
    m_ownerLines.Add(position, colour);
    m_ownerLinesChanged = true;
}

// Owner lines outlive Update and drawing, and go away only here.
void SectorMap::ClearLineVerts() {
    m_ownerLines.Clear();
    m_ownerLinesChanged = true;
}
