/*
 * Shows the player's navigation target on a black background and lets the physical data of terrain
 * bodies be edited live. Update follows the target and the zoom keys, Draw3D renders the body with
 * its axes, and two ImGui windows show its details and edit working copies held as doubles.
 * ApplyBodyParams writes those copies into the SystemBody, notifies the terrain spheres and reads
 * the values back through ReloadBodyParams. m_editable gates the editing and is set for terrain
 * bodies that have a SystemBody.
 */
#include "game/views/ObjectViewerView.h"

#include "app/CvGlobals.h"
#include "app/InputManager.h"
#include "core/Random.h"
#include "core/UnitFormats.h"
#include "galaxy/SystemBody.h"
#include "game/Game.h"
#include "game/views/Camera.h"
#include "game/views/CameraContext.h"
#include "game/views/ViewCamera.h"
#include "graphics/Drawables.h"
#include "graphics/Graphics.h"
#include "ship/Player.h"
#include "terrain/BaseSphere.h"
#include "ui/DrawnText.h"
#include "world/TerrainBody.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace {
// Two to the 32nd: 1.5 is stored as 6442450944.
constexpr double kFixedOne = 4294967296.0;
// Mass in Earth masses is stored as 32.32 fixed point: keep it well inside.
constexpr double kMaxMass = 2147483647.0;

double FromFixed(const fixed& f) {
    return double(f.v) / kFixedOne;
}
// The cast drops the rest toward zero: 0.1 becomes 429496729 and reads back slightly smaller. A
// value beyond the int64 range has no defined result, so large inputs need a clamp first.
fixed ToFixed(double d) {
    return fixed(int64_t(d * kFixedOne));
}

matrix4x4d RotX4(double a) {
    matrix4x4d m = matrix4x4d::Identity;
    m.RotateX(a);
    return m;
}
matrix4x4d RotY4(double a) {
    matrix4x4d m = matrix4x4d::Identity;
    m.RotateY(a);
    return m;
}

// Puts the eye in the player's frame, at the player's position moved along +z, with no turn.
// Without a player the context stays as it was.
void PlaceEye(CameraContext& context, float distance) {
    if (!Cv::player)
        return;
    context.SetCameraFrame(Cv::player->GetFrame());
    context.SetCameraPos(Cv::player->GetInterpPosition() + vector3d(0, 0, distance));
    context.SetCameraOrient(matrix3x3d::Identity);
}
} // namespace

ObjectViewerView::ObjectViewerView() : View("ObjectViewerView") {
    ViewCamera eye = MakeViewCamera();
    m_context = eye.context;
    m_camera = std::move(eye.camera);
    PlaceEye(*m_context, m_viewDistance);
}

ObjectViewerView::~ObjectViewerView() {
    m_context->DetachCameraFrame();
}

// Each switch to the view discards the mouse turning and starts again from the same tilt; the
// distance is kept.
void ObjectViewerView::OnSwitchTo() {
    m_camRot = RotX4(-30 * M_PI / 180) * RotY4(-15 * M_PI / 180);
}

void ObjectViewerView::Update() {
    Input::Manager* input = Cv::input;
    const bool shift = input && (input->KeyState(SDLK_LSHIFT) || input->KeyState(SDLK_RSHIFT));
    // A share of the distance per Update call, so zooming works alike at any scale: 100 calls with
    // = held leave about 37% of the distance, or 90% with shift.
    const float step = shift ? 0.001f : 0.01f;
    if (input && input->KeyState(SDLK_EQUALS))
        m_viewDistance *= 1 - step;
    if (input && input->KeyState(SDLK_MINUS))
        m_viewDistance *= 1 + step;
    // The lower bound keeps the product from shrinking to zero, from which no factor could bring
    // it back.
    m_viewDistance = std::clamp(m_viewDistance, 10.0f, 1e12f);
    Player* player = Cv::CurrentPlayer();
    Body* target = player ? player->GetNavTarget() : nullptr;
    // Acts just on a change of target, so values being edited are not overwritten on each Update.
    if (target != m_body) {
        m_body = target;
        // Cleared first because ReloadBodyParams sets these for stations and terrain bodies and
        // leaves them alone for others; after a planet, a ship would otherwise keep the planet's
        // data editable.
        m_editable = false;
        m_systemBody = nullptr;
        if (m_body) {
            ReloadBodyParams();
            m_viewDistance = float(2 * m_body->GetClipRadius());
        }
    }
}

