/*
 * Holds the state of the system map: input, animation, the list of things to show, and the
 * grouping of their screen positions. Input changes target values, and Update moves the shown
 * values towards them, empties the lists and refills them with the system's bodies. Further
 * objects and orbits therefore have to be added after Update and before Draw3D. Draw3D then fills
 * m_projected, which GetProjectedGrouped turns into groups, so grouping belongs after drawing.
 */
#include "game/views/SystemMapViewport.h"

#include "app/InputManager.h"
#include "core/Log.h"
#include "galaxy/StarSystem.h"
#include "galaxy/SystemBody.h"
#include "game/views/ViewMath.h"
#include "graphics/Graphics.h"
#include "graphics/Renderer.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

// Without a manager the axes are left alone, which is why HandleInput tests each pointer before
// reading it.
void SystemMapViewport::InputBindings::RegisterBindings() {
    if (!manager)
        return;
    pitch = AddAxis("BindMapViewPitch");
    yaw = AddAxis("BindMapViewYaw");
    zoom = AddAxis("BindMapViewZoom");
}

SystemMapViewport::SystemMapViewport(Graphics::Renderer* renderer, Input::Manager* input)
    : m_inputFrame(input), m_input(input), m_renderer(renderer),
      m_gridVerts(Graphics::POSITION | Graphics::DIFFUSE) {
    // Colours start as opaque black and are meant to be supplied through SetColor.
    m_colors.fill(Color4ub(0, 0, 0, 255));
    m_orbitColours.fill(Color4ub(0, 0, 0, 255));
    m_inputFrame.RegisterBindings();
    if (m_renderer) {
        // An orbit is one strip of connected points, while the grid is made of separate pairs,
        // hence two materials with different primitives.
        m_orbitMaterial.Reset(m_renderer->CreateMaterial(
            "vtxColor", Graphics::MaterialDescriptor(),
            Graphics::DepthWritingState(Graphics::BLEND_SOLID, Graphics::PRIMITIVE_LINE_STRIP),
            m_orbitLines.GetVertexFormat()));
        m_gridMaterial.Reset(m_renderer->CreateMaterial(
            "vtxColor", Graphics::MaterialDescriptor(),
            Graphics::DepthWritingState(Graphics::BLEND_SOLID, Graphics::PRIMITIVE_LINES),
            m_gridLines.GetVertexFormat()));
    }
    // Comes last because it computes the zoom and fits the atlas, which reads the renderer's
    // window size.
    ResetViewpoint();
}

SystemMapViewport::~SystemMapViewport() {
    // The frame is a member of this object, so a pointer kept by the manager would dangle once the
    // object is gone.
    if (m_input)
        m_input->RemoveInputFrame(&m_inputFrame);
}

void SystemMapViewport::SetReferenceSystem(RefCountedPtr<StarSystem> system) {
    m_selected.type = Projectable::NONE;
    m_system = system;
    if (m_system) {
        m_atlasLayout = AtlasBodyLayout();
        const SystemBody* root = m_system->GetRootBody();
        if (root) {
            // A gravpoint root stacks its members downwards, which lets their planets run
            // sideways. A single star starts its planets in a row straight away.
            m_atlasLayout.vertical = root->type == SystemBodyType::GRAVPOINT;
            LayoutAtlas(root, m_atlasLayout);
        }
    }
    // Must follow the layout, since FitAtlas derives zoom and position from its extents.
    ResetViewpoint();
}

