#pragma once

#include "core/RefCounted.h"
#include "game/views/View.h"

#include <memory>

class Camera;
class CameraContext;
class Game;

// Shown after the player dies: the camera backs away from the wreck at
// 160 m per second of real time, looking along -z of the player's frame.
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
    RefCountedPtr<CameraContext> m_context;
    std::unique_ptr<Camera> m_camera;
    float m_cameraDist = 0;
    Game* m_game;
};
