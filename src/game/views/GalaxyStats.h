#pragma once

#include "core/RefCounted.h"
#include "galaxy/Galaxy.h"

#include <string>

// Statistics over the star systems of a cube of sectors, for script
// authors: "CountSystems", "CountSystemNames", "CountPopulation" and
// "PlanetsGravity". Runs synchronously (sectors and systems come from the
// galaxy's caches, generated when missing); main thread only.
namespace GalaxyStats {

// The reports of the named statistics (separated by white space), each once
// in the order first named; unknown words are ignored; "" when none.
std::string Run(RefCountedPtr<Galaxy> galaxy, int x, int y, int z, int radius, const std::string& names);

} // namespace GalaxyStats
