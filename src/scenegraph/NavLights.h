#pragma once

#include "core/RefCounted.h"
#include "core/Vector2.h"
#include "graphics/VertexArray.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <vector>

namespace Graphics {
class Renderer;
}

namespace SceneGraph {

class Billboard;
class Model;

// The blinking navigation lights of one model instance: a billboard under
// each node named "navlight_*", grouped (pads of stations get their own
// groups), blinking by an 8-bit mask over the period and drawn together in
// one call after the model. Holds a reference on each billboard and takes
// them out of the model's tree when destroyed, so that none writes into a
// list that is gone. Init/Uninit make and free the texture and material that
// all lights share. Main thread only.
class NavLights {
public:
    enum LightColor : uint8_t {
        NAVLIGHT_LEFT_OR_OCCUPIED = 0,
        NAVLIGHT_RIGHT_OR_FREE = 1,
        NAVLIGHT_STATIC = 2,
        NAVLIGHT_DOCKING = 3,
        NAVLIGHT_OFF = 15,
    };

    struct LightBulb {
        uint8_t group;
        uint8_t mask; // bit i lit during the i-th eighth of the period
        uint8_t color;
        RefCountedPtr<Billboard> billboard;
    };

    // Reads "textures/NavLights.ini", makes the shared texture and material.
    static void Init(Graphics::Renderer* renderer);
    static void Uninit();

    // A null model (a body made without the model cache) has no lights but
    // keeps the clock and the switch.
    NavLights(Model* model, float period = 2.0f);
    virtual ~NavLights();
    NavLights(const NavLights&) = delete;
    NavLights& operator=(const NavLights&) = delete;

    // Adds "nav_lights" with the clock and the switch.
    virtual void SaveToJson(nlohmann::json& object) const;
    // Raises SavedGameCorruptException for a missing object or a wrong type.
    virtual void LoadFromJson(const nlohmann::json& object);

    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    // Advances the clock and shows the lights lit in this eighth of the period.
    void Update(float step);
    // Draws the lights gathered while the model drew; nothing when none was.
    void Render(Graphics::Renderer* renderer);
    // Colours 0 to 3 and NAVLIGHT_OFF; others and unknown groups change nothing.
    void SetColor(uint32_t group, uint8_t color);
    void SetMask(uint32_t group, uint8_t mask);

    float GetTime() const { return m_time; }
    const std::map<uint32_t, std::vector<LightBulb>>& GetGroups() const { return m_groupLights; }

private:
    std::map<uint32_t, std::vector<LightBulb>> m_groupLights;
    float m_time = 0.0f;
    float m_period;
    bool m_enabled = false;
    // Every billboard's mask is 0 since the last update.
    bool m_allHidden = false;
    Graphics::VertexArray m_billboardTris;
};

} // namespace SceneGraph
