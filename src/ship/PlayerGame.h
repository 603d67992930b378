#pragma once

#include <string>

#include "core/Matrix3x3.h"
#include "core/Vector3.h"

class Body;
class Camera;

// What the player's ship, its cockpit and its controller ask of the game and
// its views above them. The game implements every member once and registers
// the object for as long as a player flies; the ship library does not own
// it. Main thread only.
class PlayerGame {
public:
    // Which view is shown, as far as the flight controls care.
    enum class View { Other, World, System };

    virtual ~PlayerGame() = default;

    // Asks for time acceleration `index` (0 paused .. the game's last one);
    // force: even while the game would refuse it.
    virtual void RequestTimeAccel(int index, bool force) = 0;
    // The player leaves for hyperspace at the next step.
    virtual void WantHyperspace() = 0;
    // Adds a line to the game's message log.
    virtual void GameLog(const std::string& text) = 0;

    // The view shown.
    virtual View CurrentView() const = 0;
    // The world view's ship camera is an exterior one.
    virtual bool IsExteriorView() const = 0;
    // The world view's internal camera looks backwards.
    virtual bool IsRearViewActive() const = 0;
    // The head angles of the internal camera in radians; both 0 unless the
    // internal camera is active.
    virtual void InternalCameraRots(double& rotX, double& rotY) const = 0;
    // The active ship camera's position offset and orientation relative to
    // the ship; zero and identity without one.
    virtual void ShipCamera(vector3d& offset, matrix3x3d& orient) const = 0;
    // The orientation of the world view's camera; identity without one.
    virtual matrix3x3d CameraOrient() const = 0;

    // The light set-up around drawing one body with the camera, and its
    // restoration afterwards.
    virtual void PrepareLighting(const Camera* camera, const Body* body) const = 0;
    virtual void RestoreLighting(const Camera* camera) const = 0;

    // Makes game the one the player's ship calls (null: none). The
    // registered game must outlive every player step and draw.
    static void Register(PlayerGame* game);
    // The registered game; a call without one is a programming error and
    // stops the program with a message.
    static PlayerGame& Get();
};
