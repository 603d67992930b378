#pragma once

namespace ShipHooks {
struct Hooks;
}

// Connects ships to their gun managers: the game installs these hooks at
// start-up, next to its own, so that a ship's static update steps its guns
// and its alert state sees them firing. A ship without a GunManager
// component has no guns to step and none firing. Main thread only.
namespace ShipGuns {

void InstallHooks(ShipHooks::Hooks& hooks);

} // namespace ShipGuns
