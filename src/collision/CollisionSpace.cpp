/*
 * Finds contacts between geoms, and between moving geoms and a sphere, and traces rays, using one
 * box tree for static geoms and one for moving ones. Collide brings the trees up to date, gathers
 * pairs with overlapping boxes, tests those closely and then tries the sphere. The trees name
 * geoms by their position in the lists, so a list must keep its order from a rebuild to the
 * queries that rely on it; flags mark a tree whose positions may no longer hold, and TraceRay
 * skips it.
 */
#include "collision/CollisionSpace.h"

#include "collision/Geom.h"
#include "collision/GeomTree.h"

#include <algorithm>
#include <utility>

namespace {

// Removes a geom by moving the last one into its slot; returns the position
// it had, or -1 when it isn't listed.
ptrdiff_t RemoveFromList(std::vector<Geom*>& list, Geom* geom) {
    const auto it = std::find(list.begin(), list.end(), geom);
    if (it == list.end())
        return -1;
    // Taken before pop_back, which invalidates the iterator when the geom is the last one.
    const ptrdiff_t pos = it - list.begin();
    *it = list.back();
    list.pop_back();
    return pos;
}

} // namespace

void CollisionSpace::AddGeom(Geom* geom) {
    // No flag is needed: the geom lands past the enabled count, so the tree's positions still
    // hold. Rays miss it until the next rebuild.
    m_movingGeoms.push_back(geom);
}

void CollisionSpace::RemoveGeom(Geom* geom) {
    const bool enabled = geom->IsEnabled();
    // With A, B and C enabled and D disabled, removing B puts D into slot 1, where the tree still
    // has B's box.
    const ptrdiff_t pos = RemoveFromList(m_movingGeoms, geom);
    // A geom below the enabled count is in the moving tree even if it was
    // disabled since; either way the tree's positions are off now.
    if (pos >= 0 && (enabled || pos < ptrdiff_t(m_enabledMovingCount)))
        m_movingStale = true;
}

void CollisionSpace::AddStaticGeom(Geom* geom) {
    m_staticGeoms.push_back(geom);
    // Until the rebuild, rays skip all static geoms, not just the new one.
    m_needStaticRebuild = true;
}

void CollisionSpace::RemoveStaticGeom(Geom* geom) {
    m_needStaticRebuild = true;
    RemoveFromList(m_staticGeoms, geom);
}

// Parts the list in place and returns the enabled count, without keeping the order: A on, B off, C
// on becomes A, C, B and gives 2.
uint32_t CollisionSpace::SortEnabledFirst(std::vector<Geom*>& list) {
    size_t i = 0, end = list.size();
    while (i < end) {
        if (list[i]->IsEnabled())
            i++;
        else
            std::swap(list[i], list[--end]);
    }
    return uint32_t(i);
}

void CollisionSpace::RebuildTree(SingleBVHTree& tree, const std::vector<Geom*>& list, uint32_t n,
                                 std::vector<BvhBox>& boxes) {
    boxes.clear();
    if (n == 0) {
        tree.Reset();
        return;
    }
    BvhBox overall;
    for (uint32_t i = 0; i < n; i++) {
        // The box is a cube around the geom's position, so turning the geom doesn't change it. Box
        // i belongs to list[i], which lets Collide use the moving boxes as queries.
        const double r = list[i]->GetGeomTree()->GetRadius();
        const vector3d& p = list[i]->GetPosition();
        boxes.push_back({p - vector3d(r), p + vector3d(r)});
        overall.Grow(boxes.back());
    }
    tree.Build(overall, boxes.data(), n);
}

void CollisionSpace::RebuildObjectTrees() {
    if (m_needStaticRebuild) {
        m_enabledStaticCount = SortEnabledFirst(m_staticGeoms);
        RebuildTree(m_staticTree, m_staticGeoms, m_enabledStaticCount, m_staticBoxes);
        m_needStaticRebuild = false;
    }
    m_enabledMovingCount = SortEnabledFirst(m_movingGeoms);
    RebuildTree(m_movingTree, m_movingGeoms, m_enabledMovingCount, m_movingBoxes);
    m_movingStale = false;
}

void CollisionSpace::CollideGeoms(const Geom& a, const Geom& b, CollisionCallback callback) {
    // Checked again because the static tree may hold geoms disabled since it was last built.
    if (!a.IsEnabled() || !b.IsEnabled())
        return;
    // Group 0 means no group: two geoms of group 0 can collide, two of group 3 can't.
    if (a.GetGroup() != 0 && a.GetGroup() == b.GetGroup())
        return;
    // Cubes can overlap where the spheres inside them don't: with radii of 1 and centres 1.5 apart
    // on both x and y, the distance is about 2.12, beyond the reach of 2.
    const double reach = a.GetGeomTree()->GetRadius() + b.GetGeomTree()->GetRadius();
    if ((a.GetPosition() - b.GetPosition()).Length() > reach)
        return;
    for (CollisionContact& c : a.Collide(b))
        callback(&c);
}

