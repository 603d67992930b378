#pragma once

#include "app/InputFrame.h"
#include "game/views/CameraController.h"
#include "game/views/HeadtrackingReceiver.h"
#include "game/views/ViewController.h"

#include <nlohmann/json.hpp>
#include <sigc++/sigc++.h>

#include <memory>

class WorldView;

// The world view's controller while the player flies: owns the four camera
// controllers and switches between them, turns keys, mouse, joystick and the
// head tracker into their movements, hides the player's ship in the cockpit
// and draws the cockpit, and saves the camera type with the controllers.
// Owned by its world view; main thread only.
class ShipViewController : public ViewController {
public:
    struct InputBinding : public Input::InputFrame {
        using InputFrame::InputFrame;
        void RegisterBindings() override;
        InputBindings::Axis* cameraYaw = nullptr;
        InputBindings::Axis* cameraPitch = nullptr;
        InputBindings::Axis* cameraRoll = nullptr;
        InputBindings::Axis* viewZoom = nullptr;
        InputBindings::Axis* lookYaw = nullptr;
        InputBindings::Axis* lookPitch = nullptr;
        InputBindings::Action* frontCamera = nullptr;
        InputBindings::Action* rearCamera = nullptr;
        InputBindings::Action* leftCamera = nullptr;
        InputBindings::Action* rightCamera = nullptr;
        InputBindings::Action* topCamera = nullptr;
        InputBindings::Action* bottomCamera = nullptr;
        InputBindings::Action* cycleCameraMode = nullptr;
        InputBindings::Action* resetCamera = nullptr;
    };

    explicit ShipViewController(WorldView* view);
    ~ShipViewController() override;

    // Makes the four controllers for the view's context and the player's
    // ship, and opens the head tracker from the settings.
    void Init();
    void Activated() override;
    void Deactivated() override;
    void Update() override;
    void Draw(Camera* camera) override;

    // 0 internal .. 3 fly-by; others are ignored.
    void SetCamType(int type);
    int GetCamType() const { return m_camType; }
    bool IsExteriorView() const { return m_camType != CameraController::INTERNAL; }
    void SetInternalMode(int mode);

    CameraController* GetCameraController() const { return m_active; }
    InternalCameraController* GetInternal() const { return m_internal.get(); }
    HeadtrackingReceiver& GetHeadtracker() { return m_headtracker; }
    bool IsLooking() const { return m_looking; }
    InputBinding& GetInputBinding() { return m_input; }

    void SaveToJson(nlohmann::json& obj);
    // SavedGameCorruptException for a missing or non-integer "cam_type" or
    // a missing controller object.
    void LoadFromJson(const nlohmann::json& obj);

    // Registers the default bindings of page "ShipView" (start-up).
    static void RegisterInputBindings(Input::Manager* input);

    sigc::signal<void()> onChangeCamType;

private:
    MoveableCameraController* Moveable() const { return static_cast<MoveableCameraController*>(m_active); }
    void ApplyCamType(int type);
    void UpdatePlayerFlags();

    WorldView* m_view;
    int m_camType = CameraController::INTERNAL;
    sigc::connection m_wheel;
    HeadtrackingReceiver m_headtracker;
    std::unique_ptr<InternalCameraController> m_internal;
    std::unique_ptr<ExternalCameraController> m_external;
    std::unique_ptr<SiderealCameraController> m_sidereal;
    std::unique_ptr<FlyByCameraController> m_flyby;
    CameraController* m_active = nullptr;
    bool m_looking = false;
    bool m_mouseCaptured = false;
    InputBinding m_input;
};
