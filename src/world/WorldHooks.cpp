#include "world/WorldHooks.h"

namespace World {

Hooks& GetHooks() {
    static Hooks hooks;
    return hooks;
}

Space* CurrentSpace() {
    const Hooks& hooks = GetHooks();
    return hooks.currentSpace ? hooks.currentSpace() : nullptr;
}

} // namespace World

#include "world/WorldRender.h"

namespace World {

RenderHooks& GetRenderHooks() {
    static RenderHooks hooks;
    return hooks;
}

} // namespace World