void CollisionSpace::Collide(CollisionCallback callback) {
    RebuildObjectTrees();
    m_staticPairs.clear();
    m_movingPairs.clear();
    m_staticPairs.reserve(32);
    m_movingPairs.reserve(32);
    if (m_enabledStaticCount != 0)
        for (uint32_t i = 0; i < m_enabledMovingCount; i++)
            m_staticTree.FindOverlaps(i, m_movingBoxes[i], m_staticPairs);
    // Gives each pair once, lower position first, so no two moving geoms are tested twice.
    m_movingTree.FindSelfOverlaps(m_movingPairs);
    // The pairs hold list positions and the sphere loop walks the list itself, so a callback must
    // not add or remove geoms.
    for (const BvhPair& p : m_staticPairs)
        CollideGeoms(*m_movingGeoms[p.query], *m_staticGeoms[p.object], callback);
    for (const BvhPair& p : m_movingPairs)
        CollideGeoms(*m_movingGeoms[p.query], *m_movingGeoms[p.object], callback);
    if (m_sphere.radius > 0)
        for (const Geom* g : m_movingGeoms)
            if (g->IsEnabled())
                g->CollideSphere(m_sphere, callback);
}

// Traces the ray in the geom's own coordinates. The distance found there is used unchanged along
// the outer ray, which needs a transform that doesn't scale.
void CollisionSpace::TraceGeom(const Geom& geom, const vector3d& start, const vector3d& dir, double length,
                               CollisionContact* c) {
    const matrix4x4d inv = geom.GetInvTransform();
    const vector3f localStart(inv * start);
    const vector3f localDir(inv.ApplyRotationOnly(dir));
    const GeomTree& tree = *geom.GetGeomTree();
    // Starts from the nearest hit so far; if the index is still -1 afterwards, the earlier contact
    // stands.
    GeomTree::Hit best{-1, float(c->dist)};
    tree.TraceRay(localStart, localDir, best);
    if (best.triIdx < 0)
        return;
    c->pos = start + dir * double(best.dist);
    c->normal = geom.GetTransform().ApplyRotationOnly(vector3d(tree.GetTriNormal(best.triIdx)));
    c->triIdx = best.triIdx;
    // The part of the ray beyond the hit: length 100 with a hit at 30 gives 70.
    c->depth = length - best.dist;
    c->userData1 = geom.GetUserData();
    c->userData2 = nullptr;
    c->dist = best.dist;
    c->geomFlag = tree.GetTriFlags()[best.triIdx];
}

void CollisionSpace::TraceTree(const SingleBVHTree& tree, const std::vector<Geom*>& list,
                               const vector3d& start, const vector3d& dir, double length, CollisionContact* c,
                               const Geom* ignore) {
    // Scratch storage shared by all traces of this space, so two can't run at once.
    m_rayCandidates.clear();
    tree.TraceRay(start, {1.0 / dir.x, 1.0 / dir.y, 1.0 / dir.z}, length, m_rayCandidates);
    // Candidates come unsorted, so each is traced, and c->dist shrinks as nearer hits turn up.
    for (uint32_t i : m_rayCandidates)
        if (list[i] != ignore)
            TraceGeom(*list[i], start, dir, length, c);
}

void CollisionSpace::TraceRay(const vector3d& start, const vector3d& dir, double length, CollisionContact* c,
                              const Geom* ignore) {
    // A miss changes no other field. triIdx can't tell a miss from a sphere hit, which sets it to
    // -1.
    c->dist = length;
    // A static tree awaiting its rebuild may name slots that were refilled
    // or cut off by a removal; it is skipped until then.
    if (m_enabledStaticCount != 0 && !m_needStaticRebuild)
        TraceTree(m_staticTree, m_staticGeoms, start, dir, length, c, ignore);
    if (m_enabledMovingCount != 0 && !m_movingStale)
        TraceTree(m_movingTree, m_movingGeoms, start, dir, length, c, ignore);

    if (m_sphere.radius > 0) {
        // Solves for where the ray meets the sphere, taking dir as a unit vector. From 10 in front
        // of the centre of a sphere of radius 4, b is 10, disc 16 and s 4, so it enters at 6 and
        // leaves at 14.
        const vector3d rel = start - m_sphere.centre;
        const double b = -rel.Dot(dir);
        const double disc = b * b - rel.LengthSqr() + m_sphere.radius * m_sphere.radius;
        if (disc > 0) {
            const double s = std::sqrt(disc);
            const double t1 = b - s, t2 = b + s;
            // A start inside the sphere makes t1 negative, so such a ray doesn't hit it.
            if (t2 > 0 && t1 > 0 && t1 < double(float(c->dist))) {
                const double t = float(t1);
                c->pos = start + dir * t;
                c->normal = vector3d();
                c->depth = length - t;
                c->dist = t;
                c->triIdx = -1;
                c->geomFlag = 0;
                c->userData1 = m_sphere.userData;
                c->userData2 = nullptr;
            }
        }
    }
}
