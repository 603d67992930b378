#pragma once

#include <vector>

#include "core/StepContext.h"
#include "world/ShotBody.h"
#include "world/Space.h"

// The bolts and beams in a Space, in the order they were added.
inline std::vector<ShotBody*> ShotsIn(const Space& space) {
    std::vector<ShotBody*> shots;
    for (Body* b : space.GetBodies())
        if (b->IsType(OBJECT_PROJECTILE))
            shots.push_back(static_cast<ShotBody*>(b));
    return shots;
}

// The velocity a shot flies with in its frame, read off one second of its
// flight (which ages it by that second).
inline vector3d FlightVelocity(ShotBody* shot) {
    const vector3d start = shot->GetPosition();
    shot->TimeStepUpdate(StepContext{1.0f, 0.0, 1});
    return shot->GetPosition() - start;
}
