#pragma once

#include "collision/BvhTree.h"
#include "collision/CollisionContact.h"

#include <vector>

class Geom;

// The collision world of one reference frame: lists the geoms of the frame's
// bodies (without owning them), finds colliding pairs through a tree over the
// static geoms and one over the moving geoms, and answers ray queries. Main
// thread only; nothing is locked. Geoms must be removed before they die.
class CollisionSpace {
public:
    CollisionSpace() = default;
    CollisionSpace(const CollisionSpace&) = delete;
    CollisionSpace& operator=(const CollisionSpace&) = delete;

    // A moving geom joins the moving tree at the next rebuild.
    void AddGeom(Geom* geom);
    void RemoveGeom(Geom* geom);
    // Static geoms are rebuilt into their tree only after the list changes.
    void AddStaticGeom(Geom* geom);
    void RemoveStaticGeom(Geom* geom);

    const CollisionSphere& GetSphere() const { return m_sphere; }
    void SetSphere(const vector3d& centre, double radius, void* userData) {
        m_sphere = {centre, radius, userData};
    }

    // Brings the static tree (when its list changed) and the moving tree up
    // to date with the geoms' current places and enabled flags.
    void RebuildObjectTrees();
    // One collision pass: each moving geom against the static geoms and the
    // other moving geoms, then the moving geoms' centres against the sphere.
    // The callback runs once per contact.
    void Collide(CollisionCallback callback);
    // The nearest hit of the ray (unit dir, `length` long) on a geom of the
    // trees' last rebuild or on the sphere from outside, never on `ignore`.
    // The caller sets c->userData1 null; a hit sets it and describes itself in
    // c. A miss leaves c->dist = length and the rest as the caller left it.
    void TraceRay(const vector3d& start, const vector3d& dir, double length, CollisionContact* c,
                  const Geom* ignore = nullptr);

private:
    static uint32_t SortEnabledFirst(std::vector<Geom*>& list);
    static void RebuildTree(SingleBVHTree& tree, const std::vector<Geom*>& list, uint32_t n,
                            std::vector<BvhBox>& boxes);
    static void CollideGeoms(const Geom& a, const Geom& b, CollisionCallback callback);
    static void TraceGeom(const Geom& geom, const vector3d& start, const vector3d& dir, double length,
                          CollisionContact* c);
    void TraceTree(const SingleBVHTree& tree, const std::vector<Geom*>& list, const vector3d& start,
                   const vector3d& dir, double length, CollisionContact* c, const Geom* ignore);

    SingleBVHTree m_staticTree;
    SingleBVHTree m_movingTree;
    std::vector<Geom*> m_staticGeoms;
    std::vector<Geom*> m_movingGeoms;
    // How many geoms at the front of each list were enabled at the last
    // rebuild of its tree; the tree's objects are positions below it.
    uint32_t m_enabledStaticCount = 0;
    uint32_t m_enabledMovingCount = 0;
    std::vector<BvhBox> m_movingBoxes;
    std::vector<BvhBox> m_staticBoxes;
    CollisionSphere m_sphere;
    // The static list changed since its tree was built.
    bool m_needStaticRebuild = true;
    // The moving tree's positions no longer match the moving list.
    bool m_movingStale = true;
    // Scratch lists kept between calls.
    std::vector<BvhPair> m_staticPairs;
    std::vector<BvhPair> m_movingPairs;
    std::vector<uint32_t> m_rayCandidates;
};
