#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "core/Vector3.h"

namespace Graphics {
class Material;
class Renderer;
} // namespace Graphics

// How one effect type's texture is laid out: a single billboard (effect 17)
// or a sprite atlas of gridSize x gridSize cells of which numFrames play
// (effect 16). gridSize and numFrames are at least 1.
struct SfxPacking {
    int32_t effect = 17;
    int32_t numFrames = 1;
    int32_t gridSize = 1;
    float invGridSize = 1.0f;
};

// One short-lived visual effect: a plain record kept by value in the
// SfxManager of its frame. Main thread only.
class Sfx {
public:
    enum Type : int32_t { TYPE_EXPLOSION = 1, TYPE_DAMAGE = 2, TYPE_SMOKE = 3, TYPE_DEAD = 4 };

    Sfx() = default;
    Sfx(const vector3d& pos, const vector3d& vel, float speed, int32_t type)
        : pos(pos), vel(vel), speed(speed), type(type) {}
    // Restores an element of a frame's "sfx_array". SavedGameCorruptException
    // without the object "sfx" or for a type other than 1 to 3; the JSON
    // library's type error for values of the wrong kind. The unsaved size
    // parameter becomes 200, as for new effects.
    explicit Sfx(const nlohmann::json& element);
    void SaveToJson(nlohmann::json& element) const;

    // Ages the effect; past its life time it turns TYPE_DEAD.
    void TimeStep(float step);
    // The atlas cell (u, w), each a multiple of 1 / gridSize, for the
    // current age; (0, 0) for a single billboard.
    void AtlasCell(float& u, float& w) const;

    vector3d pos;
    vector3d vel;
    float age = 0.0f;
    float speed = 200.0f;
    int32_t type = 0;

    // Reads "textures/Sfx.ini" and makes the four shared materials (start-up
    // step "Sfx::Init"); Uninit releases them, before the renderer goes.
    static void Init(Graphics::Renderer* r);
    static void Uninit();
    // Parses "kind,grid,frames" into out; true when exactly three fields were
    // read. Missing fields keep out's values.
    static bool ParsePacking(const char* value, SfxPacking& out);
    // A world size x at view position p in pixels on the renderer's window.
    static float GetSizeInPixels(const vector3f& p, float x);

    static SfxPacking s_packing[4];
    static Graphics::Material* s_explosionMaterial;
    static Graphics::Material* s_damageMaterial;
    static Graphics::Material* s_smokeMaterial;
    static Graphics::Material* s_ecmMaterial;
    // The window height GetSizeInPixels uses; set by Init.
    static int s_screenHeight;
};
