// The scripts' module "Space": registration, the shared checks and the
// queries of the bodies.

#include "bindings/LuaSpace.h"

#include <cmath>
#include <vector>

#include "bindings/LuaBody.h"
#include "core/Random.h"
#include "galaxy/StarSystem.h"
#include "galaxy/SystemBody.h"
#include "game/Game.h"
#include "lua/LuaObject.h"
#include "lua/LuaRun.h"
#include "ship/ShipType.h"
#include "world/Body.h"
#include "world/Frame.h"
#include "world/Space.h"

namespace {

// The object-type filter at the index: 0 (no filter) for none.
int TypeFilter(lua_State* L, int index) {
    if (lua_isnoneornil(L, index))
        return 0;
    return LuaBody::LookupObjectType(L, index);
}

bool PassesFilter(const Body* body, int type) {
    // Zero is tested first, so IsType is never asked about the value that stands for no filter.
    return type == 0 || body->IsType(PhysicsObjectType(type));
}

int l_get_body(lua_State* L) {
    Space* space = LuaSpace::CheckSpace(L);
    const lua_Integer index = luaL_checkinteger(L, 1);
    const StarSystem* system = space->GetStarSystem();
    // The index is compared as a lua_Integer before it is narrowed to 32 bits, so a huge value
    // cannot wrap round to another body. Unset is kept out as well, being the mark for no index. A
    // refused index gives no value, not an error.
    if (!system || index < 0 || index >= lua_Integer(SystemPath::Unset))
        return 0;
    // The path is a local copy: only its body index is replaced, and the system's own path stays
    // as it is.
    SystemPath path = system->GetPath();
    path.bodyIndex = uint32_t(index);
    Body* body = space->FindBodyForPath(path);
    if (!body)
        return 0;
    LuaObject<Body>::PushToLua(L, body);
    return 1;
}

int l_get_num_bodies(lua_State* L) {
    lua_pushinteger(L, lua_Integer(LuaSpace::CheckSpace(L, "Game is not started!")->GetNumBodies()));
    return 1;
}

int l_get_bodies(lua_State* L) {
    Space* space = LuaSpace::CheckSpace(L);
    const int type = TypeFilter(L, 1);
    lua_newtable(L);
    // Only bodies that pass are counted, so the list has no holes: if the second of three is
    // filtered out, the others get keys 1 and 2.
    lua_Integer n = 0;
    for (Body* body : space->GetBodies()) {
        if (!PassesFilter(body, type))
            continue;
        LuaObject<Body>::PushToLua(L, body);
        lua_rawseti(L, -2, int(++n));
    }
    return 1;
}

int l_get_bodies_near(lua_State* L) {
    Space* space = LuaSpace::CheckSpace(L);
    Body* centre = LuaObject<Body>::CheckFromLua(L, 1);
    const double distance = luaL_checknumber(L, 2);
    const int type = TypeFilter(L, 3);
    // The candidates are copied out before anything is pushed: pushing runs
    // no engine code, but the list belongs to the finder.
    const std::vector<Body*> candidates = space->GetNearFinder().GetBodiesMaybeNear(centre, distance);
    lua_newtable(L);
    lua_Integer n = 0;
    for (Body* body : candidates) {
        // The finder's list is only a rough choice, so the true distance is tested here, in
        // squares to save a root. A body at exactly the distance is kept. The centre is not left
        // out by this test, as it lies 0 from itself.
        if (!PassesFilter(body, type) || body->GetPositionRelTo(centre).LengthSqr() > distance * distance)
            continue;
        LuaObject<Body>::PushToLua(L, body);
        lua_rawseti(L, -2, int(++n));
    }
    return 1;
}

int l_dbg_dump_frames(lua_State* L) {
    Space* space = LuaSpace::CheckSpace(L);
    // The number of arguments decides, not their value: even a false or nil passed in sets the
    // flag.
    space->DebugDumpFrames(lua_gettop(L) > 0);
    return 0;
}

// An attribute's error would end the program (attributes are read in a
// checked call): without a game it is nil.
int l_attr_root_system_body(lua_State* L) {
    // A null at one link is handed down the chain to the single test below.
    Space* space = Cv::game ? Cv::game->GetSpace() : nullptr;
    const Frame* root = space ? Frame::GetFrame(space->GetRootFrame()) : nullptr;
    SystemBody* body = root ? root->GetSystemBody() : nullptr;
    if (!body)
        lua_pushnil(L);
    else
        LuaObject<SystemBody>::PushToLua(L, body);
    return 1;
}

} // namespace

namespace LuaSpace {

Space* CheckSpace(lua_State* L, const char* noGame) {
    // luaL_error does not return, so the lines after this test may rely on a game and its Space.
    if (!Cv::game || !Cv::game->GetSpace())
        luaL_error(L, "%s", noGame);
    return Cv::game->GetSpace();
}

const ShipType* CheckShipType(lua_State* L, int index) {
    const char* id = luaL_checkstring(L, index);
    const ShipType* type = ShipType::FindDefinition(id);
    if (!type)
        luaL_error(L, "Unknown ship type '%s'", id);
    return type;
}

vector3d OrbitalVelocity(const SystemBody* body, const vector3d& position) {
    const double mass = body ? body->GetMassInKg() : 0.0;
    if (mass < 0.01)
        return vector3d(0.0);
    const vector3d n = position.Normalized();
    // u is a unit vector perpendicular to n. Close to the z axis the cross product shrinks towards
    // zero and gives no reliable direction, so the x axis is taken, which is perpendicular there
    // to within about 0.0014.
    const vector3d u =
        std::fabs(n.z) > 0.999999 ? vector3d(1, 0, 0) : n.Cross(vector3d(0, 0, 1)).Normalized();
    const double theta = Cv::rng.Double(0, 2 * M_PI);
    // u and n x u span the plane perpendicular to the position, so theta picks a heading in it: 0
    // gives u, a quarter turn gives n x u.
    const vector3d direction = u * std::cos(theta) + n.Cross(u) * std::sin(theta);
    return direction * std::sqrt(6.67428e-11 * mass / position.Length());
}

void Register(lua_State* L) {
    std::vector<luaL_Reg> functions = {
        {"GetBody", l_get_body},
        {"GetNumBodies", l_get_num_bodies},
        {"GetBodies", l_get_bodies},
        {"GetBodiesNear", l_get_bodies_near},
        {"DbgDumpFrames", l_dbg_dump_frames},
    };
    // Each family's table is copied up to its null name; the joined list gets one terminator,
    // added after the last function.
    for (const luaL_Reg* part : {SpawnFunctions(), MoveFunctions()})
        for (const luaL_Reg* f = part; f->name; ++f)
            functions.push_back(*f);
    functions.push_back({nullptr, nullptr});
    static const luaL_Reg attrs[] = {{"rootSystemBody", l_attr_root_system_body}, {nullptr, nullptr}};
    const int top = lua_gettop(L);
    Lua::GetOrCreateCoreImport(L, "Space");
    LuaObjectBase::CreateObject(functions.data(), attrs, nullptr);
    // The raw set takes the new object as the value, the entry below it as the key and the table
    // at -3; settop then drops what is left, so the caller's stack is unchanged.
    lua_rawset(L, -3);
    lua_settop(L, top);
}

} // namespace LuaSpace
