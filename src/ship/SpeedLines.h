#pragma once

#include <memory>
#include <vector>

#include "core/Matrix4x4.h"
#include "core/RefCounted.h"
#include "core/Vector3.h"
#include "graphics/Material.h"
#include "graphics/VertexArray.h"
#include "graphics/VertexBuffer.h"

class Ship;
namespace Graphics {
class Renderer;
}

// A cube of short streaks around the player's ship that flow past it in the
// direction of flight, to show speed where nothing else is near. Made by the
// world view for the player's ship (not owned; it outlives the lines);
// needs the renderer. Main thread only.
class SpeedLines {
public:
    // The program-wide settings of "configs/SpeedLines.ini", clamped.
    struct Settings {
        float bounds = 2000;
        int depth = 9;
        float spacing = 750;
        float maxVel = 100;
    };

    explicit SpeedLines(Ship* ship);
    ~SpeedLines();

    // Reads the settings again (each new SpeedLines does).
    static void Init();
    static const Settings& GetSettings();

    void Update(float timeStep);
    void Render(Graphics::Renderer* renderer);

    // The rotation from the ship's frame to the camera, set each frame.
    void SetTransform(const matrix4x4d& transform) { m_transform = transform; }
    bool IsVisible() const { return m_visible; }
    float GetLineLength() const { return m_lineLength; }
    const vector3f& GetDirection() const { return m_direction; }
    const std::vector<vector3f>& GetPoints() const { return m_points; }

private:
    Ship* m_ship;
    std::vector<vector3f> m_points;
    RefCountedPtr<Graphics::Material> m_material;
    std::unique_ptr<Graphics::VertexArray> m_vertices;
    RefCountedPtr<Graphics::MeshObject> m_mesh;
    matrix4x4d m_transform = matrix4x4d::Identity;
    bool m_visible = false;
    float m_lineLength = 0;
    vector3f m_direction;
};
