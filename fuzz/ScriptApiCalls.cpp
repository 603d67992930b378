/*
 * Turns a string of bytes into calls of Lua functions, with arguments drawn from pools of values
 * kept in the Lua registry. Construction runs the mod, fills the pools from what its walk finds
 * and then records their sizes, below which no slot is overwritten later. Run decodes an input and
 * makes its calls directly, through a hand-back, or packed into a list for the next frame. Results
 * of direct calls join the same pools, so what an input picks depends also on the inputs run
 * before it. In the game's state, each run ends by comparing the game's save registrations with a
 * copy taken after the walk.
 */
#include "ScriptApiCalls.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>

#include "ScriptApiProgram.h"
#include "core/FileSystem.h"
#include "lua/LuaEvent.h"
#include "lua/LuaRightsRecords.h"
#include "lua/LuaRun.h"

namespace {

const char kModPath[] = "fuzz/script_api_walk.lua";

// The registry's tables of what the serializer saves by name, whose names
// the game's scripts registered are theirs alone.
const char* const kSaveNameTables[] = {"CvSerializerCallbacks", "CvSerializerClasses",
                                       "CvSerializerPersistent"};

// The routes a call's count byte gives: the count of arguments (at most
// eight) is the byte modulo nine, and a quotient from 1 to the mod's number
// of routes hands the function back through that route; the other quotients
// make the call directly.
constexpr int kCountValues = 9;
// The hand-backs that need a frame: a timer and the UI handler.
constexpr int kFirstFrameRoute = 4;

// The pools, each an array in the table of pools. The walk fills the start
// of each; what calls answer takes the slots after it, the oldest replaced
// first once they are full.
enum Pool { FUNCTIONS = 1, TABLES, VIEWS, OBJECTS, THREADS, KEYS, RESULTS, POOL_COUNT };
// Indexed by Pool, whose values start at 1 because they are also the indexes into the Lua table of
// pools; entry 0 only fills the gap. A new pool needs its number here at the same position.
constexpr int kAnswerSlots[POOL_COUNT] = {0, 4096, 256, 256, 512, 64, 512, 512};

// A kind byte modulo KIND_COUNT selects one of these: with 17 kinds, byte 24 gives 7, KEY. Adding
// or moving an entry changes what existing inputs mean, and kKindNames must keep the same order.
enum Kind {
    NIL,
    FALSE,
    TRUE,
    SMALL_INTEGER,
    INTEGER,
    SPECIAL_NUMBER,
    NUMBER,
    KEY,
    INPUT_BYTES,
    LONG_STRING,
    ADDRESS_STRING,
    TABLE,
    VIEW,
    FUNCTION,
    OBJECT,
    THREAD,
    RESULT,
    KIND_COUNT
};
const char* const kKindNames[KIND_COUNT] = {
    "nil",    "false",    "true",   "small integer", "integer", "special number",
    "number", "name",     "bytes",  "long string",   "address", "table",
    "view",   "function", "object", "coroutine",     "result",
};

// Values around which conversions from double change behaviour: the limits of 8, 16, 32 and 64-bit
// integers, 2^53, past which a double no longer holds every integer, and both zeros, which compare
// equal but differ in sign.
const double kSpecialNumbers[] = {
    std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    0x1p63,
    -0x1p63,
    0x1p64,
    0x1p62,
    0x1p53,
    0x1p53 + 2,
    0x1p32,
    4294967295.0,
    0x1p31,
    -0x1p31,
    -0x1p31 - 1,
    65536.0,
    65535.0,
    256.0,
    255.0,
    -1.0,
    0.0,
    -0.0,
    0.5,
    -0.5,
    1.0,
    1e300,
    -1e300,
    std::numeric_limits<double>::max(),
    std::numeric_limits<double>::min(),
    std::numeric_limits<double>::denorm_min(),
    std::numeric_limits<double>::epsilon(),
};

// Names a mod might well pass besides those the walk meets: paths of both
// schemes and outside them, formats, events, types.
const char* const kExtraKeys[] = {
    "",
    "user://",
    "user://fuzz.txt",
    "user://savefiles/x",
    "user://../outside",
    "data://libs/autoload.lua",
    "data://../../etc/passwd",
    "/etc/passwd",
    "%s%s%s%n",
    "%d %f %99999999d",
    "{}{}{:>99999}",
    "onShipHit",
    "onGameStart",
    "onShipDocked",
    "courier",
    "pulse_laser",
    "Sol",
    "core",
    "WorldView",
    "SectorView",
    "internal",
    "1x",
    "hyperspace",
};

// Meant for the kinds PushArgument takes from a pool; of those RESULT alone reaches the default.
int PoolOfKind(int kind) {
    switch (kind) {
    case KEY:
        return KEYS;
    case TABLE:
        return TABLES;
    case VIEW:
        return VIEWS;
    case FUNCTION:
        return FUNCTIONS;
    case OBJECT:
        return OBJECTS;
    case THREAD:
        return THREADS;
    default:
        return RESULTS;
    }
}

// Answers 0 for values that have no pool of their own, such as nil, booleans and numbers, which
// PushArgument makes without one. The stack is left as it was, hence the pop of the value
// PushViewed pushes when it succeeds.
int TypeOfPool(lua_State* L, int index) {
    switch (lua_type(L, index)) {
    case LUA_TFUNCTION:
        return FUNCTIONS;
    case LUA_TTABLE:
        return TABLES;
    case LUA_TTHREAD:
        return THREADS;
    case LUA_TLIGHTUSERDATA:
        return OBJECTS;
    case LUA_TUSERDATA:
        if (LuaRightsRecords::PushViewed(L, index)) {
            lua_pop(L, 1);
            return VIEWS;
        }
        return OBJECTS;
    case LUA_TSTRING:
        // A string of 256 bytes still counts as a name, one of 257 does not; KeepResults puts the
        // longer one in RESULTS all the same.
        return lua_rawlen(L, index) <= 256 ? KEYS : 0;
    default:
        return 0;
    }
}

// Module names for require: every script file of the data folder that the
// game's state runs (custom systems, factions and the name generator have
// states of their own), by its dotted path, and the libraries also by name.
void PushModuleNames(lua_State* L) {
    // The array stays on the stack as the function's one result, for Walk to pass on. A file
    // "libs/Event.lua" gives two entries, "Event" and then "libs.Event".
    lua_newtable(L);
    int n = 0;
    for (FileSystem::FileEnumerator e(FileSystem::gameDataFiles, "", FileSystem::FileEnumerator::Recursive);
         !e.Finished(); e.Next()) {
        std::string path = e.Current().GetPath();
        // The length is tested first because compare throws when its start lies past the string's
        // end, and because a bare ".lua" would leave an empty name.
        if (path.size() < 5 || path.compare(path.size() - 4, 4, ".lua") != 0)
            continue;
        if (path.rfind("systems/", 0) == 0 || path.rfind("factions/", 0) == 0 ||
            path.rfind("namegen/", 0) == 0)
            continue;
        path.resize(path.size() - 4);
        if (path.rfind("libs/", 0) == 0) {
            lua_pushstring(L, path.substr(5).c_str());
            lua_rawseti(L, -2, ++n);
        }
        for (char& c : path)
            if (c == '/')
                c = '.';
        lua_pushstring(L, path.c_str());
        lua_rawseti(L, -2, ++n);
    }
}

// The names of the methods and attributes of every class and module: the
// engine's modules keep their functions behind __index, where pairs does
// not look.
void PushMemberNames(lua_State* L) {
    // The set drops names that several classes share and sorts the rest, so the array's order does
    // not hang on the order in which lua_next visits the tables.
    std::set<std::string> names;
    lua_getfield(L, LUA_REGISTRYINDEX, "LuaMetaTypes");
    const int metaTypes = lua_gettop(L);
    if (lua_istable(L, metaTypes)) {
        lua_pushnil(L);
        while (lua_next(L, metaTypes)) {
            if (lua_istable(L, -1)) {
                for (const char* part : {"methods", "attrs"}) {
                    lua_getfield(L, -1, part);
                    if (lua_istable(L, -1)) {
                        lua_pushnil(L);
                        while (lua_next(L, -2)) {
                            // The type is tested before lua_tostring is called, since that
                            // converts a number key in place and would confuse the following
                            // lua_next.
                            if (lua_type(L, -2) == LUA_TSTRING)
                                names.insert(lua_tostring(L, -2));
                            // Drops the value and leaves the key, from which lua_next goes on.
                            lua_pop(L, 1);
                        }
                    }
                    lua_pop(L, 1);
                }
            }
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    lua_createtable(L, int(names.size()), 0);
    int n = 0;
    for (const std::string& name : names) {
        lua_pushstring(L, name.c_str());
        lua_rawseti(L, -2, ++n);
    }
}

// The tracer of a frame's calls.
int l_trace(lua_State* L) {
    std::fprintf(stderr, "scriptapi: %s\n", lua_tostring(L, 1));
    return 0;
}

// Ends in abort rather than an exit status, so that a fuzzer sees a crash and keeps the input.
[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "script-API fuzz target: %s\n", what.c_str());
    std::abort();
}

} // namespace

// The input's bytes, read in order; past the end every read gives zeros.
class ScriptApiCalls::Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_left(size) {}
    bool Empty() const { return m_left == 0; }
    uint8_t Byte() {
        if (m_left == 0)
            return 0;
        --m_left;
        return *m_data++;
    }
    uint16_t Word() { return uint16_t(Byte() | Byte() << 8); }
    // Fills the value from the input's bytes as they lie in memory, so any bit pattern can come
    // out. Bytes missing at the end of the input are zeros.
    template <typename T>
    T Read() {
        T value{};
        unsigned char bytes[sizeof(T)] = {};
        for (unsigned char& b : bytes)
            b = Byte();
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }
    // Unlike the other reads this one adds no zeros: asked for 200 bytes with 30 left, it gives
    // 30.
    std::string Bytes(size_t n) {
        n = std::min(n, m_left);
        std::string bytes(reinterpret_cast<const char*>(m_data), n);
        m_data += n;
        m_left -= n;
        return bytes;
    }

private:
    const uint8_t* m_data;
    size_t m_left;
};

