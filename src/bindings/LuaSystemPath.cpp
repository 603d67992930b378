/*
 * Exposes galaxy paths to Lua: scripts build or parse them, compare them, narrow them to a system
 * or sector, and resolve them to star systems, bodies and distances. Paths made here reach Lua
 * through PushPath, which keeps a weak registry table of live ones, so equal paths share one Lua
 * object. Functions that need a system test systemIndex against Unset before they ask the galaxy's
 * caches for anything. The serializer pair stores a path as a JSON array and rebuilds it through
 * the same PushPath.
 */
#include "bindings/LuaGalaxyClasses.h"

#include "galaxy/Galaxy.h"
#include "galaxy/GalaxyGenerator.h"
#include "galaxy/Sector.h"
#include "galaxy/StarSystem.h"
#include "galaxy/SystemPath.h"
#include "lua/LuaObject.h"
#include "lua/LuaRun.h"

#include <cstring>
#include <stdexcept>

template <>
const char* LuaObject<SystemPath>::s_type = "SystemPath";
template <>
const char* LuaObject<SystemPath>::s_inherit = nullptr;

namespace {

const SystemPath* CheckSystemPath(lua_State* L, int index) {
    return LuaObject<SystemPath>::CheckFromLua(L, index);
}

// The galaxy scripts resolve paths in: the running game's, which until a
// game exists is the process-wide galaxy.
RefCountedPtr<Galaxy> ScriptGalaxy(lua_State* L) {
    RefCountedPtr<Galaxy> galaxy = GalaxyGenerator::GetGalaxy();
    // The reference is empty when the error is raised, so none is left held if the raise skips the
    // destructors.
    if (!galaxy)
        luaL_error(L, "no galaxy to resolve the path in");
    return galaxy;
}

int l_path_new(lua_State* L) {
    const int32_t x = int32_t(luaL_checkinteger(L, 1));
    const int32_t y = int32_t(luaL_checkinteger(L, 2));
    const int32_t z = int32_t(luaL_checkinteger(L, 3));
    // The argument count decides what is set, so New(1,2,3) is a sector and New(1,2,3,0) a system.
    // An explicit nil in fourth or fifth place counts as given and fails the integer check.
    uint32_t si = SystemPath::Unset, bi = SystemPath::Unset;
    if (lua_gettop(L) > 3)
        si = uint32_t(luaL_checkinteger(L, 4));
    if (lua_gettop(L) > 4)
        bi = uint32_t(luaL_checkinteger(L, 5));
    LuaGalaxyClasses::PushPath(L, SystemPath(x, y, z, si, bi));
    return 1;
}

// Returns no value at all for text that does not parse. On success the path is narrowed to its
// sector before it is pushed, so a script never gets a system or body index from here.
int l_parse_string(lua_State* L) {
    const char* text = luaL_checkstring(L, 1);
    SystemPath path;
    bool parsed = true;
    try {
        path = SystemPath::Parse(text);
    } catch (const std::exception&) {
        // Out-of-range numbers are no path either.
        parsed = false;
    }
    if (!parsed)
        return 0;
    LuaGalaxyClasses::PushPath(L, path.SectorOnly());
    return 1;
}

int l_is_same_system(lua_State* L) {
    const SystemPath* a = CheckSystemPath(L, 1);
    const SystemPath* b = CheckSystemPath(L, 2);
    if (a->systemIndex == SystemPath::Unset)
        return luaL_error(L, "SystemPath:IsSameSystem() self argument does not refer to a system");
    if (b->systemIndex == SystemPath::Unset)
        return luaL_error(L, "SystemPath:IsSameSystem() argument #1 does not refer to a system");
    // Both sides are reduced to their system first, so two different bodies of one system compare
    // as the same.
    lua_pushboolean(L, a->SystemOnly() == b->SystemOnly());
    return 1;
}

int l_is_same_sector(lua_State* L) {
    const SystemPath* a = CheckSystemPath(L, 1);
    const SystemPath* b = CheckSystemPath(L, 2);
    lua_pushboolean(L, a->SectorOnly() == b->SectorOnly());
    return 1;
}

int l_system_only(lua_State* L) {
    const SystemPath* p = CheckSystemPath(L, 1);
    if (p->systemIndex == SystemPath::Unset)
        return luaL_error(L, "SystemPath:SystemOnly() self argument does not refer to a system");
    // A path that already names just a system is returned as the same Lua object. Cutting the
    // stack to one slot drops surplus arguments and leaves that object on top as the result.
    if (p->IsSystemPath()) {
        lua_settop(L, 1);
        return 1;
    }
    LuaGalaxyClasses::PushPath(L, p->SystemOnly());
    return 1;
}

int l_sector_only(lua_State* L) {
    const SystemPath* p = CheckSystemPath(L, 1);
    if (p->IsSectorPath()) {
        lua_settop(L, 1);
        return 1;
    }
    LuaGalaxyClasses::PushPath(L, p->SectorOnly());
    return 1;
}

int l_path_distance_to(lua_State* L) {
    const SystemPath* a = CheckSystemPath(L, 1);
    SystemPath b;
    // Argument 2 may be a path or a star system. A failed path lookup gives null without raising,
    // and then the StarSystem check raises for any other type.
    if (const SystemPath* p = LuaObject<SystemPath>::GetFromLua(L, 2))
        b = *p;
    else
        b = LuaObject<StarSystem>::CheckFromLua(L, 2)->GetPath();
    if (a->systemIndex == SystemPath::Unset)
        return luaL_error(L, "SystemPath:DistanceTo() self argument does not refer to a system");
    if (b.systemIndex == SystemPath::Unset)
        return luaL_error(L, "SystemPath:DistanceTo() argument #1 does not refer to a system");
    lua_pushnumber(L, LuaGalaxyClasses::Distance(L, *ScriptGalaxy(L), *a, b));
    return 1;
}

int l_path_get_star_system(lua_State* L) {
    const SystemPath* p = CheckSystemPath(L, 1);
    if (p->systemIndex == SystemPath::Unset)
        return luaL_error(L, "SystemPath:GetStarSystem() self argument does not refer to a system");
    RefCountedPtr<StarSystem> system = ScriptGalaxy(L)->GetStarSystemCache().GetOrGenerate(p->SystemOnly());
    // A failed push returns -1 instead of raising here, so that the system reference is released
    // by its destructor first. The RaisePushedError wrapper in RegisterClass deals with the -1, so
    // this function must not be registered without it.
    return LuaGalaxyClasses::PushProtected(L, system.Get()) ? 1 : -1;
}

int l_path_get_system_body(lua_State* L) {
    const SystemPath* p = CheckSystemPath(L, 1);
    if (p->systemIndex == SystemPath::Unset)
        return luaL_error(L, "Path <%d,%d,%d> does not name a system or body", p->sectorX, p->sectorY,
                          p->sectorZ);
    RefCountedPtr<StarSystem> system = ScriptGalaxy(L)->GetStarSystemCache().GetOrGenerate(p->SystemOnly());
    if (!system)
        return luaL_error(L, "Path <%d,%d,%d : %d> does not name a system", p->sectorX, p->sectorY,
                          p->sectorZ, int(p->systemIndex));
    // Valid indices run from 0 to the body count less one: with 12 bodies, 11 passes and 12 is
    // refused.
    if (p->bodyIndex == SystemPath::Unset || p->bodyIndex >= system->GetBodies().size()) {
        // The message is put together by hand because luaL_error would leave while the system is
        // still held. The name is read into the Lua string first, then the reference is dropped,
        // then the error raised; luaL_where supplies the position prefix that luaL_error would
        // add.
        luaL_where(L, 1);
        lua_pushfstring(L, "Path <%d,%d,%d : %d ('%s')> does not name a body", p->sectorX, p->sectorY,
                        p->sectorZ, int(p->systemIndex), system->GetName().c_str());
        lua_concat(L, 2);
        system.Reset();
        return lua_error(L);
    }
    return LuaGalaxyClasses::PushProtected(L, system->GetBodies()[p->bodyIndex].Get()) ? 1 : -1;
}

int l_is_system_path(lua_State* L) {
    lua_pushboolean(L, CheckSystemPath(L, 1)->IsSystemPath());
    return 1;
}

int l_is_sector_path(lua_State* L) {
    lua_pushboolean(L, CheckSystemPath(L, 1)->IsSectorPath());
    return 1;
}

int l_is_body_path(lua_State* L) {
    lua_pushboolean(L, CheckSystemPath(L, 1)->IsBodyPath());
    return 1;
}

// Scripts see an unset index as nil, not as the sentinel number.
void PushIndex(lua_State* L, uint32_t index) {
    if (index == SystemPath::Unset)
        lua_pushnil(L);
    else
        lua_pushinteger(L, lua_Integer(index));
}

int l_attr_sector_x(lua_State* L) {
    lua_pushinteger(L, CheckSystemPath(L, 1)->sectorX);
    return 1;
}

int l_attr_sector_y(lua_State* L) {
    lua_pushinteger(L, CheckSystemPath(L, 1)->sectorY);
    return 1;
}

int l_attr_sector_z(lua_State* L) {
    lua_pushinteger(L, CheckSystemPath(L, 1)->sectorZ);
    return 1;
}

int l_attr_system_index(lua_State* L) {
    PushIndex(L, CheckSystemPath(L, 1)->systemIndex);
    return 1;
}

int l_attr_body_index(lua_State* L) {
    PushIndex(L, CheckSystemPath(L, 1)->bodyIndex);
    return 1;
}

// The form shows the depth of the path: "<1,-2,0>" for a sector, "<1,-2,0 : 3>" for a system,
// "<1,-2,0 : 3, 7>" for a body.
int l_tostring(lua_State* L) {
    const SystemPath* p = CheckSystemPath(L, 1);
    if (p->IsSectorPath())
        lua_pushfstring(L, "<%d,%d,%d>", p->sectorX, p->sectorY, p->sectorZ);
    else if (p->IsSystemPath())
        lua_pushfstring(L, "<%d,%d,%d : %d>", p->sectorX, p->sectorY, p->sectorZ, int(p->systemIndex));
    else
        lua_pushfstring(L, "<%d,%d,%d : %d, %d>", p->sectorX, p->sectorY, p->sectorZ, int(p->systemIndex),
                        int(p->bodyIndex));
    return 1;
}

// Reads the value on top of the stack and leaves it there. Five numbers are always written, with
// unset indices stored as their sentinel value, so sector and system paths come back unchanged.
bool Serialize(lua_State* L, nlohmann::json& out) {
    const SystemPath* p = LuaObject<SystemPath>::GetFromLua(L, -1);
    if (!p)
        return false;
    out = nlohmann::json::array({p->sectorX, p->sectorY, p->sectorZ, p->systemIndex, p->bodyIndex});
    return true;
}

bool Deserialize(lua_State* L, const nlohmann::json& in) {
    // Arrays of three or four numbers are accepted too; the indices they lack stay as the
    // three-argument constructor leaves them. On false nothing has been pushed.
    if (!in.is_array() || in.size() < 3 || in.size() > 5)
        return false;
    for (const nlohmann::json& e : in)
        if (!e.is_number_integer())
            return false;
    // Reads through 64 bits, since coordinates are signed and indices unsigned: an index of
    // 4294967295 would not fit int32_t but survives here until its cast to uint32_t.
    auto field = [&](size_t i) {
        return in[i].is_number_unsigned() ? int64_t(in[i].get<uint64_t>()) : in[i].get<int64_t>();
    };
    SystemPath path(int32_t(field(0)), int32_t(field(1)), int32_t(field(2)));
    if (in.size() > 3)
        path.systemIndex = uint32_t(field(3));
    if (in.size() > 4)
        path.bodyIndex = uint32_t(field(4));
    LuaGalaxyClasses::PushPath(L, path);
    return true;
}

} // namespace

