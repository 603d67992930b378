/*
 * Finds contacts between two placed meshes by casting the edges of one as rays at the triangles of
 * the other, and tests a geom's position against a sphere. A pair test makes two passes with the
 * roles swapped. Each pass walks one geom's edge tree and the other's triangle tree together, then
 * finishes each edge it reaches with a ray walk below the triangle node reached. Passes work in
 * the model coordinates of the geom that gives the triangles, and only a finished contact is
 * carried back into the frame. Both passes append to one vector, whose size is the count held
 * against the limit.
 */
#include "collision/Geom.h"

#include "collision/GeomTree.h"
#include "collision/SmallStack.h"

#include <cmath>

Geom::Geom(GeomTree* tree, const matrix4x4d& orient, const vector3d& pos, void* userData)
    : m_geomTree(tree), m_userData(userData) {
    MoveTo(orient, pos);
}

void Geom::MoveTo(const matrix4x4d& orient, const vector3d& pos) {
    m_orient = orient;
    m_pos = pos;
}

void Geom::MoveTo(const matrix4x4d& m) {
    // The translation left inside m_orient has no effect: GetTransform overwrites it with m_pos,
    // and normals use the rotation alone.
    m_orient = m;
    m_pos = m.GetTranslate();
}

std::vector<CollisionContact> Geom::Collide(const Geom& b) const {
    std::vector<CollisionContact> contacts;
    contacts.reserve(kMaxContacts);
    const matrix4x4d transform = GetTransform(), otherTransform = b.GetTransform();
    CollideEdgesWithTriangles(contacts, kMaxContacts, b, otherTransform.Inverse() * transform);
    // Here b gives the edges, so these contacts carry b's user data first and this geom's second,
    // the reverse of the first pass.
    if (contacts.size() < kMaxContacts)
        b.CollideEdgesWithTriangles(contacts, kMaxContacts, *this, transform.Inverse() * otherTransform);
    return contacts;
}

void Geom::CollideSphere(const CollisionSphere& sphere, CollisionCallback callback) const {
    const vector3d d = m_pos - sphere.centre;
    const double r = d.Length();
    // Written as a negated test so that a NaN distance also leaves. With radius 10 and r 7 the
    // depth is 3; a geom exactly on the surface gives no contact.
    if (!(sphere.radius > r))
        return;
    CollisionContact c;
    c.pos = m_pos;
    c.normal = d / r;
    c.depth = sphere.radius - r;
    c.triIdx = 0;
    c.userData1 = m_userData;
    c.userData2 = sphere.userData;
    callback(&c);
}

void Geom::CollideEdgesWithTriangles(std::vector<CollisionContact>& contacts, size_t limit, const Geom& other,
                                     const matrix4x4d& m) const {
    const BinnedAreaBVHTree& edgeTree = m_geomTree->GetEdgeTree();
    const BinnedAreaBVHTree& triTree = other.m_geomTree->GetTriTree();
    if (edgeTree.IsEmpty() || triTree.IsEmpty())
        return;
    const std::vector<BvhNode>& en = edgeTree.GetNodes();
    const std::vector<BvhNode>& tn = triTree.GetNodes();

    struct NodePair {
        uint32_t e, t;
    };
    SmallStack<NodePair> stack;
    stack.Push({0, 0});
    while (contacts.size() < limit && !stack.Empty()) {
        NodePair p = stack.Pop();
        const BvhNode& e = en[p.e];
        const BvhNode& t = tn[p.t];
        if (e.IsLeaf()) {
            CollideEdgeWithTriangles(contacts, m, other, e.object, p.t);
            if (contacts.size() >= limit)
                return;
            continue;
        }
        if (t.IsLeaf()) {
            stack.Push({e.second, p.t});
            stack.Push({e.first, p.t});
            continue;
        }
        // The edge node's box, carried into the other geom's coordinates.
        const vector3d centre = (e.box.min + e.box.max) * 0.5, half = (e.box.max - e.box.min) * 0.5;
        const double* c = m.cell;
        // Absolute matrix entries give the half size of the upright box around the turned one: a
        // quarter turn about z takes half (2, 1, 1) to (1, 2, 1). That box may be larger than
        // needed, which costs extra visits but loses no pair.
        const vector3d h(std::abs(c[0]) * half.x + std::abs(c[4]) * half.y + std::abs(c[8]) * half.z,
                         std::abs(c[1]) * half.x + std::abs(c[5]) * half.y + std::abs(c[9]) * half.z,
                         std::abs(c[2]) * half.x + std::abs(c[6]) * half.y + std::abs(c[10]) * half.z);
        const vector3d mc = m * centre;
        const BvhBox moved{mc - h, mc + h};
        const bool first = tn[t.first].box.Overlaps(moved);
        const bool second = tn[t.second].box.Overlaps(moved);
        // With both children touched the edge node is split and the triangle node kept; with one
        // touched only the triangle side descends; with none the pair is dropped. Each push goes
        // one level down in one tree, so the walk ends.
        if (first && second) {
            stack.Push({e.second, p.t});
            stack.Push({e.first, p.t});
        } else if (first) {
            stack.Push({p.e, t.first});
        } else if (second) {
            stack.Push({p.e, t.second});
        }
    }
}

void Geom::CollideEdgeWithTriangles(std::vector<CollisionContact>& contacts, const matrix4x4d& m,
                                    const Geom& other, int edgeIndex, uint32_t triNode) const {
    const GeomTree::Edge& edge = m_geomTree->GetEdges()[edgeIndex];
    const vector3d start = m * vector3d(m_geomTree->GetVertices()[edge.v1]);
    // m must not scale, because edge.len serves unchanged as the ray's reach in the other geom's
    // coordinates.
    const vector3d dir = m.ApplyRotationOnly(vector3d(edge.dir));
    const vector3f startf(start), dirf(dir);
    const GeomTree& tree = *other.m_geomTree;

    // Starting at the edge's length rejects hits beyond v2, and each accepted hit shortens the
    // reach, so an edge adds at most one contact, its nearest.
    GeomTree::Hit best{-1, edge.len};
    tree.GetTriTree().VisitRay(
        start, {1.0 / dir.x, 1.0 / dir.y, 1.0 / dir.z}, edge.len, triNode,
        [&](uint32_t tri) { tree.RayTriIntersect(1, startf, &dirf, int(tri) * 3, &best); });
    if (best.triIdx < 0)
        return;
    CollisionContact c;
    c.pos = other.GetTransform() * (start + dir * double(best.dist));
    c.normal = other.m_orient.ApplyRotationOnly(vector3d(tree.GetTriNormal(best.triIdx)));
    // The part of the edge beyond the hit: an edge of length 5 hit at 2 gives depth 3.
    c.depth = edge.len - best.dist;
    c.dist = best.dist;
    c.triIdx = best.triIdx;
    c.geomFlag = tree.GetTriFlags()[best.triIdx] | edge.triFlag;
    c.userData1 = m_userData;
    c.userData2 = other.m_userData;
    contacts.push_back(c);
}
