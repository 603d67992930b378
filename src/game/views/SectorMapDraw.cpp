/*
 * Draws the map in one of two ways, chosen by the clamped zoom. Up to FarZoom it visits the
 * sectors round the centre and gathers stars, lines, dot boxes and labels; above it, it draws a
 * cached cloud of points with faction labels. Near-zoom geometry is transformed to eye space on
 * the CPU and sent in a few batches under an identity transform. InitObject must have made the
 * materials first. DrawEmbed wraps the same drawing in a render target shown as an ImGui image and
 * puts the labels over it.
 */
#include "game/views/SectorMap.h"

#include "core/Log.h"
#include "galaxy/Faction.h"
#include "game/views/SectorMapLabels.h"
#include "graphics/Material.h"
#include "graphics/RenderTarget.h"
#include "graphics/Renderer.h"
#include "graphics/Texture.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace {

// Colour and relative size of a star's billboard. The scale multiplies the base width of 0.5 ly,
// so 2.0 draws a star 1 ly wide.
struct StarLook {
    uint8_t r, g, b;
    float scale;
};

// By the BodyType of a system's first star.
constexpr StarLook starLooks[] = {
    {0, 0, 0, 0.0f},       {128, 0, 0, 0.6f},     {102, 102, 204, 0.5f}, {255, 51, 0, 0.7f},
    {255, 153, 26, 0.8f},  {255, 255, 102, 0.8f}, {255, 255, 204, 0.9f}, {255, 255, 255, 1.0f},
    {178, 178, 255, 1.1f}, {255, 178, 255, 1.1f}, {255, 51, 0, 1.3f},    {255, 153, 26, 1.2f},
    {255, 255, 102, 1.2f}, {255, 255, 204, 1.2f}, {255, 255, 255, 1.1f}, {178, 178, 255, 1.1f},
    {255, 178, 255, 1.2f}, {255, 51, 0, 1.8f},    {255, 153, 26, 1.6f},  {255, 255, 102, 1.5f},
    {255, 255, 204, 1.5f}, {255, 255, 255, 1.4f}, {178, 178, 255, 1.3f}, {255, 178, 255, 1.3f},
    {255, 51, 0, 2.5f},    {255, 153, 26, 2.2f},  {255, 255, 102, 2.2f}, {255, 255, 204, 2.1f},
    {255, 255, 255, 2.1f}, {178, 178, 255, 2.0f}, {255, 178, 255, 1.9f}, {255, 51, 0, 1.1f},
    {178, 178, 255, 1.3f}, {255, 178, 255, 1.6f}, {76, 178, 76, 1.0f},   {51, 230, 51, 2.5f},
    {0, 255, 0, 4.0f},
};
// Bounds the index in DrawNearSector, where a type past the table falls back to STAR_M.
constexpr size_t starLookCount = sizeof(starLooks) / sizeof(starLooks[0]);

const Color4ub outlineColour(0, 51, 0, 255);
const Color4ub lineEndColour(128, 128, 128, 255);
const Color4ub lineMiddleColour(51, 51, 51, 255);
const Color4ub crossColour(128, 128, 128, 255);
const Color4ub unexploredColour(100, 100, 100, 155);

matrix4x4f TranslationTo(const vector3f& v) {
    return matrix4x4f::Translation(v.x, v.y, v.z);
}

// Counter-clockwise rotation by degrees about a unit axis.
matrix4x4f RotationDegrees(float degrees, float x, float y, float z) {
    return matrix4x4f::RotateMatrix(degrees * float(M_PI) / 180.0f, x, y, z);
}

vector3f Floor(const vector3f& v) {
    // Rounds downwards for negative values too: -0.5 belongs to sector -1, where a plain integer
    // cast would give 0.
    return vector3f(std::floor(v.x), std::floor(v.y), std::floor(v.z));
}

// Mirrors ImGui's ImDrawVert: position at byte 0, texture coordinates at 8, packed colour at 16,
// 20 bytes in all. If the two differ, label vertices are read wrongly.
Graphics::VertexFormatDesc LabelVertexFormat() {
    Graphics::VertexFormatDesc format;
    format.attribs[0] = {Graphics::ATTRIB_FORMAT_FLOAT2, 0, 0, 0};
    format.attribs[1] = {Graphics::ATTRIB_FORMAT_FLOAT2, 3, 0, 8};
    format.attribs[2] = {Graphics::ATTRIB_FORMAT_UBYTE4, 2, 0, 16};
    format.bindings[0] = {20, 1, 0};
    return format;
}

} // namespace

