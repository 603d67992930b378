// Flight states, landing gear, landing and take-off.

#include <algorithm>
#include <cmath>

#include "core/EnumTables.h"
#include "core/Log.h"
#include "scenegraph/Model.h"
#include "ship/Axes.h"
#include "ship/Player.h"
#include "ship/Propulsion.h"
#include "ship/Ship.h"
#include "ship/ShipGame.h"
#include "world/Frame.h"
#include "world/TerrainBody.h"

namespace {

// The table ends at an entry with a null name; a value it lacks gives an empty string.
const char* FlightStateName(ShipFlightState s) {
    for (const EnumItem* item = EnumTables::ShipFlightState; item->name; ++item)
        if (item->value == int(s))
            return item->name;
    return "";
}

// The initialiser runs row by row, so each vector is spread over the three rows to become a
// column: the ship's right, up and backward axes.
matrix3x3d FromColumns(const vector3d& a, const vector3d& b, const vector3d& c) {
    return {{a.x, b.x, c.x, a.y, b.y, c.y, a.z, b.z, c.z}};
}

} // namespace

// Setting the current state again does nothing, not even the signals. Any change other than to
// FLYING cancels a running jump countdown, so the countdown must have run out before JUMPING is
// set.
void Ship::SetFlightState(FlightState state) {
    if (state == m_flightState)
        return;
    if (m_hyperspace.countdown > 0 && state != FlightState::FLYING)
        AbortHyperjump();
    if (state == FlightState::FLYING) {
        m_testLanded = false;
        // Emitted while m_flightState and m_dockedWith still hold their old values, so listeners
        // can see which station the ship is leaving.
        if (m_flightState == FlightState::DOCKING || m_flightState == FlightState::DOCKED)
            onUndock.emit();
        m_dockedWith = nullptr;
        // 2 s up to 40 t, 20 s from 400 t.
        m_launchLockTimeout = float(std::min(20.0, std::max(2.0, GetMass() / 20000.0)));
    }
    if (state == FlightState::DOCKED) {
        m_launchLockTimeout = 0;
        m_propulsion->ClearLinThrusterState();
        m_propulsion->ClearAngThrusterState();
    }
    m_flightState = state;
    properties.Set("flightState", std::string(FlightStateName(state)));
    switch (state) {
    case FlightState::FLYING:
        SetMoving(true);
        SetColliding(true);
        SetStatic(false);
        break;
    case FlightState::LANDED:
        SetMoving(false);
        SetColliding(true);
        SetStatic(true);
        break;
    case FlightState::JUMPING:
        SetMoving(true);
        SetColliding(false);
        SetStatic(false);
        break;
    // The station or the hyperspace cloud has charge of the ship in these states, so it neither
    // moves by itself nor collides.
    default: // docking, undocking, docked, in hyperspace
        SetMoving(false);
        SetColliding(false);
        SetStatic(false);
        break;
    }
}

// Returns true only when a movement starts. m_wheelState runs from 0 (up) to 1 (down), and a gear
// on its way can be reversed before it arrives.
bool Ship::SetWheelState(bool down) {
    if (m_flightState != FlightState::FLYING)
        return false;
    if (m_wheelState == (down ? 1.0f : 0.0f))
        return false;
    const int transition = down ? 1 : -1;
    if (m_wheelTransition == transition)
        return false;
    m_wheelTransition = transition;
    if (m_landingGearAnimation) {
        SceneGraph::Model* model = GetModel();
        model->SetAnimationActive(model->GetAnimationIndex(m_landingGearAnimation), true);
    }
    return true;
}

