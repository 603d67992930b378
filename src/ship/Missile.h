#pragma once

#include <memory>

#include "ship/ShipType.h"
#include "world/DynamicBody.h"
#include "world/FiredBy.h"

class AICommand;
class Propulsion;

// The launch parameters of a missile (scripts' table keys in brackets).
struct MissileDef {
    ShipType::Id shipType;         // "shipType": a type tagged as a missile
    float fuzeRadius = 50;         // "fuzeRadius"
    float warheadSize = 100;       // "warheadSize"
    float effectiveRadius = 2000;  // "effectiveRadius"
    float chargeEffectiveness = 4; // "chargeEffectiveness": shaped charge
    float ecmResist = 1;           // "ecmResist": power against ECM
};

// A self-propelled warhead fired by a ship: its own Propulsion and missile
// ship type, steered by an AICmdKamikaze once it has a target, detonated by
// its proximity fuze once armed, by a collision, by damage, by an ECM pulse
// stronger than its power or by the loss of its owner. The blast damages
// every body within its effective radius in the owner's name, and names the
// owner to the ships it hits as it was at launch, even once it is gone.
// Owned by the Space; the owner is borrowed and dropped when it leaves. Main
// thread only.
class Missile : public DynamicBody {
public:
    // Throws std::invalid_argument with CheckDefinition's text for a
    // definition it refuses.
    Missile(Body* owner, const MissileDef& def);
    // From a save; SavedGameCorruptException for wrong types, an unknown or
    // non-missile type, numbers out of range or an AI error outside the enum.
    Missile(const nlohmann::json& obj, Space* space);
    ~Missile() override;

    // Null when the definition can be launched, else why not: an unknown or
    // non-missile type, or a number that is negative or not finite.
    static const char* CheckDefinition(const MissileDef& def);

    PhysicsObjectType GetType() const override { return OBJECT_MISSILE; }
    bool IsType(PhysicsObjectType t) const override {
        return t == OBJECT_MISSILE || t == OBJECT_DYNAMICBODY || t == OBJECT_MODELBODY;
    }
    void PostLoadFixup(Space* space) override;
    bool OnCollision(Body* other, uint32_t flags, double relVel) override;
    bool OnDamage(Body* attacker, float damage, const CollisionContact& contact) override;
    void NotifyRemoved(const Body* removed) override;
    void StaticUpdate(const StepContext& step) override;
    void TimeStepUpdate(const StepContext& step) override;
    void Render(Graphics::Renderer* renderer, const Camera* camera, const vector3d& viewCoords,
                const matrix4x4d& viewTransform) override;
    void SaveToJson(nlohmann::json& obj, Space* space) override;

    // Sets a new guidance command that rams the target.
    void AIKamikaze(Body* target);
    void Arm();
    void Disarm();
    bool IsArmed() const { return m_armed; }
    // An ECM pulse: stronger than the missile's power, it detonates it.
    void ECMAttack(int strength);
    // Kills the missile and deals the blast's damage.
    void Detonate();

    Body* GetOwner() const { return m_owner; }
    // The owner's label and ship type at launch; kept after it is gone.
    const FiredBy& GetFiredBy() const { return m_firedBy; }
    const AICommand* GetGuidance() const { return m_guidance.get(); }
    const ShipType* GetShipType() const { return m_type; }
    Propulsion* GetPropulsion() const { return m_propulsion; }
    const MissileDef& GetDefinition() const { return m_def; }

    // Lets Body::FromJson rebuild missiles of saves; once at start-up.
    static void RegisterRestorer();

private:
    void Init();
    void InitPropulsion();
    void SetArmed(bool armed);
    bool ShouldDetonate(Space& space);

    std::unique_ptr<AICommand> m_guidance;
    Body* m_owner = nullptr;
    FiredBy m_firedBy;
    bool m_armed = false;
    const ShipType* m_type = nullptr;
    Propulsion* m_propulsion = nullptr;
    MissileDef m_def;
    uint32_t m_ownerIndex = 0;
};