// Runs at the end of both constructors. Without a renderer it stops after the buffers and the draw
// list, leaving the materials empty, and the drawing methods return early in that case.
void SectorMap::InitObject() {
    m_verticalLines.Reserve(500);
    m_sectorLines.Reserve(500);
    m_starVerts.Reserve(500);
    m_ownerLines.Reserve(500);
    m_labelDrawList =
        std::make_unique<ImDrawList>(ImGui::GetCurrentContext() ? ImGui::GetDrawListSharedData() : nullptr);
    Graphics::Renderer* r = m_context.renderer;
    if (!r)
        return;
    const Graphics::RenderStateDesc star =
        Graphics::DepthWritingState(Graphics::BLEND_ALPHA, Graphics::PRIMITIVE_TRIANGLES);
    m_starMaterial.Reset(
        r->CreateMaterial("sphereimpostor", Graphics::MaterialDescriptor(), star,
                          Graphics::VertexFormatDesc::FromAttribSet(m_starVerts.GetAttributeSet())));
    Graphics::MaterialDescriptor coloured;
    coloured.vertexColors = true;
    const Graphics::RenderStateDesc points =
        Graphics::DepthTestedState(Graphics::BLEND_ALPHA, Graphics::PRIMITIVE_TRIANGLES, Graphics::CULL_NONE);
    m_farStarMaterial.Reset(
        r->CreateMaterial("unlit", coloured, points, m_farStarsDrawable.GetVertexFormat()));
    const Graphics::RenderStateDesc lines =
        Graphics::DepthTestedState(Graphics::BLEND_ALPHA, Graphics::PRIMITIVE_LINES, Graphics::CULL_NONE);
    // One material serves the owner, vertical and sector lines, which are all drawn through the
    // same drawable type.
    m_lineMaterial.Reset(r->CreateMaterial("vtxColor", Graphics::MaterialDescriptor(), lines,
                                           m_ownerLinesDrawable.GetVertexFormat()));
    // The labels: ImGui output tested against the map's depth.
    Graphics::MaterialDescriptor labels;
    labels.textures = 1;
    labels.alphaTest = true;
    // Starts from the far stars' state, so labels are depth tested and blended alike, and adds the
    // scissor test for ImGui's clip rectangles.
    Graphics::RenderStateDesc labelState = points;
    labelState.scissorTest = true;
    m_labelMaterial.Reset(r->CreateMaterial("ui", labels, labelState, LabelVertexFormat()));
}

matrix4x4f SectorMap::GetViewTransform() const {
    // Read from right to left: turn about the map's z axis, tilt about x, then push away from the
    // eye. Zoom 2 puts the centre 30 ly away, zoom 7.5 puts it 85 ly away. The unclamped zoom is
    // used here.
    return matrix4x4f::Translation(0.0f, 0.0f, -10.0f - 10.0f * m_zoom) *
           RotationDegrees(m_rotX, 1.0f, 0.0f, 0.0f) * RotationDegrees(m_rotZ, 0.0f, 0.0f, 1.0f);
}

// Adds two triangles round the transformed offset, already in eye space, so the batch is drawn
// with an identity transform.
void SectorMap::AddStarBillboard(const matrix4x4f& m, const vector3f& offset, const Color4ub& colour,
                                 float size) {
    const vector3f c = m * offset;
    const float h = size * 0.5f;
    // Rᵀ·v for the upper-left 3 × 3 of m.
    const auto rt = [&m](float x, float y, float z) {
        return vector3f(m[0] * x + m[1] * y + m[2] * z, m[4] * x + m[5] * y + m[6] * z,
                        m[8] * x + m[9] * y + m[10] * z);
    };
    // The two half diagonals of the quad. For near stars the rotation in m has cancelled out, so
    // only its scale acts: size 0.5 at scale 2 gives h = 0.25 and corners 0.5 from the centre
    // along x and y.
    const vector3f a = rt(h, -h, 0.0f);
    const vector3f b = rt(h, h, 0.0f);
    m_starVerts.Add(c - a, colour, vector2f(0.0f, 0.0f));
    m_starVerts.Add(c - b, colour, vector2f(0.0f, 1.0f));
    m_starVerts.Add(c + b, colour, vector2f(1.0f, 0.0f));
    m_starVerts.Add(c + b, colour, vector2f(1.0f, 0.0f));
    m_starVerts.Add(c - b, colour, vector2f(0.0f, 1.0f));
    m_starVerts.Add(c + a, colour, vector2f(1.0f, 1.0f));
}