// The order matters: the mod's table and the empty pools must exist before Walk, and m_fixed must
// still be zero during it, so that what it finds is appended without limit. The sizes are copied
// to m_fixed afterwards, and the game's names are kept last, with whatever the walk's loading of
// modules registered.
ScriptApiCalls::ScriptApiCalls(lua_State* L, bool gameState) : L(L), m_gameState(gameState) {
    m_trace = std::getenv("CORVANE_FUZZ_TRACE") != nullptr;
    std::ifstream file(kModPath, std::ios::binary);
    // A file that cannot be opened reads as an empty string, so the one test below covers both a
    // missing and an empty file.
    const std::string code((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (code.empty())
        Fail(std::string("cannot read ") + kModPath + " (run from the repository's root)");
    const int top = lua_gettop(L);
    Lua::DoChunk(L, code.data(), code.size(), ScriptApiProgram::kModChunk, false, kModPath, 1);
    if (!lua_istable(L, -1))
        Fail("the mod did not run");
    lua_getfield(L, -1, "handBackRoutes");
    // A field the mod does not set reads as 0, and then Run makes every call directly.
    m_routes = int(lua_tointeger(L, -1));
    lua_pop(L, 1);
    m_mod = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_createtable(L, POOL_COUNT - 1, 0);
    for (int pool = 1; pool < POOL_COUNT; ++pool) {
        lua_newtable(L);
        lua_rawseti(L, -2, pool);
    }
    m_pools = luaL_ref(L, LUA_REGISTRYINDEX);
    m_sizes.assign(POOL_COUNT, 0);
    m_fixed.assign(POOL_COUNT, 0);
    Walk();
    for (int pool = 1; pool < POOL_COUNT; ++pool)
        m_fixed[pool] = m_sizes[pool];
    if (m_gameState)
        KeepGameNames();
    lua_settop(L, top);
}

// Builds one table for each entry of kSaveNameTables, from name to the value registered under it,
// and keeps it by a registry reference. The names come from CvSerializerGameNames, the values from
// the serializer's own tables.
void ScriptApiCalls::KeepGameNames() {
    const int top = lua_gettop(L);
    lua_newtable(L);
    lua_getfield(L, LUA_REGISTRYINDEX, "CvSerializerGameNames");
    const int kept = top + 1, gameNames = top + 2;
    // An empty table stands in for a missing one, so that the lookups below give nil and the
    // copying loop ends at once.
    if (!lua_istable(L, gameNames)) {
        lua_pop(L, 1);
        lua_newtable(L);
    }
    for (const char* table : kSaveNameTables) {
        lua_newtable(L);
        lua_getfield(L, LUA_REGISTRYINDEX, table);
        lua_getfield(L, gameNames, table);
        const int values = top + 3, registered = top + 4, names = top + 5;
        // A kind of registration the game's scripts make none of keeps nothing.
        for (lua_pushnil(L); lua_istable(L, registered) && lua_istable(L, names) && lua_next(L, names);
             lua_pop(L, 1)) {
            // The name is pushed twice: rawget replaces the upper copy with the registered value,
            // and rawset then uses up both. The original stays below for lua_next.
            lua_pushvalue(L, -2);
            lua_pushvalue(L, -1);
            lua_rawget(L, registered);
            lua_rawset(L, values);
        }
        // Clears the leftovers of the loop, including the nil pushed when it never ran, so that
        // the new table is on top for setfield.
        lua_settop(L, values);
        lua_setfield(L, kept, table);
    }
    lua_settop(L, kept);
    m_gameNames = luaL_ref(L, LUA_REGISTRYINDEX);
}

// Goes through the kept names alone, so names a mod adds are no failure, while a kept name now
// missing reads as nil and is one. Comparison is by raw equality: a table or function must be the
// same object, and a change inside it does not count.
void ScriptApiCalls::CheckGameNames() {
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_gameNames);
    for (const char* table : kSaveNameTables) {
        lua_getfield(L, top + 1, table);
        lua_getfield(L, LUA_REGISTRYINDEX, table);
        for (lua_pushnil(L); lua_next(L, top + 2); lua_pop(L, 1)) {
            lua_pushvalue(L, -2);
            lua_rawget(L, top + 3);
            // The stack here holds the name, the kept value and the current one, from -3 to -1.
            if (!lua_rawequal(L, -1, -2))
                Fail(std::string("the game's ") + table + " '" + lua_tostring(L, -3) + "' was replaced");
            lua_pop(L, 1);
        }
        lua_settop(L, top + 1);
    }
    lua_settop(L, top);
}

// Calls the mod's walk with module names and member names, and sorts the table it returns into the
// pools. The order of adding decides each value's index, and so what an input's two-byte pick
// means.
void ScriptApiCalls::Walk() {
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_mod);
    lua_getfield(L, -1, "walk");
    if (m_gameState)
        PushModuleNames(L);
    else
        lua_newtable(L);
    PushMemberNames(L);
    if (Lua::WatchedPcall(L, 2, 1, 0) != LUA_OK)
        Fail(std::string("the walk failed: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?"));
    const int found = lua_gettop(L);
    lua_getfield(L, found, "excluded");
    m_excluded = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_getfield(L, found, "functions");
    lua_getfield(L, found, "names");
    // The lists "functions" and "names" run in parallel, and the first nil function ends both. A
    // function without a name is still added, as "?".
    for (int i = 1;; ++i) {
        lua_rawgeti(L, found + 1, i);
        lua_rawgeti(L, found + 2, i);
        if (lua_isnil(L, -2)) {
            lua_pop(L, 2);
            break;
        }
        const std::string name = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_pop(L, 1);
        AddFunction(lua_gettop(L), name);
        lua_pop(L, 1);
    }
    for (const char* part : {"values", "keys"}) {
        lua_getfield(L, found, part);
        for (int i = 1;; ++i) {
            lua_rawgeti(L, -1, i);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            // Functions enter the pool through AddFunction alone, which records their names as
            // well.
            if (!lua_isfunction(L, -1))
                AddValue(lua_gettop(L));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    for (const char* key : kExtraKeys) {
        lua_pushstring(L, key);
        AddValue(lua_gettop(L));
        lua_pop(L, 1);
    }
    lua_settop(L, top);
}

// The index must be absolute, as the callers' are, because two tables are pushed before the value
// is read through it. Functions are refused for their own pool, where m_names would fall out of
// step, but may go into RESULTS.
void ScriptApiCalls::AddValue(int index, int pool) {
    if (pool == 0)
        pool = TypeOfPool(L, index);
    if (pool == 0 || pool == FUNCTIONS)
        return;
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_pools);
    lua_rawgeti(L, -1, pool);
    int& size = m_sizes[pool];
    int slot = ++size;
    // Once the walk's part is fixed, a full pool overwrites a random answer slot. With 1000 names
    // fixed and 512 answer slots, the next name sets the size back to 1512 and lands somewhere in
    // slots 1001 to 1512.
    if (m_fixed[pool] > 0 && size > m_fixed[pool] + kAnswerSlots[pool]) {
        size = m_fixed[pool] + kAnswerSlots[pool];
        slot = m_fixed[pool] + 1 + std::rand() % kAnswerSlots[pool];
    }
    lua_pushvalue(L, index);
    lua_rawseti(L, -2, slot);
    lua_pop(L, 2);
}

// Keeps m_names and the pool in step: the name at position i belongs to Lua slot i + 1, also when
// an answered function replaces an earlier one. The index must be absolute here too.
void ScriptApiCalls::AddFunction(int index, const std::string& name) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_pools);
    lua_rawgeti(L, -1, FUNCTIONS);
    lua_pushvalue(L, index);
    int slot = int(m_names.size()) + 1;
    if (m_fixed[FUNCTIONS] > 0 && slot > m_fixed[FUNCTIONS] + kAnswerSlots[FUNCTIONS]) {
        slot = m_fixed[FUNCTIONS] + 1 + std::rand() % kAnswerSlots[FUNCTIONS];
        m_names[slot - 1] = name;
    } else {
        m_names.push_back(name);
    }
    m_sizes[FUNCTIONS] = int(m_names.size());
    lua_rawseti(L, -2, slot);
    lua_pop(L, 2);
}

