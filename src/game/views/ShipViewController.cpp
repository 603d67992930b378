/*
 * Turns input into camera movement while the player flies, and switches between four camera
 * controllers. Init has to come before activation, saving and loading, which use the controllers
 * it makes. Activated and Deactivated attach and detach the input, and Update then runs once per
 * frame, feeding the active controller before updating it. Changes of camera type go through
 * ApplyCamType, which keeps m_active, m_camType and the player's flags in step.
 */
#include "game/views/ShipViewController.h"

#include "app/CvGlobals.h"
#include "app/GameConfig.h"
#include "app/InputManager.h"
#include "core/SavedGameCorruptException.h"
#include "game/Game.h"
#include "game/views/WorldView.h"
#include "graphics/Graphics.h"
#include "ship/Player.h"
#include "ship/PlayerShipController.h"
#include "ship/ShipCockpit.h"
#include "sound/Sound.h"

#include <cmath>

namespace {

using InputBindings::KeyBinding;
using InputBindings::KeyChord;

// Accepts null because the bindings stay null when the frame has no manager.
bool Active(const InputBindings::Action* a) {
    return a && a->active;
}

float Value(const InputBindings::Axis* a) {
    return a ? a->value : 0.0f;
}

} // namespace

void ShipViewController::RegisterInputBindings(Input::Manager* input) {
    Input::BindingGroup& group = input->bindingPages["ShipView"]["GeneralViewControls"];
    input->AddAxisBinding("BindCameraRoll", group, InputBindings::Axis::Keys(SDLK_KP_1, SDLK_KP_3));
    // Pitch, yaw and roll share keypad keys with the fixed cockpit views below. They don't clash,
    // since Update reads the axes only outside the cockpit and the view actions only inside it.
    input->AddAxisBinding("BindCameraPitch", group, InputBindings::Axis::Keys(SDLK_KP_2, SDLK_KP_8));
    input->AddAxisBinding("BindCameraYaw", group, InputBindings::Axis::Keys(SDLK_KP_4, SDLK_KP_6));
    input->AddAxisBinding("BindViewZoom", group, InputBindings::Axis::Keys(SDLK_EQUALS, SDLK_MINUS));
    // The look axes start with no keys bound and so read as centred until the user assigns
    // something.
    input->AddAxisBinding("BindLookYaw", group, InputBindings::Axis());
    input->AddAxisBinding("BindLookPitch", group, InputBindings::Axis());
    input->AddActionBinding("BindFrontCamera", group, InputBindings::Action(KeyChord::Key(SDLK_KP_8)));
    input->AddActionBinding("BindRearCamera", group, InputBindings::Action(KeyChord::Key(SDLK_KP_2)));
    input->AddActionBinding("BindLeftCamera", group, InputBindings::Action(KeyChord::Key(SDLK_KP_4)));
    input->AddActionBinding("BindRightCamera", group, InputBindings::Action(KeyChord::Key(SDLK_KP_6)));
    input->AddActionBinding("BindTopCamera", group, InputBindings::Action(KeyChord::Key(SDLK_KP_9)));
    input->AddActionBinding("BindBottomCamera", group, InputBindings::Action(KeyChord::Key(SDLK_KP_3)));
    input->AddActionBinding(
        "BindCycleCameraMode", group,
        InputBindings::Action(KeyChord(KeyBinding::Key(SDLK_F1), KeyBinding::Key(SDLK_LCTRL))));
    input->AddActionBinding("BindResetCamera", group, InputBindings::Action(KeyChord::Key(SDLK_HOME)));
}

void ShipViewController::InputBinding::RegisterBindings() {
    if (!manager)
        return;
    cameraRoll = AddAxis("BindCameraRoll");
    cameraPitch = AddAxis("BindCameraPitch");
    cameraYaw = AddAxis("BindCameraYaw");
    viewZoom = AddAxis("BindViewZoom");
    lookYaw = AddAxis("BindLookYaw");
    lookPitch = AddAxis("BindLookPitch");
    frontCamera = AddAction("BindFrontCamera");
    rearCamera = AddAction("BindRearCamera");
    leftCamera = AddAction("BindLeftCamera");
    rightCamera = AddAction("BindRightCamera");
    topCamera = AddAction("BindTopCamera");
    bottomCamera = AddAction("BindBottomCamera");
    cycleCameraMode = AddAction("BindCycleCameraMode");
    resetCamera = AddAction("BindResetCamera");
}

ShipViewController::ShipViewController(WorldView* view) : m_view(view), m_input(Cv::input) {
    m_input.RegisterBindings();
}

ShipViewController::~ShipViewController() {
    // Repeats the cleanup of Deactivated for a controller destroyed while active: the wheel
    // handler captures this, and the input manager must not keep a pointer to m_input.
    m_wheel.disconnect();
    if (Cv::input)
        Cv::input->RemoveInputFrame(&m_input);
}

