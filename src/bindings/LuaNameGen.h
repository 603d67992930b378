#pragma once

// Names for the inhabited bodies and starports of generated star systems,
// from the script "namegen/NameGen.lua" of the game data. Star systems are
// also built on worker threads, so the script runs in a Lua state of its
// own (never the game's); the galaxy serialises the calls. Each call runs
// under the script watch and the memory bound, on the calling thread: one
// they stop is logged with the script's place, and the script is not called
// again (every later body gets the galaxy's fallback name).
namespace LuaNameGen {
// Loads the script and hands it to the galaxy; main thread, before any
// system is generated. Without the script (or its function BodyName) every
// body gets the galaxy's fallback name.
void Init();
void Uninit();
} // namespace LuaNameGen
