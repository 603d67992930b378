/*
 * Keeps the frame tree in one array, moves it along its orbits and answers how one frame lies to
 * another. UpdateOrbitRails sets each frame's pose for a step and then its values relative to the
 * root, in array order, as a parent stands before its children. UpdateInterpTransform walks the
 * tree from parent to child and blends the last two poses for drawing. The relation methods read
 * either the current or the blended set of members. Single frames are added and removed only at
 * the array's end, so an id stays equal to its index.
 */
#include "world/Frame.h"

#include <algorithm>
#include <cmath>

#include "collision/CollisionSpace.h"
#include "core/Log.h"
#include "galaxy/SystemBody.h"

std::vector<Frame> Frame::s_frames;

namespace {

// Y(a): the turn of a frame about its own Y axis by the angle a.
matrix3x3d RotY(double a) {
    // Row by row: for a quarter turn c is 0 and s is 1, which takes +Z to +X and +X to -Z.
    const double c = std::cos(a), s = std::sin(a);
    return {{c, 0, s, 0, 1, 0, -s, 0, c}};
}

} // namespace

Frame::Frame(Tag, FrameId parent, const char* label, int flags, double radius, bool withCollisionSpace)
    : m_parent(parent), m_label(label ? label : ""), m_radius(radius), m_flags(flags) {
    if (withCollisionSpace)
        m_collisionSpace = std::make_unique<CollisionSpace>();
}

// Growth of s_frames moves the records through here, so a member left out of this list would fall
// back to its default whenever the array is moved.
Frame::Frame(Frame&& o) noexcept
    : m_effects(std::move(o.m_effects)), m_id(o.m_id), m_parent(o.m_parent),
      m_children(std::move(o.m_children)), m_sbody(o.m_sbody), m_astroBody(o.m_astroBody), m_pos(o.m_pos),
      m_oldPos(o.m_oldPos), m_interpPos(o.m_interpPos), m_initialOrient(o.m_initialOrient),
      m_orient(o.m_orient), m_interpOrient(o.m_interpOrient), m_vel(o.m_vel), m_angSpeed(o.m_angSpeed),
      m_oldAngDisplacement(o.m_oldAngDisplacement), m_label(std::move(o.m_label)), m_radius(o.m_radius),
      m_flags(o.m_flags), m_collisionSpace(std::move(o.m_collisionSpace)), m_rootVel(o.m_rootVel),
      m_rootPos(o.m_rootPos), m_rootOrient(o.m_rootOrient), m_alignedWithRoot(o.m_alignedWithRoot),
      m_rootInterpPos(o.m_rootInterpPos), m_rootInterpOrient(o.m_rootInterpOrient),
      m_astroBodyIndex(o.m_astroBodyIndex), m_deletable(o.m_deletable) {
    // The vector destroys the emptied record next, and the destructor ends in a fatal error unless
    // this is set.
    o.m_deletable = true;
}

Frame::~Frame() {
    if (!m_deletable)
        Log::FatalPrintf("Frame instance deletion outside 'DeleteFrame' [%zu]\n", size_t(uint32_t(m_id)));
}

FrameId Frame::Append(FrameId parent, const char* label, int flags, double radius, bool withCollisionSpace) {
    const FrameId id(uint32_t(s_frames.size()));
    s_frames.emplace_back(Tag{}, parent, label, flags, radius, withCollisionSpace);
    // Taken only after the append, which may have moved the array.
    Frame& f = s_frames.back();
    f.m_id = id;
    // Needs the parent's root values, so the parent must already be in the array and up to date.
    f.ClearMovement();
    if (parent.valid())
        s_frames[parent].m_children.push_back(id);
    return id;
}

FrameId Frame::CreateFrame(FrameId parent, const char* label, int flags, double radius) {
    return Append(parent, label, flags, radius, true);
}

FrameId Frame::CreateCameraFrame(FrameId parent) {
    return Append(parent, "camera", FLAG_ROTATING, 0.0, false);
}

void Frame::DeleteCameraFrame(FrameId id) {
    if (!id.valid())
        return;
    // Removing a frame from the middle would shift the later ones and make their ids point at the
    // wrong records.
    if (s_frames.empty() || uint32_t(id) != s_frames.size() - 1) {
        Log::Warning("DeleteCameraFrame: frame {} is not the last frame\n", uint32_t(id));
        return;
    }
    Frame& f = s_frames.back();
    if (Frame* parent = GetFrame(f.m_parent)) {
        auto& c = parent->m_children;
        auto it = std::find(c.begin(), c.end(), id);
        if (it != c.end())
            c.erase(it);
    }
    f.m_deletable = true;
    s_frames.pop_back();
}