void Ship::SetLandedOn(Body* planet, float latitude, float longitude) {
    auto* terrain = dynamic_cast<TerrainBody*>(planet);
    if (!terrain)
        return;
    m_wheelTransition = 0;
    m_wheelState = 1.0f;
    m_forceWheelUpdate = true;
    // Where the planet's frame has a rotating one, the ship is put into the first child, so that
    // it turns with the ground.
    FrameId frameId = planet->GetFrame();
    if (const Frame* f = Frame::GetFrame(frameId); f && f->HasRotFrame() && !f->GetChildren().empty())
        frameId = f->GetChildren().front();
    SetFrame(frameId);
    // Angles are in radians and the y axis runs through the poles: latitude 0 and longitude pi/2
    // give (1, 0, 0).
    const vector3f upf(std::sin(longitude) * std::cos(latitude), std::sin(latitude),
                       std::cos(longitude) * std::cos(latitude));
    const vector3d up(upf.x, upf.y, upf.z);
    const double h = terrain->GetTerrainHeight(up);
    // The mesh's lowest point is usually below its origin, so subtracting it lifts the ship:
    // ground at 6000 and a bottom of -5 put the origin at 6005.
    const double bottom = GetCollMesh() ? GetCollMesh()->GetAabb().min.y : 0.0;
    SetPosition(up * (h - bottom));
    const vector3d right = up.Cross(vector3d(0, 0, 1)).Normalized();
    SetOrient(FromColumns(right, up, right.Cross(up)));
    SetVelocity(vector3d(0.0));
    SetAngVelocity(vector3d(0.0));
    m_propulsion->ClearLinThrusterState();
    m_propulsion->ClearAngThrusterState();
    SetFlightState(FlightState::LANDED);
    OnLanded(planet);
    onLanded.emit();
}

// Takes up the request that OnCollision left. It is cleared first, so a failed test leaves the
// ship flying until another contact asks again.
void Ship::TestLanded() {
    m_testLanded = false;
    if (m_launchLockTimeout > 0 || m_wheelState < 1.0f)
        return;
    const Frame* frame = Frame::GetFrame(GetFrame());
    Body* planet = frame ? frame->GetBody() : nullptr;
    auto* terrain = dynamic_cast<TerrainBody*>(planet);
    if (!terrain || !planet->IsType(OBJECT_PLANET))
        return;
    const vector3d up = GetPosition().Normalized();
    const double h = terrain->GetTerrainHeight(up);
    // A dot product of 0.99 allows a tilt of about 8 degrees between the ship's up axis and the
    // local vertical.
    if (GetVelocity().Length() >= 30.0 || up.Dot(Axes::Column(GetOrient(), 1)) <= 0.99)
        return;
    const double bottom = GetCollMesh() ? GetCollMesh()->GetAabb().min.y : 0.0;
    SetPosition(up * (h - bottom));
    // Level the ship, keeping its heading.
    const vector3d right = up.Cross(Axes::Column(GetOrient(), 2)).Normalized();
    SetOrient(FromColumns(right, up, right.Cross(up)));
    SetVelocity(vector3d(0.0));
    SetAngVelocity(vector3d(0.0));
    m_propulsion->ClearLinThrusterState();
    m_propulsion->ClearAngThrusterState();
    SetFlightState(FlightState::LANDED);
    ShipGame::Get().PlaySfxFromBody("Rough_Landing", this, 1.0f);
    OnLanded(planet);
    onLanded.emit();
}

// A manually piloted player ship leaves the take-off to DoFixspeedTakeoff; a ship on autopilot is
// set 2 above the ground and thrusts upward.
void Ship::Blastoff() {
    if (m_flightState != FlightState::LANDED)
        return;
    const Frame* frame = Frame::GetFrame(GetFrame());
    Body* planet = frame ? frame->GetBody() : nullptr;
    const vector3d up = GetPosition().Normalized();
    if (IsManuallyPiloted()) {
        if (!IsType(OBJECT_PLAYER)) {
            Log::Warning("It wasn't the player's ship that tried to take off without an autopilot!");
            return;
        }
        if (auto* player = dynamic_cast<Player*>(this))
            player->DoFixspeedTakeoff(player->GetDockedStation());
    } else {
        auto* terrain = dynamic_cast<TerrainBody*>(planet);
        const double h = (terrain ? terrain->GetTerrainHeight(up) : GetPosition().Length()) + 2.0;
        SetVelocity(vector3d(0.0));
        SetAngVelocity(vector3d(0.0));
        // The change to FLYING also starts the launch lock, which keeps TestLanded from landing
        // the ship again straight away.
        SetFlightState(FlightState::FLYING);
        const double bottom = GetCollMesh() ? GetCollMesh()->GetAabb().min.y : 0.0;
        SetPosition(up * (h - bottom));
        m_propulsion->SetLinThrusterState(1, 1.0);
    }
    OnTakeOff(planet);
}
