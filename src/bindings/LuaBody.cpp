/*
 * Gives scripts their view of the world's bodies: position, velocity, altitude and type queries,
 * setters for motion, and components looked up by name. The bound functions take their body from
 * stack index 1 through a checked conversion and push their results. Register builds the base
 * class, the serializer entries and the object-type constants, while CargoBody and Star are
 * registered by calls of their own. A saved body is only its index in the current Space; loading
 * turns that index back into a body and hands it to PushByType, which picks the script class.
 */
#include "bindings/LuaBody.h"

#include <cmath>

#include "bindings/LuaBodyClasses.h"
#include "bindings/LuaFiniteArgs.h"
#include "bindings/LuaGalaxyClasses.h"
#include "core/EnumStrings.h"
#include "galaxy/SystemBody.h"
#include "game/ui/BodyImportance.h"
#include "lua/LuaConstants.h"
#include "lua/LuaObject.h"
#include "lua/LuaVector3.h"
#include "ui/LuaFlags.h"
#include "world/BodyComponentDB.h"
#include "world/CargoBody.h"
#include "world/Frame.h"
#include "world/ModelBody.h"
#include "world/Space.h"
#include "world/Star.h"
#include "world/TerrainBody.h"
#include "world/WorldGame.h"

template <>
const char* LuaObject<ModelBody>::s_type = "ModelBody";
template <>
const char* LuaObject<ModelBody>::s_inherit = "Body";
template <>
const char* LuaObject<CargoBody>::s_type = "CargoBody";
// The parent is ModelBody and not Body, so the chain runs from CargoBody through ModelBody to
// Body.
template <>
const char* LuaObject<CargoBody>::s_inherit = "ModelBody";
template <>
const char* LuaObject<Star>::s_type = "Star";
template <>
const char* LuaObject<Star>::s_inherit = "Body";

namespace {

// One object serves whichever Lua state is current, which is why Register detaches it before
// attaching it again. OBJECT_DYNAMICBODY has no entry here; scripts ask about it through
// IsDynamic.
LuaFlags<int> s_objectTypes(LuaFlags<int>::ENUM,
                            {
                                {"Body", OBJECT_BODY, OBJECT_BODY},
                                {"ModelBody", OBJECT_MODELBODY, OBJECT_MODELBODY},
                                {"Ship", OBJECT_SHIP, OBJECT_SHIP},
                                {"Player", OBJECT_PLAYER, OBJECT_PLAYER},
                                {"SpaceStation", OBJECT_SPACESTATION, OBJECT_SPACESTATION},
                                {"TerrainBody", OBJECT_TERRAINBODY, OBJECT_TERRAINBODY},
                                {"Planet", OBJECT_PLANET, OBJECT_PLANET},
                                {"Star", OBJECT_STAR, OBJECT_STAR},
                                {"CargoBody", OBJECT_CARGOBODY, OBJECT_CARGOBODY},
                                {"Projectile", OBJECT_PROJECTILE, OBJECT_PROJECTILE},
                                {"Missile", OBJECT_MISSILE, OBJECT_MISSILE},
                                {"HyperspaceCloud", OBJECT_HYPERSPACECLOUD, OBJECT_HYPERSPACECLOUD},
                            });

Body* BodySelf(lua_State* L) {
    return LuaObject<Body>::CheckFromLua(L, 1);
}

Body* Other(lua_State* L, int index) {
    return LuaObject<Body>::CheckFromLua(L, index);
}

// A missing or nil argument leaves the choice to DEFAULT and is not treated as false. By Lua's
// truth rules the number 0 counts as true, so it selects ABOVE_TERRAIN.
AltitudeType TerrainFlag(lua_State* L, int index) {
    if (lua_isnoneornil(L, index))
        return AltitudeType::DEFAULT;
    return lua_toboolean(L, index) ? AltitudeType::ABOVE_TERRAIN : AltitudeType::SEA_LEVEL;
}

// A body without a system body answers false for whatever type is asked.
bool HasSystemBodyType(const Body* b, SystemBodyType::BodyType type) {
    const SystemBody* s = b->GetSystemBody();
    return s && s->type == type;
}

// Looks for a C++ component pool of that name first, and then in the Lua table kept as the
// userdata's user value. A pool without a Lua interface falls through to the table, but
// l_set_component refuses pool names, so scripts cannot have stored anything there through it.
int l_get_component(lua_State* L) {
    Body* b = BodySelf(L);
    const char* name = luaL_checkstring(L, 2);
    BodyComponentDB::PoolBase* pool = BodyComponentDB::GetPoolBase(name);
    if (pool && pool->luaInterface) {
        // A body without the component has none to give.
        if (!(b->GetComponentBits() & (uint64_t(1) << (pool->index % 64)))) {
            lua_pushnil(L);
            return 1;
        }
        // The interface is given no Lua state, and the return of 1 relies on it pushing exactly
        // one value.
        pool->luaInterface->PushToLua(b);
        return 1;
    }
    // The reserved key reads as nil even if the table holds it, matching the refusal in
    // l_set_component.
    if (std::string_view(name) == "__properties") {
        lua_pushnil(L);
        return 1;
    }
    // The table is created by the first SetComponent, so a body that never had a Lua component may
    // have no table here.
    lua_getuservalue(L, 1);
    if (!lua_istable(L, -1)) {
        lua_pushnil(L);
        return 1;
    }
    // The raw read bypasses metamethods and yields nil for a name that was not set.
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    return 1;
}

// Stores a table under the name in the userdata's user value, or removes the entry when given nil.
// The result of BodySelf is dropped, but the call is needed: it raises an error for a wrong first
// argument before the user value is touched.
int l_set_component(lua_State* L) {
    BodySelf(L);
    const char* name = luaL_checkstring(L, 2);
    // C++ names are refused whether or not the pool has a Lua interface; otherwise a stored table
    // could be hidden behind the pool in l_get_component.
    if (BodyComponentDB::GetPoolBase(name))
        return luaL_error(L, "Cannot set C++ body component '%s' to a lua value.", name);
    if (std::string_view(name) == "__properties")
        return luaL_error(L, "'__properties' is a reserved name and cannot be used as a component.");
    // The count tells a forgotten argument from an explicit nil: SetComponent("x") is an error,
    // while SetComponent("x", nil) clears the entry.
    if (lua_gettop(L) < 3 || !(lua_isnil(L, 3) || lua_istable(L, 3)))
        return luaL_error(L, "Cannot set body component '%s' to non-table value.", name);
    lua_getuservalue(L, 1);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        // lua_setuservalue pops its operand, so a copy is given away and the new table stays on
        // top for the write below.
        lua_pushvalue(L, -1);
        lua_setuservalue(L, 1);
    }
    // With key and value pushed, the table lies at -3. Assigning nil to a key removes it.
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_rawset(L, -3);
    return 0;
}

