#pragma once

#include <string>
#include <vector>

#include "collision/CollMesh.h"
#include "core/RefCounted.h"
#include "world/Body.h"

class Frame;
class Geom;
namespace SceneGraph {
class Animation;
class Model;
} // namespace SceneGraph

// A body drawn with its own instance of a scene-graph model and collided
// through the model's collision mesh, placed in its frame's collision space
// as one main geom plus one geom per moving part. The body owns its model
// instance and geoms; the mesh is shared with the model's template. Every geom of a body carries one
// collision group, new each time they enter a frame. Main thread only.
class ModelBody : public Body {
public:
    ModelBody() = default;
    ModelBody(const nlohmann::json& obj, Space* space);
    ~ModelBody() override;

    PhysicsObjectType GetType() const override { return OBJECT_MODELBODY; }
    bool IsType(PhysicsObjectType t) const override { return t == OBJECT_MODELBODY || Body::IsType(t); }
    void SetPosition(const vector3d& p) override;
    void SetOrient(const matrix3x3d& m) override;
    void SetFrame(FrameId f) override;
    void TimeStepUpdate(const StepContext& step) override;
    void SaveToJson(nlohmann::json& obj, Space* space) override;

    // Replaces the model with an instance of the cache's template of that
    // name (the placeholder model when there is none).
    void SetModel(const char* name);
    void RenderModel(Graphics::Renderer* renderer, const Camera* camera, const vector3d& viewCoords,
                     const matrix4x4d& viewTransform);
    // Where the model is drawn: the view transform times the body's
    // interpolated place. Models drawn with the body's own use it too.
    matrix4x4f ModelViewTransform(const matrix4x4d& viewTransform) const;
    SceneGraph::Model* GetModel() const { return m_model; }

    void RebuildCollisionMesh();
    // Both only set the flag when the body has no geom or no frame.
    void SetStatic(bool isStatic);
    void SetColliding(bool colliding);

    bool IsStatic() const { return m_isStatic; }
    bool IsColliding() const { return m_colliding; }
    const RefCountedPtr<CollMesh>& GetCollMesh() const { return m_collMesh; }
    Geom* GetGeom() const { return m_geom; }
    const std::vector<Geom*>& GetDynGeoms() const { return m_dynGeoms; }
    const std::string& GetModelName() const { return m_modelName; }

protected:
    // Places and turns the body, and its geoms once for both.
    void MoveAndTurn(const vector3d& p, const matrix3x3d& m);

private:
    void LoadModel(const std::string& name);
    // Takes the body's geoms out of its frame and frees them and the model.
    void Release();
    void AddGeomsToFrame(Frame* f);
    void RemoveGeomsFromFrame(Frame* f);
    void DeleteGeoms();
    void UpdateGeomTransforms();

    // What every step reads comes first, next to what Body reads last.
    Geom* m_geom = nullptr;
    std::vector<Geom*> m_dynGeoms;
    SceneGraph::Animation* m_idleAnimation = nullptr;
    SceneGraph::Model* m_model = nullptr;
    RefCountedPtr<CollMesh> m_collMesh;
    bool m_isStatic = false;
    bool m_colliding = true;
    std::string m_modelName;
};
