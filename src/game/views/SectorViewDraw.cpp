/*
 * Draws the galaxy map's overlays and wires up its keys. Each frame Draw3D places discs for the
 * current system, the selection and the hyperspace target, rebuilds the route lines if they are
 * marked stale, adds the jump-range sphere and then has the SectorMap draw. DrawCvGui handles the
 * labels. The actions must be looked up by RegisterBindings before ConnectInputActions attaches
 * handlers to them.
 */
#include "app/InputManager.h"
#include "game/Game.h"
#include "game/views/SectorMap.h"
#include "game/views/SectorView.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>

namespace {

const Color4ub currentColour(0, 0, 204, 255);
const Color4ub selectedColour(0, 204, 0, 255);
const Color4ub targetColour(77, 77, 77, 255);
// Alpha 0 makes a selection line fade in from the selected system towards its white end.
const Color4ub fadedStart(0, 0, 0, 0);
const Color4ub white(255, 255, 255, 255);
// Legs brighten along the direction of travel, so the order of the route can be read from the
// lines.
const Color4ub legStart(20, 20, 0, 127);
const Color4ub legEnd(255, 255, 0, 255);

matrix4x4f Translation(const vector3f& v) {
    matrix4x4f m = matrix4x4f::Identity;
    m[12] = v.x, m[13] = v.y, m[14] = v.z;
    return m;
}

// The rotation part of m, transposed, without translation.
matrix4x4f RotationTransposed(const matrix4x4f& m) {
    // For a pure rotation the transpose is the inverse, which Draw3D uses to cancel the view's
    // rotation. Elements 12 to 14 stay zero from the identity.
    matrix4x4f r = matrix4x4f::Identity;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            r[4 * col + row] = m[4 * row + col];
    return r;
}

using InputBindings::KeyBinding;
using InputBindings::KeyChord;

} // namespace

void SectorView::RegisterInputBindings(Input::Manager* input) {
    Input::BindingGroup& group = input->bindingPages["MapControls"]["SectorMapViewControls"];
    const auto key = [](SDL_Keycode k) { return KeyChord(KeyBinding::Key(k)); };
    input->AddActionBinding("BindMapToggleSelectionFollowView", group,
                            InputBindings::Action(key(SDLK_RETURN), key(SDLK_KP_ENTER)));
    // Keycode 0 is SDLK_UNKNOWN, so the second slot names no real key.
    input->AddActionBinding("BindMapWarpToCurrentSystem", group, InputBindings::Action(key(SDLK_c), key(0)));
    input->AddActionBinding("BindMapWarpToSelectedSystem", group, InputBindings::Action(key(SDLK_g), key(0)));
}

void SectorView::InputBinding::RegisterBindings() {
    if (!manager)
        return;
    resetOrientationAndZoom = AddAction("BindResetOrientationAndZoom");
    toggleSelectionFollowView = AddAction("BindMapToggleSelectionFollowView");
    warpToCurrentSystem = AddAction("BindMapWarpToCurrentSystem");
    warpToSelectedSystem = AddAction("BindMapWarpToSelectedSystem");
}

void SectorView::ConnectInputActions() {
    // Without a manager RegisterBindings leaves the action pointers null, and connecting would
    // dereference them.
    if (!m_inputBinding.manager)
        return;
    // The handlers capture this, so they must be disconnected before the view goes. Connecting
    // twice would make one press toggle the flag twice and cancel itself.
    m_connections[0] = m_inputBinding.toggleSelectionFollowView->onPressed.connect(
        [this]() { m_automaticSystemSelection = !m_automaticSystemSelection; });
    m_connections[1] =
        m_inputBinding.warpToCurrentSystem->onPressed.connect([this]() { m_map->GotoSystemPath(m_current); });
    m_connections[2] = m_inputBinding.warpToSelectedSystem->onPressed.connect(
        [this]() { m_map->GotoSystemPath(m_selected); });
    m_connections[3] =
        m_inputBinding.resetOrientationAndZoom->onPressed.connect([this]() { m_map->ResetView(); });
}

