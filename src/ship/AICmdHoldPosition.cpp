/*
 * Asks propulsion for zero velocity every step, so drift gets corrected.
 */
#include "ship/AICmdHoldPosition.h"

#include "ship/Propulsion.h"

bool AICmdHoldPosition::StepCommand() {
    m_prop->ThrustToMatchVelocity(vector3d(0.0), vector3d(1.0), m_step);
    return false;
}
