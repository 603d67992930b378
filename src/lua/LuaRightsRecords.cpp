/*
 * Holds what the rights checks know about functions, tables and chunks, in the Lua registry and so
 * separately for each state. MarkCarrier records which function a carrier stands for, and
 * SetCarrierOf the way back, so that ToKnownCarrier finds an existing carrier before a caller
 * makes another. Whether a script is the game's is read from the mark that ChunkName puts in front
 * of its chunk name. Views are userdata that hold their table as user value and are recognised by
 * one shared metatable, which has to be set before the first view is made.
 */
#include "lua/LuaRightsRecords.h"

#include <cstring>
#include <new>

namespace {

// The mark of the game's chunk names.
const char GAME_MARK[] = "@[T] ";
// sizeof counts the terminating zero too: 6 - 1 = 5 characters.
constexpr size_t kGameMarkLength = sizeof(GAME_MARK) - 1;

// Registry keys (weak keys): carrier -> the function it stands for; carrier
// -> its name; function -> its carrier; carrier -> where a mod last handed
// it to the game; table -> the view mods get of it.
const char ORIGINALS[] = "CarrierOriginals";
const char NAMES[] = "CarrierNames";
const char CARRIERS[] = "Carriers";
const char HAND_OVERS[] = "CarrierHandOvers";
const char VIEWS[] = "SharedTableViews";
// The views' metatable.
const char VIEW_META[] = "SharedTableView";
// The state's CFunctionRecords, a userdata.
const char C_FUNCTIONS[] = "RightsCFunctions";

// Pushes the registry's table of that key, found by the key's address (which
// needs no hashing of its text), made when missing.
void PushRegistryTable(lua_State* L, const char* key, bool weakKeys) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, key);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    // With weak keys Lua keeps a value only while its key is reachable from elsewhere, so a view
    // that refers back to its own table does not keep the pair alive. Light C functions are not
    // collected, so entries under them stay.
    if (weakKeys) {
        lua_createtable(L, 0, 1);
        lua_pushliteral(L, "k");
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
    }
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, key);
}

int l_free_c_functions(lua_State* L) {
    // Lua frees the userdata's memory itself but knows nothing of C++ members, so only the
    // destructor is run here.
    static_cast<LuaRightsRecords::CFunctionRecords*>(lua_touserdata(L, 1))->~CFunctionRecords();
    return 0;
}

// Pushes the entry of the value at index in the registry table `table`.
void PushRecord(lua_State* L, const char* table, int index) {
    index = lua_absindex(L, index);
    LuaRightsRecords::PushWeakKeyed(L, table);
    lua_pushvalue(L, index);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

void SetRecord(lua_State* L, const char* table, int key, int value) {
    // Both indices are resolved before the table is pushed: with seven values on the stack, -2 and
    // -1 become 6 and 7.
    key = lua_absindex(L, key);
    value = lua_absindex(L, value);
    LuaRightsRecords::PushWeakKeyed(L, table);
    lua_pushvalue(L, key);
    lua_pushvalue(L, value);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

} // namespace

namespace LuaRightsRecords {

CFunctionRecords& CFunctions(lua_State* L) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, C_FUNCTIONS);
    // Null for the nil found on the first call, which is how a missing record is noticed.
    auto* records = static_cast<CFunctionRecords*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (records)
        return *records;
    // Built before the metatable is attached, so the finalizer can only meet a constructed object.
    records = new (lua_newuserdata(L, sizeof(CFunctionRecords))) CFunctionRecords();
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, l_free_c_functions);
    // Has to be in the metatable before lua_setmetatable, which is when Lua marks the userdata for
    // finalization.
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_rawsetp(L, LUA_REGISTRYINDEX, C_FUNCTIONS);
    return *records;
}

void PushWeakKeyed(lua_State* L, const char* key) {
    PushRegistryTable(L, key, true);
}

void PushKept(lua_State* L, const char* key) {
    PushRegistryTable(L, key, false);
}

// For "a.lua" the game's name is "@[T] a.lua" and a mod's "@a.lua"; the leading "@" tells Lua that
// the chunk came from a file.
std::string ChunkName(const std::string& path, bool game) {
    if (game)
        return GAME_MARK + path;
    // A mod's file whose path looks like the mark gets a "./", so that its
    // name can never pass for the game's.
    if (path.compare(0, 3, "[T]") == 0)
        return "@./" + path;
    return "@" + path;
}

bool IsGameSource(const char* source) {
    return source && std::strncmp(source, GAME_MARK, kGameMarkLength) == 0;
}

// Answers a pointer into the source itself, valid only as long as that text: "@[T] a.lua" and
// "@a.lua" both give "a.lua", and a source without "@" gives null.
const char* SourcePath(const char* source) {
    if (IsGameSource(source))
        return source + kGameMarkLength;
    return source && source[0] == '@' ? source + 1 : nullptr;
}

