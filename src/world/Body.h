#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "core/DeleteEmitter.h"
#include "core/Matrix3x3.h"
#include "core/Matrix4x4.h"
#include "core/PropertyMap.h"
#include "core/StepContext.h"
#include "core/Vector3.h"
#include "world/BodyComponentDB.h"
#include "world/FrameId.h"
#include "world/PhysicsObjectType.h"

class Camera;
class Space;
class SystemBody;
struct CollisionContact;
namespace Graphics {
class Renderer;
}

// The root of everything that lives in a Space: a position and orientation in
// one reference frame, a label mirrored in the property "label", components,
// flags and two radii. Made by its class's constructor or by FromJson; owned
// by the Space it is added to (Space::AddBody) until removed. Its deletion
// reaches every holder through DeleteEmitter::onDelete. Main thread only.
class Body : public DeleteEmitter, public PropertiedObject {
public:
    enum Flags : uint32_t { FLAG_CAN_MOVE_FRAME = 1, FLAG_DRAW_LAST = 4, FLAG_DRAW_EXCLUDE = 8 };

    Body();
    // Restores the "body" object of a save entry; SavedGameCorruptException
    // for a missing key or a value of the wrong type.
    explicit Body(const nlohmann::json& obj);
    ~Body() override;
    Body(const Body&) = delete;
    Body& operator=(const Body&) = delete;

    virtual PhysicsObjectType GetType() const { return OBJECT_BODY; }
    virtual bool IsType(PhysicsObjectType t) const { return t == OBJECT_BODY; }
    virtual void PostLoadFixup(Space*) {}
    virtual void SetPosition(const vector3d& p) { m_pos = p; }
    virtual void SetOrient(const matrix3x3d& m) { m_orient = m; }
    virtual void SetVelocity(const vector3d&) {}
    virtual vector3d GetVelocity() const { return vector3d(0.0); }
    virtual void SetAngVelocity(const vector3d&) {}
    virtual vector3d GetAngVelocity() const { return vector3d(0.0); }
    virtual double GetMass() const { return 0.0; }
    // Asked before a contact is answered; false refuses it. relVel is the
    // approach speed.
    virtual bool OnCollision(Body* other, uint32_t flags, double relVel);
    virtual bool OnDamage(Body* attacker, float damage, const CollisionContact& contact);
    // Another body leaves the Space: drop every pointer to it.
    virtual void NotifyRemoved(const Body*) {}
    // The two passes of each physics step over the step the Space hands
    // down: forces and decisions first, then integration.
    virtual void StaticUpdate(const StepContext&) {}
    virtual void TimeStepUpdate(const StepContext&) {}
    virtual void Render(Graphics::Renderer* renderer, const Camera* camera, const vector3d& viewCoords,
                        const matrix4x4d& viewTransform) = 0;
    virtual void SetFrame(FrameId f) { m_frame = f; }
    virtual SystemBody* GetSystemBody() const { return nullptr; }
    virtual void SetLabel(const std::string& label);
    virtual bool IsInSpace() const { return true; }
    virtual void UpdateInterpTransform(double alpha);
    virtual vector3d GetTargetIndicatorPosition() const { return vector3d(0.0); }
    virtual void SaveToJson(nlohmann::json& obj, Space* space);