void SystemMapViewport::Update(float frameTime) {
    m_objects.clear();
    m_orbits.clear();
    m_projected.clear();

    // Zoom is changed by repeated multiplication. These limits keep it above zero, which GetZoom
    // needs for its division, and within the range of a float.
    m_zoomTo = std::clamp(m_zoomTo, 1e-30f, 1e30f);
    m_zoom = std::clamp(m_zoom, 1e-30f, 1e30f);
    m_atlasZoomTo = std::clamp(m_atlasZoomTo, 0.5f, 2.0f);

    const float oldAtlasZoom = m_atlasZoom;
    // The last argument follows the target because the orrery's zoom spans many powers of ten,
    // where a fixed amount would be far too large or too small.
    ApproachValue(m_zoom, m_zoomTo, frameTime, 10.0f, m_zoomTo / 60.0f);
    ApproachValue(m_atlasZoom, m_atlasZoomTo, frameTime, 10.0f, m_atlasZoomTo / 60.0f);
    ApproachValue(m_rotX, m_rotXTo, frameTime, 10.0f, 1.0f);
    ApproachValue(m_rotZ, m_rotZTo, frameTime, 10.0f, 1.0f);
    ApproachValue(m_atlasPosX, m_atlasPosXTo, frameTime, 10.0f, 1.0f);
    ApproachValue(m_atlasPosY, m_atlasPosYTo, frameTime, 10.0f, 1.0f);

    const float width = float(m_viewport[2]), height = float(m_viewport[3]);
    // Before the first Draw3D the height may still be zero, and ImGui's input state cannot be read
    // without a context.
    if (m_atlasZoom != oldAtlasZoom && height > 0.0f && ImGui::GetCurrentContext()) {
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        const float mx = std::clamp(mouse.x, float(m_viewport[0]), float(m_viewport[0]) + width);
        const float my = std::clamp(mouse.y, float(m_viewport[1]), float(m_viewport[1]) + height);
        // Shifts the view so that zooming centres on the pointer. Going from zoom 1.0 to 1.1 with
        // 35.75 units on 715 pixels gives 0.005 units per pixel, so a pointer 200 pixels right of
        // the centre moves the view by 1 unit. Setting value and target together ends any glide in
        // progress.
        const float factor = (m_atlasZoom - oldAtlasZoom) * m_atlasFitHeight / height;
        m_atlasPosX = m_atlasPosXTo = (mx - width / 2.0f) * factor + m_atlasPosXTo;
        m_atlasPosY = m_atlasPosYTo = (my - height / 2.0f) * factor + m_atlasPosYTo;
    }

    if (m_realTime)
        m_time = m_gameTime;
    else
        m_time += double(frameTime) * m_timeStep;

    if (m_displayMode == ORRERY && m_system && m_system->GetRootBody() &&
        m_system->GetExplored() != eUNEXPLORED)
        AddBodies(m_system->GetRootBody(), vector3d(0.0, 0.0, 0.0));
}

// Walks the tree with positions relative to the root, adding each child's orbital position to its
// parent's. A gravpoint yields no object of its own, but its children are still visited.
void SystemMapViewport::AddBodies(const SystemBody* body, const vector3d& position) {
    if (body->type == SystemBodyType::STARPORT_SURFACE)
        return;
    if (body->type != SystemBodyType::GRAVPOINT) {
        Projectable p;
        p.type = Projectable::OBJECT;
        p.base = Projectable::SYSTEMBODY;
        p.ref = body;
        p.worldPos = position;
        AddObject(p);
    }
    for (const SystemBody* child : body->GetChildren()) {
        // A surface port turns with its parent, so it is placed here, where the parent's spin is
        // known, and gets neither an orbit nor a further descent.
        if (child->type == SystemBodyType::STARPORT_SURFACE) {
            const double r = radiusCallback ? radiusCallback(child) : child->GetRadius();
            // The period is in days and map time in seconds. With a period of one day, a time of
            // 21600 gives a quarter turn.
            const double period = body->rotationPeriod.AsDouble() * 86400.0;
            // A body that does not turn keeps its starting phase.
            const double turned = period != 0.0 ? 2.0 * M_PI * m_time / period : 0.0;
            const double a = body->rotationPhase.AsDouble() - turned;
            const double tilt = body->axialTilt.AsDouble();
            const matrix3x3d t{
                {1, 0, 0, 0, std::cos(tilt), std::sin(tilt), 0, -std::sin(tilt), std::cos(tilt)}};
            const matrix3x3d y{{std::cos(a), 0, -std::sin(a), 0, 1, 0, std::sin(a), 0, std::cos(a)}};
            // The port's own orientation applies first, then the spin about y, then the axial
            // tilt. The middle column of the result is the direction from the body's centre to the
            // port.
            const matrix3x3d rot = t * y * child->GetOrbit().GetOrientation();
            Projectable p;
            p.type = Projectable::OBJECT;
            p.base = Projectable::SYSTEMBODY;
            p.ref = child;
            p.worldPos = position + vector3d(rot[1], rot[4], rot[7]) * r;
            AddObject(p);
            continue;
        }
        // A vanishing orbit gets no line, yet the child below is still added.
        if (child->GetOrbit().GetSemiMajorAxis() > 1e-6) {
            Projectable p;
            p.type = Projectable::ORBIT;
            p.base = Projectable::SYSTEMBODY;
            p.ref = child;
            // An orbit's origin is the body being circled, not the child that travels on it.
            p.worldPos = position;
            AddOrbit(p, child->GetOrbit(), m_colors[SYSTEMBODY_ORBIT], 0.0);
        }
        AddBodies(child, position + child->GetOrbit().PositionAtTime(m_time));
    }
}

