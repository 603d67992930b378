#pragma once

#include <functional>
#include <vector>

#include "world/TerrainSphere.h"

class Body;
class Camera;

// What drawing the world needs of the game's camera; filled by the game.
namespace World {

struct RenderHooks {
    // The shadows (at most `maximum`) cast on a body, each centre first.
    std::function<void(const Camera*, const Body*, int maximum, std::vector<TerrainSphere::Shadow>&)>
        calcShadows;
};

RenderHooks& GetRenderHooks();

} // namespace World
