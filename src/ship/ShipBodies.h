#pragma once

// What the world needs from the ship library before any body exists: every
// body component pool, the world's and then the ships' (the order gives the
// pools' indices), and the restorers of saved ships, players and missiles.
// Start-up calls Init once before the first game; Uninit frees the pools at
// shutdown, when no body exists. Main thread only.
namespace ShipBodies {

void Init();
void Uninit();

} // namespace ShipBodies
