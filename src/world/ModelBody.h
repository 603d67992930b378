#pragma once

#include <string>
#include <vector>

#include "collision/CollMesh.h"
#include "core/RefCounted.h"
#include "world/Body.h"

class Frame;
class Geom;

// A body collided through a collision mesh, placed in its frame's collision
// space as one main geom plus one geom per moving part. The body owns its
// geoms; the mesh is shared. Every geom of a body carries one collision
// group, new each time they enter a frame. Main thread only.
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
    void SaveToJson(nlohmann::json& obj, Space* space) override;

    // Takes the collision mesh and rebuilds the geoms from it.
    void SetCollisionMesh(RefCountedPtr<CollMesh> mesh);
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
    void SetModelName(const std::string& name) { m_modelName = name; }

private:
    void AddGeomsToFrame(Frame* f);
    void RemoveGeomsFromFrame(Frame* f);
    void DeleteGeoms();
    void UpdateGeomTransforms();

    bool m_isStatic = false;
    bool m_colliding = true;
    RefCountedPtr<CollMesh> m_collMesh;
    Geom* m_geom = nullptr;
    std::string m_modelName;
    std::vector<Geom*> m_dynGeoms;
};