int l_is_dynamic(lua_State* L) {
    lua_pushboolean(L, BodySelf(L)->IsType(OBJECT_DYNAMICBODY));
    return 1;
}

// Both bodies must be in space before their relative position is asked for. The messages count the
// receiver as argument 1.
int l_body_distance_to(lua_State* L) {
    Body* b = BodySelf(L);
    Body* other = Other(L, 2);
    if (!b->IsInSpace())
        return luaL_error(L, "Body:DistanceTo() arg #1 is not in space (probably a ship in hyperspace)");
    if (!other->IsInSpace())
        return luaL_error(L, "Body:DistanceTo() arg #2 is not in space (probably a ship in hyperspace)");
    lua_pushnumber(L, b->GetPositionRelTo(other).Length());
    return 1;
}

// Gives latitude, longitude and altitude over the body at the centre of the receiver's frame, with
// angles in radians. Callers get a single nil, not three, when the receiver is not dynamic or its
// frame is missing or has no body.
int l_body_get_ground_position(lua_State* L) {
    Body* b = BodySelf(L);
    const AltitudeType type = TerrainFlag(L, 2);
    const Frame* f = Frame::GetFrame(b->GetFrame());
    if (!b->IsType(OBJECT_DYNAMICBODY) || !f || !f->GetBody()) {
        lua_pushnil(L);
        return 1;
    }
    const Body* frameBody = f->GetBody();
    const vector3d p = b->GetPositionRelTo(frameBody);
    // Latitude is the angle above the xz plane, with y as the polar axis: p = (0, 1, 1) gives
    // atan2(1, 1), about 0.785. Over a pole the horizontal part is 0 and atan2 still gives a
    // quarter turn, where a plain division would fail.
    lua_pushnumber(L, std::atan2(p.y, std::sqrt(p.x * p.x + p.z * p.z)));
    // Longitude is measured from +z towards +x, so p = (1, 0, 0) gives about 1.571.
    lua_pushnumber(L, std::atan2(p.x, p.z));
    lua_pushnumber(L, b->GetAltitudeRelTo(frameBody, type));
    return 3;
}