// Pushes exactly one value, or nothing when it answers false, which callers must allow for. Lua
// arrays start at 1: pick 23 in a pool of 10 gives slot 4.
bool ScriptApiCalls::PushFromPool(int pool, uint16_t pick) {
    if (m_sizes[pool] == 0)
        return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_pools);
    lua_rawgeti(L, -1, pool);
    lua_rawgeti(L, -1, 1 + pick % m_sizes[pool]);
    // Moves the value into the place of the table of pools, leaving just the pool above it to pop.
    lua_replace(L, -3);
    lua_pop(L, 1);
    return true;
}

// The index answered counts from zero and fits m_names. It is already below the pool's size, so
// PushFromPool's own modulo does not change it. The walk must have found at least one function, or
// there is nothing to divide by.
size_t ScriptApiCalls::PushFunction(Reader& in) {
    const size_t function = in.Word() % m_names.size();
    PushFromPool(FUNCTIONS, uint16_t(function));
    return function;
}

// The string is a value's address in raw bytes, moved by -128 to 127 steps of 8 bytes and repeated
// one to eight times. An offset byte of 255 means -1, the address less 8. From an empty pool the
// address starts at 0, but the same input bytes are read.
void ScriptApiCalls::PushAddressString(Reader& in) {
    static const int pools[] = {OBJECTS, VIEWS, TABLES, FUNCTIONS, THREADS};
    const int pool = pools[in.Byte() % std::size(pools)];
    uintptr_t address = 0;
    if (PushFromPool(pool, in.Word())) {
        address = reinterpret_cast<uintptr_t>(lua_topointer(L, -1));
        lua_pop(L, 1);
    }
    address += uintptr_t(intptr_t(int8_t(in.Byte())) * 8);
    const int copies = 1 + in.Byte() % 8;
    std::string text;
    for (int i = 0; i < copies; ++i)
        text.append(reinterpret_cast<const char*>(&address), sizeof(address));
    lua_pushlstring(L, text.data(), text.size());
}

