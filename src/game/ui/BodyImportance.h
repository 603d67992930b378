#pragma once

class Body;

namespace CvGui {

// Whether the interface ranks body a before body b (a != b): stars, gas
// giants, primary planets, rocky moons, stations, ships, hyperspace clouds,
// cargo, missiles, projectiles; within one kind by label. Two bodies of kinds
// no rule covers end the program.
bool IsMoreImportantThan(const Body* a, const Body* b);

} // namespace CvGui
