/*
 * Draws one frame of the system map, either as an orrery of bodies on their orbits or as an atlas
 * of icons laid out by size. Draw3D stores the viewport and builds the shared disc and materials
 * before it picks a mode, because later steps rely on them. The orrery walks the objects and
 * orbits gathered since Update and places them relative to m_center. The atlas walks a tree that
 * LayoutAtlas builds when the system is set and FitAtlas fits to the window. Both modes hand
 * points to AddProjected, whose list GetProjectedGrouped reads.
 */
#include "game/views/SystemMapViewport.h"

#include "galaxy/StarSystem.h"
#include "galaxy/SystemBody.h"
#include "game/views/Background.h"
#include "game/views/ViewMath.h"
#include "graphics/Material.h"
#include "graphics/NameHash.h"
#include "graphics/Renderer.h"
#include "graphics/TextureBuilder.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float FieldOfView = 50.0f;
// The same 50 degrees in radians. The two constants must change together, or WholeSystemZoom no
// longer matches the projection.
constexpr float FieldOfViewRadians = 0.8726646f;
// Orbits with more lines than this would flood the grid.
constexpr int MaxGridLines = 200;

constexpr float Deg = 0.017453292f;

// Scales alpha along with the colour and truncates, so 255 at 0.8 becomes 204. The factor must
// stay within 0 to 1, as a larger one could leave the range of a byte.
Color4ub Scaled(Color4ub c, float f) {
    return Color4ub(uint8_t(float(c.r) * f), uint8_t(float(c.g) * f), uint8_t(float(c.b) * f),
                    uint8_t(float(c.a) * f));
}

// Subtract m_center while still in doubles and narrow afterwards: positions in metres across a
// system are too large for a float to keep small differences between them.
vector3f ToFloat(const vector3d& v) {
    return vector3f(float(v.x), float(v.y), float(v.z));
}

// The "unlit" shader's texture goes by the name "diffuse".
constexpr uint64_t IconTexture = Graphics::NameHash("diffuse");

} // namespace

// Runs on each Draw3D but builds things once, with m_disk as the sign that it is done. The disc
// comes first because both materials are created for its vertex format.
void SystemMapViewport::MakeDrawingObjects() {
    if (m_disk || !m_renderer)
        return;
    // The disc has radius 1, so DrawBody and DrawAtlasBody can scale it directly by the radius
    // they want.
    m_disk = std::make_unique<Graphics::Drawables::Disk>(m_renderer, 72, 1.0f);
    const Graphics::RenderStateDesc disc =
        Graphics::DepthWritingState(Graphics::BLEND_SOLID, Graphics::PRIMITIVE_TRIANGLE_FAN);
    m_discMaterial.Reset(
        m_renderer->CreateMaterial("unlit", Graphics::MaterialDescriptor(), disc, m_disk->GetVertexFormat()));
    Graphics::MaterialDescriptor textured;
    textured.textures = 1;
    // Icons share the disc's state except that they blend and ignore depth, so overlapping icons
    // stack in the order they are drawn, children over their parent.
    Graphics::RenderStateDesc icon = disc;
    icon.blendMode = Graphics::BLEND_ALPHA;
    icon.depthTest = false;
    m_iconMaterial.Reset(m_renderer->CreateMaterial("unlit", textured, icon, m_disk->GetVertexFormat()));
    // A placeholder that keeps the texture slot filled until DrawAtlasBody binds a body's own
    // icon.
    m_iconMaterial->SetTexture(IconTexture, Graphics::TextureBuilder::GetWhiteTexture(m_renderer));
}

void SystemMapViewport::Draw3D() {
    if (!m_renderer)
        return;
    const Graphics::ViewportExtents v = m_renderer->GetViewport();
    // Kept for use outside drawing too: HandleInput and Update turn pixels into atlas units with
    // it, and AddProjected needs the height to flip y.
    m_viewport[0] = v.x, m_viewport[1] = v.y, m_viewport[2] = v.w, m_viewport[3] = v.h;
    MakeDrawingObjects();
    if (m_displayMode == ORRERY)
        DrawOrrery();
    else
        DrawAtlas();
}

