/*
 * The first call after a reset stores the time; later calls measure from it.
 */
#include "main/DeathSteps.h"

DeathSteps::Step DeathSteps::Next(double gameTime) {
    if (!m_deathTime) {
        m_deathTime = gameTime;
        return Step::ShowView;
    }
    return gameTime - *m_deathTime > 8.0 ? Step::ShowTombstone : Step::Wait;
}