void Frame::DeleteFrames() {
    for (Frame& f : s_frames)
        f.m_deletable = true;
    s_frames.clear();
}

void Frame::SetInitialOrient(const matrix3x3d& m, double time) {
    m_initialOrient = m;
    // The whole turn since time 0, less full circles: 0.5 rad/s at time 20 gives 10 rad, which
    // becomes about 3.717. A frame that does not turn keeps the matrix exactly as given, without
    // rounding.
    const double a = std::fmod(m_angSpeed * time, 2.0 * M_PI);
    m_orient = a != 0.0 ? m * RotY(a) : m;
}

void Frame::SetOrient(const matrix3x3d& m, double time) {
    m_orient = m;
    // The reverse of SetInitialOrient: the turn so far is taken out of m (the transpose of a
    // rotation is its inverse), so that UpdateOrbitRails, which starts from m_initialOrient,
    // arrives at m again for the same time.
    const double a = std::fmod(m_angSpeed * time, 2.0 * M_PI);
    m_initialOrient = a != 0.0 ? m * RotY(a).Transpose() : m;
}

void Frame::AddGeom(Geom* g) {
    if (m_collisionSpace)
        m_collisionSpace->AddGeom(g);
}
void Frame::RemoveGeom(Geom* g) {
    if (m_collisionSpace)
        m_collisionSpace->RemoveGeom(g);
}
void Frame::AddStaticGeom(Geom* g) {
    if (m_collisionSpace)
        m_collisionSpace->AddStaticGeom(g);
}
void Frame::RemoveStaticGeom(Geom* g) {
    if (m_collisionSpace)
        m_collisionSpace->RemoveStaticGeom(g);
}
void Frame::SetPlanetGeom(double radius, Body* owner) {
    if (m_collisionSpace)
        m_collisionSpace->SetSphere(vector3d(0.0), radius, owner);
}

void Frame::CollideFrames(CollisionCallback callback) {
    // A callback may not create frames, but walk by index all the same.
    for (size_t i = 0; i < s_frames.size(); i++)
        if (CollisionSpace* cs = s_frames[i].m_collisionSpace.get())
            cs->Collide(callback);
}

void Frame::UpdateOrbitRails(double time, double timeStep) {
    for (Frame& f : s_frames) {
        f.m_oldPos = f.m_pos;
        // The angle turned in one step, by which UpdateInterpTransform turns the frame back.
        f.m_oldAngDisplacement = f.m_angSpeed * timeStep;
        // The root, frames without a system body and rotating frames are not placed by an orbit;
        // they drift with their own velocity.
        if (!f.m_parent.valid() || !f.m_sbody || f.IsRotFrame()) {
            f.m_pos += f.m_vel * timeStep;
        } else {
            const Orbit& orbit = f.m_sbody->GetOrbit();
            f.m_pos = orbit.PositionAtTime(time);
            // The mean velocity over the coming step, not the orbit's momentary one: going from
            // 100 to 130 in 10 seconds gives 3. timeStep must not be zero here.
            f.m_vel = (orbit.PositionAtTime(time + timeStep) - f.m_pos) / timeStep;
        }
        const double a = std::fmod(f.m_angSpeed * time, 2.0 * M_PI);
        if (a != 0.0)
            f.m_orient = f.m_initialOrient * RotY(a);
        // The parent's root values are already those of this step, because its lower index was
        // handled first.
        f.UpdateRootRelativeVars();
    }
}

void Frame::UpdateRootRelativeVars() {
    const Frame* p = GetFrame(m_parent);
    if (!p) {
        m_rootPos = vector3d(0.0);
        m_rootVel = vector3d(0.0);
        m_rootOrient = matrix3x3d::Identity;
        m_alignedWithRoot = true;
        return;
    }
    m_rootPos = p->m_rootOrient * m_pos + p->m_rootPos;
    m_rootVel = p->m_rootOrient * m_vel + p->m_rootVel;
    m_rootOrient = p->m_rootOrient * m_orient;
    // An exact comparison on purpose: the flag lets RotateTo and GetOrientRelTo skip the rotation
    // altogether, so nearly aligned is not enough.
    m_alignedWithRoot = m_rootOrient == matrix3x3d::Identity;
}

// Makes the old and the drawn pose equal to the current one, so that a new or loaded frame is not
// drawn sliding in from elsewhere.
void Frame::ClearMovement() {
    UpdateRootRelativeVars();
    m_rootInterpPos = m_rootPos;
    m_rootInterpOrient = m_rootOrient;
    m_oldAngDisplacement = 0;
    m_interpPos = m_oldPos = m_pos;
    m_interpOrient = m_orient;
}

