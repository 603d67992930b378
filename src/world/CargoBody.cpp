#include "world/CargoBody.h"

#include <algorithm>

#include "core/Log.h"
#include "core/SaveReaders.h"
#include "core/SavedGameCorruptException.h"
#include "lua/LuaEvent.h"
#include "lua/LuaRun.h"
#include "scenegraph/Model.h"
#include "scenegraph/ModelSkin.h"
#include "world/SfxManager.h"
#include "world/Space.h"
#include "world/WorldGame.h"

CargoBody::CargoBody(const char* modelName, const LuaRef& cargo, float selfDestructTimer, uint8_t quantity)
    : m_cargo(cargo), m_quantity(quantity) {
    SetModel(modelName);
    if (!Init())
        Log::Fatal("The cargo value is no table");
    SetMass(1.0);
    m_selfDestructTimer = selfDestructTimer;
}

CargoBody::CargoBody(const LuaRef& cargo, float selfDestructTimer, uint8_t quantity)
    : CargoBody("cargo", cargo, selfDestructTimer, quantity) {}

CargoBody::CargoBody(const nlohmann::json& obj, Space* space) : DynamicBody(obj, space) {
    if (SceneGraph::Model* model = GetModel())
        model->SetLabel(GetLabel());
    try {
        const nlohmann::json& c = SaveRead::Object(obj, "cargo_body");
        m_cargo.LoadFromJson(c);
        if (!Init())
            throw SavedGameCorruptException();
        // Below 0 a container is destroyed. Its timer may be any finite
        // number: 0 never runs out, one below 0 runs out at the next step.
        m_hitpoints = SaveRead::FiniteFloat(c, "hit_points", 0.0f);
        m_selfDestructTimer = SaveRead::FiniteFloat(c, "self_destruct_timer");
        if (c.contains("quantity")) {
            // Containers are made holding 1 to 255 units.
            m_quantity = uint8_t(SaveRead::Index(c.at("quantity"), 255));
            if (m_quantity == 0)
                throw SavedGameCorruptException();
        }
    } catch (const nlohmann::json::exception& e) {
        throw SavedGameCorruptException(e.what());
    }
}

const char* const CargoBody::FALLBACK_LABEL = "Cargo";

namespace {

// Calls the GetName of the value at 1: answers false when it has none, or
// true and the name. Protected by its caller: the value's metatable may
// raise on the read.
int CallGetName(lua_State* L) {
    lua_settop(L, 1);
    lua_getfield(L, 1, "GetName");
    if (!lua_isfunction(L, -1)) {
        lua_pushboolean(L, false);
        return 1;
    }
    lua_pushboolean(L, true);
    lua_insert(L, -2);
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    return 2;
}

} // namespace

bool CargoBody::NameOf(lua_State* L, int index, std::string& name) {
    index = lua_absindex(L, index);
    const int top = lua_gettop(L);
    bool named = false;
    if (!lua_checkstack(L, 4)) {
        name = "GetName failed: not enough memory";
    } else {
        lua_pushcfunction(L, CallGetName);
        lua_pushvalue(L, index);
        if (Lua::WatchedPcall(L, 1, 2, 0) != LUA_OK) {
            const char* error = lua_tostring(L, -1);
            name = std::string("GetName failed: ") + (error ? error : luaL_typename(L, -1));
        } else if (!lua_toboolean(L, -2)) {
            name = "has no GetName method";
        } else if (lua_type(L, -1) != LUA_TSTRING) {
            name = std::string("GetName answered a ") + luaL_typename(L, -1);
        } else {
            size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            name.assign(text, length);
            named = true;
        }
    }
    lua_settop(L, top);
    return named;
}

