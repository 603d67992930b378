#include "world/WorldHooks.h"

namespace World {

Hooks& GetHooks() {
    static Hooks hooks;
    return hooks;
}

} // namespace World

#include "world/WorldRender.h"

namespace World {

RenderHooks& GetRenderHooks() {
    static RenderHooks hooks;
    return hooks;
}

} // namespace World