int l_find_nearest_to(lua_State* L) {
    Body* b = BodySelf(L);
    // The constant is resolved before the Space is looked up, so a bad type argument is dealt with
    // even when there is no Space.
    const auto type = PhysicsObjectType(LuaConstants::GetConstantFromArg(L, "PhysicsObjectType", 2));
    Space* space = World::CurrentSpace();
    LuaObject<Body>::PushToLua(L, space ? space->FindNearestTo(b, type) : nullptr);
    return 1;
}

int l_get_velocity_rel_to(lua_State* L) {
    Body* b = BodySelf(L);
    LuaVector3::PushToLua(L, b->GetVelocityRelTo(Other(L, 2)));
    return 1;
}

int l_get_position_rel_to(lua_State* L) {
    Body* b = BodySelf(L);
    LuaVector3::PushToLua(L, b->GetPositionRelTo(Other(L, 2)));
    return 1;
}

// The receiver is the body whose height is measured and argument 2 is the reference; the optional
// argument 3 is read by TerrainFlag.
int l_get_altitude_rel_to(lua_State* L) {
    Body* b = BodySelf(L);
    Body* other = Other(L, 2);
    lua_pushnumber(L, b->GetAltitudeRelTo(other, TerrainFlag(L, 3)));
    return 1;
}

int l_get_phys_radius(lua_State* L) {
    lua_pushnumber(L, BodySelf(L)->GetPhysRadius());
    return 1;
}

// The receiver is the planet and argument 2 is the body whose distance selects the point in the
// atmosphere. A receiver that is not a planet gives no values at all.
int l_get_atmospheric_state(lua_State* L) {
    Body* b = BodySelf(L);
    Body* other = Other(L, 2);
    if (!b->IsType(OBJECT_PLANET))
        return 0;
    double pressure = 0, density = 0;
    // The type check above is what makes the downcast valid. The distance passed is the one
    // between the two bodies' positions, not a height above the ground.
    static_cast<TerrainBody*>(b)->GetAtmosphericState(other->GetPositionRelTo(b).Length(), pressure, density);
    lua_pushnumber(L, pressure);
    lua_pushnumber(L, density);
    return 2;
}

int l_get_label(lua_State* L) {
    const std::string& label = BodySelf(L)->GetLabel();
    lua_pushlstring(L, label.data(), label.size());
    return 1;
}

int l_is_more_important_than(lua_State* L) {
    Body* b = BodySelf(L);
    Body* other = Other(L, 2);
    // A body is not more important than itself; the comparison is skipped in that case.
    lua_pushboolean(L, b != other && CvGui::IsMoreImportantThan(b, other));
    return 1;
}

// A moon is a rocky body that is not a primary planet, so other super types answer false, as does
// a body without a system body.
int l_is_moon(lua_State* L) {
    const SystemBody* s = BodySelf(L)->GetSystemBody();
    lua_pushboolean(L, s && s->GetSuperType() == SUPERTYPE_ROCKY_PLANET && !s->IsPrimaryPlanet());
    return 1;
}

// Decides by the system body's place in its system and not by the object's type, unlike the
// l_is_type checks.
int l_is_planet(lua_State* L) {
    const SystemBody* s = BodySelf(L)->GetSystemBody();
    lua_pushboolean(L, s && s->IsPrimaryPlanet());
    return 1;
}

// Compares the exact type, where IsType is used elsewhere to ask about a wider kind. A body whose
// type is OBJECT_PLAYER therefore answers false to IsShip.
template <PhysicsObjectType T>
int l_is_type(lua_State* L) {
    lua_pushboolean(L, BodySelf(L)->GetType() == T);
    return 1;
}

// Serves the orbital and surface station queries, which depend on the system body, whereas
// IsStation depends on the object type.
template <SystemBodyType::BodyType T>
int l_has_system_body_type(lua_State* L) {
    lua_pushboolean(L, HasSystemBodyType(BodySelf(L), T));
    return 1;
}

int l_body_get_system_body(lua_State* L) {
    LuaObject<SystemBody>::PushToLua(L, BodySelf(L)->GetSystemBody());
    return 1;
}

