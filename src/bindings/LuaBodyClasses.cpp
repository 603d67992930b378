// The script classes "ModelBody", "HyperspaceCloud" and "Planet".

#include "bindings/LuaBodyClasses.h"

#include "lua/LuaObject.h"
#include "scenegraph/Model.h"
#include "ship/Ship.h"
#include "world/HyperspaceCloud.h"
#include "world/ModelBody.h"

template <>
const char* LuaObject<HyperspaceCloud>::s_type = "HyperspaceCloud";
template <>
const char* LuaObject<HyperspaceCloud>::s_inherit = "Body";

namespace {

// The body's model, engine-owned; nil without one.
int a_model(lua_State* L) {
    SceneGraph::Model* model = LuaObject<ModelBody>::CheckFromLua(L, 1)->GetModel();
    if (!model)
        lua_pushnil(L);
    else
        LuaObject<SceneGraph::Model>::PushToLua(L, model);
    return 1;
}

HyperspaceCloud* Cloud(lua_State* L) {
    return LuaObject<HyperspaceCloud>::CheckFromLua(L, 1);
}

int l_is_arrival(lua_State* L) {
    lua_pushboolean(L, Cloud(L)->IsArrival());
    return 1;
}

// The ship inside, as a "Ship" (promoted to "Player" for the player's).
int l_get_ship(lua_State* L) {
    Body* ship = Cloud(L)->GetShip();
    if (ship && ship->IsType(OBJECT_SHIP))
        LuaObject<Ship>::PushToLua(L, static_cast<Ship*>(ship));
    else
        lua_pushnil(L);
    return 1;
}

int l_get_due_date(lua_State* L) {
    lua_pushnumber(L, Cloud(L)->GetDueDate());
    return 1;
}

} // namespace

namespace LuaBodyClasses {

void RegisterModelBody(lua_State*) {
    static const luaL_Reg attrs[] = {{"model", a_model}, {nullptr, nullptr}};
    LuaObject<ModelBody>::CreateClassWithPromotion(nullptr, attrs);
}

void RegisterHyperspaceCloud(lua_State*) {
    static const luaL_Reg methods[] = {
        {"IsArrival", l_is_arrival},
        {"GetShip", l_get_ship},
        {"GetDueDate", l_get_due_date},
        {nullptr, nullptr},
    };
    LuaObject<HyperspaceCloud>::CreateClassWithPromotion(methods, nullptr);
}

// Planets are made by the terrain library; the class only tells them apart.
void RegisterPlanet(lua_State*) {
    LuaObjectBase::CreateClass("Planet", "Body", nullptr, nullptr, nullptr);
    LuaObjectBase::RegisterPromotion("Body", "Planet", [](LuaWrappable* o) {
        const auto* body = dynamic_cast<Body*>(o);
        return body && body->IsType(OBJECT_PLANET);
    });
}

} // namespace LuaBodyClasses