void Frame::UpdateInterpTransform(double alpha) {
    // alpha runs from the old pose at 0 to the current one at 1: from 10 to 20 with alpha 0.25
    // gives 12.5. The orientation is turned back by the rest of the step's angle, so 0.04 rad at
    // 0.25 is turned back by 0.03.
    m_interpPos = m_oldPos * (1.0 - alpha) + m_pos * alpha;
    const double b = (1.0 - alpha) * m_oldAngDisplacement;
    m_interpOrient = b != 0.0 ? m_orient * RotY(b).Transpose() : m_orient;
    // Reads the parent's blended values, so the parent has to be done first; a call on the root
    // covers the whole tree in that order.
    if (const Frame* p = GetFrame(m_parent)) {
        m_rootInterpPos = p->m_rootInterpOrient * m_interpPos + p->m_rootInterpPos;
        m_rootInterpOrient = p->m_rootInterpOrient * m_interpOrient;
    } else {
        ClearMovement();
    }
    for (size_t i = 0; i < m_children.size(); i++)
        s_frames[m_children[i]].UpdateInterpTransform(alpha);
}

const Frame::PoseMembers Frame::s_currentPose{&Frame::m_pos, &Frame::m_orient, &Frame::m_rootPos,
                                              &Frame::m_rootOrient};
const Frame::PoseMembers Frame::s_interpPose{&Frame::m_interpPos, &Frame::m_interpOrient,
                                             &Frame::m_rootInterpPos, &Frame::m_rootInterpOrient};

// Near relations (parent, child, sibling) read the frames' own members,
// which are exact; others go through the root.
vector3d Frame::PositionRelTo(FrameId relTo, const PoseMembers& pose) const {
    // The result is in the axes of relTo. Only a rotating target needs its rotation undone; the
    // other frames are taken to share the axes of their parent and the root.
    if (m_id == relTo)
        return vector3d(0.0);
    if (m_parent == relTo)
        return this->*pose.pos;
    const Frame& t = s_frames[relTo];
    if (t.m_parent == m_id) {
        // The target is a child of this frame: a child at (5, 0, 0) that does not rotate sees this
        // frame at (-5, 0, 0).
        const vector3d v = -(t.*pose.pos);
        return t.IsRotFrame() ? (t.*pose.orient).Transpose() * v : v;
    }
    if (t.m_parent == m_parent) {
        const vector3d v = this->*pose.pos - t.*pose.pos;
        return t.IsRotFrame() ? (t.*pose.orient).Transpose() * v : v;
    }
    const vector3d v = this->*pose.rootPos - t.*pose.rootPos;
    return t.IsRotFrame() ? (t.*pose.rootOrient).Transpose() * v : v;
}

matrix3x3d Frame::OrientRelTo(FrameId relTo, const PoseMembers& pose) const {
    if (m_id == relTo)
        return matrix3x3d::Identity;
    // Goes from this frame's axes to the root's, and from there into the target's.
    return (s_frames[relTo].*pose.rootOrient).Transpose() * (this->*pose.rootOrient);
}

vector3d Frame::GetPositionRelTo(FrameId relTo) const {
    return PositionRelTo(relTo, s_currentPose);
}

vector3d Frame::GetInterpPositionRelTo(FrameId relTo) const {
    return PositionRelTo(relTo, s_interpPose);
}

matrix3x3d Frame::GetOrientRelTo(FrameId relTo) const {
    return IsAlignedWith(relTo) ? matrix3x3d::Identity : OrientRelTo(relTo, s_currentPose);
}

matrix3x3d Frame::GetInterpOrientRelTo(FrameId relTo) const {
    // Takes no shortcut for aligned frames, since m_alignedWithRoot is worked out from the current
    // orientation and not from the blended one.
    return OrientRelTo(relTo, s_interpPose);
}

void Frame::GetFrameTransform(FrameId from, FrameId to, matrix4x4d& out) {
    const Frame& f = s_frames[from];
    const matrix3x3d r = f.GetOrientRelTo(to);
    const vector3d p = f.GetPositionRelTo(to);
    out = matrix4x4d::Identity;
    // The 3x3 matrix is stored by rows and the 4x4 one by columns, so r[1], row 0 and column 1,
    // goes to out[4].
    for (int row = 0; row < 3; row++)
        for (int col = 0; col < 3; col++)
            out[col * 4 + row] = r[row * 3 + col];
    out.SetTranslate(p);
}