int l_body_get_velocity(lua_State* L) {
    LuaVector3::PushToLua(L, BodySelf(L)->GetVelocity());
    return 1;
}

int l_set_velocity(lua_State* L) {
    Body* b = BodySelf(L);
    // The vector is checked before the setter runs, so a refused argument leaves the velocity as
    // it was.
    b->SetVelocity(LuaFiniteArgs::CheckVector(L, 2, "velocity"));
    return 0;
}

int l_set_ang_velocity(lua_State* L) {
    Body* b = BodySelf(L);
    b->SetAngVelocity(LuaFiniteArgs::CheckVector(L, 2, "angular velocity"));
    return 0;
}

// Like the path, type and superType attributes, this returns no value for a body without a system
// body, instead of pushing nil.
int a_body_seed(lua_State* L) {
    const SystemBody* s = BodySelf(L)->GetSystemBody();
    if (!s)
        return 0;
    lua_pushnumber(L, s->seed);
    return 1;
}

int a_body_path(lua_State* L) {
    const SystemBody* s = BodySelf(L)->GetSystemBody();
    if (!s)
        return 0;
    LuaGalaxyClasses::PushPath(L, s->GetPath());
    return 1;
}

int a_body_type(lua_State* L) {
    const SystemBody* s = BodySelf(L)->GetSystemBody();
    if (!s)
        return 0;
    lua_pushstring(L, EnumStrings::GetString("BodyType", s->type));
    return 1;
}

int a_body_super_type(lua_State* L) {
    const SystemBody* s = BodySelf(L)->GetSystemBody();
    if (!s)
        return 0;
    lua_pushstring(L, EnumStrings::GetString("BodySuperType", s->GetSuperType()));
    return 1;
}

// Limited to dynamic bodies with a valid frame; for others no value is returned.
int a_frame_body(lua_State* L) {
    Body* b = BodySelf(L);
    const Frame* f = Frame::GetFrame(b->GetFrame());
    if (!b->IsType(OBJECT_DYNAMICBODY) || !f)
        return 0;
    LuaObject<Body>::PushToLua(L, f->GetBody());
    return 1;
}

int a_frame_rotating(lua_State* L) {
    Body* b = BodySelf(L);
    const Frame* f = Frame::GetFrame(b->GetFrame());
    if (!b->IsType(OBJECT_DYNAMICBODY) || !f)
        return 0;
    lua_pushboolean(L, f->IsRotFrame());
    return 1;
}

// Writes the value on top of the stack as a bare index. The number has meaning only against a
// Space that numbers its bodies the same way, and without a current Space nothing can be written.
bool SerializeBody(lua_State* L, nlohmann::json& out) {
    Body* b = LuaObject<Body>::GetFromLua(L, -1);
    Space* space = World::CurrentSpace();
    if (!b || !space)
        return false;
    out = uint64_t(space->GetIndexForBody(b));
    return true;
}

// The current Space must already hold its bodies when this runs, since the index is resolved at
// once. No class is stored with it, so PushByType chooses the class anew.
bool DeserializeBody(lua_State* L, const nlohmann::json& in) {
    if (!in.is_number_integer())
        return false;
    Space* space = World::CurrentSpace();
    Body* b = space ? space->GetBodyByIndex(uint32_t(in.get<int64_t>())) : nullptr;
    // An index that names no body resolves to nothing.
    if (!b)
        return false;
    return LuaBody::PushByType(L, b);
}

// Makes a class with no members of its own, which leaves it the inherited ones and a promotion.
template <typename T>
void RegisterSubclass() {
    LuaObject<T>::CreateClassWithPromotion(nullptr, nullptr);
}

} // namespace