// Needs a non-null m_body. Stations get a SystemBody for the info window but do not become
// editable, so their numbers are not copied.
void ObjectViewerView::ReloadBodyParams() {
    if (m_body->IsType(OBJECT_SPACESTATION)) {
        m_systemBody = m_body->GetSystemBody();
    } else if (m_body->IsType(OBJECT_TERRAINBODY)) {
        m_systemBody = m_body->GetSystemBody();
        m_editable = m_systemBody != nullptr;
    }
    if (!m_editable)
        return;
    m_seed = int32_t(m_systemBody->seed);
    m_mass = FromFixed(m_systemBody->mass);
    m_radius = FromFixed(m_systemBody->radius);
    m_life = FromFixed(m_systemBody->life);
    m_volatileGas = FromFixed(m_systemBody->atmosDensity);
    m_volatileIces = FromFixed(m_systemBody->volatileIces);
    m_volatileLiquid = FromFixed(m_systemBody->volatileLiquid);
    m_metallicity = FromFixed(m_systemBody->metallicity);
    m_volcanicity = FromFixed(m_systemBody->volcanicity);
}

void ObjectViewerView::ApplyBodyParams() {
    if (!m_editable || !m_systemBody)
        return;
    m_systemBody->seed = uint32_t(m_seed);
    // Clamped again here because a number typed into a drag field can pass its limits; a radius of
    // 0.05 is stored as 0.1.
    m_systemBody->radius = ToFixed(std::clamp(m_radius, 0.1, 10000.0));
    m_systemBody->mass = ToFixed(std::clamp(m_mass, 0.0, kMaxMass));
    m_systemBody->metallicity = ToFixed(m_metallicity);
    m_systemBody->atmosDensity = ToFixed(m_volatileGas);
    m_systemBody->volatileLiquid = ToFixed(m_volatileLiquid);
    m_systemBody->volatileIces = ToFixed(m_volatileIces);
    m_systemBody->volcanicity = ToFixed(m_volcanicity);
    m_systemBody->life = ToFixed(m_life);
    // Commands already queued are flushed before the spheres hear of the change. Without a
    // renderer the values are still stored.
    if (Cv::renderer) {
        Cv::renderer->FlushCommandBuffers();
        BaseSphere::OnChangeDetailLevel(Cv::renderer);
    }
    ReloadBodyParams();
}

void ObjectViewerView::Draw3D() {
    Graphics::Renderer* r = Cv::renderer;
    if (!r)
        return;
    r->ClearScreen(Color4ub(0, 0, 0, 255), true);
    float nearZ = 1, farZ = 1e6f;
    r->GetNearFarRange(nearZ, farZ);
    r->SetPerspectiveProjection(75, float(r->GetWindowWidth()) / float(r->GetWindowHeight()), nearZ, farZ);
    r->SetTransform(matrix4x4f::Identity);
    Graphics::Light light(Graphics::Light::LIGHT_DIRECTIONAL, vector3f(0.577f, 0.577f, 0.577f),
                          Color4ub(255, 255, 255, 255), Color4ub(0, 0, 0, 255));
    if (m_body && m_body->IsType(OBJECT_STAR))
        light.position = vector3f(0.0f);
    // Remembers whether the camera frame was attached, so that it is detached once, after the body
    // has been rendered.
    bool attached = false;
    Input::Manager* input = Cv::input;
    if (input && (input->mouseButton[SDL_BUTTON_RIGHT] & (Input::Manager::Pressed | Input::Manager::Held)) &&
        m_camera && Cv::player) {
        // The new turn is multiplied on the left, so dragging turns about the eye's axes and not
        // the body's own. A motion of 100 gives 0.2 radians, about 11.5 degrees.
        m_camRot = RotX4(-0.002 * input->mouseMotion[1]) * RotY4(-0.002 * input->mouseMotion[0]) * m_camRot;
        PlaceEye(*m_context, m_viewDistance);
        m_context->AttachCameraFrame();
        m_camera->CollectBodies();
        attached = true;
    }
    if (m_body) {
        r->SetLights(1, &light);
        m_body->Render(r, m_camera.get(), vector3d(0, 0, -m_viewDistance), m_camRot);
        matrix4x4d scale = matrix4x4d::Identity;
        scale[0] = scale[5] = scale[10] = 2 * m_body->GetClipRadius();
        scale.SetTranslate(vector3d(0, 0, -m_viewDistance));
        r->SetTransform(matrix4x4f::FromMatrix4x4(m_camRot * scale));
        Graphics::Drawables::GetAxes3DDrawable(r)->Draw(r);
    }
    if (attached)
        m_context->DetachCameraFrame();
}

void ObjectViewerView::DrawCvGui() {
    if (m_body) {
        DrawInfoWindow();
        DrawControlsWindow();
    }
    View::DrawCvGui();
}

namespace {
constexpr ImGuiWindowFlags kWindowFlags =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
    ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoBringToFrontOnFocus;
// ImGui calls need a current context; both windows are skipped without one.
bool HasImGuiFrame() {
    return ImGui::GetCurrentContext() != nullptr;
}
} // namespace

