#pragma once

#include <functional>
#include <string>

#include "core/Matrix3x3.h"
#include "core/Vector3.h"

class Body;
class Camera;

// What the player's ship, its cockpit and its controller ask of the game and
// its views above them. Filled once at start-up by the game and the views;
// an empty hook gives the answer noted beside it, which is what a ship
// without a game or a world view needs. Main thread only.
namespace PlayerHooks {

// Which view is shown, as far as the flight controls care.
enum class View { Other, World, System };

struct Hooks {
    // Asks for a time acceleration (nothing).
    std::function<void(int index, bool force)> requestTimeAccel;
    // The player leaves for hyperspace at the next step (nothing).
    std::function<void()> wantHyperspace;
    // A line in the game's message log (nothing).
    std::function<void(const std::string& text)> gameLog;
    // The view shown (View::World).
    std::function<View()> currentView;
    // The world view's ship camera is an exterior one (false).
    std::function<bool()> isExteriorView;
    // The world view's internal camera looks backwards (false).
    std::function<bool()> isRearViewActive;
    // The head angles of the internal camera, radians (0, 0).
    std::function<void(double& rotX, double& rotY)> internalCameraRots;
    // The active ship-camera controller: its position offset and
    // orientation relative to the ship (zero offset, identity).
    std::function<void(vector3d& offset, matrix3x3d& orient)> shipCamera;
    // The orientation of the world view's camera context (identity).
    std::function<matrix3x3d()> cameraOrient;
    // The player's heading, pitch and roll from the world view, against the
    // system (reference 2) or the planet below (1), radians (nothing).
    std::function<void(int reference, double& heading, double& pitch, double& roll)> headingPitchRoll;
    // The light set-up around drawing one model (nothing).
    std::function<void(const Camera* camera, const Body* body)> prepareLighting;
    std::function<void(const Camera* camera)> restoreLighting;
};

Hooks& Get();

// 1 / the time-acceleration rate (ShipHooks): 0 while paused, 1, 0.1 ..
// 0.00001, in single precision.
float InverseTimeAccelRate();
View CurrentView();

} // namespace PlayerHooks