void ShipViewController::Init() {
    const RefCountedPtr<CameraContext>& context = m_view->GetCameraContext();
    m_internal = std::make_unique<InternalCameraController>(context, Cv::player);
    m_external = std::make_unique<ExternalCameraController>(context, Cv::player);
    m_sidereal = std::make_unique<SiderealCameraController>(context, Cv::player);
    m_flyby = std::make_unique<FlyByCameraController>(context, Cv::player);
    // Has to follow the creation of all four controllers, because the switch picks one from them.
    // With the type unchanged it still resets the camera and emits the signal.
    SetCamType(m_camType);
    const GameConfig* config = Cv::config;
    m_internal->SetSmoothing(config && config->Int("CameraSmoothing", 0) != 0);
    if (config)
        m_headtracker.Open(config->String("HeadtrackingIP", ""), config->Int("HeadtrackingPort", 4242));
}

// Expects a type from 0 to 3, which indexes the table unchecked; both callers test the range
// first.
void ShipViewController::ApplyCamType(int type) {
    // The outgoing controller must get this call before m_active is replaced.
    if (type != m_camType && m_active)
        m_active->ApplyZoom();
    // The order has to match the camera type numbers, 0 being internal and 3 fly-by.
    CameraController* controllers[4] = {m_internal.get(), m_external.get(), m_sidereal.get(), m_flyby.get()};
    m_active = controllers[type];
    if (type == CameraController::INTERNAL)
        if (Player* p = Cv::CurrentPlayer())
            p->OnCockpitActivated();
    m_camType = type;
    // Only the cockpit branch of Update clears m_looking. Left set, it would block middle-button
    // rotation in the outside views.
    if (type != CameraController::INTERNAL)
        m_looking = false;
    // Reads m_camType, so it must come after the assignment. The signal goes last, so listeners
    // see the finished switch.
    UpdatePlayerFlags();
    m_active->Reset();
    onChangeCamType.emit();
}

void ShipViewController::SetCamType(int type) {
    if (type < 0 || type > 3 || !m_internal)
        return;
    ApplyCamType(type);
}

void ShipViewController::UpdatePlayerFlags() {
    if (!Cv::player)
        return;
    uint32_t flags = Cv::player->GetFlags();
    // Only the exclude bit changes; the player's other flags are kept.
    if (m_camType == CameraController::INTERNAL)
        flags |= Body::FLAG_DRAW_EXCLUDE;
    else
        flags &= ~uint32_t(Body::FLAG_DRAW_EXCLUDE);
    Cv::player->SetFlags(flags);
    if (Player* p = Cv::CurrentPlayer())
        if (PlayerShipController* pc = p->GetPlayerController())
            pc->SetRearView(m_camType == CameraController::INTERNAL &&
                            m_internal->GetMode() == InternalCameraController::MODE_REAR);
}

void ShipViewController::SetInternalMode(int mode) {
    if (!m_internal)
        return;
    // Update calls this in every frame a view key is active, so the click is limited to real
    // changes of mode.
    if (m_internal->GetMode() != mode && mode >= 0 && mode <= 5)
        Sound::PlaySfx("Click", 0.3f, 0.3f, 0);
    m_internal->SetMode(mode);
    // Must follow SetMode, since the rear-view state is read back from the controller.
    UpdatePlayerFlags();
}

void ShipViewController::Activated() {
    if (Cv::input) {
        Cv::input->AddInputFrame(&m_input);
        m_wheel = Cv::input->onMouseWheel.connect([this](bool up) {
            // The wheel can turn before Init has chosen a camera, hence the test.
            if (m_active)
                Moveable()->Zoom(up ? -0.05f : 0.05f);
        });
    }
    // Puts back the exclude flag that Deactivated took away.
    UpdatePlayerFlags();
}

void ShipViewController::Deactivated() {
    // Makes the ship drawable again for whichever view comes next; m_camType is kept for the
    // return.
    if (Cv::player)
        Cv::player->SetFlags(Cv::player->GetFlags() & ~uint32_t(Body::FLAG_DRAW_EXCLUDE));
    if (Cv::input)
        Cv::input->RemoveInputFrame(&m_input);
    m_wheel.disconnect();
}

