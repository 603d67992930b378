/*
 * Builds the render hook table, empty, on the first call.
 */
#include "world/WorldRender.h"

namespace World {

RenderHooks& GetRenderHooks() {
    static RenderHooks hooks;
    return hooks;
}

} // namespace World
