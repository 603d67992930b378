#pragma once

#include <functional>
#include <string>

#include "world/Body.h"
#include "world/FiredBy.h"
#include "world/ProjectileData.h"

class Geom;

// What a bolt (Projectile) and a beam (Beam) share as bodies: fired by a
// parent in its frame with its orientation, drawn last, moving at a velocity
// of their own until their life span is over, hitting what lies on a ray and
// mining below an asteroid's surface. Both report the body type PROJECTILE
// and save under the key "projectile". Owned by the Space it is added to;
// `parent` is not owned and is cleared when it leaves the Space, while the
// shot keeps the parent's label and ship type as they were when it fired.
// Main thread only.
class ShotBody : public Body {
public:
    PhysicsObjectType GetType() const override { return OBJECT_PROJECTILE; }
    bool IsType(PhysicsObjectType t) const override { return t == OBJECT_PROJECTILE || Body::IsType(t); }
    void PostLoadFixup(Space* space) override;
    void NotifyRemoved(const Body* removed) override;
    void TimeStepUpdate(const StepContext& step) override;
    void UpdateInterpTransform(double alpha) override;
    void SaveToJson(nlohmann::json& obj, Space* space) override;

    Body* GetParent() const { return m_parent; }
    // The parent's label and its "shipId" property (empty for a parent
    // without one) when the shot was fired; kept after the parent is gone.
    const std::string& GetFiredByLabel() const { return m_firedBy.label; }
    const std::string& GetFiredByShipId() const { return m_firedBy.shipId; }
    float GetAge() const { return m_age; }

protected:
    // In the parent's frame with its orientation, at pos.
    ShotBody(Body* parent, const ProjectileData& data, const vector3d& pos, const vector3d& baseVel);
    // Restores the keys both kinds save; SavedGameCorruptException for a
    // malformed "projectile" object.
    explicit ShotBody(const nlohmann::json& obj);

    // Runs read on the saved obj["projectile"], turning the JSON library's
    // errors into SavedGameCorruptException.
    static void ReadRecord(const nlohmann::json& obj, const std::function<void(const nlohmann::json&)>& read);
    // Writes the kind's own keys into the saved "projectile" object.
    virtual void SaveOwnKeys(nlohmann::json& record) const = 0;
    // Saves v under key, leaving the key out for a zero vector.
    static void SaveVector(nlohmann::json& record, const char* key, const vector3d& v);

    // The velocity the shot moves with in its frame.
    virtual vector3d FlightVelocity() const = 0;
    // How long the shot lives, in seconds.
    virtual float LifeSpan() const = 0;

    // Traces the ray from the shot's position (dir a unit vector) through the
    // frame's collision space, skipping `ignored`. The first body struck, when
    // it is not the parent, takes `damage` from the parent, a struck ship
    // raises "onShipHit" (the ship, the parent or nil, the parent's label
    // and ship type when it fired, the type nil for none), and that body is
    // returned; otherwise null.
    Body* Strike(const vector3d& dir, double length, const Geom* ignored, float damage);
    // The mining rule at the shot's position: true when mining is on and the
    // position lies below the surface of the frame's planet. Below an
    // asteroid's surface it also leaves a cargo container 5 m above the
    // surface straight over the shot, in the step's Space, and an explosion.
    bool MinedBelowSurface(const StepContext& step);
    // Removes the shot from the step's Space at the end of the step.
    void Remove(const StepContext& step);

    Body* m_parent = nullptr;
    FiredBy m_firedBy;
    vector3d m_baseVel;
    Color4ub m_color = Color4ub(0, 0, 0, 255);
    float m_baseDam = 0.0f;
    float m_length = 0.0f;
    float m_age = 0.0f;
    bool m_mining = false;

private:
    // The length of the last step moved: drawn positions lie between where
    // the shot was before it and where it is.
    float m_lastStep = 0.0f;
    uint32_t m_parentIndex = 0;
};