// Pushes exactly one value on every path, as Run counts on when it works out stack positions and
// argument counts.
void ScriptApiCalls::PushArgument(Reader& in, std::string& description) {
    const int kind = in.Byte() % KIND_COUNT;
    if (!description.empty())
        description += ", ";
    description += kKindNames[kind];
    switch (kind) {
    case NIL:
        lua_pushnil(L);
        return;
    case FALSE:
    case TRUE:
        lua_pushboolean(L, kind == TRUE);
        return;
    case SMALL_INTEGER:
        // The byte is taken as signed, so 200 becomes -56.
        lua_pushinteger(L, int8_t(in.Byte()));
        return;
    case INTEGER:
        lua_pushnumber(L, in.Read<int32_t>());
        return;
    case SPECIAL_NUMBER:
        lua_pushnumber(L, kSpecialNumbers[in.Byte() % std::size(kSpecialNumbers)]);
        return;
    case NUMBER:
        lua_pushnumber(L, in.Read<double>());
        return;
    case INPUT_BYTES: {
        const std::string bytes = in.Bytes(in.Byte());
        lua_pushlstring(L, bytes.data(), bytes.size());
        return;
    }
    case LONG_STRING: {
        // Lengths are powers of two from 256 bytes to 1 MiB: a byte of 15 gives 8 + 2, so 1024.
        // Two bytes of input are enough for the longest string.
        const size_t length = size_t(1) << (8 + in.Byte() % 13);
        const std::string text(length, char('a' + in.Byte() % 26));
        lua_pushlstring(L, text.data(), text.size());
        return;
    }
    case ADDRESS_STRING:
        PushAddressString(in);
        return;
    default:
        break;
    }
    // The pick is read even when the pool is empty, so the arguments after it decode the same; nil
    // then takes the value's place to keep the count right.
    if (!PushFromPool(PoolOfKind(kind), in.Word()))
        lua_pushnil(L);
}