void SystemMapViewport::DrawOrrery() {
    Graphics::Renderer* r = m_renderer;
    const float aspect = m_viewport[3] > 0 ? float(m_viewport[2]) / float(m_viewport[3]) : 1.0f;
    r->SetPerspectiveProjection(FieldOfView, aspect, 1.0f, 1500.0f);
    // The background is drawn first with its own depth range. The depth clear further down then
    // keeps it from hiding any part of the system.
    if (m_background) {
        const matrix4x4f bg = matrix4x4f::RotateMatrix(-m_rotX * Deg, 1, 0, 0) *
                              matrix4x4f::RotateMatrix(-m_rotZ * Deg, 0, 1, 0);
        m_background->SetIntensity(0.6f);
        m_background->Draw(matrix4x4d::FromMatrix4x4f(bg));
    }
    if (!m_system)
        return;
    r->ClearDepthBuffer();
    // The far plane grows with the zoom because the model view scales metres by m_zoom. It reaches
    // 1000 AU at the current scale, plus 20 units so that it stays well beyond the camera distance
    // when zoomed far out.
    r->SetPerspectiveProjection(FieldOfView, aspect, 1.0f, float(double(m_zoom) * 1000.0 * AU + 20.0));

    const SystemBody* viewedBody = m_viewed.type == Projectable::OBJECT ? m_viewed.GetSystemBody() : nullptr;
    const float radius = viewedBody ? float(viewedBody->GetRadius()) : 0.0f;
    // Reads from right to left: scale metres to view units, turn about y, tilt about x, then push
    // away from the camera. The extra radius * m_zoom keeps the camera 10 units from the viewed
    // body's surface instead of its centre, so zooming in does not enter the body.
    m_modelView = matrix4x4f::Translation(0, 0, -10.0f) * matrix4x4f::Translation(0, 0, -radius * m_zoom) *
                  matrix4x4f::RotateMatrix(m_rotX * Deg, 1, 0, 0) *
                  matrix4x4f::RotateMatrix(m_rotZ * Deg, 0, 1, 0) *
                  matrix4x4f::ScaleMatrix(m_zoom, m_zoom, m_zoom);
    r->SetTransform(m_modelView);

    // A change of target is spread over 60 drawn frames, counted in frames and not in seconds.
    // After that the centre is locked to the viewed object.
    if (m_transition > 0) {
        if (m_transition == 60)
            m_centerTo = m_viewed.worldPos;
        // The target itself moves along its orbit. Adding its movement since the last frame to the
        // centre leaves the approach with just the remaining gap to close. On the first frame, at
        // 60, m_centerTo was set just above, so the jump to a new target is not mistaken for
        // movement.
        const vector3d moved = m_viewed.worldPos - m_centerTo;
        m_centerTo = m_viewed.worldPos;
        m_center += moved;
        --m_transition;
        ApproachValue(m_center.x, m_centerTo.x, 1.0f / 60.0f, 10.0, 1.0);
        ApproachValue(m_center.y, m_centerTo.y, 1.0f / 60.0f, 10.0, 1.0);
        ApproachValue(m_center.z, m_centerTo.z, 1.0f / 60.0f, 10.0, 1.0);
    } else {
        m_center = m_viewed.worldPos;
    }

    // Projections add to the list while it is walked.
    const std::vector<Projectable> objects = m_objects;
    for (const Projectable& p : objects) {
        // Projection takes its view from the renderer, so the transform has to be back at the
        // plain model view before a point relative to m_center is projected.
        r->SetTransform(m_modelView);
        const vector3d q = p.worldPos - m_center;
        if (p.type == Projectable::ORBIT) {
            const vector3f eye = m_modelView * ToFloat(q);
            const double e = double(eye.Length());
            // AddOrbit stores the object and its record together, so the index holds as long as
            // both lists stem from the same Update.
            const Orbit& orbit = m_orbits[size_t(p.orbitIndex)].orbit;
            if (e > 0.0 && orbit.GetSemiMajorAxis() / e / FieldOfViewRadians > 0.01)
                DrawOrbit(p, size_t(p.orbitIndex), q);
        } else {
            AddProjected(p, p.type, q, 0.0f);
            if (p.type == Projectable::OBJECT && p.base == Projectable::SYSTEMBODY)
                DrawBody(p.GetSystemBody(), q, m_modelView);
        }
    }
    r->SetTransform(m_modelView);
    if (m_gridMode != GRID_OFF && m_system->GetRootBody()) {
        // The grid reaches a fifth beyond the outermost orbit: 5.2 AU gives 6.24 and so n = 6. The
        // limit is applied while the value is still a double, so a huge orbit cannot overflow the
        // int.
        const double n = m_system->GetRootBody()->OutermostChildOrbit() * 1.2 / AU;
        DrawGrid(int(std::min(std::floor(n), double(MaxGridLines))));
    }
}

