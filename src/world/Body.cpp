/*
 * Keeps a body's place in one reference frame and derives its relations to other frames and bodies
 * from that frame's rotation, offset and velocity. UpdateFrame notices when the body crosses a
 * frame boundary, and SwitchToFrame then re-expresses its position, orientation and velocity so
 * that its motion carries on. The conversions look up m_frame, so it must name an existing frame
 * first.
 */
#include "world/Body.h"

#include <cmath>

#include "core/Log.h"
#include "galaxy/SystemBody.h"
#include "lua/LuaEvent.h"
#include "world/Frame.h"
#include "world/TerrainBody.h"

Body::Body() {
    properties.Set("label", m_label);
}

Body::~Body() {
    // Bit i stands for the pool with index i. The derived part is already destroyed here, so
    // virtual calls on this no longer reach the derived class.
    for (uint64_t i = 0; i < 64; i++)
        if (m_componentBits & (uint64_t(1) << i))
            if (BodyComponentDB::PoolBase* pool = BodyComponentDB::GetPoolByIndex(i))
                pool->DeleteComponent(this);
}

bool Body::OnCollision(Body*, uint32_t, double) {
    return false;
}

bool Body::OnDamage(Body*, float, const CollisionContact&) {
    return false;
}

void Body::SetLabel(const std::string& label) {
    m_label = label;
    properties.Set("label", label);
}

void Body::UpdateInterpTransform(double) {
    m_interpPos = m_pos;
    m_interpOrient = m_orient;
}

vector3d Body::GetPositionRelTo(FrameId relTo) const {
    const Frame* f = Frame::GetFrame(m_frame);
    return f->RotateTo(relTo, m_pos) + f->GetPositionRelTo(relTo);
}

vector3d Body::GetPositionRelTo(const Body* relTo) const {
    // The result lies along the axes of relTo's frame, not along relTo's own orientation.
    return GetPositionRelTo(relTo->m_frame) - relTo->m_pos;
}

vector3d Body::GetInterpPositionRelTo(FrameId relTo) const {
    const Frame* f = Frame::GetFrame(m_frame);
    return f->GetInterpOrientRelTo(relTo) * m_interpPos + f->GetInterpPositionRelTo(relTo);
}

matrix3x3d Body::GetOrientRelTo(FrameId relTo) const {
    return Frame::GetFrame(m_frame)->GetOrientRelTo(relTo) * m_orient;
}

matrix3x3d Body::GetInterpOrientRelTo(FrameId relTo) const {
    return Frame::GetFrame(m_frame)->GetInterpOrientRelTo(relTo) * m_interpOrient;
}

vector3d Body::GetVelocityRelTo(FrameId relTo) const {
    const Frame* f = Frame::GetFrame(m_frame);
    vector3d v = GetVelocity();
    // Seen from another frame, a spinning frame carries its bodies round.
    if (relTo != m_frame && f->GetAngSpeed() != 0)
        v += vector3d(0.0, f->GetAngSpeed(), 0.0).Cross(m_pos);
    return f->RotateTo(relTo, v) + f->GetVelocityRelTo(relTo);
}

vector3d Body::GetVelocityRelTo(const Body* relTo) const {
    return GetVelocityRelTo(relTo->m_frame) - relTo->GetVelocityRelTo(relTo->m_frame);
}

double Body::GetAltitudeRelTo(const Body* relTo, AltitudeType type) const {
    if (!relTo)
        return 0.0;
    const vector3d d = GetPositionRelTo(relTo->m_frame) - relTo->m_pos;
    const double h = d.Length();
    if (!relTo->IsType(OBJECT_TERRAINBODY))
        return h;
    const auto* terrain = static_cast<const TerrainBody*>(relTo);
    const vector3d n = d / h;
    const double radius = terrain->GetSystemBody()->GetRadius();
    switch (type) {
    case AltitudeType::SEA_LEVEL:
        return std::max(0.0, h - radius);
    case AltitudeType::DEFAULT:
        // Far out the terrain lookup is skipped: with a largest feature radius of 100, a body 301
        // from the centre is measured against GetRadius, one at 299 against the terrain height in
        // its direction.
        if (h > 3.0 * terrain->GetMaxFeatureRadius())
            return std::max(0.0, h - radius);
        [[fallthrough]];
    default:
        return std::max(0.0, h - terrain->GetTerrainHeight(n));
    }
}

void Body::UpdateFrame() {
    if (!(m_flags & FLAG_CAN_MOVE_FRAME))
        return;
    const Frame* f = Frame::GetFrame(m_frame);
    // A frame without a parent keeps its bodies however far out they are.
    if (m_pos.Length() > f->GetRadius() && f->GetParent().valid()) {
        Log::Verbose("{} leaves frame{}\n", m_label, f->GetLabel());
        SwitchToFrame(f->GetParent());
        return;
    }
    // The distance to a child's origin is at least the difference of the
    // body's and the child's distances from this frame's origin: a child that
    // difference already clears needs no full transform. The margin keeps
    // rounding on the safe side.
    const double fromOrigin = m_pos.Length();
    for (FrameId c : f->GetChildren()) {
        const Frame* child = Frame::GetFrame(c);
        const double childDistance = f->GetPositionRelTo(c).Length();
        const double margin = 1e-9 * (fromOrigin + childDistance + child->GetRadius());
        // A body 100 from the origin is at least 900 from a child at 1000, so a child of radius 50
        // is skipped.
        if (std::abs(fromOrigin - childDistance) > child->GetRadius() + margin)
            continue;
        // Entering needs less than the radius and leaving more, so a body exactly on the boundary
        // stays where it is.
        if (GetPositionRelTo(c).Length() < child->GetRadius()) {
            SwitchToFrame(c);
            Log::Verbose("{} enters frame{}\n", m_label, Frame::GetFrame(c)->GetLabel());
            return;
        }
    }
}

void Body::SwitchToFrame(FrameId newFrame) {
    // Taken first, because it reads m_pos and m_frame, which change below.
    const vector3d vel = GetVelocityRelTo(newFrame);
    const Frame* old = Frame::GetFrame(m_frame);
    const matrix3x3d r = old->GetOrientRelTo(newFrame);
    const vector3d p = old->GetPositionRelTo(newFrame);
    SetPosition(r * m_pos + p);
    SetOrient(r * m_orient);
    const double w = Frame::GetFrame(newFrame)->GetAngSpeed();
    // Takes off the new frame's spin at the new position, so SetPosition must come before. With w
    // = 0.001 at (1000, 0, 0) the cross product is (0, 0, -1), and a vel of zero becomes (0, 0,
    // 1).
    SetVelocity(vel - vector3d(0.0, w, 0.0).Cross(m_pos));
    SetFrame(newFrame);
    LuaEvent::Queue("onFrameChanged", this);
}
