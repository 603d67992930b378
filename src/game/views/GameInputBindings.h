#pragma once

namespace Input {
class Manager;
}

// The default bindings of every part of the game that reads the input: the
// map and sector views, the world view, the player's ship, the ship view's
// camera and the Lua console's toggle. Start-up registers them once the
// input manager exists, before any view or ship reads them. Main thread
// only.
namespace GameInputBindings {

void Register(Input::Manager* input);

} // namespace GameInputBindings