// Draws a flat disc in place of a sphere. Starports get none, though the caller has already
// projected them. The radius stays in metres because the model view holds the zoom.
void SystemMapViewport::DrawBody(const SystemBody* body, const vector3d& q, const matrix4x4f& modelView) {
    if (!body || body->GetSuperType() == SUPERTYPE_STARPORT)
        return;
    // Undo the view's rotation so that the disc faces the camera.
    matrix3x3d rot;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            rot[3 * row + col] = modelView[4 * row + col]; // transposed
    // The transpose of a rotation is its inverse, but the part copied here still carries the zoom.
    // Orthonormalizing removes that scale, so the disc is turned back without being resized.
    rot = Orthonormalize(rot);
    matrix4x4f facing = matrix4x4f::Identity;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            facing[4 * col + row] = float(rot[3 * row + col]);
    const float radius = float(body->GetRadius());
    m_renderer->SetTransform(modelView * matrix4x4f::Translation(float(q.x), float(q.y), float(q.z)) *
                             facing * matrix4x4f::ScaleMatrix(radius, radius, radius));
    m_discMaterial->diffuse = m_colors[SYSTEMBODY];
    m_disk->Draw(m_renderer, m_discMaterial.Get());
    m_renderer->SetTransform(modelView);
}

// Samples the orbit at up to 100 points, fades the tail and then projects its marker points. Here
// q is the position of the orbited body relative to m_center, so it is added to each orbit
// position.
void SystemMapViewport::DrawOrbit(const Projectable& p, size_t index, const vector3d& q) {
    const OrbitRecord& record = m_orbits[index];
    const Orbit& orbit = record.orbit;
    const double e = orbit.GetEccentricity();
    const double b = e > 0.6 ? 0.0 : 0.5;
    // Orbits of system bodies run on absolute map time. Others are offset by how far the map time
    // is ahead of the game time, which is zero when the map shows the present.
    const double time = p.base == Projectable::SYSTEMBODY ? m_time : m_time - m_gameTime;
    double c = 1.0;
    // Finds the first sample inside the clip radius and takes its fraction as the end of the path.
    // All 100 points are then spread over that shorter stretch, which gives a clipped path finer
    // steps. A clip radius of 0 leaves the orbit whole.
    if (record.clipRadius > 0.0) {
        for (int i = 0; i < 100; ++i) {
            const double f = (double(i) + b) / 100.0;
            if (orbit.PositionAtAngleOffset(f, 0.0).Length() < record.clipRadius) {
                c = f;
                break;
            }
        }
    }
    int count = 0;
    int fadeStart = -1;
    for (int j = 0; j < 100; ++j) {
        const double fraction = (double(j) + b) / 100.0 * c;
        const vector3d point = orbit.PositionAtAngleOffset(fraction, time);
        m_orbitPoints[size_t(count++)] = ToFloat(point + q);
        // The fade starts at 85% of the drawn stretch, which is point 85 of 100 for a whole orbit.
        if (fadeStart < 0 && fraction >= 0.85 * c)
            fadeStart = j;
        if (record.clipRadius > 0.0 && point.Length() < record.clipRadius)
            break;
    }
    // Reached when the path broke off at the clip radius before the fade began; the whole short
    // piece then fades.
    if (fadeStart < 0)
        fadeStart = 0;
    if (count >= 2) {
        // Repeats the first point to close the loop of an elongated ellipse. This can bring the
        // count to 101, so the point and colour arrays need room for one more than the samples.
        if (c >= 1.0 && e >= 0.6 && e <= 1.0)
            m_orbitPoints[size_t(count++)] = m_orbitPoints[0];
        const Color4ub base = Scaled(record.colour, 0.8f);
        const int faded = count - fadeStart;
        for (int i = 0; i < count; ++i) {
            Color4ub colour = base;
            // With 100 points and the fade from 85, the factor falls from 1 at point 85 through
            // 0.5 at 92 to 0 at 99. At least two fading points are required, or the divisor would
            // be zero.
            if (i >= fadeStart && faded >= 2)
                colour = Scaled(base, 1.0f - float(i - fadeStart) / float(faded - 1));
            m_orbitColours[size_t(i)] = colour;
        }
        m_orbitLines.SetData(uint32_t(count), m_orbitPoints.data(), m_orbitColours.data());
        m_orbitLines.Draw(m_renderer, m_orbitMaterial.Get());
    }
    AddProjected(p, Projectable::PERIAPSIS, orbit.PeriapsisPosition() + q, 0.0f);
    AddProjected(p, Projectable::APOAPSIS, orbit.ApoapsisPosition() + q, 0.0f);
    const SystemBody* body = p.GetSystemBody();
    if (body && m_lagrangeMode != LAG_OFF &&
        (body->GetSuperType() == SUPERTYPE_ROCKY_PLANET || body->GetSuperType() == SUPERTYPE_GAS_GIANT)) {
        // A sixth of a turn is the 60 degrees by which L4 leads the planet. Five sixths is 300
        // degrees, the same as the 60 by which L5 trails.
        AddProjected(p, Projectable::L4, orbit.PositionAtAngleOffset(1.0 / 6.0, time) + q, 0.0f);
        AddProjected(p, Projectable::L5, orbit.PositionAtAngleOffset(5.0 / 6.0, time) + q, 0.0f);
    }
}

