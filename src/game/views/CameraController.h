#pragma once

#include "core/Matrix3x3.h"
#include "core/Quaternion.h"
#include "core/RefCounted.h"
#include "core/Vector3.h"
#include "game/views/CameraContext.h"
#include "world/FrameId.h"

#include <nlohmann/json.hpp>

#include <string>

class Ship;

// Decides where the world view's eye is relative to one ship (the player's)
// and writes it into the shared camera context once a frame. Position and
// orientation are relative to the ship (the fly-by camera: in the ship's
// frame). The ship view controller owns the four kinds; main thread only.
// Saves write one object under the controller's key; a load of a save
// without that key throws SavedGameCorruptException.
class CameraController {
public:
    enum Type { INTERNAL = 0, EXTERNAL = 1, SIDEREAL = 2, FLYBY = 3 };

    CameraController(RefCountedPtr<CameraContext> context, Ship* ship);
    virtual ~CameraController() = default;

    virtual void Reset();
    virtual Type GetType() const = 0;
    virtual std::string GetName() const { return {}; }
    virtual void SaveToJson(nlohmann::json&) {}
    virtual void LoadFromJson(const nlohmann::json&) {}
    // Puts the eye into the context (the base part every override ends with).
    virtual void Update();
    virtual void ApplyZoom() {}

    const vector3d& GetPosition() const { return m_pos; }
    void SetPosition(const vector3d& pos) { m_pos = pos; }
    const matrix3x3d& GetOrient() const { return m_orient; }
    void SetOrient(const matrix3x3d& m) { m_orient = m; }
    Ship* GetShip() const { return m_ship; }
    const RefCountedPtr<CameraContext>& GetContext() const { return m_context; }

protected:
    // The running game's root frame (0 without a game).
    static FrameId RootFrame();
    // The object under key, or SavedGameCorruptException.
    static const nlohmann::json& Section(const nlohmann::json& obj, const char* key);
    // A saved orientation; one that is not a rotation (zero, NaN) is the identity.
    static matrix3x3d ReadOrient(const nlohmann::json& value);

    RefCountedPtr<CameraContext> m_context;
    Ship* m_ship;
    vector3d m_pos;
    matrix3x3d m_orient = matrix3x3d::Identity;
};

// A controller the player can turn and zoom.
class MoveableCameraController : public CameraController {
public:
    using CameraController::CameraController;
    virtual void RollCamera(float) {}
    virtual void RotateCameraX(float) {}
    virtual void RotateCameraY(float) {}
    virtual void SetRotationAngles(const vector3f&) {}
    virtual void Zoom(float) {}
    virtual void ZoomEventUpdate(float) {}
};

// The cockpit: six fixed looking directions from the model's camera tags, a
// head that turns (look keys, mouse, head tracker) and a zoom.
class InternalCameraController : public MoveableCameraController {
public:
    enum Mode { MODE_FRONT, MODE_REAR, MODE_LEFT, MODE_RIGHT, MODE_TOP, MODE_BOTTOM };

    InternalCameraController(RefCountedPtr<CameraContext> context, Ship* ship);
    void Reset() override;
    Type GetType() const override { return INTERNAL; }
    std::string GetName() const override { return m_name; }
    void SaveToJson(nlohmann::json& obj) override;
    void LoadFromJson(const nlohmann::json& obj) override;
    void Update() override;
    void ApplyZoom() override;
    void RotateCameraX(float x) override { m_rotXWanted += x * m_zoom; }
    void RotateCameraY(float y) override { m_rotYWanted += y * m_zoom; }
    void SetRotationAngles(const vector3f& v) override;
    void Zoom(float x) override;
    void ZoomEventUpdate(float frameTime) override;

    // Ignored outside 0..5.
    void SetMode(int mode);
    int GetMode() const { return m_mode; }
    void SetSmoothing(bool on) { m_smoothing = on; }
    // Smoothed head pitch and yaw.
    void GetRots(double& pitch, double& yaw) const {
        pitch = m_rotX;
        yaw = m_rotY;
    }
    float GetZoom() const { return m_zoom; }
    const vector3d& GetModePosition(int mode) const { return m_modePos[mode]; }
    const matrix3x3d& GetModeOrient(int mode) const { return m_modeOrient[mode]; }

private:
    int m_mode = MODE_FRONT;
    std::string m_name;
    matrix3x3d m_modeOrient[6];
    vector3d m_modePos[6];
    float m_rotXWanted = 0, m_rotYWanted = 0;
    float m_rotX = 0, m_rotY = 0;
    float m_baseFov;
    float m_zoom = 1, m_zoomTarget = 1;
    matrix3x3d m_headRot = matrix3x3d::Identity;
    bool m_smoothing = false;
};

// Orbits the ship at a distance, follows its turns with a lag and keeps out
// of the terrain and the models in between.
class ExternalCameraController : public MoveableCameraController {
public:
    ExternalCameraController(RefCountedPtr<CameraContext> context, Ship* ship);
    void Reset() override;
    Type GetType() const override { return EXTERNAL; }
    std::string GetName() const override;
    void SaveToJson(nlohmann::json& obj) override;
    void LoadFromJson(const nlohmann::json& obj) override;
    void Update() override;
    void RotateCameraX(float x) override { m_rotX += x; }
    void RotateCameraY(float y) override { m_rotY += y; }
    void SetRotationAngles(const vector3f& v) override {
        m_rotX = v.x;
        m_rotY = v.y;
    }
    void Zoom(float x) override;

    double GetDistance() const { return m_dist; }
    double GetWantedDistance() const { return m_distTo; }
    double GetRotX() const { return m_rotX; }

private:
    double m_dist = 200, m_distTo = 200;
    double m_rotX = 0, m_rotY = 0;
    Quaternionf m_smoothed;
};

// Keeps its orientation fixed against the system's root frame.
class SiderealCameraController : public MoveableCameraController {
public:
    SiderealCameraController(RefCountedPtr<CameraContext> context, Ship* ship);
    void Reset() override;
    Type GetType() const override { return SIDEREAL; }
    std::string GetName() const override;
    void SaveToJson(nlohmann::json& obj) override;
    void LoadFromJson(const nlohmann::json& obj) override;
    void Update() override;
    void RollCamera(float x) override;
    void RotateCameraX(float x) override;
    void RotateCameraY(float y) override;
    void SetRotationAngles(const vector3f& v) override;
    void Zoom(float x) override;
    void ZoomEventUpdate(float frameTime) override;

private:
    double m_dist = 200, m_distTo = 200;
    matrix3x3d m_sidOrient = matrix3x3d::Identity;
};

// Parked at a point in space, always turned towards the ship.
class FlyByCameraController : public MoveableCameraController {
public:
    FlyByCameraController(RefCountedPtr<CameraContext> context, Ship* ship);
    void Reset() override;
    Type GetType() const override { return FLYBY; }
    std::string GetName() const override;
    void SaveToJson(nlohmann::json& obj) override;
    void LoadFromJson(const nlohmann::json& obj) override;
    void Update() override;
    void RollCamera(float x) override;
    void RotateCameraX(float x) override;
    void RotateCameraY(float y) override;
    void Zoom(float x) override;
    void ZoomEventUpdate(float frameTime) override;

private:
    double m_dist = 500, m_distTo = 500;
    float m_roll = 0;
    matrix3x3d m_flybyOrient = matrix3x3d::Identity;
    vector3d m_anchor;
    FrameId m_anchorFrame;
};
