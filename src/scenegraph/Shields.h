#pragma once

#include "core/Color.h"
#include "core/RefCounted.h"
#include "core/Vector3.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace Graphics {
class Material;
class Renderer;
class UniformBuffer;
struct VertexFormatDesc;
} // namespace Graphics

namespace SceneGraph {
class Model;
class StaticGeometry;
} // namespace SceneGraph

// A ship's energy shield effect: the meshes of its shield model drawn with
// the shared shield material, lit around the hits of the last second. The
// ship owns one (a body component) and reports hits and draws; Init/Uninit
// make and free the material and uniform buffer shared by every ship.
// Holds references on the shield meshes and their materials. Main thread only.
class Shields {
public:
    struct Hit {
        vector3d pos;   // in the shield model's space
        uint32_t start; // SDL ticks, milliseconds
        uint32_t end;   // start + 1000, wrapping
    };
    struct Shield {
        Color3ub colour;
        RefCountedPtr<SceneGraph::StaticGeometry> mesh;
    };
    static constexpr uint32_t HIT_BLOCK_SIZE = 144;
    static constexpr unsigned MAX_HITS = 8;

    static void Init(Graphics::Renderer* renderer);
    // Frees the shared material and buffer; before the renderer goes.
    static void Uninit();

    Shields() = default;
    virtual ~Shields();

    // Takes every mesh of the shield model instance.
    void CollectShieldNodes(SceneGraph::Model* shieldModel);
    void ClearShields();
    void AddHit(const vector3d& pos);
    // Once per drawn frame, after `SetEnabled`.
    void Update(float coolDown, float strength);
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }

    virtual void SaveToJson(nlohmann::json& object) const;
    // Raises SavedGameCorruptException for missing or mistyped values.
    virtual void LoadFromJson(const nlohmann::json& object);

    const std::vector<Shield>& GetShields() const { return m_shields; }
    const std::deque<Hit>& GetHits() const { return m_hits; }
    size_t GetNumMaterials() const { return m_shieldMaterials.size(); }
    // The clock behind AddHit and Update; tests replace it.
    static inline uint32_t (*ticks)() = nullptr;

private:
    RefCountedPtr<Graphics::Material> GetShieldMaterial(Graphics::Renderer* renderer,
                                                        const Graphics::VertexFormatDesc& format);
    static uint32_t Now();

    std::deque<Hit> m_hits;
    std::vector<Shield> m_shields;
    std::vector<std::pair<uint64_t, RefCountedPtr<Graphics::Material>>> m_shieldMaterials;
    bool m_enabled = false;
};