bool CargoBody::Init() {
    m_hitpoints = 1.0f;
    if (!m_cargo.IsValid())
        return false;
    lua_State* L = m_cargo.GetLua();
    m_cargo.PushCopyToStack();
    const bool cargo = lua_istable(L, -1) || lua_isuserdata(L, -1);
    std::string name;
    const bool named = cargo && NameOf(L, -1, name);
    lua_pop(L, 1);
    if (!cargo)
        return false;
    // A mod's cargo value that names itself no text costs it its name, not
    // the game: the container is labelled all the same.
    if (!named) {
        Log::Error("A cargo container's value {}: it is labelled \"{}\"", name, FALLBACK_LABEL);
        name = FALLBACK_LABEL;
    }
    SetLabel(name);
    SetMassDistributionFromModel();
    if (SceneGraph::Model* model = GetModel()) {
        const std::vector<Color4ub> colors = {Color4ub(255, 198, 64, 255), Color4ub(0, 222, 255, 255),
                                              Color4ub(255, 255, 255, 255)};
        SceneGraph::ModelSkin skin;
        skin.SetColors(colors);
        skin.SetDecal("corvane", 0);
        skin.SetLabel(GetLabel());
        skin.Apply(model);
        model->SetColors(colors);
    }
    return true;
}

void CargoBody::SetLabel(const std::string& label) {
    if (SceneGraph::Model* model = GetModel())
        model->SetLabel(label);
    DynamicBody::SetLabel(label);
}

void CargoBody::Destroy(Body* attacker) {
    m_destroyed = true;
    if (attacker)
        LuaEvent::Queue("onCargoDestroyed", static_cast<Body*>(this), attacker);
    else
        LuaEvent::Queue("onCargoDestroyed", static_cast<Body*>(this));
    if (Space* space = World::CurrentSpace())
        space->KillBody(this);
    SfxManager::Add(this, Sfx::TYPE_EXPLOSION);
}

bool CargoBody::OnCollision(Body* other, uint32_t flags, double relVel) {
    // Once destroyed or scooped, a container raises nothing more.
    if (m_destroyed || IsDead())
        return true;
    if (other->IsType(OBJECT_SHIP)) {
        const Property& cap = other->properties.GetEntry(StringName("cargo_scoop_cap").hash()).value;
        int32_t scoop = 0;
        if (const double* d = std::get_if<double>(&cap))
            scoop = int32_t(int64_t(*d));
        else if (const int64_t* i = std::get_if<int64_t>(&cap))
            scoop = int32_t(*i);
        // A ship with a scoop decides: it takes the container (Scoop) when
        // its hold has room, or else collides with it as with anything.
        // The container takes no damage from the touch either way.
        if (scoop > 0)
            return true;
    }
    return DynamicBody::OnCollision(other, flags, relVel);
}

void CargoBody::Scoop() {
    m_destroyed = true;
    LuaEvent::Queue("onCargoDestroyed", static_cast<Body*>(this));
    // Killed bodies leave only at the end of the step: the contacts of the
    // collision pass that scooped it keep valid pointers.
    if (Space* space = World::CurrentSpace())
        space->KillBody(this);
}

bool CargoBody::OnDamage(Body* attacker, float damage, const CollisionContact&) {
    if (m_destroyed || IsDead())
        return true;
    m_hitpoints -= damage * 0.001f;
    if (!(m_hitpoints < 0))
        return true;
    Destroy(attacker);
    return true;
}

void CargoBody::TimeStepUpdate(const StepContext& step) {
    if (m_selfDestructTimer != 0 && !m_destroyed && !IsDead()) {
        m_selfDestructTimer -= step.length;
        if (m_selfDestructTimer <= 0)
            Destroy(nullptr);
    }
    DynamicBody::TimeStepUpdate(step);
}

void CargoBody::Render(Graphics::Renderer* renderer, const Camera* camera, const vector3d& viewCoords,
                       const matrix4x4d& viewTransform) {
    RenderModel(renderer, camera, viewCoords, viewTransform);
}

void CargoBody::SaveToJson(nlohmann::json& obj, Space* space) {
    DynamicBody::SaveToJson(obj, space);
    nlohmann::json c = nlohmann::json::object();
    m_cargo.SaveToJson(c);
    // A container being destroyed (its hit points below 0, leaving the Space
    // at the end of this step) is written with none left.
    c["hit_points"] = std::max(m_hitpoints, 0.0f);
    c["self_destruct_timer"] = m_selfDestructTimer;
    c["quantity"] = m_quantity;
    obj["cargo_body"] = std::move(c);
}