// Pushes exactly one value, the shared object for this path. As equal live paths are the same
// object, scripts can use them as table keys and compare them by identity.
void LuaGalaxyClasses::PushPath(lua_State* L, const SystemPath& path) {
    // Zero means the table was just created, so the metatable is set once. Weak values let a path
    // be collected when nothing else refers to it; strong ones would keep each path ever pushed.
    if (luaL_getsubtable(L, LUA_REGISTRYINDEX, "SystemPaths") == 0) {
        lua_newtable(L);
        lua_pushstring(L, "v");
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
    }
    char key[20];
    // The key is the raw bytes of the five fields, 12 + 4 + 4 = 20. It can contain zero bytes,
    // hence lua_pushlstring with an explicit length.
    const int32_t s[3] = {path.sectorX, path.sectorY, path.sectorZ};
    std::memcpy(key, s, 12);
    std::memcpy(key + 12, &path.systemIndex, 4);
    std::memcpy(key + 16, &path.bodyIndex, 4);
    lua_pushlstring(L, key, sizeof(key));
    lua_rawget(L, -2);
    if (!lua_isnil(L, -1)) {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    LuaObject<SystemPath>::PushToLua(L, path);
    // The stack is now table, path. Pushing the key and a second reference to the path puts the
    // table at -4 for lua_rawset, and the final remove leaves only the path.
    lua_pushlstring(L, key, sizeof(key));
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
    lua_remove(L, -2);
}

double LuaGalaxyClasses::Distance(lua_State* L, Galaxy& galaxy, const SystemPath& a, const SystemPath& b) {
    RefCountedPtr<const Sector> sa = galaxy.GetSectorCache().GetOrGenerate(a);
    RefCountedPtr<const Sector> sb = galaxy.GetSectorCache().GetOrGenerate(b);
    // The indices are used on the sectors' system lists below, so they are checked here. Both
    // sector references are dropped before the raise, which may not run destructors.
    if (a.systemIndex >= sa->systems.size() || b.systemIndex >= sb->systems.size()) {
        sa.Reset();
        sb.Reset();
        luaL_error(L, "path does not name a system of its sector");
    }
    return Sector::SystemDistance(sa, a.systemIndex, sb, b.systemIndex);
}

template <>
void LuaObject<SystemPath>::RegisterClass() {
    // New and ParseString take no path as first argument, so scripts call them with a dot. The two
    // functions that can return -1 are the ones wrapped in RaisePushedError.
    static const luaL_Reg methods[] = {
        {"New", l_path_new},
        {"ParseString", l_parse_string},
        {"IsSameSystem", l_is_same_system},
        {"IsSameSector", l_is_same_sector},
        {"SystemOnly", l_system_only},
        {"SectorOnly", l_sector_only},
        {"DistanceTo", l_path_distance_to},
        {"GetStarSystem", Lua::RaisePushedError<l_path_get_star_system>},
        {"GetSystemBody", Lua::RaisePushedError<l_path_get_system_body>},
        {"IsSystemPath", l_is_system_path},
        {"IsSectorPath", l_is_sector_path},
        {"IsBodyPath", l_is_body_path},
        {nullptr, nullptr},
    };
    static const luaL_Reg attrs[] = {
        {"sectorX", l_attr_sector_x},         {"sectorY", l_attr_sector_y},     {"sectorZ", l_attr_sector_z},
        {"systemIndex", l_attr_system_index}, {"bodyIndex", l_attr_body_index}, {nullptr, nullptr},
    };
    static const luaL_Reg metamethods[] = {
        {"__tostring", l_tostring},
        {nullptr, nullptr},
    };
    CreateClass(s_type, nullptr, methods, attrs, metamethods);
    RegisterSerializer(s_type, {Serialize, Deserialize});
}