// Looks the value up as a key of the mod's set, without metamethods, and leaves the stack as it
// was.
bool ScriptApiCalls::Excluded(int index) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_excluded);
    lua_pushvalue(L, index);
    lua_rawget(L, -2);
    const bool excluded = lua_toboolean(L, -1);
    lua_pop(L, 2);
    return excluded;
}

// Files each result that is neither nil nor excluded twice: in the pool of its type, if it has
// one, and in RESULTS, which takes numbers, booleans and functions too. A function answered by
// "a.b" is named "a.b()", so a trace shows where it came from.
void ScriptApiCalls::KeepResults(int first, int last, size_t function) {
    for (int i = first; i <= last; ++i) {
        if (lua_isnil(L, i) || Excluded(i))
            continue;
        if (lua_isfunction(L, i))
            AddFunction(i, m_names[function] + "()");
        else
            AddValue(i);
        AddValue(i, RESULTS);
    }
}

// Events are emitted before the frame runs, and afterCallbacks comes last, since undoing the
// hand-backs earlier would remove handlers that have yet to run.
void ScriptApiCalls::RunCallbacks(bool frame) {
    LuaEvent::Emit();
    if (frame)
        ScriptApiProgram::RunFrame();
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_mod);
    lua_getfield(L, -1, "afterCallbacks");
    if (Lua::WatchedPcall(L, 0, 0, 0) != LUA_OK)
        Fail("the mod could not undo its hand-backs");
    lua_settop(L, top);
}

