#pragma once

#include "core/Color.h"
#include "core/Matrix4x4.h"
#include "core/RefCounted.h"
#include "core/Vector3.h"
#include "game/views/CameraContext.h"
#include "graphics/Light.h"
#include "graphics/Material.h"
#include "world/TerrainSphere.h"

#include <cstdint>
#include <vector>

class Body;
class Space;
namespace Graphics {
class Renderer;
}

// Turns the running game's bodies into one 3-D picture through a camera
// context: CollectBodies (after the context attached its camera frame) culls,
// billboards and sorts them; DrawScene (before the context detaches) clears,
// lights, draws the background, the bodies, the billboards and the effects.
// Body pointers in the visible list are valid only within the frame they were
// collected in. Owned by its view; main thread only.
class Camera {
public:
    struct VisibleBody {
        Body* body = nullptr;
        vector3d viewCoords;
        matrix4x4d viewTransform;
        double camDist = 0;
        uint32_t bodyFlags = 0;
        bool atmosphereLighting = false;
        bool interiorLighting = false;
        bool billboard = false;
        vector3f billboardPos;
        float billboardSize = 0;
    };
    struct SceneLight {
        Body* body = nullptr;
        Graphics::Light light;
    };
    struct ShadowCaster {
        vector3d centre;
        float srad = 0;
        float lrad = 0;
    };
    Camera(RefCountedPtr<CameraContext> context, Graphics::Renderer* renderer);
    ~Camera();

    // The bodies of `space` (the running game's by default) seen from the
    // attached camera frame.
    void CollectBodies(Space* space = nullptr);
    // Draws what was collected; `excluded` is neither drawn nor billboarded.
    void DrawScene(const Body* excluded = nullptr);

    // Lighting of one body (eclipses, atmosphere, station interiors).
    void PrepareLighting(const Body* body, bool atmosphereLighting, bool interiorLighting) const;
    void RestoreLighting() const;
    void CalcShadows(const Body* body, int maximum, std::vector<ShadowCaster>& out) const;
    float LightIntensityAt(int lightIndex, const Body* body) const;
    void GatherShadows(int lightIndex, const Body* body, std::vector<ShadowCaster>& out) const;
    void AtmosphereLightingAt(const Body* body, double& ambient, double& intensity) const;

    const RefCountedPtr<CameraContext>& GetContext() const { return m_context; }
    const std::vector<SceneLight>& GetLights() const { return m_lights; }
    std::vector<SceneLight>& GetLights() { return m_lights; }
    const std::vector<Body*>& GetStations() const { return m_stations; }
    const std::vector<VisibleBody>& GetVisibleBodies() const { return m_visible; }
    const std::vector<float>& GetLightIntensities() const { return m_lightIntensities; }
    Graphics::Renderer* GetRenderer() const { return m_renderer; }
    Space* GetSpace() const { return m_space; }
    // The background's intensity of the last DrawScene.
    float GetBackgroundIntensity() const { return m_bgIntensity; }

    // Covered share of a light disc of radius 1 by an occluding disc of
    // radius e at centre distance m (both in light radii).
    static float DiscCover(float m, float e);

private:
    void CollectLights(uint32_t frame);

    std::vector<float> m_lightIntensities;
    RefCountedPtr<CameraContext> m_context;
    Graphics::Renderer* m_renderer;
    RefCountedPtr<Graphics::Material> m_billboardMaterial;
    std::vector<VisibleBody> m_visible;
    std::vector<Body*> m_stations;
    std::vector<SceneLight> m_lights;
    Space* m_space = nullptr;
    float m_bgIntensity = 1.0f;
};