void SectorMap::Draw3D() {
    Graphics::Renderer* r = m_context.renderer;
    // Cleared before the renderer test, so nothing from an earlier draw lingers when there is no
    // renderer.
    m_sectorLines.Clear();
    m_labels.clear();
    m_starDots.clear();
    if (!r)
        return;
    // The labels made below measure their text with these.
    RefreshLabelFonts();
    // The far plane moves out with the point cloud: at zoom 36 the eye is 370 ly from the centre,
    // beyond the near-zoom limit of 300.
    r->SetPerspectiveProjection(40.0f, m_width / m_height, 1.0f, m_zoomClamped <= FarZoom ? 300.0f : 600.0f);
    r->ClearScreen(Color4ub(0, 0, 0, 255), true);
    Graphics::Renderer::MatrixTicket ticket(r);

    const matrix4x4f eye = GetViewTransform();
    const vector3f corner = Floor(m_pos);
    // Everything is placed relative to the corner of the centre's sector, which keeps coordinates
    // small far from the origin. At position 2.25 the corner is sector 2, drawn 2 ly to the
    // negative side of the view centre.
    const matrix4x4f t = eye * TranslationTo((corner - m_pos) * Sector::SIZE);
    r->SetTransform(t);
    if (m_zoomClamped <= FarZoom) {
        // Collected anew on each near draw. The far pass refills it only when it rebuilds its
        // cloud.
        m_visibleFactions.clear();
        // Five sectors each way, 1331 in all, cover the 40 ly star limit wherever in its sector
        // the centre lies.
        for (int i = -5; i <= 5; ++i)
            for (int j = -5; j <= 5; ++j)
                for (int k = -5; k <= 5; ++k)
                    DrawNearSector(
                        int32_t(corner.x) + i, int32_t(corner.y) + j, int32_t(corner.z) + k,
                        t * matrix4x4f::Translation(8.0f * float(i), 8.0f * float(j), 8.0f * float(k)));
    } else {
        DrawFarSectors(t);
    }

    // Owner lines are in absolute light years, so this transform subtracts the map position itself
    // instead of starting from the sector corner.
    r->SetTransform(eye * TranslationTo(m_pos * -Sector::SIZE));
    if (!m_ownerLines.IsEmpty()) {
        // Uploads only after AddLineVertex or ClearLineVerts, since these lines usually stay the
        // same between frames.
        if (m_ownerLinesChanged) {
            m_ownerLinesDrawable.SetData(m_ownerLines.GetNumVerts(), m_ownerLines.position.data(),
                                         m_ownerLines.diffuse.data());
            m_ownerLinesChanged = false;
        }
        m_ownerLinesDrawable.Draw(r, m_lineMaterial.Get());
    }

    // Stars, vertical lines and sector outlines were transformed as they were gathered, so a
    // further transform would move them twice.
    r->SetTransform(matrix4x4f::Identity);
    r->SetAmbientColor(Color4ub(30, 30, 30, 255));
    // Stars go first and write depth, so that the depth-tested lines after them are hidden behind
    // nearer stars.
    if (!m_starVerts.IsEmpty())
        r->DrawBuffer(&m_starVerts, m_starMaterial.Get());
    m_starVerts.Clear();

    if (!m_verticalLines.IsEmpty()) {
        m_verticalLinesDrawable.SetData(m_verticalLines.GetNumVerts(), m_verticalLines.position.data(),
                                        m_verticalLines.diffuse.data());
        m_verticalLinesDrawable.Draw(r, m_lineMaterial.Get());
    }
    if (!m_sectorLines.IsEmpty()) {
        m_sectorLinesDrawable.SetData(m_sectorLines.GetNumVerts(), m_sectorLines.position.data(),
                                      m_sectorLines.diffuse.data());
        m_sectorLinesDrawable.Draw(r, m_lineMaterial.Get());
    }
    // Spheres are blended over the finished stars and lines. They share one material, whose colour
    // is set before each draw.
    if (m_fresnelSphere) {
        for (const QueuedSphere& sphere : m_spheres) {
            r->SetTransform(sphere.transform);
            m_fresnelMaterial->diffuse = sphere.colour;
            m_fresnelSphere->Draw(r, m_fresnelMaterial.Get());
        }
    }
}