// Outside a frame the stack holds the mod's table at mod, and each call's slots from base upward;
// in a frame the list of calls sits at mod + 1 between them. The first byte is used up in either
// state, so the calls start at the second.
void ScriptApiCalls::Run(const uint8_t* data, size_t size) {
    constexpr int kMostCalls = 32;
    Reader in(data, size);
    const bool inFrame = (in.Byte() & 3) == 3 && m_gameState;
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_mod);
    const int mod = top + 1;
    if (inFrame)
        lua_newtable(L);
    bool handedBack = false, callbackFrame = false;
    for (int call = 0; call < kMostCalls && !in.Empty(); ++call) {
        // The function comes first in the input, the count byte after it.
        lua_pushnil(L);
        // The nil holds a place below the function and its arguments, which are pushed before the
        // count byte has told which of the mod's functions, or which table, belongs there.
        const int base = lua_gettop(L);
        const size_t function = PushFunction(in);
        const int countByte = in.Byte();
        const int n = countByte % kCountValues;
        // A count byte of 40 means 40 % 9 = 4 arguments and 40 / 9 = 4, the first route that needs
        // a frame. If the mod has fewer than four routes, the same byte makes a direct call.
        const int route = countByte / kCountValues <= m_routes ? countByte / kCountValues : 0;
        handedBack = handedBack || route > 0;
        callbackFrame = callbackFrame || route >= kFirstFrameRoute;
        std::string arguments;
        for (int i = 0; i < n; ++i)
            PushArgument(in, arguments);
        const std::string what =
            (route > 0 ? "handed back through route " + std::to_string(route) + ": " : "") +
            m_names[function] + "(" + arguments + ")";
        if (inFrame) {
            lua_newtable(L);
            lua_replace(L, base);
            // Each rawseti takes the top of the stack, so the last argument goes in first, at n +
            // 1, and the function ends up at 1.
            for (int i = n + 1; i >= 1; --i)
                lua_rawseti(L, base, i);
            // The count is stored because nil arguments leave holes, over which Lua's length
            // operator is not reliable.
            lua_pushinteger(L, n);
            lua_setfield(L, base, "n");
            lua_pushinteger(L, route);
            lua_setfield(L, base, "route");
            lua_pushstring(L, ("in a frame: " + what).c_str());
            lua_setfield(L, base, "what");
            lua_rawseti(L, mod + 1, call + 1);
            continue;
        }
        if (m_trace)
            std::fprintf(stderr, "scriptapi: %s\n", what.c_str());
        if (route > 0) {
            lua_getfield(L, mod, "handBack");
            lua_replace(L, base);
            lua_pushinteger(L, route);
            // Gives handBack the route, the function and then the arguments, hence n + 2. An error
            // is ignored, as a call with arbitrary arguments may well raise one.
            lua_insert(L, base + 1);
            Lua::WatchedPcall(L, n + 2, 0, 0);
        } else {
            lua_getfield(L, mod, "call");
            lua_replace(L, base);
            // A successful call leaves its results from base + 1 up, where the function stood, for
            // KeepResults to file; the error of a failed one is dropped by the settop below.
            if (Lua::WatchedPcall(L, n + 1, LUA_MULTRET, 0) == LUA_OK)
                KeepResults(base + 1, lua_gettop(L), function);
        }
        lua_settop(L, mod);
    }
    if (inFrame) {
        if (m_trace) {
            lua_pushcfunction(L, l_trace);
            lua_setfield(L, -2, "trace");
        }
        lua_getfield(L, mod, "callInFrame");
        // Puts callInFrame below the list, which becomes its one argument. The calls themselves
        // happen in RunFrame, so an error here is the mod's own and ends the run.
        lua_insert(L, -2);
        if (Lua::WatchedPcall(L, 1, 0, 0) != LUA_OK)
            Fail("the mod could not take the frame's calls");
        lua_settop(L, top);
        ScriptApiProgram::RunFrame();
    }
    lua_settop(L, top);
    if (handedBack)
        RunCallbacks(callbackFrame);
    // A script error that ended the program, as a mod's may, left delivery
    // half done; a new start would have none of it.
    if (ScriptApiProgram::TakeScriptEnd())
        LuaEvent::Clear();
    // Comes last, after the frame and the callbacks, so that what handed-back functions did to the
    // registrations is checked as well.
    if (m_gameState)
        CheckGameNames();
}