void SystemMapViewport::DrawGrid(int n) {
    m_gridVerts.Clear();
    const double cx = m_center.x, cy = m_center.y, cz = m_center.z;
    const double extent = double(n + 1) * AU;
    for (int i = -(n + 1); i <= n + 1; ++i) {
        const double z = double(i) * AU - cz;
        m_gridVerts.Add(ToFloat(vector3d(-extent - cx, -cy, z)), m_colors[GRID]);
        m_gridVerts.Add(ToFloat(vector3d(extent - cx, -cy, z)), m_colors[GRID]);
    }
    for (int i = -(n + 1); i <= n + 1; ++i) {
        const double x = double(i) * AU - cx;
        m_gridVerts.Add(ToFloat(vector3d(x, -cy, -extent - cz)), m_colors[GRID]);
        m_gridVerts.Add(ToFloat(vector3d(x, -cy, extent - cz)), m_colors[GRID]);
    }
    if (m_gridMode == GRID_AND_LEGS) {
        const Color4ub leg = Scaled(m_colors[GRID_LEG], 0.5f);
        // Orbits are entries in m_objects too, so their legs stand at the position of the body
        // they circle.
        for (const Projectable& p : m_objects) {
            const vector3d w = p.worldPos;
            m_gridVerts.Add(ToFloat(w - m_center), leg);
            m_gridVerts.Add(ToFloat(vector3d(w.x - cx, -cy, w.z - cz)), leg);
        }
    }
    m_gridLines.SetData(m_gridVerts.GetNumVerts(), m_gridVerts.position.data(), m_gridVerts.diffuse.data());
    m_gridLines.Draw(m_renderer, m_gridMaterial.Get());
}

// Fills the entry from the leaves up. The caller sets entry.vertical beforehand and passes an
// entry without children, since they are appended here. Offsets are relative to the parent, and
// extents cover the whole subtree.
void SystemMapViewport::LayoutAtlas(const SystemBody* body, AtlasBodyLayout& entry) {
    entry.body = body;
    if (body->type == SystemBodyType::GRAVPOINT) {
        entry.radius = 0.0f;
        entry.sizedByChildren = true;
    } else {
        // Roots squeeze the huge range of sizes. A radius of 6378135 gives r = 1 and so 1 for a
        // planet or 2.5 for a star. Below that a bonus of up to 0.25 keeps small bodies visible: r
        // = 0.5 gives about 0.69 + 0.23 = 0.93.
        const double r = body->GetRadius() / 6378135.0;
        if (body->GetSuperType() == SUPERTYPE_STAR)
            entry.radius = float(2.5 * std::pow(r, 0.2631578947368421));
        else
            entry.radius =
                float(std::pow(r, 0.5263157894736842) + std::max(0.0, (1.0 - std::pow(r, 4.0)) * 0.25));
    }
    entry.extentX = entry.extentY = entry.radius;
    float largestChild = 0.0f;
    for (const SystemBody* child : body->GetChildren()) {
        if (child->type == SystemBodyType::STARPORT_SURFACE)
            continue;
        AtlasBodyLayout layout;
        // The direction flips at each real body, so moons run across their planet's row. A
        // gravpoint keeps its parent's direction, and its members continue the same line.
        layout.vertical = child->type == SystemBodyType::GRAVPOINT ? entry.vertical : !entry.vertical;
        LayoutAtlas(child, layout);
        float& extent = entry.vertical ? entry.extentY : entry.extentX;
        float& other = entry.vertical ? entry.extentX : entry.extentY;
        const float s = layout.radius;
        // A moon of radius 0.5 beside a planet of radius 1 lands at 1 + 1.33 + 0.5 = 2.83, and the
        // extent ends at 3.33. The first child of a gravpoint meets an extent of 0 and sits right
        // at its origin.
        if (extent > 0.0f)
            extent += AtlasViewPlanetGap(s) + s;
        if (entry.vertical)
            layout.offsetY = extent;
        else
            layout.offsetX = extent;
        extent += entry.vertical ? layout.extentY : layout.extentX;
        other = std::max(other, entry.vertical ? layout.extentX : layout.extentY);
        largestChild = std::max(largestChild, s);
        entry.children.push_back(std::move(layout));
    }
    // Set after the loop, so the extents above still start from 0. The parent then uses this
    // radius to keep its distance from the gravpoint's members.
    if (entry.sizedByChildren)
        entry.radius = largestChild;
}

