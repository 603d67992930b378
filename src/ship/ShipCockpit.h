#pragma once

#include <string>

#include "core/Matrix4x4.h"
#include "core/Vector3.h"
#include "world/ModelBody.h"

class Player;

// The cockpit model drawn around the pilot's view point in the internal
// view, lagging and swaying behind the ship's turns and shifted fore and aft
// by hard acceleration. Owned by its Player, never added to a Space; the
// ship outlives it. Main thread only.
class ShipCockpit : public ModelBody {
public:
    // Loads the model by name and switches collisions off.
    ShipCockpit(const std::string& modelName, Player* ship);

    void Render(Graphics::Renderer* renderer, const Camera* camera, const vector3d& viewCoords,
                const matrix4x4d& viewTransform) override;

    // Resets the lag to the ship's present axes.
    void OnActivated(const Player* ship);
    // One physics step of lag and sway; nothing while an exterior camera is
    // active.
    void Update(const Player* ship, float timeStep);
    // Draws the cockpit over the scene in the given frame.
    void RenderCockpit(Graphics::Renderer* renderer, const Camera* camera, FrameId frame);

    const vector3d& GetTranslate() const { return m_translate; }
    const matrix4x4d& GetTransform() const { return m_transform; }
    const vector3d& GetCockpitDir() const { return m_cockpitDir; }
    const vector3d& GetCockpitUp() const { return m_cockpitUp; }
    float GetRotInterp() const { return m_rotInterp; }
    float GetLastGForce() const { return m_lastGForce; }

private:
    // The fore-and-aft shift from the forward acceleration.
    void UpdateOffset(float forwardSpeed, float dt);

    Player* m_ship;
    vector3d m_shipDir;
    vector3d m_shipUp;
    vector3d m_cockpitDir;
    vector3d m_cockpitUp;
    float m_rotInterp = 0;
    float m_offsetInterp = 0;
    float m_lastGForce = 0;
    float m_lastOffsetTarget = 0;
    float m_lastForwardSpeed = 0;
    vector3d m_translate;
    matrix4x4d m_transform = matrix4x4d::Identity;
};
