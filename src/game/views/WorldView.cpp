/*
 * Each frame runs in two steps. Update lets the active controller move the camera, attaches the
 * camera frame and works out what is placed relative to it: indicators, speed lines and trails.
 * Draw3D then applies the same camera context to the renderer, draws the scene and detaches the
 * frame. Both constructors build the view through InitObject, and the input frame is handed to the
 * input manager in OnSwitchTo and taken back in OnSwitchFrom.
 */
#include "game/views/WorldView.h"

#include "app/CvGlobals.h"
#include "app/InputManager.h"
#include "core/SavedGameCorruptException.h"
#include "core/StepContext.h"
#include "game/Game.h"
#include "game/views/Camera.h"
#include "game/views/CameraContext.h"
#include "game/views/ShipViewController.h"
#include "game/views/ViewCamera.h"
#include "graphics/Graphics.h"
#include "ship/HudTrail.h"
#include "ship/Player.h"
#include "ship/Sensors.h"
#include "ship/SpeedLines.h"
#include "world/Frame.h"

namespace {

using InputBindings::KeyChord;

// Every HUD trail of the player's radar contacts.
template <typename F>
void ForEachTrail(F&& f) {
    // Without a current player f is not called; contacts that have no trail are skipped.
    if (Player* p = Cv::CurrentPlayer())
        for (auto& contact : p->GetSensors().GetContacts())
            if (contact.trail)
                f(*contact.trail);
}

} // namespace

// The names given here are the ones InputBinding::RegisterBindings looks up, so a binding must be
// renamed in both places. The three radial actions at the end start without a default key.
void WorldView::RegisterInputBindings(Input::Manager* input) {
    Input::BindingGroup& group = input->bindingPages["General"]["Miscellaneous"];
    input->AddActionBinding("BindToggleHudMode", group, InputBindings::Action(KeyChord::Key(SDLK_TAB)));
    input->AddActionBinding("BindIncreaseTimeAcceleration", group,
                            InputBindings::Action(KeyChord::Key(SDLK_PAGEUP)));
    input->AddActionBinding("BindDecreaseTimeAcceleration", group,
                            InputBindings::Action(KeyChord::Key(SDLK_PAGEDOWN)));
    input->AddAxisBinding(
        "BindRadialHorizontalSelection", group,
        InputBindings::Axis(InputBindings::JoyAxis(), KeyChord::Key(SDLK_LEFT), KeyChord::Key(SDLK_RIGHT)));
    input->AddAxisBinding(
        "BindRadialVerticalSelection", group,
        InputBindings::Axis(InputBindings::JoyAxis(), KeyChord::Key(SDLK_UP), KeyChord::Key(SDLK_DOWN)));
    input->AddActionBinding("BindFlightAssistRadial", group, InputBindings::Action());
    input->AddActionBinding("BindFixheadingRadial", group, InputBindings::Action());
    input->AddActionBinding("BindTargetRadial", group, InputBindings::Action());
}

// Without a manager the three action pointers stay null, which is why InitObject tests each before
// connecting to it.
void WorldView::InputBinding::RegisterBindings() {
    if (!manager)
        return;
    toggleHudMode = AddAction("BindToggleHudMode");
    increaseTimeAcceleration = AddAction("BindIncreaseTimeAcceleration");
    decreaseTimeAcceleration = AddAction("BindDecreaseTimeAcceleration");
    AddAxis("BindRadialVerticalSelection");
    AddAxis("BindRadialHorizontalSelection");
    AddAction("BindFlightAssistRadial");
    AddAction("BindFixheadingRadial");
    AddAction("BindTargetRadial");
}

WorldView::WorldView(Game* game) : View("WorldView"), m_game(game), m_input(Cv::input) {
    InitObject();
}

// The saved section is checked before InitObject, so a malformed save throws before any camera or
// controller is built. Loading comes last because InitObject creates the controller that reads the
// section.
WorldView::WorldView(const nlohmann::json& document, Game* game)
    : View("WorldView"), m_game(game), m_input(Cv::input) {
    const auto it = document.find("world_view");
    if (it == document.end() || !it->is_object())
        throw SavedGameCorruptException();
    InitObject();
    m_shipViewController->LoadFromJson(*it);
}

// The HUD-mode slot captures this, and the manager may still hold the address of m_input if the
// view dies while shown, so both ties are cut before the members go.
WorldView::~WorldView() {
    m_onToggleHudMode.disconnect();
    m_onIncTimeAccel.disconnect();
    m_onDecTimeAccel.disconnect();
    if (Cv::input)
        Cv::input->RemoveInputFrame(&m_input);
    // As the first member declared, the controller would otherwise be destroyed last, after the
    // camera and context of the view it was given.
    m_shipViewController.reset();
    if (m_cameraContext)
        m_cameraContext->DetachCameraFrame();
}