bool IsModFunction(lua_State* L, int index) {
    lua_Debug ar;
    // With ">" lua_getinfo pops the function it examines, so it is given a copy.
    lua_pushvalue(L, index);
    lua_getinfo(L, ">S", &ar);
    // A chunk whose source lacks the "@", such as one loaded from a plain string, counts as
    // neither a mod's nor the game's here.
    return std::strcmp(ar.what, "C") != 0 && ar.source && ar.source[0] == '@' && !IsGameSource(ar.source);
}

bool RunsCarrier(lua_State* L, lua_Debug& ar) {
    // ar must come from lua_getstack on this same thread; "f" pushes the running function, which
    // is popped below.
    if (!lua_getinfo(L, "f", &ar))
        return false;
    const bool carrier = IsCarrier(L, -1);
    lua_pop(L, 1);
    return carrier;
}

void MarkCarrier(lua_State* L, int carrier, int original, const std::string& name) {
    carrier = lua_absindex(L, carrier);
    CFunctions(L).carrierCode.insert(lua_tocfunction(L, carrier));
    // The original's index may be relative, so it is used while the stack is still as the caller
    // left it, before the name is pushed.
    SetRecord(L, ORIGINALS, carrier, original);
    lua_pushlstring(L, name.data(), name.size());
    SetRecord(L, NAMES, carrier, -1);
    lua_pop(L, 1);
}

bool IsCarrier(lua_State* L, int index) {
    // A cheap test that turns away most C functions without a table lookup. The code pointer alone
    // does not decide: a carrier of a C function without upvalues runs the same code as its
    // original, and only the record below tells the two apart.
    if (!lua_iscfunction(L, index) || !CFunctions(L).carrierCode.count(lua_tocfunction(L, index)))
        return false;
    PushRecord(L, ORIGINALS, index);
    const bool carrier = !lua_isnil(L, -1);
    lua_pop(L, 1);
    return carrier;
}

void PushCarrierName(lua_State* L, int index) {
    PushRecord(L, NAMES, index);
}

bool ToKnownCarrier(lua_State* L) {
    PushRecord(L, CARRIERS, -1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    // The carrier takes the function's place, so the stack height is the same whether or not one
    // was found.
    lua_replace(L, -2);
    return true;
}

void SetCarrierOf(lua_State* L, int original, int carrier) {
    SetRecord(L, CARRIERS, original, carrier);
}

void SetHandOverPlace(lua_State* L, int carrier, const std::string& place) {
    carrier = lua_absindex(L, carrier);
    lua_pushlstring(L, place.data(), place.size());
    SetRecord(L, HAND_OVERS, carrier, -1);
    lua_pop(L, 1);
}

void PushHandOverPlace(lua_State* L, int carrier) {
    PushRecord(L, HAND_OVERS, carrier);
}

void ToOriginal(lua_State* L) {
    if (!lua_iscfunction(L, -1))
        return;
    PushRecord(L, ORIGINALS, -1);
    if (lua_isnil(L, -1))
        lua_pop(L, 1);
    else
        lua_replace(L, -2);
}

void PushNewView(lua_State* L, int table, ViewKind kind) {
    table = lua_absindex(L, table);
    *static_cast<ViewKind*>(lua_newuserdata(L, sizeof(ViewKind))) = kind;
    lua_pushvalue(L, table);
    // The user value keeps the table alive for as long as the view exists.
    lua_setuservalue(L, -2);
    PushViewMetatable(L);
    if (!lua_istable(L, -1))
        luaL_error(L, "a view was asked for before views were opened");
    lua_setmetatable(L, -2);
}

// One view is kept per table, so a table handed out twice gives the same userdata and the two
// compare equal.
void PushView(lua_State* L, int table) {
    table = lua_absindex(L, table);
    PushWeakKeyed(L, VIEWS);
    lua_pushvalue(L, table);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        PushNewView(L, table, ViewKind::Mod);
        lua_pushvalue(L, table);
        lua_pushvalue(L, -2);
        // The stack holds the records table, the view, then key and value, so the table is at -4;
        // the view stays on top as the result.
        lua_rawset(L, -4);
    }
    lua_remove(L, -2);
}

void PushViewMetatable(lua_State* L) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, VIEW_META);
}

void SetViewMetatable(lua_State* L, int index) {
    lua_pushvalue(L, index);
    lua_rawsetp(L, LUA_REGISTRYINDEX, VIEW_META);
}

const ViewKind* ViewKindAt(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index))
        return nullptr;
    PushViewMetatable(L);
    // Before the metatable is set this compares with nil, so no userdata passes for a view.
    const bool view = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return view ? static_cast<const ViewKind*>(lua_touserdata(L, index)) : nullptr;
}

// Pushes only when it answers true, so the caller has nothing to pop otherwise.
bool PushViewed(lua_State* L, int index) {
    if (!ViewKindAt(L, index))
        return false;
    lua_getuservalue(L, index);
    return true;
}

bool PushReadOnlySource(lua_State* L, int index) {
    const ViewKind* kind = ViewKindAt(L, index);
    // An ordinary mod view is left alone; for a read-only one the caller gets the table beneath,
    // and so can make a mod view of that instead of a view of a view.
    if (!kind || *kind != ViewKind::ReadOnly)
        return false;
    lua_getuservalue(L, index);
    return true;
}

} // namespace LuaRightsRecords
