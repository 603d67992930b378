#pragma once

// A Space that a test steps by hand, and the game time the steps have
// reached. Fixtures that answer the game's clock and current Space from it
// point their test game at m_time and m_space. Main thread only.

#include <memory>

#include "core/StepContext.h"
#include "core/Vector3.h"
#include "lua/LuaEvent.h"
#include "world/Space.h"

class SteppedSpace {
protected:
    // One physics step of dt seconds at m_rate, the step's removals, then
    // the script events queued by it (none when the event queue is not set
    // up).
    void Step(float dt) {
        m_time += dt;
        m_space->TimeStep(StepContext{dt, m_time, m_rate});
        m_space->FinishStep();
        LuaEvent::Emit();
    }

    // Puts a new body into the root frame at pos; the Space owns it.
    template <typename B>
    B* AddToRoot(B* body, const vector3d& pos) {
        body->SetFrame(m_space->GetRootFrame());
        body->SetPosition(pos);
        m_space->AddBody(body);
        return body;
    }

    std::unique_ptr<Space> m_space;
    double m_time = 0;
    // The time acceleration the steps run at.
    double m_rate = 1;
};
