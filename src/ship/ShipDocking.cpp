// The ship's side of docking at and launching from a station's bays.

#include "lua/LuaEvent.h"
#include "ship/Ship.h"
#include "ship/SpaceStation.h"

SpaceStation* Ship::GetDockedStation() const {
    return static_cast<SpaceStation*>(m_dockedWith);
}

// A null station means launch, and does nothing unless the ship is DOCKED. The pointer is not
// cleared here: SetFlightState does that on the change to FLYING.
void Ship::SetDockedWith(SpaceStation* station, int port) {
    if (!station) {
        if (m_dockedWith && m_flightState == FlightState::DOCKED)
            GetDockedStation()->LaunchShip(this, m_dockedWithPort);
        return;
    }
    m_dockedWith = station;
    m_dockedWithPort = port;
    // A docked ship stands on its gear, so the gear is put down at once and any movement under way
    // is cancelled.
    m_wheelState = 1.0f;
    m_wheelTransition = 0;
    m_forceWheelUpdate = true;
    station->SetDocked(this, port);
    onDock.emit();
}

// Returns the station's own answer, so a launch it refuses comes back as false.
bool Ship::Undock() {
    if (!m_dockedWith || m_flightState != FlightState::DOCKED)
        return false;
    return GetDockedStation()->LaunchShip(this, m_dockedWithPort);
}

void Ship::OnDocked(SpaceStation* station, int port) {
    LuaEvent::Queue("onShipDocked", this, station, port);
}

void Ship::OnUndocked(SpaceStation* station, int port) {
    LuaEvent::Queue("onShipUndocked", this, station, port);
}