// Refreshes the positions of the selected and viewed objects as they are added again each frame.
// This is what lets DrawOrrery follow a moving body.
void SystemMapViewport::AddObject(const Projectable& p) {
    m_objects.push_back(p);
    if (p.SameObject(m_selected))
        m_selected.worldPos = p.worldPos;
    if (p.SameObject(m_viewed))
        m_viewed.worldPos = p.worldPos;
}

void SystemMapViewport::AddOrbit(Projectable p, const Orbit& orbit, const Color4ub& colour,
                                 double clipRadius) {
    p.type = Projectable::ORBIT;
    // Taken before the push, so the size equals the index the new record is about to get.
    p.orbitIndex = int(m_orbits.size());
    m_objects.push_back(p);
    m_orbits.push_back({orbit, colour, clipRadius});
}

// Records where a point lands on screen under the transform currently set on the renderer. The
// type replaces the one in p, so a single orbit can yield periapsis, apoapsis and Lagrange entries
// that share its reference.
void SystemMapViewport::AddProjected(const Projectable& p, int type, const vector3d& point, float size) {
    const vector3d screen = Graphics::ProjectToScreen(m_renderer, point);
    if (screen.z > 0.0)
        return;
    Projectable copy = p;
    copy.type = type;
    // Flips y, so the stored position counts from the top, as ImGui's mouse position does.
    copy.screenPos = vector3f(float(screen.x), float(m_viewport[3]) - float(screen.y), float(screen.z));
    copy.screenSize = size;
    m_projected.push_back(copy);
}

void SystemMapViewport::HandleInput(float frameTime) {
    if (!m_input)
        return;
    const bool rmb =
        (m_input->mouseButton[SDL_BUTTON_RIGHT] & (Input::Manager::Pressed | Input::Manager::Held)) != 0;
    // Capture changes on a press or release, not on each frame the button is held.
    if (rmb != m_rmbDown) {
        m_rmbDown = rmb;
        m_input->SetCapturingMouse(rmb);
    }
    const float speed = m_input->KeyState(SDLK_LSHIFT) ? 10.0f : m_input->KeyState(SDLK_LCTRL) ? 0.1f : 1.0f;
    const float dx = float(m_input->mouseMotion[0]), dy = float(m_input->mouseMotion[1]);
    const bool atlas = m_displayMode != ORRERY;
    if (m_rmbDown || m_rotateMode) {
        if (atlas) {
            // Units per pixel at the target zoom, so a right-button drag moves the atlas along
            // with the mouse. Rotate mode pans half as fast again.
            const float perPixel =
                m_viewport[3] > 0 ? m_atlasZoom / (float(m_viewport[3]) / m_atlasFitHeight) : 0.0f;
            const float k = m_rmbDown ? 1.0f : 1.5f;
            m_atlasPosXTo += dx * perPixel * k;
            m_atlasPosYTo += dy * perPixel * k;
        } else {
            m_rotXTo += dy * 20.0f * frameTime * speed;
            m_rotZTo += dx * 20.0f * frameTime * speed;
        }
    } else if (m_zoomMode) {
        // Requested on each frame, because letting go of the right button above has released the
        // capture that zoom mode still needs.
        m_input->SetCapturingMouse(true);
        if (atlas)
            m_atlasZoomTo += dy * 0.005f * speed * std::clamp(m_atlasZoomTo, 0.5f, 2.0f);
        else
            m_zoomTo *= std::pow(speed * 0.009f + 1.0f, -dy);
    }
    if (m_inputFrame.zoom && m_inputFrame.zoom->value != 0.0f) {
        const float z = m_inputFrame.zoom->value;
        if (atlas)
            m_atlasZoomTo -= z * 0.1f;
        else
            m_zoomTo *= std::pow(speed * 0.018f + 1.0f, z);
    }
    if (m_inputFrame.yaw && m_inputFrame.yaw->value != 0.0f)
        m_rotZTo += m_inputFrame.yaw->value * frameTime * 60.0f;
    if (m_inputFrame.pitch && m_inputFrame.pitch->value != 0.0f)
        m_rotXTo += m_inputFrame.pitch->value * frameTime * 60.0f;
    // Stops short of 90 degrees, so the view cannot tip over the poles.
    m_rotXTo = std::clamp(m_rotXTo, -80.0f, 80.0f);
    const int wheel = m_input->mouseWheel;
    if (wheel != 0) {
        if (atlas) {
            m_atlasZoomTo -= 0.1f * (wheel > 0 ? 1.0f : -1.0f);
        } else {
            // Just the wheel's direction counts. One step multiplies by 1.2, by 3 with shift or by
            // 1.02 with control, and a step back divides by the same factor.
            const float h = speed * 0.2f + 1.0f;
            m_zoomTo = wheel > 0 ? m_zoomTo * h : m_zoomTo / h;
        }
    }
}

