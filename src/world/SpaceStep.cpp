// One physics step of the world and the collision response.

#include <algorithm>
#include <vector>

#include "collision/CollisionContact.h"
#include "lua/LuaEvent.h"
#include "world/Body.h"
#include "world/DynamicBody.h"
#include "world/Frame.h"
#include "world/Space.h"
#include "world/TerrainBody.h"

namespace {

// The body that moves in a contact with a body that does not: mass and
// inertia are only asked of it.
void CollideWithStatic(CollisionContact* c, Body* a, Body* b) {
    Body* d = a->IsType(OBJECT_DYNAMICBODY) ? a : b;
    auto* dyn = static_cast<DynamicBody*>(d);
    const vector3d& p = c->pos;
    const vector3d& n = c->normal;
    const double w = c->timestep;
    const vector3d v = dyn->GetVelocity();
    const vector3d omega = dyn->GetAngVelocity();
    const double m = dyn->GetMass();
    const double inertia = dyn->GetAngularInertia();
    const vector3d r = p - dyn->GetPosition();
    const double u = (v + omega.Cross(r)).Dot(n);
    if (u > 0)
        return;
    if (!a->OnCollision(b, c->geomFlag, -u) || !b->OnCollision(a, c->geomFlag, -u))
        return;
    const double e = double(0.005f);
    const double s = std::min(c->depth + e, std::max(0.0, c->depth - e) * w);
    dyn->SetPosition(dyn->GetPosition() + n * s);
    const double j = -1.35 * u / (1.0 / m + n.Dot((r.Cross(n) / inertia).Cross(r)));
    const vector3d impulse = n * j;
    const float k = float(std::max(0.0, 1.0 - 0.7 * w));
    vector3d v2 = impulse / m + v * double(k);
    if (v2.LengthSqr() < 0.1)
        v2 = vector3d(0.0);
    dyn->SetVelocity(v2);
    dyn->SetAngVelocity(omega + r.Cross(impulse) / inertia);
}

void CollideDynamic(CollisionContact* c, DynamicBody* a, DynamicBody* b) {
    const vector3d& p = c->pos;
    const vector3d& n = c->normal;
    const vector3d vA = a->GetVelocity(), vB = b->GetVelocity();
    const vector3d wA = a->GetAngVelocity(), wB = b->GetAngVelocity();
    const double mA = a->GetMass(), mB = b->GetMass();
    const double iA = a->GetAngularInertia(), iB = b->GetAngularInertia();
    const vector3d rA = p - a->GetPosition(), rB = p - b->GetPosition();
    const double u = ((vA + wA.Cross(rA)) - (vB + wB.Cross(rB))).Dot(n);
    if (u > 0)
        return;
    if (!a->OnCollision(b, c->geomFlag, -u) || !b->OnCollision(a, c->geomFlag, -u))
        return;
    const double j =
        -1.35 * u /
        (1.0 / mA + 1.0 / mB + n.Dot((rA.Cross(n) / iA).Cross(rA)) + n.Dot((rB.Cross(n) / iB).Cross(rB)));
    const vector3d impulse = n * j;
    const double k = 1.0 - 0.7 * c->timestep;
    a->SetVelocity(vA * k + impulse / mA);
    a->SetAngVelocity(wA + rA.Cross(impulse) / iA);
    b->SetVelocity(vB * k - impulse / mB);
    b->SetAngVelocity(wB - rB.Cross(impulse) / iB);
}

// A body's update runs too long for the processor to reach the next body's
// first cache line (the one a virtual call reads) by itself: with thousands
// of bodies that line comes from memory, and every call would wait for it.
// Asking for it two bodies ahead hides the wait; it changes nothing else.
void PrefetchAhead(const std::vector<Body*>& bodies, size_t i) {
    if (i + 2 < bodies.size())
        __builtin_prefetch(bodies[i + 2]);
}

} // namespace

void Space::CollisionCallback(CollisionContact* c) {
    auto* a = static_cast<Body*>(c->userData1);
    auto* b = static_cast<Body*>(c->userData2);
    if (!a || !b)
        return;
    const bool aDyn = a->IsType(OBJECT_DYNAMICBODY), bDyn = b->IsType(OBJECT_DYNAMICBODY);
    if (aDyn && bDyn) {
        CollideDynamic(c, static_cast<DynamicBody*>(a), static_cast<DynamicBody*>(b));
    } else if (aDyn || bDyn) {
        CollideWithStatic(c, a, b);
    } else {
        // Neither moves: nothing to push, but both may still want to know.
        if (a->OnCollision(b, c->geomFlag, 0.0))
            b->OnCollision(a, c->geomFlag, 0.0);
    }
}

void Space::TimeStep(const StepContext& context) {
    StepContext step = context;
    step.space = this;
    Frame::CollideFrames(&Space::CollisionCallback);

    // Passes may append bodies (an arriving cloud adds its ship): each walks
    // by index to the length the list had when it began.
    size_t n = m_bodies.size();
    for (size_t i = 0; i < n; i++) {
        Body* body = m_bodies[i];
        // The frame first: most bodies are where no terrain is, and learning
        // so reads only the body's frame, not its type or motion.
        const Frame* f = Frame::GetFrame(body->GetFrame());
        if (!f || !f->GetBody())
            continue;
        Body* planet = f->GetBody();
        if (planet->GetFrame() != f->GetId() || !planet->IsType(OBJECT_TERRAINBODY))
            continue;
        if (!body->IsType(OBJECT_DYNAMICBODY) || !static_cast<DynamicBody*>(body)->IsMoving())
            continue;
        auto* terrain = static_cast<TerrainBody*>(planet);
        auto* dyn = static_cast<DynamicBody*>(body);
        const double bottom = dyn->GetCollMesh() ? dyn->GetCollMesh()->GetAabb().min.y : 0.0;
        const double d = body->GetPosition().Length() + bottom;
        if (d >= 2.0 * terrain->GetMaxFeatureRadius())
            continue;
        const vector3d normal = body->GetPosition() / body->GetPosition().Length();
        const double h = terrain->GetTerrainHeight(normal);
        if (d >= h)
            continue;
        CollisionContact c;
        c.pos = body->GetPosition();
        c.normal = normal;
        c.depth = h - d;
        c.dist = 0;
        c.timestep = step.length;
        c.triIdx = -1;
        c.geomFlag = 0;
        c.userData1 = body;
        c.userData2 = planet;
        CollisionCallback(&c);
    }

    n = m_bodies.size();
    for (size_t i = 0; i < n; i++)
        m_bodies[i]->UpdateFrame();
    for (size_t i = 0; i < m_bodies.size(); i++) {
        PrefetchAhead(m_bodies, i);
        m_bodies[i]->StaticUpdate(step);
    }

    Frame::UpdateOrbitRails(step.time, step.length);

    n = m_bodies.size();
    for (size_t i = 0; i < n; i++) {
        PrefetchAhead(m_bodies, i);
        m_bodies[i]->TimeStepUpdate(step);
    }

    LuaEvent::Emit();
}

void Space::FinishStep() {
    UpdateBodies();
    m_nearFinder.Prepare();
}