void WorldView::InitObject() {
    using namespace Graphics;
    m_labelsOn = true;
    Renderer* r = Cv::renderer;
    if (r) {
        const RenderStateDesc rsd = OverlayState(BLEND_ALPHA, PRIMITIVE_LINES);
        m_indicatorMaterial.Reset(
            r->CreateMaterial("vtxColor", MaterialDescriptor(), rsd, m_indicatorLines.GetVertexFormat()));
    }
    // The speed lines belong to the player present at this moment. Without one the pointer stays
    // null, and Update and Draw3D test it.
    if (Cv::player && r)
        m_speedLines = std::make_unique<SpeedLines>(Cv::player);
    ViewCamera eye = MakeViewCamera();
    m_cameraContext = eye.context;
    m_camera = std::move(eye.camera);
    m_input.RegisterBindings();
    // Created after the camera and its context, so this view's getters already return them while
    // the controller initialises.
    m_shipViewController = std::make_unique<ShipViewController>(this);
    m_shipViewController->Init();
    m_activeController = m_shipViewController.get();
    if (m_input.toggleHudMode)
        m_onToggleHudMode = m_input.toggleHudMode->onPressed.connect([this] { OnToggleHudMode(); });
    if (m_input.increaseTimeAcceleration)
        m_onIncTimeAccel = m_input.increaseTimeAcceleration->onPressed.connect([] {
            // Reads the global game at the moment of the key press and captures nothing of this
            // view.
            if (Cv::game)
                Cv::game->RequestTimeAccelInc(false);
        });
    if (m_input.decreaseTimeAcceleration)
        m_onDecTimeAccel = m_input.decreaseTimeAcceleration->onPressed.connect([] {
            if (Cv::game)
                Cv::game->RequestTimeAccelDec(false);
        });
}

void WorldView::SaveToJson(nlohmann::json& document) {
    nlohmann::json obj = nlohmann::json::object();
    m_shipViewController->SaveToJson(obj);
    document["world_view"] = obj;
}

void WorldView::OnSwitchTo() {
    if (m_activeController)
        m_activeController->Activated();
    if (Cv::input)
        Cv::input->AddInputFrame(&m_input);
}

void WorldView::OnSwitchFrom() {
    if (m_activeController)
        m_activeController->Deactivated();
    if (Cv::input)
        Cv::input->RemoveInputFrame(&m_input);
    // The HUD toggle may have switched the UI off; without this the next view would open with no
    // UI. The label setting is kept as it was.
    Cv::drawUI = true;
}

bool WorldView::IsRearViewActive() const {
    return m_shipViewController->GetCamType() == CameraController::INTERNAL &&
           m_shipViewController->GetInternal()->GetMode() == InternalCameraController::MODE_REAR;
}

// Steps through three states, written as (UI, labels): (on, on), (on, off), (off, off), then back
// to (on, on). Presses made while another view is current are ignored.
void WorldView::OnToggleHudMode() {
    if (Cv::currentView != this)
        return;
    if (!Cv::drawUI) {
        Cv::drawUI = true;
        m_labelsOn = true;
    } else if (m_labelsOn) {
        m_labelsOn = false;
    } else {
        Cv::drawUI = false;
    }
}

// The controller goes first so that everything below uses this frame's camera position. It is
// updated even when there is no camera or player.
void WorldView::Update() {
    if (m_activeController)
        m_activeController->Update();
    if (!m_camera || !Cv::player)
        return;
    // The temporary frame read by UpdateProjectedObjects and by the transforms below comes from
    // this attachment; it stays attached until Draw3D detaches it.
    m_cameraContext->AttachCameraFrame();
    m_camera->CollectBodies();
    UpdateProjectedObjects();
    const FrameId camFrame = m_cameraContext->GetTempFrame();
    if (Cv::displaySpeedLines && m_speedLines && camFrame.valid()) {
        m_speedLines->Update(StepContext::AtRate(m_game ? m_game->GetTimeAccelRate() : 1.0).length);
        matrix4x4d t;
        Frame::GetFrameTransform(Cv::player->GetFrame(), camFrame, t);
        // Speed lines take only the rotation between the two frames; the trails below keep the
        // translation as well.
        t.SetTranslate(vector3d(0.0));
        m_speedLines->SetTransform(t);
    }
    if (Cv::displayHudTrails && camFrame.valid()) {
        matrix4x4d t;
        Frame::GetFrameTransform(Cv::player->GetFrame(), camFrame, t);
        ForEachTrail([&](HudTrail& trail) { trail.SetTransform(t); });
    } else {
        // With trails switched off, or no valid camera frame, each trail is reset to the player's
        // current frame on every update instead of being given a transform.
        const FrameId frame = Cv::player->GetFrame();
        ForEachTrail([&](HudTrail& trail) { trail.Reset(frame); });
    }
}

void WorldView::Draw3D() {
    if (!m_camera || !Cv::renderer)
        return;
    m_cameraContext->ApplyToRenderer(Cv::renderer);
    m_camera->DrawScene(nullptr);
    if (m_activeController)
        m_activeController->Draw(m_camera.get());
    if (Cv::displaySpeedLines && m_speedLines)
        m_speedLines->Render(Cv::renderer);
    if (Cv::displayHudTrails)
        ForEachTrail([](HudTrail& trail) { trail.Render(Cv::renderer); });
    // Detached only after the scene, speed lines and trails are drawn. The indicator below uses
    // pixel positions stored by Update and no longer needs the frame.
    m_cameraContext->DetachCameraFrame();
    if (!Cv::player || Cv::player->GetFlightState() == Ship::FlightState::HYPERSPACE)
        return;
    const float w = float(Cv::renderer->GetWindowWidth()), h = float(Cv::renderer->GetWindowHeight());
    // Bottom is h and top is 0, so y grows downwards from the top left, matching the pixel
    // positions held in the indicators.
    Cv::renderer->SetOrthographicProjection(0, w, h, 0, -1, 1);
    Cv::renderer->SetTransform(matrix4x4f::Identity);
    DrawCombatTargetIndicator(m_combatTargetIndicator, m_weaponIndicator, Color4ub(255, 0, 0, 128));
}

void WorldView::Draw() {
    if (!Cv::renderer)
        return;
    // Clears the depths left by the 3D scene, so that whatever is drawn next is not hidden behind
    // it.
    Cv::renderer->ClearDepthBuffer();
    Cv::renderer->CheckRenderErrors("WorldView::Draw", 426);
}