template <>
void LuaObject<Body>::RegisterClass() {
    static const luaL_Reg methods[] = {
        {"GetComponent", l_get_component},
        {"SetComponent", l_set_component},
        {"IsDynamic", l_is_dynamic},
        {"DistanceTo", l_body_distance_to},
        {"GetGroundPosition", l_body_get_ground_position},
        {"FindNearestTo", l_find_nearest_to},
        {"GetVelocityRelTo", l_get_velocity_rel_to},
        {"GetPositionRelTo", l_get_position_rel_to},
        {"GetAltitudeRelTo", l_get_altitude_rel_to},
        {"GetPhysicalRadius", l_get_phys_radius},
        {"GetAtmosphericState", l_get_atmospheric_state},
        {"GetLabel", l_get_label},
        {"IsMoreImportantThan", l_is_more_important_than},
        {"IsMoon", l_is_moon},
        {"IsPlanet", l_is_planet},
        {"IsShip", l_is_type<OBJECT_SHIP>},
        {"IsHyperspaceCloud", l_is_type<OBJECT_HYPERSPACECLOUD>},
        {"IsMissile", l_is_type<OBJECT_MISSILE>},
        {"IsStation", l_is_type<OBJECT_SPACESTATION>},
        {"IsSpaceStation", l_has_system_body_type<SystemBodyType::STARPORT_ORBITAL>},
        {"IsGroundStation", l_has_system_body_type<SystemBodyType::STARPORT_SURFACE>},
        {"IsCargoContainer", l_is_type<OBJECT_CARGOBODY>},
        {"GetSystemBody", l_body_get_system_body},
        {"GetVelocity", l_body_get_velocity},
        {"SetVelocity", l_set_velocity},
        {"SetAngVelocity", l_set_ang_velocity},
        {nullptr, nullptr},
    };
    static const luaL_Reg attrs[] = {
        {"seed", a_body_seed},       {"path", a_body_path},
        {"type", a_body_type},       {"superType", a_body_super_type},
        {"frameBody", a_frame_body}, {"frameRotating", a_frame_rotating},
        {nullptr, nullptr},
    };
    CreateClass(s_type, nullptr, methods, attrs, nullptr);
    // Lets an object handled as a PropertiedObject appear as a Body when the cast shows that it is
    // one.
    RegisterPromotion("PropertiedObject", s_type,
                      [](LuaWrappable* o) { return dynamic_cast<Body*>(o) != nullptr; });
}

namespace LuaBody {

void RegisterCargoBody(lua_State*) {
    RegisterSubclass<CargoBody>();
}

void RegisterStar(lua_State*) {
    RegisterSubclass<Star>();
}

void Register(lua_State* L) {
    LuaObject<Body>::RegisterClass();
    // Serializers are looked up by class name, so each name needs its own entry even though all
    // share one pair of functions. A new body class that should be saved must be added here.
    for (const char* type : {"Body", "ModelBody", "Ship", "Player", "SpaceStation", "Planet", "Star",
                             "CargoBody", "Missile", "HyperspaceCloud"})
        LuaObjectBase::RegisterSerializer(type, {SerializeBody, DeserializeBody});
    // Each Lua state gets its own table.
    s_objectTypes.Unregister();
    s_objectTypes.Register(L, "Constants.ObjectType");
}

int LookupObjectType(lua_State* L, int index) {
    return s_objectTypes.LookupEnum(L, index);
}

bool PushByType(lua_State* L, Body* body) {
    // GetType selects the case, and each downcast depends on that type matching the object's real
    // class.
    switch (body->GetType()) {
    case OBJECT_MODELBODY:
        LuaObject<ModelBody>::PushToLua(L, static_cast<ModelBody*>(body));
        return true;
    case OBJECT_STAR:
        LuaObject<Star>::PushToLua(L, static_cast<Star*>(body));
        return true;
    case OBJECT_CARGOBODY:
        LuaObject<CargoBody>::PushToLua(L, static_cast<CargoBody*>(body));
        return true;
    default:
        // Every other class (those without a script class of their own, and
        // those whose bindings live elsewhere) promotes from "Body".
        LuaObject<Body>::PushToLua(L, body);
        return true;
    }
}

// The function keeps a bare pointer, so it must not be used after the Space is gone.
LuaSerializer::BodyByIndex BodyByIndex(Space* space) {
    return [space](size_t index) -> LuaWrappable* {
        // The range test comes before the narrowing: 4294967296 would otherwise wrap to 0 and name
        // a different body.
        return index <= UINT32_MAX ? space->GetBodyByIndex(uint32_t(index)) : nullptr;
    };
}

// Exactly one value is pushed per call, nil standing for an index without a body, so the caller's
// stack count holds either way. Both the Space and the Lua state must outlive the function.
LuaSerializer::PushBody PushBody(Space* space, lua_State* L) {
    return [space, L](size_t index) {
        Body* b = index <= UINT32_MAX ? space->GetBodyByIndex(uint32_t(index)) : nullptr;
        if (b)
            PushByType(L, b);
        else
            lua_pushnil(L);
    };
}

} // namespace LuaBody