void ShipViewController::Update() {
    const float dt = Cv::frameTime;
    // Polled ahead of the early returns, so the pose stays current even while input is off.
    m_headtracker.Poll();
    if (!m_active)
        return;
    Input::Manager* input = Cv::input;
    if (!m_input.active || !input) {
        m_active->Update();
        // The button-release branch further down isn't reached on this path, so a drag cut short
        // has to give the mouse back here.
        if (m_mouseCaptured && input) {
            input->SetCapturingMouse(false);
            m_mouseCaptured = false;
        }
        return;
    }
    // Moveable is an unchecked static_cast, so every controller in ApplyCamType's table must
    // derive from MoveableCameraController.
    MoveableCameraController* cam = Moveable();
    if (m_camType != CameraController::INTERNAL) {
        // Multiplying by the frame time makes the speed independent of the frame rate: a full axis
        // adds 0.02 in a 0.02 s frame, or 1 per second.
        const float yaw = Value(m_input.cameraYaw) * dt;
        const float pitch = -Value(m_input.cameraPitch) * dt;
        const float roll = Value(m_input.cameraRoll) * dt;
        if (yaw != 0)
            cam->RotateCameraY(yaw);
        if (pitch != 0)
            cam->RotateCameraX(pitch);
        if (roll != 0)
            cam->RollCamera(roll);
    } else {
        const InputBindings::Action* modes[6] = {m_input.frontCamera, m_input.rearCamera,
                                                 m_input.leftCamera,  m_input.rightCamera,
                                                 m_input.topCamera,   m_input.bottomCamera};
        // The index is passed on as the mode number, so the order of the array matters. With
        // several keys down the first in the array wins.
        for (int i = 0; i < 6; i++)
            if (Active(modes[i])) {
                SetInternalMode(i);
                break;
            }
        // Full deflection is a quarter turn: 0.5 gives about 0.785 rad, or 45 degrees.
        const float lookPitch = float(Value(m_input.lookPitch) * M_PI * 0.5);
        const float lookYaw = float(Value(m_input.lookYaw) * M_PI * 0.5);
        const double* pose = m_headtracker.GetPose();
        const double hx = -pose[4] * M_PI / 180, hy = -pose[3] * M_PI / 180, hz = pose[5] * M_PI / 180;
        // The limit is on the squared angle, so it means 0.01 rad, about 0.57 degrees. A head
        // turned by 1 degree counts, one at 0.5 degrees is taken as centred. The head tracker goes
        // before the look axes.
        if (hx * hx + hy * hy + hz * hz > 0.0001) {
            cam->SetRotationAngles(vector3f(float(hx), float(hy), float(hz)));
            m_looking = true;
        } else if (lookPitch * lookPitch + lookYaw * lookYaw > 0.0001f) {
            cam->SetRotationAngles(vector3f(lookPitch, lookYaw, 0));
            m_looking = true;
        } else if (m_looking) {
            cam->SetRotationAngles(vector3f(0.0f));
            m_looking = false;
        }
    }
    if (const float zoom = Value(m_input.viewZoom); zoom != 0)
        cam->Zoom(-zoom * dt);
    if (Active(m_input.resetCamera))
        m_active->Reset();
    cam->ZoomEventUpdate(dt);

    const uint8_t middle = input->mouseButton[SDL_BUTTON_MIDDLE];
    if (middle & (Input::Manager::Pressed | Input::Manager::Held)) {
        // Head look sets absolute angles each frame and would overwrite a drag, so mouse movement
        // is ignored meanwhile.
        if (!m_looking) {
            if (!m_mouseCaptured) {
                input->SetCapturingMouse(true);
                m_mouseCaptured = true;
            }
            // Mouse motion is already a distance per frame, so it isn't multiplied by dt. A motion
            // of 100 turns by about -0.143.
            cam->RotateCameraY(float(-input->mouseMotion[0] * 0.0045f / M_PI));
            cam->RotateCameraX(float(-input->mouseMotion[1] * 0.0045f / M_PI));
        }
    } else if (m_mouseCaptured) {
        input->SetCapturingMouse(false);
        m_mouseCaptured = false;
    }
    // Comes last so that this frame's rotation and zoom take effect in this frame.
    m_active->Update();
}

void ShipViewController::Draw(Camera* camera) {
    if (m_camType != CameraController::INTERNAL)
        return;
    Player* p = Cv::CurrentPlayer();
    if (p && p->GetCockpit() && Cv::renderer)
        p->GetCockpit()->RenderCockpit(Cv::renderer, camera, m_view->GetCameraContext()->GetTempFrame());
}

void ShipViewController::SaveToJson(nlohmann::json& obj) {
    obj["cam_type"] = m_camType;
    // All four controllers are saved, not just the active one, and share one object, so their keys
    // must not collide.
    m_internal->SaveToJson(obj);
    m_external->SaveToJson(obj);
    m_sidereal->SaveToJson(obj);
    m_flyby->SaveToJson(obj);
}

void ShipViewController::LoadFromJson(const nlohmann::json& obj) {
    const auto it = obj.find("cam_type");
    if (it == obj.end() || !it->is_number_integer())
        throw SavedGameCorruptException();
    const int64_t type = it->get<int64_t>();
    // The range is tested before narrowing to int, where 4294967296 could turn into 0. An integer
    // such as 7 is no error and leaves the camera as it was.
    if (type >= 0 && type <= 3)
        ApplyCamType(int(type));
    // Loading has to follow ApplyCamType, whose Reset would otherwise discard the state just
    // restored to the active camera.
    m_internal->LoadFromJson(obj);
    m_external->LoadFromJson(obj);
    m_sidereal->LoadFromJson(obj);
    m_flyby->LoadFromJson(obj);
}
