#pragma once

#include "TestGameBindings.h"
#include "bindings/LuaBody.h"
#include "bindings/LuaBodyClasses.h"
#include "bindings/LuaGalaxyClasses.h"

// The script classes of bodies and of the galaxy, in the program's order,
// added to the classes a test's Lua state registers.
inline void AddBodyAndGalaxyClasses(TestGameBindings& bindings) {
    bindings.classes.insert(bindings.classes.end(),
                            {LuaBody::Register, LuaBodyClasses::RegisterPlanet, LuaBody::RegisterStar,
                             LuaBody::RegisterCargoBody, LuaBodyClasses::RegisterModelBody,
                             LuaBodyClasses::RegisterHyperspaceCloud, LuaGalaxyClasses::RegisterStarSystem,
                             LuaGalaxyClasses::RegisterSystemPath, LuaGalaxyClasses::RegisterSystemBody,
                             LuaGalaxyClasses::RegisterFaction, LuaGalaxyClasses::RegisterGalaxy});
}
