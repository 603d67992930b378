#pragma once

#include "collision/CollisionContact.h"
#include "core/BlockPool.h"
#include "core/Matrix4x4.h"

#include <vector>

class GeomTree;

// One placement of a GeomTree in a frame. Created and owned by a body (or a
// city); a collision space only lists it, so it must leave its space before
// it is destroyed. The tree is shared and must outlive the geom. Main thread.
class Geom : public PooledInOrder<Geom> {
public:
    static constexpr size_t kMaxContacts = 8;

    // `orient` with its translation replaced by `pos`; group 0, enabled.
    Geom(GeomTree* tree, const matrix4x4d& orient, const vector3d& pos, void* userData);

    void MoveTo(const matrix4x4d& orient, const vector3d& pos);
    void MoveTo(const matrix4x4d& m);
    // Moves the geom without turning it: only its position is written.
    void MoveTo(const vector3d& pos) { m_pos = pos; }

    const vector3d& GetPosition() const { return m_pos; }
    // Both worked out on each call from the position and the orientation:
    // only pair tests and rays need them, and a geom that moves every step
    // would otherwise write them every step.
    matrix4x4d GetTransform() const {
        matrix4x4d m = m_orient;
        m.SetTranslate(m_pos);
        return m;
    }
    matrix4x4d GetInvTransform() const { return GetTransform().Inverse(); }
    // Kept for the owner (an animated part's own transform); unused here.
    const matrix4x4d& GetAnimTransform() const { return m_animTransform; }
    void SetAnimTransform(const matrix4x4d& m) { m_animTransform = m; }
    GeomTree* GetGeomTree() const { return m_geomTree; }
    void* GetUserData() const { return m_userData; }
    void SetUserData(void* d) { m_userData = d; }
    // Geoms of one non-zero group never collide with each other.
    int GetGroup() const { return m_group; }
    void SetGroup(int g) { m_group = g; }
    bool IsEnabled() const { return m_enabled; }
    void Enable() { m_enabled = true; }
    void Disable() { m_enabled = false; }

    // At most kMaxContacts contacts: this geom's edges against the other's
    // triangles, then, while room is left, the other's edges against ours.
    std::vector<CollisionContact> Collide(const Geom& other) const;
    // One contact when this geom's position lies inside the sphere.
    void CollideSphere(const CollisionSphere& sphere, CollisionCallback callback) const;

    // This geom's edge tree against the other's triangle tree, with m taking
    // this geom's model coordinates into the other's, until `limit` contacts.
    void CollideEdgesWithTriangles(std::vector<CollisionContact>& contacts, size_t limit, const Geom& other,
                                   const matrix4x4d& m) const;
    // One edge against the other's triangles below triNode.
    void CollideEdgeWithTriangles(std::vector<CollisionContact>& contacts, const matrix4x4d& m,
                                  const Geom& other, int edgeIndex, uint32_t triNode) const;

private:
    // What the collision space reads of every geom each step comes first,
    // in one cache line.
    vector3d m_pos;
    GeomTree* m_geomTree;
    void* m_userData;
    int m_group = 0;
    bool m_enabled = true;
    // The placement but for its translation, which is m_pos.
    matrix4x4d m_orient;
    matrix4x4d m_animTransform = matrix4x4d::Identity;
};
