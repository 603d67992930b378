#pragma once

#include "world/Body.h"

namespace Graphics {
class Material;
class MeshObject;
} // namespace Graphics

// The mark where a ship entered or will leave hyperspace: a departure cloud
// carries the ship that jumped away, an arrival cloud releases its ship when
// it is due, a cloud without a ship is a remnant. Every cloud expires two
// days of game time after it appeared. Owned by its Space; it owns the ship
// it carries (deleted with it). Main thread only.
class HyperspaceCloud : public Body {
public:
    static constexpr double LIFETIME = 172800.0; // s

    // `ship` (a ship or the player, or null) becomes the cloud's; the cloud
    // appears at game time `birth`.
    HyperspaceCloud(Body* ship, double birth, double due, bool isArrival);
    // SavedGameCorruptException for a malformed record, or a carried body
    // that is not a ship.
    HyperspaceCloud(const nlohmann::json& obj, Space* space);
    ~HyperspaceCloud() override;

    PhysicsObjectType GetType() const override { return OBJECT_HYPERSPACECLOUD; }
    bool IsType(PhysicsObjectType t) const override { return t == OBJECT_HYPERSPACECLOUD || Body::IsType(t); }
    void PostLoadFixup(Space* space) override;
    void SetVelocity(const vector3d& v) override { m_vel = v; }
    vector3d GetVelocity() const override { return m_vel; }
    void TimeStepUpdate(const StepContext& step) override;
    void Render(Graphics::Renderer* r, const Camera* camera, const vector3d& viewCoords,
                const matrix4x4d& viewTransform) override;
    void UpdateInterpTransform(double alpha) override;
    void SaveToJson(nlohmann::json& obj, Space* space) override;

    // Sets the kind and the label.
    void SetIsArrival(bool isArrival);
    // Gives up the carried ship (the caller owns it) and becomes a remnant.
    Body* EvictShip();
    Body* GetShip() const { return m_ship; }
    double GetDueDate() const { return m_due; }
    double GetBirthDate() const { return m_birthDate; }
    bool IsArrival() const { return m_isArrival; }
    bool IsBeingKilled() const { return m_isBeingKilled; }

    // The shared disc meshes and material: made by the first drawing,
    // released by FreeGraphics before the renderer goes.
    static void InitGraphics(Graphics::Renderer* r);
    static void FreeGraphics();

private:
    void UpdateLabel();

    Body* m_ship = nullptr;
    vector3d m_vel;
    double m_birthDate = 0.0;
    double m_due = 0.0;
    // The length of the last step moved, for the drawn position between
    // the last two.
    float m_lastStep = 0.0f;
    bool m_isArrival = false;
    bool m_isBeingKilled = false;

    static Graphics::Material* s_material;
    static Graphics::MeshObject* s_arrivalMesh;
    static Graphics::MeshObject* s_departureMesh;
};
