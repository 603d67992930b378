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
        Log::Fatal("The cargo value has no working GetName");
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
    } catch (const nlohmann::json::exception&) {
        throw SavedGameCorruptException();
    }
}

bool CargoBody::Init() {
    m_hitpoints = 1.0f;
    // The label comes from the cargo value's GetName. A value without one
    // (a broken mod, a corrupt save) is refused rather than ending the game.
    if (!m_cargo.IsValid())
        return false;
    lua_State* L = m_cargo.GetLua();
    const int top = lua_gettop(L);
    m_cargo.PushCopyToStack();
    bool named = false;
    if (lua_istable(L, -1) || lua_isuserdata(L, -1)) {
        lua_getfield(L, -1, "GetName");
        if (lua_isfunction(L, -1)) {
            lua_pushvalue(L, -2);
            if (Lua::WatchedPcall(L, 1, 1, 0) == LUA_OK && lua_isstring(L, -1)) {
                SetLabel(lua_tostring(L, -1));
                named = true;
            } else if (lua_isstring(L, -1)) {
                Log::Warning("Cargo GetName failed: {}\n", lua_tostring(L, -1));
            }
        }
    }
    lua_settop(L, top);
    if (!named)
        return false;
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
        if (scoop > 0) {
            m_destroyed = true;
            LuaEvent::Queue("onCargoDestroyed", static_cast<Body*>(this));
            return true;
        }
    }
    return DynamicBody::OnCollision(other, flags, relVel);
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
