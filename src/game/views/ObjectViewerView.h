#pragma once

#include "core/Matrix4x4.h"
#include "core/RefCounted.h"
#include "game/views/View.h"

#include <cstdint>
#include <memory>

class Body;
class Camera;
class CameraContext;
class SystemBody;

// A debugging view of a running game (Ctrl+F10): the player's navigation
// target alone, at a chosen distance, turned with the right mouse button,
// with axes around it, its description, and for planets and moons their
// terrain parameters, whose edits regenerate every planet's terrain. Owned
// by the game's views; main thread only.
class ObjectViewerView : public View {
public:
    ObjectViewerView();
    ~ObjectViewerView() override;

    void Update() override;
    void Draw3D() override;
    void DrawCvGui() override;
    void OnSwitchTo() override;

    Body* GetBody() const { return m_body; }
    float GetViewDistance() const { return m_viewDistance; }
    void SetViewDistance(float d) { m_viewDistance = d; }
    double GetMass() const { return m_mass; }
    // Writes the edited parameters into the system body and regenerates the
    // terrains; the mass is kept below 2^31 Earth masses, the radius in
    // [0.1, 10000].
    void ApplyBodyParams();
    void SetMass(double mass) { m_mass = mass; }
    void SetRadius(double radius) { m_radius = radius; }
    double GetRadius() const { return m_radius; }

private:
    void ReloadBodyParams();
    void DrawInfoWindow();
    void DrawControlsWindow();

    Body* m_body = nullptr;
    SystemBody* m_systemBody = nullptr;
    bool m_editable = false;
    int32_t m_seed = 0;
    double m_mass = 0, m_radius = 0, m_life = 0, m_volatileGas = 0, m_volatileIces = 0, m_volatileLiquid = 0,
           m_metallicity = 0, m_volcanicity = 0;
    float m_viewDistance = 1000;
    matrix4x4d m_camRot = matrix4x4d::Identity;
    RefCountedPtr<CameraContext> m_context;
    std::unique_ptr<Camera> m_camera;
};
