#pragma once

#include <cstdint>
#include <string>

#include "lua/LuaRef.h"
#include "world/DynamicBody.h"

// A floating cargo container of mass 1: carries a script value describing
// its contents, whose "GetName" gives the label (FALLBACK_LABEL, with an
// error in the log, when a mod's value names itself no text). Destroyed by
// damage (hit points 1, damage counted in thousandths), when its
// self-destruct timer runs out or when a ship scoops it, announcing
// "onCargoDestroyed" once.
// Main thread only.
class CargoBody : public DynamicBody {
public:
    CargoBody(const char* modelName, const LuaRef& cargo, float selfDestructTimer = 0.0f,
              uint8_t quantity = 1);
    // The container of the model "cargo".
    explicit CargoBody(const LuaRef& cargo, float selfDestructTimer = 0.0f, uint8_t quantity = 1);
    // SavedGameCorruptException also for a cargo value that is no table or
    // userdata.
    CargoBody(const nlohmann::json& obj, Space* space);

    // The label of a container whose cargo value names itself no text.
    static const char* const FALLBACK_LABEL;
    // Reads the name the cargo value at index gives through its "GetName",
    // in a protected call under the script watch. False, with the reason in
    // `name` ("has no GetName method", "GetName failed: <error>", "GetName
    // answered a <type>"), when the value names itself no text.
    static bool NameOf(lua_State* L, int index, std::string& name);

    PhysicsObjectType GetType() const override { return OBJECT_CARGOBODY; }
    bool IsType(PhysicsObjectType t) const override {
        return t == OBJECT_CARGOBODY || DynamicBody::IsType(t);
    }
    bool OnCollision(Body* other, uint32_t flags, double relVel) override;
    bool OnDamage(Body* attacker, float damage, const CollisionContact& contact) override;
    void TimeStepUpdate(const StepContext& step) override;
    void Render(Graphics::Renderer* renderer, const Camera* camera, const vector3d& viewCoords,
                const matrix4x4d& viewTransform) override;
    void SetLabel(const std::string& label) override;
    void SaveToJson(nlohmann::json& obj, Space* space) override;

    const LuaRef& GetCargo() const { return m_cargo; }
    uint8_t GetQuantity() const { return m_quantity; }
    float GetHitPoints() const { return m_hitpoints; }
    float GetSelfDestructTimer() const { return m_selfDestructTimer; }
    // Taken aboard by the scoop of a ship that touched it: announced as
    // destroyed and out of the running game's Space at the end of the step,
    // without an explosion.
    void Scoop();

private:
    // Label from the cargo's name, mass distribution and paint. Returns
    // false when there is no cargo value that could name itself.
    bool Init();
    void Destroy(Body* attacker);

    LuaRef m_cargo;
    float m_hitpoints = 1.0f;
    float m_selfDestructTimer = 0.0f;
    uint8_t m_quantity = 1;
    // "onCargoDestroyed" was raised: the container is gone for the scripts.
    bool m_destroyed = false;
};