vector3f SectorView::GetCurrentMarkerPosition() {
    const vector3f p = m_map->GetSystemPosition(m_current);
    if (m_inSystem || !m_game->IsHyperspace())
        return p;
    const vector3f d = m_map->GetSystemPosition(m_game->GetHyperspaceDest());
    const double duration = m_game->GetHyperspaceDuration();
    // A transit without length is over.
    double t = 1.0;
    if (duration > 0.0)
        t = (m_game->GetTime() - (m_game->GetHyperspaceEndTime() - duration)) / duration;
    // Clamping keeps the marker between the two systems when the clock is outside the transit.
    t = std::min(std::max(t, 0.0), 1.0);
    // Cubic ease-in and ease-out: t = 0.25 gives 0.0625, 0.5 gives 0.5 and 0.75 gives 0.9375, so
    // the marker starts and arrives slowly.
    const double u = 2.0 * t < 1.0 ? 4.0 * t * t * t : 4.0 * (t - 1.0) * (t - 1.0) * (t - 1.0) + 1.0;
    return p + (d - p) * float(u);
}

// Vertices go in as pairs, one pair per line; a route of A and B gives marker to A, then A to B.
// The lines keep the marker position passed here until m_routeChanged is set again.
void SectorView::UpdateRouteLines(const vector3f& marker) {
    m_routeChanged = false;
    m_map->ClearLineVerts();
    if (!m_selected.IsSameSystem(m_current)) {
        m_map->AddLineVertex(m_map->GetSystemPosition(m_selected), fadedStart);
        m_map->AddLineVertex(marker, white);
    }
    if (m_route.empty())
        return;
    if (!m_selected.IsSameSystem(m_route.back())) {
        m_map->AddLineVertex(m_map->GetSystemPosition(m_selected), fadedStart);
        m_map->AddLineVertex(m_map->GetSystemPosition(m_route.back()), white);
    }
    vector3f previous = marker;
    for (const SystemPath& entry : m_route) {
        const vector3f next = m_map->GetSystemPosition(entry);
        m_map->AddLineVertex(previous, legStart);
        m_map->AddLineVertex(next, legEnd);
        previous = next;
    }
}

void SectorView::Draw3D() {
    // The map position counts sectors, so it is scaled by Sector::SIZE into the units of system
    // positions; the minus sign brings the map's centre to the origin.
    const matrix4x4f v = m_map->GetViewTransform() * Translation(m_map->GetPosition() * -Sector::SIZE);
    const matrix4x4f facing = RotationTransposed(v);
    const vector3f marker = GetCurrentMarkerPosition();
    // Multiplying by facing after the translation undoes the rotation but keeps the place, so
    // discs face the viewer. Different depths keep discs at the same system from coinciding.
    const auto billboard = [&](const vector3f& at, const Color4ub& colour, float size, float depth) {
        m_map->AddStarBillboard(v * Translation(at) * facing, vector3f(0.0f, 0.0f, depth), colour, size);
    };
    billboard(marker, currentColour, 1.5f, -0.03f);
    billboard(m_map->GetSystemPosition(m_selected), selectedColour, 1.0f, -0.01f);
    // The target gets no disc of its own where the selected or current one already marks that
    // system.
    if (!(m_hyperspaceTarget == m_selected) && (!m_inSystem || !(m_hyperspaceTarget == m_current)))
        billboard(m_map->GetSystemPosition(m_hyperspaceTarget), targetColour, 1.0f, -0.02f);
    if (m_routeChanged)
        UpdateRouteLines(marker);
    if (m_jumpRange > 0.0f) {
        matrix4x4f scale = matrix4x4f::Identity;
        // Scaling is applied before the translation, so the sphere grows around the marker and not
        // around the map's origin.
        scale[0] = scale[5] = scale[10] = m_jumpRange;
        m_map->AddSphere(v * Translation(marker) * scale, Color4ub(255, 255, 255, 255));
    }
    m_map->Draw3D();
}

void SectorView::DrawCvGui() {
    if (!ImGui::GetCurrentContext())
        return;
    // The map ignores the mouse while it is over an ImGui window or item, so one click doesn't act
    // on both.
    const bool allowInput =
        !ImGui::IsWindowHovered(ImGuiHoveredFlags_AnyWindow) && !ImGui::IsAnyItemHovered();
    m_map->DrawLabels(allowInput, ImVec2(0.0f, 0.0f));
}