// Expects s to map light years from the sector's corner into eye space. It may generate the
// sector, and appends to the batches that Draw3D sends later.
void SectorMap::DrawNearSector(int32_t sx, int32_t sy, int32_t sz, const matrix4x4f& s) {
    Graphics::Renderer* r = m_context.renderer;
    r->SetTransform(s);
    RefCountedPtr<Sector> sector = GetSector(sx, sy, sz);
    // The grid layer nearest the centre's height: z 1.6 gives layer 2, z 1.4 gives layer 1. Only
    // that layer gets outlines, and vertical lines end on its plane.
    const int32_t baseLayer = int32_t(std::floor(m_pos.z + 0.5f));
    if (sz == baseLayer) {
        const vector3f corners[4] = {s * vector3f(0, 0, 0), s * vector3f(0, 8, 0), s * vector3f(8, 8, 0),
                                     s * vector3f(8, 0, 0)};
        for (int i = 0; i < 4; ++i) {
            // Each edge is a separate pair of vertices, and the modulo joins the last corner to
            // the first.
            m_sectorLines.Add(corners[i], outlineColour);
            m_sectorLines.Add(corners[(i + 1) % 4], outlineColour);
        }
    }
    const vector3f centreLy = m_pos * Sector::SIZE;
    const bool atRest = AtRest();
    for (Sector::SystemRecord& system : sector->systems) {
        const vector3f systemLy(float(sx) * Sector::SIZE + system.pos.x,
                                float(sy) * Sector::SIZE + system.pos.y,
                                float(sz) * Sector::SIZE + system.pos.z);
        if ((centreLy - systemLy).Length() > 40.0f)
            continue;
        const SystemPath path(sx, sy, sz, system.idx);
        const uint32_t flags = m_context.callbacks ? m_context.callbacks->IsPathMarked(path) : 0;
        const bool marked = (flags & SectorMapContext::Callbacks::Marked) != 0;
        Faction* faction = system.faction;
        // Recorded before the hidden test, so a hidden faction still counts as present. The entry
        // may be null for a system without a faction.
        m_visibleFactions.insert(faction);
        // A marked system is drawn even when its faction is hidden.
        if (!marked && m_hiddenFactions.count(faction))
            continue;
        // A negative population is one not yet worked out. Getting it generates the whole system,
        // so this waits until the map rests and stays near sector (0, 0, 0): 90 sectors along one
        // axis passes, 91 doesn't. The products are doubles, so large coordinates can't overflow.
        if (system.population < fixed() &&
            int64_t(std::sqrt(double(sx) * sx + double(sy) * sy + double(sz) * sz + 1.0)) <= 90 && atRest) {
            RefCountedPtr<StarSystem> full = m_context.galaxy->GetStarSystemCache().GetOrGenerate(path);
            // Kept in the cached sector's record, so the work isn't repeated while that sector
            // stays cached.
            if (full)
                system.population = full->GetTotalPop();
        }
        const matrix4x4f y = s * TranslationTo(system.pos);
        if ((m_drawVerticalLines && (system.population > fixed() || m_drawUninhabitedLabels)) || marked) {
            // Signed distance from the star to the base layer. With layer 2 and a star 5 ly up in
            // layer 3, it is -8 - 5 = -13: from height 29 down to 16.
            const float d = float(baseLayer - sz) * Sector::SIZE - system.pos.z;
            // Two halves meet at the darker middle, so the line fades there. The last four
            // vertices draw a small cross at its foot.
            m_verticalLines.Add(y * vector3f(0, 0, d), lineEndColour);
            m_verticalLines.Add(y * vector3f(0, 0, d / 2), lineMiddleColour);
            m_verticalLines.Add(y * vector3f(0, 0, d / 2), lineMiddleColour);
            m_verticalLines.Add(y * vector3f(0, 0, 0), lineEndColour);
            m_verticalLines.Add(y * vector3f(-0.1f, -0.1f, d), crossColour);
            m_verticalLines.Add(y * vector3f(0.1f, 0.1f, d), crossColour);
            m_verticalLines.Add(y * vector3f(-0.1f, 0.1f, d), crossColour);
            m_verticalLines.Add(y * vector3f(0.1f, -0.1f, d), crossColour);
        }
        const size_t type = system.numStars > 0 ? size_t(system.starType[0]) : size_t(SystemBodyType::STAR_M);
        const StarLook& look = starLooks[type < starLookCount ? type : size_t(SystemBodyType::STAR_M)];
        // Undoes the map's turn and tilt in reverse order, so the billboard faces the camera, then
        // scales it by the star's look.
        const matrix4x4f m = y * RotationDegrees(-m_rotZ, 0, 0, 1) * RotationDegrees(-m_rotX, 1, 0, 0) *
                             matrix4x4f::ScaleMatrix(look.scale, look.scale, look.scale);
        // ProjectStar reads the transform held by the renderer, so it must be set before that
        // call. The billboard itself doesn't need it.
        r->SetTransform(m);
        AddStarBillboard(m, vector3f(0, 0, 0), Color4ub(look.r, look.g, look.b, 255), 0.5f);
        if (const std::optional<StarOnScreen> star = ProjectStar()) {
            // The box is kept even for a star without a label, so that other stars' names avoid
            // its dot.
            m_starDots.push_back({star->x - star->radius, star->y - star->radius, star->x + star->radius,
                                  star->y + star->radius});
            if (!(flags & SectorMapContext::Callbacks::NoLabel))
                AddStarLabel(system, *star, (flags & SectorMapContext::Callbacks::ShadeLabel) != 0);
        }
    }
}

