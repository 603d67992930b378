/*
 * Times each query in two forms, through the search trees and by plain loops, on scenes that come
 * out the same in both. Sphere meshes and their trees are built once per size and kept in static
 * maps, so building them stays outside the timed loops. Each scene function takes a brute flag,
 * which the BM_ wrappers at the end fix for the benchmark library. Contact lists are turned into
 * sorted keys before they are compared, since the two searches may find them in different orders.
 * The collision space hands its contacts to a callback that fills one global list, which has to be
 * cleared before each pass.
 */
#include "../tests/collision/Meshes.h"
#include "collision/CollisionSpace.h"
#include "collision/Geom.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <random>
#include <tuple>

// Collision queries through the trees beside brute force on the same scene:
// rays against a mesh and a mesh pair (sphere meshes of 1 000 and 10 000
// triangles), and rays and a collision pass among 1 000 small moving geoms.
// Before timing, each tree benchmark checks that it gives the brute force's
// answers and stops with an error otherwise.

namespace {

// Sphere meshes of radius 1: 1 000 triangles (20 x 25 quads) or 10 000
// (50 x 100).
const test::Mesh& SphereMesh(int tris) {
    static std::map<int, test::Mesh> meshes;
    // The returned reference stays good while other sizes are added, because a std::map never
    // moves its elements. Any count other than 1000 gives the 50 x 100 sphere.
    auto it = meshes.find(tris);
    if (it == meshes.end())
        it =
            meshes.emplace(tris, tris == 1000 ? test::UvSphere(1, 20, 25) : test::UvSphere(1, 50, 100)).first;
    return it->second;
}
const GeomTree& SphereTree(int tris) {
    static std::map<int, std::unique_ptr<GeomTree>> trees;
    auto& t = trees[tris];
    if (!t)
        t = SphereMesh(tris).Tree();
    return *t;
}

// Every triangle in index order: the reference for GeomTree::TraceRay.
void BruteRay(const GeomTree& tree, const vector3f& start, const vector3f& dir, GeomTree::Hit& hit) {
    // The same hit goes through every call, so its starting distance is the limit the caller sets
    // and triIdx stays -1 on a miss. 3 * t is the place of the triangle's first index.
    for (int t = 0; t < tree.GetNumTris(); t++)
        tree.RayTriIntersect(1, start, &dir, 3 * t, &hit);
}

struct Ray {
    vector3f start, dir;
};
// Rays from a shell of radius 3 towards points within 1.2 of the centre.
std::vector<Ray> MeshRays() {
    // The fixed seed gives the tree run and the brute run the same 256 rays.
    std::mt19937 rng(11);
    std::normal_distribution<float> g;
    std::uniform_real_distribution<float> u(-1.2f, 1.2f);
    std::vector<Ray> rays;
    for (int i = 0; i < 256; i++) {
        // Three normal values divided by their length give directions spread evenly over the
        // sphere, without the crowding at the corners that a uniform cube would cause.
        vector3f s(g(rng), g(rng), g(rng));
        s = s / s.Length() * 3.0f;
        // Each target coordinate lies between -1.2 and 1.2, so a target can be outside the unit
        // sphere and its ray may miss.
        const vector3f d = vector3f(u(rng), u(rng), u(rng)) - s;
        rays.push_back({s, d / d.Length()});
    }
    return rays;
}

void RayMesh(benchmark::State& state, bool brute) {
    const GeomTree& tree = SphereTree(int(state.range(0)));
    const std::vector<Ray> rays = MeshRays();
    for (const Ray& r : rays) {
        // The limit of 100 cuts off nothing: from 3 away, a sphere of radius 1 ends at distance 4.
        GeomTree::Hit a{-1, 100}, b{-1, 100};
        tree.TraceRay(r.start, r.dir, a);
        BruteRay(tree, r.start, r.dir, b);
        // The comparison is exact and includes the index, so choosing another triangle at the same
        // distance also counts as a disagreement.
        if (a.triIdx != b.triIdx || a.dist != b.dist) {
            state.SkipWithError("tree and brute force disagree");
            return;
        }
    }
    for (auto _ : state)
        for (const Ray& r : rays) {
            // A fresh hit for each ray; a kept one would carry the last ray's distance over as the
            // new limit.
            GeomTree::Hit hit{-1, 100};
            if (brute)
                BruteRay(tree, r.start, r.dir, hit);
            else
                tree.TraceRay(r.start, r.dir, hit);
            benchmark::DoNotOptimize(hit);
        }
    state.SetItemsProcessed(state.iterations() * int64_t(rays.size()));
}

// Geom::Collide without trees: each edge of one mesh against every triangle
// of the other, edges in order, up to the same cap.
std::vector<CollisionContact> BruteCollide(const Geom& a, const Geom& b) {
    std::vector<CollisionContact> out;
    auto edges = [&](const Geom& g, const Geom& other) {
        // Takes points from g's own space straight into other's, where the triangles of ot are
        // given.
        const matrix4x4d m = other.GetInvTransform() * g.GetTransform();
        const GeomTree& tree = *g.GetGeomTree();
        const GeomTree& ot = *other.GetGeomTree();
        for (const GeomTree::Edge& e : tree.GetEdges()) {
            // Both passes add to the same list, so the second gets only the places the first left.
            // The return leaves just this pass; a full list makes the next one stop at its first
            // edge.
            if (out.size() >= Geom::kMaxContacts)
                return;
            const vector3d start = m * vector3d(tree.GetVertices()[e.v1]);
            // Subtracting the moved origin takes the translation out again and leaves only the
            // turn, as a direction needs.
            const vector3d dir = m * vector3d(e.dir) - m * vector3d(0, 0, 0);
            // Starting at the edge's length rejects triangles beyond its far end. An edge gives at
            // most one contact, its nearest.
            GeomTree::Hit hit{-1, e.len};
            BruteRay(ot, vector3f(start), vector3f(dir), hit);
            if (hit.triIdx < 0)
                continue;
            CollisionContact c;
            c.pos = other.GetTransform() * (start + dir * double(hit.dist));
            c.dist = hit.dist;
            c.triIdx = hit.triIdx;
            // The first body is the one whose edge was traced, the second the one whose triangle
            // was hit; the second pass swaps the roles.
            c.userData1 = g.GetUserData();
            c.userData2 = other.GetUserData();
            out.push_back(c);
        }
    };
    edges(a, b);
    edges(b, a);
    return out;
}

using ContactKey = std::tuple<void*, void*, int, double>;
std::vector<ContactKey> Keys(const std::vector<CollisionContact>& contacts) {
    std::vector<ContactKey> keys;
    for (const CollisionContact& c : contacts)
        keys.emplace_back(c.userData1, c.userData2, c.triIdx, c.dist);
    // Sorting makes two lists equal whenever they hold the same contacts, whatever order the
    // search found them in. Repeated contacts stay, so their number counts too.
    std::sort(keys.begin(), keys.end());
    return keys;
}

// A turned copy of the sphere grazing the first: the gap shrinks until a few
// (under the cap of 8) edges cross, so both searches must find them all.
void MeshPair(benchmark::State& state, bool brute) {
    const GeomTree& tree = SphereTree(int(state.range(0)));
    int bodyA = 0, bodyB = 0;
    matrix4x4d turn = matrix4x4d::Identity;
    turn.RotateX(0.3);
    turn.RotateY(0.2);
    const vector3d axis = vector3d(0.31, 0.72, -0.45).Normalized();
    // Both geoms share one tree. The two ints serve only through their addresses, which tell the
    // bodies apart in the keys.
    Geom a(const_cast<GeomTree*>(&tree), matrix4x4d::Identity, {0, 0, 0}, &bodyA);
    Geom b(const_cast<GeomTree*>(&tree), turn, axis * 2.0, &bodyB);
    std::vector<CollisionContact> reference;
    // The centres start 1.98 apart, then 1.984, then 1.9872, closing in on 2, where two unit
    // spheres just touch.
    for (double gap = 0.02; gap > 1e-7; gap *= 0.8) {
        b.MoveTo(turn, axis * (2.0 - gap));
        reference = BruteCollide(a, b);
        if (reference.size() < Geom::kMaxContacts)
            break;
    }
    // An empty reference stops the benchmark as well, since two empty lists would compare equal
    // and prove nothing.
    if (reference.empty() || Keys(reference) != Keys(a.Collide(b))) {
        state.SkipWithError("tree and brute force disagree");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(brute ? BruteCollide(a, b) : a.Collide(b));
    state.counters["contacts"] = double(reference.size());
}

// 1 000 cubes of half size 0.5 drifting in a box of side 60, wrapping around.
struct Swarm {
    // The geoms point to this tree and the space to the geoms. Members are destroyed in reverse
    // order, so the space goes first and the tree outlives both; keep this order.
    std::unique_ptr<GeomTree> cube = test::Box({0, 0, 0}, {0.5f, 0.5f, 0.5f}).Tree();
    // A deque leaves its elements in place when it grows at the end, so the pointers given to the
    // space stay valid.
    std::deque<Geom> geoms;
    std::vector<vector3d> velocity;
    // Sized once and never grown, because the geoms keep the addresses of its elements. These
    // addresses rise with the geom's index.
    std::vector<int> bodies = std::vector<int>(1000);
    CollisionSpace space;

    Swarm() {
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> pos(0, 60), vel(-1, 1);
        for (int i = 0; i < 1000; i++) {
            geoms.emplace_back(cube.get(), matrix4x4d::Identity, vector3d(pos(rng), pos(rng), pos(rng)),
                               &bodies[i]);
            velocity.push_back({vel(rng), vel(rng), vel(rng)});
            space.AddGeom(&geoms.back());
        }
    }
    void Step() {
        for (size_t i = 0; i < geoms.size(); i++) {
            vector3d p = geoms[i].GetPosition() + velocity[i] * 0.1;
            // One step moves a cube at most 0.1 along an axis, so a single correction is enough:
            // 60.05 becomes 0.05 and -0.04 becomes 59.96.
            for (int a = 0; a < 3; a++)
                p[a] = p[a] < 0 ? p[a] + 60 : p[a] >= 60 ? p[a] - 60 : p[a];
            geoms[i].MoveTo(matrix4x4d::Identity, p);
        }
    }
    // Every pair through the same filters as the space, no trees.
    void BruteCollide(std::vector<CollisionContact>& out) {
        for (size_t i = 0; i < geoms.size(); i++)
            for (size_t j = i + 1; j < geoms.size(); j++) {
                const Geom &a = geoms[i], &b = geoms[j];
                // All cubes share one tree, so twice its radius is the sum of the pair's radii.
                // Distance is not measured around the wrap: cubes at 0.1 and 59.9 count as far
                // apart.
                if ((a.GetPosition() - b.GetPosition()).Length() > 2 * cube->GetRadius())
                    continue;
                // The pair itself is tested by Geom::Collide, so what is brute force here is the
                // search for pairs: 499 500 of them for 1 000 geoms.
                for (const CollisionContact& c : a.Collide(b))
                    out.push_back(c);
            }
    }
    // Nearest hit over every geom's every triangle.
    CollisionContact BruteRay(const vector3d& start, const vector3d& dir, double length) {
        CollisionContact best;
        best.dist = length;
        for (const Geom& g : geoms) {
            const vector3f ls(g.GetInvTransform() * start);
            const vector3f ld(g.GetInvTransform() * dir - g.GetInvTransform() * vector3d(0, 0, 0));
            // The best distance so far is the limit for the next geom, so a later one replaces it
            // only with a nearer hit.
            GeomTree::Hit hit{-1, float(best.dist)};
            ::BruteRay(*cube, ls, ld, hit);
            if (hit.triIdx >= 0) {
                best.dist = hit.dist;
                best.userData1 = g.GetUserData();
            }
        }
        // Only the distance and the first body are filled in. On a miss the distance is still the
        // full length.
        return best;
    }
};

std::vector<CollisionContact> g_contacts;
void Record(CollisionContact* c) {
    g_contacts.push_back(*c);
}

// Keys of contacts found by the pair order of either search: the lower body
// of each pair first.
std::vector<ContactKey> PairKeys(std::vector<CollisionContact> contacts) {
    // The list is a copy, so the swaps leave the caller's contacts alone. Without them a pair
    // traced as (b, a) would not match the same pair traced as (a, b).
    for (CollisionContact& c : contacts)
        if (c.userData2 < c.userData1)
            std::swap(c.userData1, c.userData2);
    return Keys(contacts);
}

void SwarmCollide(benchmark::State& state, bool brute) {
    Swarm swarm;
    // Checks three successive positions, so the space is also tested after its geoms have moved.
    for (int step = 0; step < 3; step++) {
        swarm.Step();
        g_contacts.clear();
        swarm.space.Collide(Record);
        std::vector<CollisionContact> reference;
        swarm.BruteCollide(reference);
        if (PairKeys(g_contacts) != PairKeys(reference)) {
            state.SkipWithError("tree and brute force disagree");
            return;
        }
    }
    for (auto _ : state) {
        // Moving the cubes is part of the measured time in both forms.
        swarm.Step();
        g_contacts.clear();
        if (brute)
            swarm.BruteCollide(g_contacts);
        else
            swarm.space.Collide(Record);
    }
    // Counts the last step only. The two forms may run different numbers of steps, so their counts
    // can differ.
    state.counters["contacts"] = double(g_contacts.size());
}

void SwarmRays(benchmark::State& state, bool brute) {
    Swarm swarm;
    // The cubes stay where they are for the whole benchmark, so one rebuild serves every ray.
    swarm.space.RebuildObjectTrees();
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> pos(0, 60);
    std::vector<std::pair<vector3d, vector3d>> rays;
    for (int i = 0; i < 1000; i++) {
        const vector3d s(pos(rng), pos(rng), pos(rng)), t(pos(rng), pos(rng), pos(rng));
        rays.push_back({s, (t - s).Normalized()});
    }
    int hits = 0;
    for (const auto& [s, d] : rays) {
        CollisionContact c;
        swarm.space.TraceRay(s, d, 50, &c);
        const CollisionContact b = swarm.BruteRay(s, d, 50);
        hits += c.userData1 != nullptr;
        // Distances are compared as floats, the precision the triangle test gives. Misses are
        // compared too: the brute search then returns 50, so the space's contact must hold 50 as
        // well.
        if (c.userData1 != b.userData1 || float(c.dist) != float(b.dist)) {
            state.SkipWithError("tree and brute force disagree");
            return;
        }
    }
    for (auto _ : state)
        for (const auto& [s, d] : rays) {
            CollisionContact c;
            if (brute)
                c = swarm.BruteRay(s, d, 50);
            else
                swarm.space.TraceRay(s, d, 50, &c);
            benchmark::DoNotOptimize(c);
        }
    state.SetItemsProcessed(state.iterations() * int64_t(rays.size()));
    state.counters["hits"] = hits;
}

} // namespace

static void BM_RayMeshTree(benchmark::State& s) {
    RayMesh(s, false);
}
static void BM_RayMeshBrute(benchmark::State& s) {
    RayMesh(s, true);
}
static void BM_MeshPairTree(benchmark::State& s) {
    MeshPair(s, false);
}
static void BM_MeshPairBrute(benchmark::State& s) {
    MeshPair(s, true);
}
static void BM_SwarmCollideTree(benchmark::State& s) {
    SwarmCollide(s, false);
}
static void BM_SwarmCollideBrute(benchmark::State& s) {
    SwarmCollide(s, true);
}
static void BM_SwarmRaysTree(benchmark::State& s) {
    SwarmRays(s, false);
}
static void BM_SwarmRaysBrute(benchmark::State& s) {
    SwarmRays(s, true);
}

// The argument reaches the scene function as range(0) and selects the sphere mesh.
BENCHMARK(BM_RayMeshTree)->Arg(1000)->Arg(10000);
BENCHMARK(BM_RayMeshBrute)->Arg(1000)->Arg(10000);
BENCHMARK(BM_MeshPairTree)->Arg(1000)->Arg(10000);
BENCHMARK(BM_MeshPairBrute)->Arg(1000)->Arg(10000);
BENCHMARK(BM_SwarmCollideTree);
BENCHMARK(BM_SwarmCollideBrute);
BENCHMARK(BM_SwarmRaysTree);
BENCHMARK(BM_SwarmRaysBrute);
