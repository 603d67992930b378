#pragma once

#include "app/InputFrame.h"
#include "core/RefCounted.h"
#include "core/Vector3.h"
#include "game/views/View.h"
#include "graphics/Drawables.h"

#include <sigc++/sigc++.h>

#include <memory>

class Body;
class Camera;
class CameraContext;
class Game;
class ShipViewController;
class SpeedLines;
class ViewController;

// The main screen of play: the world seen through the camera its ship view
// controller drives, with the player's speed lines and HUD trails and the
// combat-target indicator; owns the keys for the HUD mode and time
// acceleration, and the screen projections of the UI and the scripts. Saved
// under "world_view". Owned by the game's views; main thread only.
class WorldView : public View {
public:
    enum IndicatorSide {
        INDICATOR_HIDDEN,
        INDICATOR_ONSCREEN,
        INDICATOR_LEFT,
        INDICATOR_RIGHT,
        INDICATOR_TOP,
        INDICATOR_BOTTOM
    };
    struct Indicator {
        vector3f pos;     // screen pixels, origin top left
        vector3f realpos; // the projection, in whole pixels
        IndicatorSide side = INDICATOR_HIDDEN;
    };
    struct InputBinding : public Input::InputFrame {
        using InputFrame::InputFrame;
        void RegisterBindings() override;
        InputBindings::Action* toggleHudMode = nullptr;
        InputBindings::Action* increaseTimeAcceleration = nullptr;
        InputBindings::Action* decreaseTimeAcceleration = nullptr;
    };

    explicit WorldView(Game* game);
    // SavedGameCorruptException when "world_view" is missing or malformed.
    WorldView(const nlohmann::json& document, Game* game);
    ~WorldView() override;

    void Draw() override;
    void Draw3D() override;
    void Update() override;
    void SaveToJson(nlohmann::json& document) override;
    void OnSwitchTo() override;
    void OnSwitchFrom() override;

    ShipViewController* GetShipViewController() const { return m_shipViewController.get(); }
    const RefCountedPtr<CameraContext>& GetCameraContext() const { return m_cameraContext; }
    Camera* GetCamera() const { return m_camera.get(); }
    bool ShouldShowLabels() const { return m_labelsOn; }
    bool IsRearViewActive() const;
    // (roll, pitch, heading) in radians against the player's frame (0), its
    // planet (1) or the system (2).
    vector3d CalculateHeadingPitchRoll(int reference) const;

    // Screen projections: x, y in pixels from the top left, and z as each says.
    vector3d ProjectToScreenSpace(const vector3d& cameraSpace, bool sideFlag) const;
    vector3d CameraSpaceToScreenSpace(const vector3d& p) const { return ProjectToScreenSpace(p, true); }
    vector3d RelSpaceToScreenSpace(const vector3d& direction) const;
    vector3d WorldSpaceToScreenSpace(const vector3d& position) const;
    vector3d GetProjectedScreenPos(const Body* body) const;
    vector3d GetTargetIndicatorScreenPosition(const Body* body) const;

    const Indicator& GetCombatTargetIndicator() const { return m_combatTargetIndicator; }
    const Indicator& GetWeaponIndicator() const { return m_weaponIndicator; }
    // Places an indicator for a camera-space point (public for the HUD tests).
    void UpdateIndicator(Indicator& indicator, const vector3d& cameraSpace) const;
    void OnToggleHudMode();

    // Registers the default bindings of page "General" (start-up).
    static void RegisterInputBindings(Input::Manager* input);

private:
    void InitObject();
    void UpdateProjectedObjects();
    void DrawCombatTargetIndicator(const Indicator& target, const Indicator& weapon, Color4ub colour);

    std::unique_ptr<ShipViewController> m_shipViewController;
    Game* m_game;
    ViewController* m_activeController = nullptr;
    std::unique_ptr<SpeedLines> m_speedLines;
    bool m_labelsOn = true;
    sigc::connection m_onToggleHudMode, m_onIncTimeAccel, m_onDecTimeAccel;
    RefCountedPtr<CameraContext> m_cameraContext;
    std::unique_ptr<Camera> m_camera;
    Indicator m_combatTargetIndicator;
    Indicator m_weaponIndicator;
    RefCountedPtr<Graphics::Material> m_indicatorMaterial;
    Graphics::Drawables::Lines m_indicatorLines;
    InputBinding m_input;
};
