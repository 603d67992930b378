/*
 * Turns keys, the mouse wheel and mouse drags into movement of the sector map. The axes are
 * registered under fixed names, fetched again by those names into the input frame, and read by
 * HandleInput. HandleInput changes the "MovingTo" targets for position, zoom and angles; it only
 * reads the current m_pos, m_rotZ and m_zoomClamped, to scale and turn each step.
 */
#include "app/InputManager.h"
#include "game/views/SectorMap.h"

#include <algorithm>
#include <cmath>

namespace {

using InputBindings::KeyChord;

} // namespace

// The names given here are the keys by which InputBinding::RegisterBindings fetches the axes, so
// renaming an axis means changing both places.
void SectorMap::RegisterInputBindings(Input::Manager* input) {
    Input::BindingPage& page = input->bindingPages["MapControls"];
    Input::BindingGroup& general = page["GeneralViewControls"];
    input->AddActionBinding("BindResetOrientationAndZoom", general,
                            InputBindings::Action(KeyChord::Key(SDLK_t), KeyChord::Key(0)));
    input->AddAxisBinding("BindMapViewYaw", general, InputBindings::Axis::Keys(SDLK_KP_4, SDLK_KP_6));
    input->AddAxisBinding("BindMapViewPitch", general, InputBindings::Axis::Keys(SDLK_KP_8, SDLK_KP_2));
    input->AddAxisBinding("BindMapViewZoom", general, InputBindings::Axis::Keys(SDLK_KP_PLUS, SDLK_KP_MINUS));
    input->AddAxisBinding("BindMapViewMoveUp", general, InputBindings::Axis::Keys(SDLK_r, SDLK_f));
    input->AddAxisBinding("BindMapViewMoveLeft", general, InputBindings::Axis::Keys(SDLK_a, SDLK_d));
    input->AddAxisBinding("BindMapViewMoveForward", general, InputBindings::Axis::Keys(SDLK_w, SDLK_s));
    Input::BindingGroup& sectorMap = page["SectorMapViewControls"];
    input->AddActionBinding("BindMapToggleSelectionFollowView", sectorMap,
                            InputBindings::Action(KeyChord::Key(SDLK_RETURN), KeyChord::Key(SDLK_KP_ENTER)));
    input->AddActionBinding("BindMapWarpToSelectedSystem", sectorMap,
                            InputBindings::Action(KeyChord::Key(SDLK_g), KeyChord::Key(0)));
}

void SectorMap::InputBinding::RegisterBindings() {
    // Without a manager the axis pointers stay as they are; HandleInput takes an unset moveForward
    // to mean that there are no axes to read.
    if (!manager)
        return;
    moveForward = AddAxis("BindMapViewMoveForward");
    moveLeft = AddAxis("BindMapViewMoveLeft");
    moveUp = AddAxis("BindMapViewMoveUp");
    yaw = AddAxis("BindMapViewYaw");
    pitch = AddAxis("BindMapViewPitch");
    zoom = AddAxis("BindMapViewZoom");
}

void SectorMap::HandleInput(float frameTime) {
    Input::Manager* input = m_context.input;
    if (!input || !m_inputFrame.moveForward) {
        m_zoomMovingTo = std::min(std::max(m_zoomMovingTo, 0.1f), 46.0f);
        m_rotXMovingTo = std::min(std::max(m_rotXMovingTo, -170.0f), -10.0f);
        return;
    }
    // Movement follows the view's yaw: with m_rotZ at 90, c is 0 and s is 1, so a forward step dy
    // of 1 becomes (1, 0) in the map plane.
    const float angle = m_rotZ * float(M_PI) / 180.0f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float speed = input->GetMoveSpeedShiftModifier();
    // Scaled by zoom as well as by time, so a step covers more distance the larger m_zoomClamped
    // is.
    const float k = speed * frameTime * m_zoomClamped;

    // Tested before the axes are read, so that a key still held sets the flag again in the same
    // call. The squared limit of 0.001 is a distance of about 0.03 sectors.
    if (m_manualMove && (m_pos - m_posMovingTo).LengthSqr() < 0.001f)
        m_manualMove = false;
    const float left = m_inputFrame.moveLeft->value;
    const float forward = m_inputFrame.moveForward->value;
    const float up = m_inputFrame.moveUp->value;
    if (left != 0.0f || forward != 0.0f || up != 0.0f)
        m_manualMove = true;
    const float dx = -left * k;
    const float dy = forward * k;
    const float dz = up * k;
    m_posMovingTo += vector3f(c * dx + s * dy, c * dy - s * dx, dz);

    if (input->mouseWheel != 0)
        m_zoomMovingTo -= speed * float(input->mouseWheel) * 15.0f * 0.03f;
    if (m_inputFrame.zoom->value != 0.0f)
        m_zoomMovingTo -= m_inputFrame.zoom->value * k;
    m_zoomMovingTo = std::min(std::max(m_zoomMovingTo, 0.1f), 46.0f);

    if (m_inputFrame.yaw->value != 0.0f)
        m_rotZMovingTo += m_inputFrame.yaw->value * speed * 0.5f;
    if (m_inputFrame.pitch->value != 0.0f)
        m_rotXMovingTo += m_inputFrame.pitch->value * speed * 0.5f;

    const uint8_t middle = input->mouseButton[SDL_BUTTON_MIDDLE];
    const bool held = (middle & (Input::Manager::Pressed | Input::Manager::Held)) != 0;
    // Capture is switched only when the button's state changes, not on every call. RenderLabels
    // also reads m_rotateDrag, to leave the labels alone during a drag.
    if (held != m_rotateDrag) {
        m_rotateDrag = held;
        input->SetCapturingMouse(held);
    }
    if (m_rotateDrag || m_rotateMode) {
        m_rotXMovingTo += float(input->mouseMotion[1]) * 0.2f;
        m_rotZMovingTo += float(input->mouseMotion[0]) * 0.2f;
    } else if (m_zoomMode) {
        input->SetCapturingMouse(true);
        m_zoomMovingTo += float(input->mouseMotion[1]) * 0.03f;
    }
    // Clamped after both the keys and the drag have been applied, so that neither can tip the view
    // past these limits.
    m_rotXMovingTo = std::min(std::max(m_rotXMovingTo, -170.0f), -10.0f);
}