// Merges projected points that would overlap on screen and flags groups holding one of the
// specials. Bit d of flags stands for specials[d], so the list must stay shorter than the bits of
// an int. The indices refer to m_projected and lose their meaning at the next Update.
std::vector<ProjectableGroup>
SystemMapViewport::GetProjectedGrouped(const vector2f& gap, const std::vector<Projectable>& specials) const {
    const float width = float(m_viewport[2]);
    // Compares with the group's first point, which never shifts as members join. Depth counts as
    // well: with a width of 1600 and a gap of 12, z may differ by less than 12 / 9600 = 0.00125.
    const auto close = [&](const ProjectableGroup& g, const Projectable& p) {
        return g.type == p.type && std::fabs(g.screenPos.x - p.screenPos.x) < gap.x &&
               std::fabs(g.screenPos.y - p.screenPos.y) < gap.y &&
               std::fabs(g.screenPos.z - p.screenPos.z) * width * 6.0f < gap.x;
    };
    std::vector<ProjectableGroup> groups;
    std::vector<std::pair<int, int>> setAside;
    for (int i = 0; i < int(m_projected.size()); ++i) {
        const Projectable& p = m_projected[size_t(i)];
        int special = -1;
        for (int d = 0; d < int(specials.size()) && special < 0; ++d)
            if (specials[size_t(d)].SameObject(p))
                special = d;
        bool joined = false;
        for (ProjectableGroup& g : groups) {
            if (!close(g, p))
                continue;
            if (special < 0)
                g.indices.push_back(i);
            else
                setAside.emplace_back(special, i);
            joined = true;
            break;
        }
        if (!joined)
            groups.push_back({p.type, p.screenPos, special >= 0 ? 1 << special : 0, {i}});
    }
    for (const auto& [special, i] : setAside) {
        const Projectable& p = m_projected[size_t(i)];
        ProjectableGroup* nearest = nullptr;
        float best = 0.0f;
        for (ProjectableGroup& g : groups) {
            if (!close(g, p))
                continue;
            const vector3f d = g.screenPos - p.screenPos;
            const float d2 = d.LengthSqr();
            if (!nearest || d2 < best) {
                nearest = &g;
                best = d2;
            }
        }
        if (nearest) {
            nearest->indices.push_back(i);
            nearest->flags |= 1 << special;
        } else {
            groups.push_back({p.type, p.screenPos, 1 << special, {i}});
        }
    }
    // Higher types come first, and the stable sort keeps the order of projection within a type.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const ProjectableGroup& a, const ProjectableGroup& b) { return a.type > b.type; });
    return groups;
}

// Sets targets and leaves the shown zoom and rotation alone, so the view glides back. Map time,
// however, jumps to game time at once.
void SystemMapViewport::ResetViewpoint() {
    m_timeStep = 1.0;
    m_time = m_gameTime;
    m_rotXTo = 50.0f;
    m_rotZTo = 0.0f;
    m_zoomTo = WholeSystemZoom();
    m_transition = 60;
    m_centerTo = vector3d(0.0, 0.0, 0.0);
    m_viewed = Projectable();
    FitAtlas();
}

