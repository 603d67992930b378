#pragma once

#include "core/Color.h"
#include "graphics/Material.h"
#include "graphics/VertexBuffer.h"
#include "scenegraph/Node.h"

#include <cstdint>

namespace SceneGraph {

// An engine flare and glow whose brightness follows the model's thrust, with
// a flicker of its own. Drawn in the transparent pass in the frame of the
// transform that places it, along +z. The node holds only what its model
// file gives, so every instance of a model may share it: the colour and the
// smoothed brightness are the drawing instance's, the state at the node's
// index in the render data. The two materials are shared with the node's
// copies; the two meshes are shared by every thruster, made on the first
// draw and released by ReleaseSharedMeshes. Main thread only.
class Thruster : public Node {
public:
    static constexpr Color4ub DEFAULT_COLOR = ThrusterState::DEFAULT_COLOR;

    // The position and the unit direction are in model space.
    Thruster(Graphics::Renderer* renderer, bool linear, const vector3f& position, const vector3f& direction);
    Thruster(const Thruster& source, CloneCache* cache);
    ~Thruster() override;

    Node* Clone(CloneCache* cache) override;
    const char* GetTypeName() const override { return "Thruster"; }
    // The header, the linear byte, the direction and the position.
    void Save(NodeDatabase& db) override;
    void Accept(NodeVisitor& visitor) override;
    // Smooths the brightness of its state in `rd` towards the thrust and,
    // when lit, draws; without a state there it draws nothing.
    void Render(const matrix4x4f& transform, const RenderData* rd) override;

    // The index of this thruster's state among its model's; the model
    // numbers its thrusters.
    uint32_t GetIndex() const { return m_index; }
    void SetIndex(uint32_t index) { m_index = index; }
    const vector3f& GetDirection() const { return m_direction; }
    const vector3f& GetPosition() const { return m_position; }
    bool IsLinear() const { return m_linear; }
    Graphics::Material* GetFlareMaterial() const { return m_flareMaterial.Get(); }
    Graphics::Material* GetGlowMaterial() const { return m_glowMaterial.Get(); }

    // The power the thrust asks of this thruster this frame.
    float Power(const RenderData& rd) const;
    // The flicker of a thruster at a position at a time, 0 to 255.
    static uint8_t Flicker(const vector3f& position, double time);
    // The glow's share of the fade between flare and glow, 0 to 255, for the
    // transform that places the thruster.
    uint8_t GlowAlpha(const matrix4x4f& transform) const;

    // Drops the meshes all thrusters share; called before the renderer goes.
    static void ReleaseSharedMeshes();

    // The binary loader: the linear byte, the direction, the position.
    static Thruster* Load(NodeDatabase& db);

private:
    static void MakeSharedMeshes(Graphics::Renderer* renderer);

    RefCountedPtr<Graphics::Material> m_flareMaterial;
    RefCountedPtr<Graphics::Material> m_glowMaterial;
    bool m_linear;
    vector3f m_direction;
    vector3f m_position;
    uint32_t m_index = 0;

    static inline RefCountedPtr<Graphics::MeshObject> s_flareMesh;
    static inline RefCountedPtr<Graphics::MeshObject> s_glowMesh;
};

} // namespace SceneGraph
