#pragma once

// What the script-API fuzz target calls, and with what: every function a mod
// reaches and values of every kind to pass them, found by the target's mod
// (fuzz/script_api_walk.lua, run as a mod's file) and grown by
// what the calls answer (functions handed out: iterators, closures; engine
// objects; tables). Kept in the game's Lua state, which must outlive this.
// Main thread only.
//
// An input is a first byte (its two low bits set: make the calls within the
// next frame's UI handler, as a mod's screen would, rather than outside any
// frame; a frame takes far longer than the calls) and
// then calls, each a function (two bytes, an index) and up to eight
// arguments (a count byte, then a kind byte and the bytes the kind reads
// for each). The count byte also tells how the mod makes the call: itself,
// or (in the game's state, for a few of its values) by handing the function
// back to the game's code through a kind of callback with the arguments as its
// own (an event's handler, pcall as one, a coroutine's body, a timer, the
// UI handler of the game screen), after which the engine runs the
// callbacks as it does in play. The kinds: nil, booleans, integers, numbers (NaN, infinities,
// 2^63 and other edges among them), strings (the names the walk met, bytes
// of the input, long ones, and ones holding the address of a value the
// calls can reach), tables, views, functions, engine objects and value
// types, coroutines, and values earlier calls answered. An input ends where
// its bytes end; none is refused.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <lua.hpp>

class ScriptApiCalls {
public:
    // Runs the mod from the repository's "fuzz" folder in the state and
    // walks what it reaches; aborts when it cannot. The game's state (whose
    // modules the mod requires, and whose frames can make calls) or another
    // a mod's scripts run in: the galaxy's definition scripts' states.
    ScriptApiCalls(lua_State* L, bool gameState);
    ScriptApiCalls(const ScriptApiCalls&) = delete;
    ScriptApiCalls& operator=(const ScriptApiCalls&) = delete;

    // Makes the calls of one input; in the game's state, runs one frame of
    // the program when the input asks for its UI handler, and the callbacks
    // functions were handed back to. Aborts when the game's registered save
    // names no longer hold the game's own values afterwards. With
    // CORVANE_FUZZ_TRACE set, each call is named on standard error first.
    void Run(const uint8_t* data, size_t size);

    // The names of the functions found so far, in index order.
    const std::vector<std::string>& FunctionNames() const { return m_names; }

private:
    class Reader;

    void Walk();
    // Adds the value at index to the pool given, or (0) to the pool of its kind.
    void AddValue(int index, int pool = 0);
    void AddFunction(int index, const std::string& name);
    // Pushes a function to call, answering its index.
    size_t PushFunction(Reader& in);
    // Pushes one argument; appends its kind to the description.
    void PushArgument(Reader& in, std::string& description);
    bool PushFromPool(int pool, uint16_t pick);
    void PushAddressString(Reader& in);
    // Whether the value at index is one the mod leaves out of the calls.
    bool Excluded(int index);
    void KeepResults(int first, int last, size_t function);
    // Runs the callbacks the calls handed functions back to, as the engine
    // does: the events, and a frame for timers and the UI handler.
    void RunCallbacks(bool frame);
    // Keeps what the game's scripts registered under their save names, or
    // aborts when it changed since it was kept.
    void KeepGameNames();
    void CheckGameNames();

    lua_State* L;
    // Registry references: the mod's table of functions, the table of pools,
    // the set of functions left out.
    int m_mod = LUA_NOREF;
    int m_pools = LUA_NOREF;
    int m_excluded = LUA_NOREF;
    // What the game's save names held after the walk.
    int m_gameNames = LUA_NOREF;
    // The routes of hand-backs the mod has.
    int m_routes = 0;
    std::vector<std::string> m_names;
    std::vector<int> m_sizes;
    std::vector<int> m_fixed;
    bool m_gameState;
    bool m_trace = false;
};
