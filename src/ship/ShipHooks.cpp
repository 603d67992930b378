/*
 * Keeps one set of hooks, built at the first Get, and tests a hook before calling it, as an empty
 * std::function would throw. At rate 10, StepLength gives 10/60 s.
 */
#include "ship/ShipHooks.h"

namespace ShipHooks {

Hooks& Get() {
    static Hooks hooks;
    return hooks;
}

float StepLength() {
    const auto& rate = Get().timeAccelRate;
    return float((rate ? rate() : 1.0) * (1.0 / 60.0));
}

double TimeAccelRate() {
    const auto& rate = Get().timeAccelRate;
    return rate ? rate() : 1.0;
}

void PlaySfxFromBody(const char* name, const Body* body, float volume) {
    if (const auto& play = Get().playSfxFromBody)
        play(name, body, volume);
}

double GameTime() {
    const auto& time = Get().gameTime;
    return time ? time() : 0.0;
}

} // namespace ShipHooks
