#pragma once

// The program as a player runs it, started in this process for the
// script-API fuzz target: its window (run under xvfb-run), data, scripts and
// interface, with a game in progress at the Sun. A fatal error aborts, so
// that a fuzzer keeps the input that caused it, but for the end a script
// error that names no game script as its place brings: the error of the
// mod's own code, or of a function it handed to the game's code (LuaRights),
// which ends the program as it should, and which the run passes over. Main
// thread only.
namespace ScriptApiProgram {

// The chunk name the fuzz target's mod runs under.
inline constexpr char kModChunk[] = "mods/fuzz/script_api_walk.lua";

// Starts the program from the repository's root (its data folder) with a
// user folder of its own, made in the system's temporary folder, and a
// game; aborts with a message on standard error when it cannot. The user
// folder is removed at exit, also when Stop never ran; a program still
// running then is left at once with status 0.
void Start();
// One frame of the program; afterwards a game is in progress again when the
// last one ended (a script ended it, or the player died).
void RunFrame();
// Ends the program as the player quits it, and removes its user folder.
void Stop();
// Whether a script error ended the program, as a mod's may, since the last
// time this was asked.
bool TakeScriptEnd();

} // namespace ScriptApiProgram
