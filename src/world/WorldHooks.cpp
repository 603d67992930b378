/*
 * Holds the single hook table and wraps two hooks so an empty one gives a default instead of
 * throwing.
 */
#include "world/WorldHooks.h"

#include "world/Space.h"

namespace World {

Hooks& GetHooks() {
    static Hooks hooks;
    return hooks;
}

Space* CurrentSpace() {
    const Hooks& hooks = GetHooks();
    return hooks.currentSpace ? hooks.currentSpace() : nullptr;
}

double TimeAccelRate() {
    auto& rate = GetHooks().timeAccelRate;
    Space* space = CurrentSpace();
    // With no current Space a filled hook still runs, with a null game.
    return rate ? rate(space ? space->GetGame() : nullptr) : 1.0;
}

} // namespace World

#include "world/WorldRender.h"

namespace World {

RenderHooks& GetRenderHooks() {
    static RenderHooks hooks;
    return hooks;
}

} // namespace World