void SystemMapViewport::ViewSelectedObject() {
    m_viewed = m_selected;
    // Restarts the countdown at exactly 60, the value at which DrawOrrery takes up the new
    // target's position.
    m_transition = 60;
}

// Keeps the object's identity and drops what belongs to a single frame. AddObject supplies the
// position again when the same object is next added.
void SystemMapViewport::SetSelectedObject(const Projectable& p) {
    m_selected = p;
    m_selected.worldPos = vector3d(0.0, 0.0, 0.0);
    m_selected.orbitIndex = -1;
    m_selected.screenPos = vector3f(0.0f, 0.0f, 0.0f);
    m_selected.screenSize = 0.0f;
}

void SystemMapViewport::SetVisibility(const std::string& name) {
    struct Entry {
        const char* name;
        int* field;
        int value;
    };
    const Entry entries[] = {
        {"GRID_OFF", &m_gridMode, GRID_OFF},
        {"GRID_ON", &m_gridMode, GRID_ON},
        {"GRID_AND_LEGS", &m_gridMode, GRID_AND_LEGS},
        {"LAG_OFF", &m_lagrangeMode, LAG_OFF},
        {"LAG_ICON", &m_lagrangeMode, LAG_ICON},
        {"LAG_ICONTEXT", &m_lagrangeMode, LAG_ICONTEXT},
        {"SHIPS_ON", &m_shipMode, SHIPS_ON},
        {"SHIPS_ORBITS", &m_shipMode, SHIPS_ORBITS},
        {"CLOUDS_OFF", &m_cloudMode, CLOUDS_OFF},
        {"CLOUDS_ON", &m_cloudMode, CLOUDS_ON},
        {"CLOUDS_ARRIVAL", &m_cloudMode, CLOUDS_ARRIVAL},
        {"CLOUDS_DEPARTURE", &m_cloudMode, CLOUDS_DEPARTURE},
    };
    if (name == "RESET_VIEW") {
        ResetViewpoint();
        return;
    }
    // Kept out of the table because hiding ships also has to drop a selected ship and leave a
    // viewed one.
    if (name == "SHIPS_OFF") {
        m_shipMode = SHIPS_OFF;
        if (m_selected.base == Projectable::SHIP)
            m_selected.type = Projectable::NONE;
        if (m_viewed.base == Projectable::SHIP)
            ResetViewpoint();
        return;
    }
    for (const Entry& e : entries) {
        if (name == e.name) {
            *e.field = e.value;
            return;
        }
    }
    Log::InfoPrintf("Unknown visibility: %s\n", name.c_str());
}

// Rejects an index outside the palette with false and changes nothing.
bool SystemMapViewport::SetColor(int index, const Color4ub& colour) {
    if (index < 0 || index >= COLOR_COUNT)
        return false;
    m_colors[size_t(index)] = colour;
    return true;
}

void SystemMapViewport::SetRotateMode(bool enable) {
    if (enable == m_rotateMode)
        return;
    if (m_input)
        m_input->SetCapturingMouse(enable);
    m_rotateMode = enable;
    // Cleared directly, since calling SetZoomMode(false) would release the mouse capture just
    // taken. The two modes exclude each other.
    if (enable)
        m_zoomMode = false;
}

void SystemMapViewport::SetZoomMode(bool enable) {
    if (enable == m_zoomMode)
        return;
    if (m_input)
        m_input->SetCapturingMouse(enable);
    m_zoomMode = enable;
    if (enable)
        m_rotateMode = false;
}

// Detaches the map from game time. Update then continues from the current map time at this many
// seconds per second.
void SystemMapViewport::AccelerateTime(float step) {
    m_realTime = false;
    m_timeStep = step;
}

float SystemMapViewport::GetZoom() const {
    // The reciprocal makes a larger result mean farther out in both modes.
    return m_displayMode == ATLAS ? m_atlasZoom : 1.0f / m_zoom;
}

float SystemMapViewport::AtlasViewPixelPerUnit() const {
    const float units = m_atlasFitHeight * m_atlasZoom;
    return units > 0.0f ? float(m_viewport[3]) / units : 0.0f;
}

float SystemMapViewport::AtlasViewPlanetGap(float radius) {
    // The gap stays at 1.33 up to a radius of about 2.2 and then grows with it; a radius of 5
    // gives 3.
    return std::max(1.33f, radius * 0.6f);
}