// The orrery's zoom that shows the whole system: the farthest a body gets
// from the root (its orbit's farthest point plus its parents') fills 70% of
// the half height the view sees at the camera's distance of 10 units.
float SystemMapViewport::WholeSystemZoom() const {
    double extent = 0.0; // AU
    if (m_system)
        for (const RefCountedPtr<SystemBody>& body : m_system->GetBodies()) {
            double reach = 0.0;
            // Adds up the farthest distances along the chain of parents, so a moon counts its
            // planet's orbit as well as its own.
            for (const SystemBody* b = body.Get(); b; b = b->GetParent())
                reach += b->orbMax.AsDouble();
            extent = std::max(extent, reach);
        }
    // Without a system, or with a lone body that has no orbit, 1 AU stands in and the division
    // stays valid. The zoom is then about 3.26 / AU.
    if (!(extent > 0.0))
        extent = 1.0;
    return float(0.7 * 10.0 * std::tan(FieldOfViewRadians * 0.5) / (extent * AU));
}

// Takes the window size, since this already runs from the constructor, before Draw3D has stored a
// viewport. LayoutAtlas must have filled m_atlasLayout for the current system.
void SystemMapViewport::FitAtlas() {
    const float width = m_renderer ? float(m_renderer->GetWindowWidth()) : 1.0f;
    const float height = m_renderer ? float(m_renderer->GetWindowHeight()) : 1.0f;
    m_atlasFitHeight = std::tan(FieldOfView * Deg) * 30.0f;
    m_atlasFitWidth = height > 0.0f ? width / height * m_atlasFitHeight : m_atlasFitHeight;
    const float g = m_atlasLayout.extentY / (m_atlasFitHeight * 0.85f);
    const float f = m_atlasLayout.extentX / (m_atlasFitWidth * 0.85f);
    // Above 1, g and f tell how far the layout exceeds 85% of the view. A layout 1.5 times too
    // wide starts at zoom 1.5; beyond 2 it no longer fits and has to be panned.
    m_atlasZoomTo = m_atlasZoomDefault = std::min(std::max(std::max(g, f), 1.0f), 2.0f);
    // For a layout that fits, this comes to half of extentX. DrawAtlas starts the root that far to
    // the left, which centres the row.
    m_atlasPosDefaultX =
        (m_atlasLayout.children.empty() ? 0.0f : m_atlasFitWidth * 0.85f * std::min(1.0f, f)) * 0.5f;
    const bool gravpoint = m_atlasLayout.body && m_atlasLayout.body->type == SystemBodyType::GRAVPOINT;
    m_atlasPosDefaultY = (gravpoint ? m_atlasFitHeight * 0.85f * std::min(1.0f, g) : 0.0f) * 0.5f;
    m_atlasPosXTo = m_atlasPosYTo = 0.0f;
}

