#pragma once

#include "core/Matrix3x3.h"
#include "core/RefCounted.h"
#include "core/Vector3.h"
#include "game/views/View.h"

#include <memory>

class Camera;
class CameraContext;
class Game;
class Ship;

// Shown after the player dies: the camera backs away from the wreck at
// 160 m per second of real time, looking along -z of the player's frame, or
// straight down on the wreck when it lies near a world's surface.
// Owned by the game's views; main thread only.
class DeathView : public View {
public:
    explicit DeathView(Game* game);
    ~DeathView() override;

    // Places the camera over the wreck; the game loop calls it once when the
    // player dies, before making this view current.
    void Init();
    void Update() override;
    void Draw3D() override;

    float GetCameraDistance() const { return m_cameraDist; }
    const RefCountedPtr<CameraContext>& GetContext() const { return m_context; }

private:
    // The camera's place for the camera distance, along m_orient's +Z.
    vector3d CameraPos(const Ship& player) const;

    RefCountedPtr<CameraContext> m_context;
    std::unique_ptr<Camera> m_camera;
    float m_cameraDist = 0;
    matrix3x3d m_orient = matrix3x3d::Identity;
    Game* m_game;
};