void SectorMap::DrawFarSectors(const matrix4x4f& transform) {
    Graphics::Renderer* r = m_context.renderer;
    // In sectors and never below 5: zoom 15 gives 6 and zoom 36 gives 15.
    const int32_t radius = std::max(5, int32_t(std::ceil(m_zoomClamped / FarZoom * 3.0f)));
    const vector3f centre = Floor(m_pos);
    // Stored positions are relative to the centre sector, so entering another sector makes them
    // all stale, as do a new radius or a change in hidden factions.
    if (m_farDirty || radius != m_farRadius || !(centre == m_farCentre)) {
        m_farPositions.clear();
        m_farColours.clear();
        m_visibleFactions.clear();
        const int32_t cx = int32_t(centre.x), cy = int32_t(centre.y), cz = int32_t(centre.z);
        for (int32_t x = cx - radius; x <= cx + radius; ++x)
            for (int32_t y = cy - radius; y <= cy + radius; ++y)
                for (int32_t z = cz - radius; z <= cz + radius; ++z) {
                    const float dx = float(x - cx), dy = float(y - cy), dz = float(z - cz);
                    // Trims the cube to a ball before GetSector is called, so its corners are
                    // never generated.
                    if (std::sqrt(dx * dx + dy * dy + dz * dz) > float(radius))
                        continue;
                    BuildFarSector(GetSector(x, y, z), centre * Sector::SIZE);
                }
        m_farCentre = centre;
        m_farRadius = radius;
        m_farDirty = false;
        // The quads were made from the old positions, so they must follow even if the view hasn't
        // turned.
        m_farQuadsStale = true;
    }
    if (!m_farPositions.empty()) {
        // The stars' quads face the camera: they are made again only when the
        // cloud, the view's turn or the star size changed, not while the map
        // rests, moves within its sector or zooms.
        const float size = float(r->GetWindowHeight()) / 720.0f * 0.25f;
        const std::array<float, 9> turn = {transform[0], transform[1], transform[2],
                                           transform[4], transform[5], transform[6],
                                           transform[8], transform[9], transform[10]};
        if (m_farQuadsStale || turn != m_farQuadTurn || size != m_farQuadSize) {
            m_farStarsDrawable.SetData(uint32_t(m_farPositions.size()), &m_farPositions[0].x,
                                       m_farColours.data(), transform, size);
            m_farQuadTurn = turn;
            m_farQuadSize = size;
            m_farQuadsStale = false;
        }
        m_farStarsDrawable.Draw(r, m_farStarMaterial.Get());
    }
    // Runs on each draw, even when the cloud is reused, because Draw3D has cleared the labels.
    AddFactionLabels(centre * Sector::SIZE);
}