void SystemMapViewport::DrawAtlas() {
    Graphics::Renderer* r = m_renderer;
    const float aspect = m_viewport[3] > 0 ? float(m_viewport[2]) / float(m_viewport[3]) : 1.0f;
    r->SetPerspectiveProjection(FieldOfView, aspect, 1.0f, 1500.0f);
    if (m_background) {
        const matrix4x4f bg = matrix4x4f::Translation(m_atlasPosX, -m_atlasPosY, 0) *
                              matrix4x4f::RotateMatrix(m_atlasPosX * 0.05f * Deg, 0, 1, 0) *
                              matrix4x4f::RotateMatrix(35.0f * Deg, 1, 0, 0) *
                              matrix4x4f::RotateMatrix(-5.0f * Deg, 1, 0, 0) *
                              matrix4x4f::RotateMatrix(-45.0f * Deg, 0, 1, 0);
        m_background->SetIntensity(0.6f);
        m_background->Draw(matrix4x4d::FromMatrix4x4f(bg));
    }
    r->ClearDepthBuffer();
    matrix4x4f ortho;
    // A larger m_atlasZoom spreads more units over the same screen, so it zooms out, the reverse
    // of m_zoom.
    ortho[0] = 2.0f / (m_atlasZoom * m_atlasFitWidth);
    ortho[5] = 2.0f / (m_atlasZoom * m_atlasFitHeight);
    ortho[10] = 0.001001f;
    ortho[14] = 1.001001f;
    ortho[15] = 1.0f;
    r->SetProjection(ortho);
    // Positive m_atlasPosY moves the picture down, as mouse movement does, while y points up in
    // the view.
    const matrix4x4f view = matrix4x4f::Translation(m_atlasPosX, -m_atlasPosY, -10.0f);
    matrix4x4f x = matrix4x4f::Identity;
    x.RotateX(90.0f * Deg);
    const float s = float(4.0 / AU);
    // The grid lies in the xz plane, so it is turned to face the camera and placed one unit behind
    // the icons. The scale makes 1 AU into 4 units between lines.
    r->SetTransform(view * matrix4x4f::Translation(0, 0, -1) * x * matrix4x4f::ScaleMatrix(s, s, s));
    // DrawGrid subtracts m_center. Zeroing it pins the atlas grid to the origin, and restoring it
    // lets the orrery resume where it was.
    const vector3d savedCenter = m_center;
    m_center = vector3d(0.0, 0.0, 0.0);
    DrawGrid(64);
    m_center = savedCenter;
    if (m_system && m_system->GetExplored() != eUNEXPLORED)
        DrawAtlasBody(m_atlasLayout, vector3f(-m_atlasPosDefaultX, m_atlasPosDefaultY, 0.0f), view);
}

void SystemMapViewport::DrawAtlasBody(const AtlasBodyLayout& entry, const vector3f& offset,
                                      const matrix4x4f& view) {
    // Offsets add up down the tree, so each child gets its parent's final position. Layout offsets
    // count downwards, hence the minus for y.
    const vector3f position(offset.x + entry.offsetX, offset.y - entry.offsetY, offset.z);
    if (entry.body && entry.body->type != SystemBodyType::GRAVPOINT) {
        m_renderer->SetTransform(view * matrix4x4f::Translation(position.x, position.y, position.z) *
                                 matrix4x4f::ScaleMatrix(entry.radius, entry.radius, entry.radius));
        Graphics::TextureBuilder builder(entry.body->IconFile(), Graphics::LINEAR_REPEAT, true, false, false,
                                         true, true);
        Graphics::Texture* icon = builder.GetOrCreateTexture(m_renderer, "bodyicons");
        m_iconMaterial->SetTexture(IconTexture, icon);
        m_disk->Draw(m_renderer, m_iconMaterial.Get());
        // The position is in view units, so the icon's own scale must be off the renderer before
        // AddProjected runs.
        m_renderer->SetTransform(view);
        Projectable p;
        p.type = Projectable::OBJECT;
        p.base = Projectable::SYSTEMBODY;
        p.ref = entry.body;
        // The radius in pixels. A viewport 715 high shows about 35.75 units at zoom 1, or 20
        // pixels per unit, so a radius of 2 gives about 40.
        const float size = m_atlasFitHeight * m_atlasZoom > 0.0f
                               ? float(m_viewport[3]) / (m_atlasFitHeight * m_atlasZoom) * entry.radius
                               : 0.0f;
        AddProjected(p, Projectable::OBJECT, vector3d(position.x, position.y, position.z), size);
    }
    for (const AtlasBodyLayout& child : entry.children)
        DrawAtlasBody(child, position, view);
}