void ObjectViewerView::DrawInfoWindow() {
    if (!HasImGuiFrame())
        return;
    const ImVec2 size = ImGui::GetMainViewport()->Size;
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 pos(2 * style.WindowPadding.x, size.y - (ImGui::GetFrameHeightWithSpacing() +
                                                          5 * ImGui::GetTextLineHeightWithSpacing()));
    ImGui::SetNextWindowPos(pos, 0, ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(size.x - pos.x, size.y - pos.y), 0);
    if (ImGui::Begin("ObjectViewerView#Info", nullptr, kWindowFlags)) {
        // The body's label and name may come from scripts.
        ImGui::TextUnformatted(("View dist: " + FormatDistance(m_viewDistance, 2) +
                                " Object: " + std::string(CvGui::DrawnText(m_body->GetLabel())))
                                   .c_str());
        if (m_systemBody)
            ImGui::TextUnformatted(("SystemPath: " + std::string(CvGui::DrawnText(m_systemBody->name)) + " " +
                                    SystemPath::Format(m_systemBody->GetPath()))
                                       .c_str());
    }
    // End must follow Begin even when Begin answers false.
    ImGui::End();
}

void ObjectViewerView::DrawControlsWindow() {
    if (!HasImGuiFrame())
        return;
    const ImVec2 size = ImGui::GetMainViewport()->Size;
    const ImGuiStyle& style = ImGui::GetStyle();
    // The right-hand fifth: on a width of 1920, x is 1536 and the width 384.
    ImGui::SetNextWindowPos(ImVec2(size.x - size.x / 5, style.WindowPadding.y), 0, ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(size.x / 5, size.y - style.WindowPadding.y), 0);
    if (ImGui::Begin("ObjectViewerView#Controls", nullptr, kWindowFlags)) {
        if (m_editable) {
            bool changed = false;
            if (const auto* tb = dynamic_cast<const TerrainBody*>(m_body)) {
                if (const char* h = tb->GetHeightFractalName())
                    ImGui::Text("Height fractal: %s", h);
                if (const char* c = tb->GetColorFractalName())
                    ImGui::Text("Color fractal: %s", c);
                ImGui::Spacing();
                ImGui::Separator();
                ImGui::Spacing();
            }
            ImGui::TextUnformatted("Seed");
            // Taken before the drag and the buttons, since the buttons change m_seed without
            // setting changed; the comparison below catches them.
            const int32_t oldSeed = m_seed;
            changed |= ImGui::DragInt("##seed", &m_seed, 1.0f, 0, 0, "%d");
            ImGui::SameLine();
            if (ImGui::Button("<"))
                m_seed--;
            ImGui::SameLine();
            if (ImGui::Button("Random Seed"))
                m_seed = int32_t(Cv::rng.Int32());
            ImGui::SameLine();
            if (ImGui::Button(">"))
                m_seed++;
            changed |= m_seed != oldSeed;
            ImGui::Spacing();
            ImGui::Separator();
            ImGui::Spacing();
            struct Drag {
                const char* label;
                const char* id;
                double* value;
                float speed;
                double min, max;
            };
            const Drag drags[] = {
                {"Mass (earths):", "##mass", &m_mass, 0.1f, 0.01, kMaxMass},
                {"Radius (earths):", "##radius", &m_radius, 0.1f, 0.01, 10000},
                {"Volatile gases (>= 0)", "##volatile-gas", &m_volatileGas, 0.01f, 0, 1000},
                {"Volatile liquid (0-1)", "##volatile-liquid", &m_volatileLiquid, 0.01f, 0, 1},
                {"Volatile ices (0-1)", "##volatile-ices", &m_volatileIces, 0.01f, 0, 1},
                {"Life (0-1)", "##life", &m_life, 0.01f, 0, 1},
                {"Volcanicity (0-1)", "##volcanicity", &m_volcanicity, 0.01f, 0, 1},
                {"Crust metallicity (0-1)", "##metallicity", &m_metallicity, 0.01f, 0, 1},
            };
            for (const Drag& d : drags) {
                ImGui::TextUnformatted(d.label);
                // The |= still evaluates the widget when changed is already true; a
                // short-circuiting || would leave the remaining fields undrawn.
                changed |=
                    ImGui::DragScalar(d.id, ImGuiDataType_Double, d.value, d.speed, &d.min, &d.max, "%.3f");
            }
            // The button comes first in the condition so that it is drawn on frames with a change
            // too. Pressed alone, it applies the current values again.
            if (ImGui::Button("Change Planet Terrain Type") || changed)
                ApplyBodyParams();
        }
        // Runs for uneditable targets too, and before End.
        View::RunHandler(GetName() + ".Controls");
    }
    ImGui::End();
}