    const vector3d& GetPosition() const { return m_pos; }
    const matrix3x3d& GetOrient() const { return m_orient; }
    const vector3d& GetInterpPosition() const { return m_interpPos; }
    const matrix3x3d& GetInterpOrient() const { return m_interpOrient; }
    FrameId GetFrame() const { return m_frame; }
    const std::string& GetLabel() const { return m_label; }
    bool IsDead() const { return m_dead; }
    double GetClipRadius() const { return m_clipRadius; }
    void SetClipRadius(double r) { m_clipRadius = r; }
    double GetPhysRadius() const { return m_physRadius; }
    void SetPhysRadius(double r) { m_physRadius = r; }
    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t f) { m_flags = f; }
    uint64_t GetComponentBits() const { return m_componentBits; }

    // Relations to frames and bodies (which must exist).
    vector3d GetPositionRelTo(FrameId relTo) const;
    vector3d GetPositionRelTo(const Body* relTo) const;
    vector3d GetVelocityRelTo(FrameId relTo) const;
    vector3d GetVelocityRelTo(const Body* relTo) const;
    matrix3x3d GetOrientRelTo(FrameId relTo) const;
    vector3d GetInterpPositionRelTo(FrameId relTo) const;
    matrix3x3d GetInterpOrientRelTo(FrameId relTo) const;
    double GetAltitudeRelTo(const Body* relTo, AltitudeType type = AltitudeType::DEFAULT) const;

    // Moves the body into its parent or a child frame when it left or entered
    // one (only with FLAG_CAN_MOVE_FRAME); at most one level per call.
    void UpdateFrame();
    void SwitchToFrame(FrameId newFrame);

    // Writes "body_type" and, for saved classes, the class objects.
    void ToJson(nlohmann::json& obj, Space* space);
    // A new body of the entry's class (the caller owns it), or null when no
    // class is registered for its "body_type". SavedGameCorruptException for
    // a malformed entry.
    static Body* FromJson(const nlohmann::json& obj, Space* space);
    // The "body_type" a saved entry names, unchecked against the registered
    // classes, for a loader that accepts only some; SavedGameCorruptException
    // when the entry has none.
    static int64_t SavedType(const nlohmann::json& obj);
    // Restoring constructors of the body classes, by type; a higher library
    // registers its classes (ships, planets, projectiles) at start-up.
    using Restorer = Body* (*)(const nlohmann::json& obj, Space* space);
    static void RegisterRestorer(PhysicsObjectType type, Restorer restorer);

    // Components (BodyComponentDB): null when the body has none of T; a set
    // bit without an entry throws std::out_of_range.
    template <typename T>
    T* GetComponent() const {
        auto* pool = BodyComponentDB::GetPool<T>();
        if (!(m_componentBits & (uint64_t(1) << (pool->index % 64))))
            return nullptr;
        return &pool->components.at(this);
    }
    template <typename T>
    T* AddComponent() {
        auto* pool = BodyComponentDB::GetPool<T>();
        const uint64_t bit = uint64_t(1) << (pool->index % 64);
        if (m_componentBits & bit)
            return &pool->components.at(this);
        m_componentBits |= bit;
        return &pool->components[this];
    }

    // Deletes the body's T through its pool (the script interface first) and
    // clears its bit; nothing when the body has none.
    template <typename T>
    void RemoveComponent() {
        auto* pool = BodyComponentDB::GetPool<T>();
        const uint64_t bit = uint64_t(1) << (pool->index % 64);
        if (!(m_componentBits & bit))
            return;
        pool->DeleteComponent(this);
        m_componentBits &= ~bit;
    }

protected:
    void SetInterpTransform(const vector3d& pos, const matrix3x3d& orient) {
        m_interpPos = pos;
        m_interpOrient = orient;
    }

private:
    friend class Space;
    void MarkDead() { m_dead = true; }

    uint64_t m_componentBits = 0;
    vector3d m_interpPos;
    matrix3x3d m_interpOrient = matrix3x3d::Identity;
    std::string m_label;
    double m_clipRadius = 0;
    double m_physRadius = 0;
    // What every step reads comes last, next to what the derived classes
    // read first.
    uint32_t m_flags = 0;
    FrameId m_frame;
    bool m_dead = false;
    vector3d m_pos;
    matrix3x3d m_orient = matrix3x3d::Identity;
};

template <typename T>
void BodyComponentDB::Serializer<T>::fromJson(Body* body, const nlohmann::json& obj, Space* space) {
    body->AddComponent<T>()->LoadFromJson(obj, space);
}