void SectorMap::BuildFarSector(const RefCountedPtr<Sector>& sector, const vector3f& origin) {
    // In light years, growing with the zoom: 40 at FarZoom, 80 at zoom 15.
    const float reach = (m_zoomClamped / FarZoom) * 40.0f;
    const vector3f centreLy = m_pos * Sector::SIZE;
    for (const Sector::SystemRecord& system : sector->systems) {
        const vector3f p(float(sector->sx) * Sector::SIZE + system.pos.x,
                         float(sector->sy) * Sector::SIZE + system.pos.y,
                         float(sector->sz) * Sector::SIZE + system.pos.z);
        if ((centreLy - p).Length() > reach)
            continue;
        if (system.explored == eEXPLORED_AT_START || system.explored == eEXPLORED_BY_PLAYER) {
            Faction* faction = system.faction;
            // As in the near pass, a faction counts as present before the hidden test. Unexplored
            // systems skip both steps, so they show in grey whatever is hidden and don't reveal
            // their faction.
            m_visibleFactions.insert(faction);
            if (m_hiddenFactions.count(faction))
                continue;
            Color4ub colour = faction ? faction->colour : Color4ub(204, 204, 204, 255);
            colour.a = 120;
            m_farPositions.push_back(p - origin);
            m_farColours.push_back(colour);
        } else {
            m_farPositions.push_back(p - origin);
            m_farColours.push_back(unexploredColour);
        }
    }
}

// Must be called inside an ImGui window, as it places the map at the cursor and asks about the
// item just added.
void SectorMap::DrawEmbed() {
    Graphics::Renderer* r = m_context.renderer;
    if (!r)
        return;
    if (m_renderTargetDirty) {
        // The old target is released before its replacement is created, so the two don't take up
        // memory together.
        m_renderTarget.reset();
        Graphics::RenderTargetDesc desc;
        desc.width = uint16_t(m_width);
        desc.height = uint16_t(m_height);
        desc.colorFormat = Graphics::TextureFormat(1);
        desc.depthFormat = 7;
        desc.allowDepthTexture = true;
        m_renderTarget.reset(r->CreateRenderTarget(desc));
        if (!m_renderTarget)
            Log::Fatal("Error creating render target for model viewer.");
        m_renderTargetDirty = false;
    }
    if (!m_renderTarget)
        return;
    // Read before the image is added, because adding it moves the cursor, and the labels need the
    // map's top-left.
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // The vertical coordinates are swapped to turn the target's bottom-up picture upright. ImGui
    // only records the image here and samples it later, so the map may still be drawn below.
    ImGui::Image(static_cast<ImTextureID>(m_renderTarget->GetColorTexture()), ImVec2(m_width, m_height),
                 ImVec2(0.0f, 1.0f), ImVec2(1.0f, 0.0f));
    // Refers to the last item added, so it has to follow the image directly.
    const bool hovered = ImGui::IsItemHovered();
    {
        Graphics::Renderer::StateTicket ticket(r);
        r->SetRenderTarget(m_renderTarget.get());
        r->SetViewport({0, 0, int32_t(m_width), int32_t(m_height)});
        Draw3D();
        // Comes after Draw3D, which makes the labels and leaves the depth they are tested against
        // in this target.
        if (!m_hideLabels)
            RenderLabels(hovered, origin);
    }
    // Over the map the mouse is left to the application, so ImGui doesn't keep it from the map's
    // own input.
    if (hovered)
        ImGui::CaptureMouseFromApp(false);
}
