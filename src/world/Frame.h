#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "collision/CollisionContact.h"
#include "core/Matrix3x3.h"
#include "core/Matrix4x4.h"
#include "core/Vector3.h"
#include "world/FrameId.h"

class Body;
class CollisionSpace;
class Geom;
class Space;
class SystemBody;

// Effects held by a frame (the SfxManager, which Frame.h cannot include);
// owned by its frame.
class FrameEffects {
public:
    virtual ~FrameEffects() = default;
    virtual void ToJson(nlohmann::json& frameObject) const = 0;
};

// One reference frame of the star system's tree. All frames live by value in
// one global array, Frame::s_frames, indexed by FrameId; a parent always has
// a lower id than its children. Frames are made only by CreateFrame,
// CreateCameraFrame and FromJson, and die only through DeleteCameraFrame and
// DeleteFrames. Any frame creation may move every record: keep FrameIds.
// Main thread only.
class Frame {
    struct Tag {};

public:
    enum { FLAG_DEFAULT = 0, FLAG_ROTATING = 2, FLAG_HAS_ROT = 4 };

    Frame(Tag, FrameId parent, const char* label, int flags, double radius, bool withCollisionSpace);
    Frame(Frame&& other) noexcept;
    Frame& operator=(Frame&&) = delete;
    Frame(const Frame&) = delete;
    ~Frame();

    // Creation and deletion.
    static FrameId CreateFrame(FrameId parent, const char* label, int flags, double radius);
    static FrameId CreateCameraFrame(FrameId parent);
    // Removes the camera frame `id`, which must be the last frame; any other
    // id is refused with a warning.
    static void DeleteCameraFrame(FrameId id);
    static void DeleteFrames();
    // Null for FrameId::Invalid or an id outside the array.
    static Frame* GetFrame(FrameId id) {
        return id.valid() && uint32_t(id) < s_frames.size() ? &s_frames[id] : nullptr;
    }
    static size_t GetFrameCount() { return s_frames.size(); }

    FrameId GetId() const { return m_id; }
    FrameId GetParent() const { return m_parent; }
    const std::vector<FrameId>& GetChildren() const { return m_children; }
    const std::string& GetLabel() const { return m_label; }
    void SetLabel(const char* label) { m_label = label ? label : ""; }
    int GetFlags() const { return m_flags; }
    bool IsRotFrame() const { return m_flags & FLAG_ROTATING; }
    bool HasRotFrame() const { return m_flags & FLAG_HAS_ROT; }
    double GetRadius() const { return m_radius; }
    void SetRadius(double r) { m_radius = r; }
    SystemBody* GetSystemBody() const { return m_sbody; }
    void SetSystemBody(SystemBody* s) { m_sbody = s; }
    Body* GetBody() const { return m_astroBody; }
    void SetBody(Body* b) { m_astroBody = b; }

    const vector3d& GetPosition() const { return m_pos; }
    void SetPosition(const vector3d& p) { m_pos = p; }
    const vector3d& GetInterpPosition() const { return m_interpPos; }
    void SetInterpPosition(const vector3d& p) { m_interpPos = p; }
    const vector3d& GetVelocity() const { return m_vel; }
    void SetVelocity(const vector3d& v) { m_vel = v; }
    double GetAngSpeed() const { return m_angSpeed; }
    void SetAngSpeed(double w) { m_angSpeed = w; }
    const matrix3x3d& GetOrient() const { return m_orient; }
    const matrix3x3d& GetInitialOrient() const { return m_initialOrient; }
    const matrix3x3d& GetInterpOrient() const { return m_interpOrient; }
    void SetInterpOrient(const matrix3x3d& m) { m_interpOrient = m; }
    void SetInitialOrient(const matrix3x3d& m, double time);
    void SetOrient(const matrix3x3d& m, double time);
    const vector3d& GetRootPosition() const { return m_rootPos; }
    const vector3d& GetRootVelocity() const { return m_rootVel; }
    const matrix3x3d& GetRootOrient() const { return m_rootOrient; }
    const vector3d& GetInterpRootPosition() const { return m_rootInterpPos; }
    const matrix3x3d& GetInterpRootOrient() const { return m_rootInterpOrient; }

    CollisionSpace* GetCollisionSpace() const { return m_collisionSpace.get(); }
    FrameEffects* GetEffects() const { return m_effects.get(); }
    void SetEffects(std::unique_ptr<FrameEffects> e) { m_effects = std::move(e); }

    // Collision geometry, forwarded to the frame's collision space (none for
    // a camera frame: then nothing happens).
    void AddGeom(Geom* g);
    void RemoveGeom(Geom* g);
    void AddStaticGeom(Geom* g);
    void RemoveStaticGeom(Geom* g);
    void SetPlanetGeom(double radius, Body* owner);
    static void CollideFrames(CollisionCallback callback);

    // Motion.
    static void UpdateOrbitRails(double time, double timeStep);
    void UpdateRootRelativeVars();
    void ClearMovement();
    void UpdateInterpTransform(double alpha);

    // Relations to another (existing) frame.
    vector3d GetPositionRelTo(FrameId relTo) const;
    vector3d GetVelocityRelTo(FrameId relTo) const;
    matrix3x3d GetOrientRelTo(FrameId relTo) const;
    // A vector given in this frame's axes, in the axes of another frame:
    // GetOrientRelTo(relTo) times it, without the product when both frames
    // are aligned with the root (every non-rotating frame of a system).
    vector3d RotateTo(FrameId relTo, const vector3d& v) const;
    vector3d GetInterpPositionRelTo(FrameId relTo) const;
    matrix3x3d GetInterpOrientRelTo(FrameId relTo) const;
    static void GetFrameTransform(FrameId from, FrameId to, matrix4x4d& out);

    // Saving. FromJson throws SavedGameCorruptException for a malformed frame
    // tree (wrong types, ids or indices out of range, too deep a nesting);
    // frames appended before the failure stay until DeleteFrames.
    static void ToJson(nlohmann::json& out, FrameId id, Space* space);
    static FrameId FromJson(const nlohmann::json& in, Space* space, FrameId parent, double time);
    static void PostUnserializeFixup(FrameId id, Space* space);

    // How deep a saved frame tree may nest: where the frames of the deepest
    // body a star system may have lie (SystemBody::MAX_ORBIT_DEPTH).
    static constexpr int kMaxSavedDepth = 64;

private:
    // A new frame at the end of the array, made a child of parent (when
    // valid), at rest.
    static FrameId Append(FrameId parent, const char* label, int flags, double radius,
                          bool withCollisionSpace);
    // This frame's axes are the other's: the same frame, or both aligned
    // with the root.
    bool IsAlignedWith(FrameId relTo) const;
    // The members a relation to another frame reads: the current ones or
    // those interpolated for drawing.
    struct PoseMembers {
        vector3d Frame::*pos;
        matrix3x3d Frame::*orient;
        vector3d Frame::*rootPos;
        matrix3x3d Frame::*rootOrient;
    };
    static const PoseMembers s_currentPose;
    static const PoseMembers s_interpPose;
    vector3d PositionRelTo(FrameId relTo, const PoseMembers& pose) const;
    matrix3x3d OrientRelTo(FrameId relTo, const PoseMembers& pose) const;

    static FrameId FromJsonAt(const nlohmann::json& in, Space* space, FrameId parent, double time, int depth);

    static std::vector<Frame> s_frames;

    std::unique_ptr<FrameEffects> m_effects;
    FrameId m_id;
    FrameId m_parent;
    std::vector<FrameId> m_children;
    SystemBody* m_sbody = nullptr;
    Body* m_astroBody = nullptr;
    vector3d m_pos;
    vector3d m_oldPos;
    vector3d m_interpPos;
    matrix3x3d m_initialOrient = matrix3x3d::Identity;
    matrix3x3d m_orient = matrix3x3d::Identity;
    matrix3x3d m_interpOrient = matrix3x3d::Identity;
    vector3d m_vel;
    double m_angSpeed = 0;
    double m_oldAngDisplacement = 0;
    std::string m_label;
    double m_radius = 0;
    int m_flags = 0;
    std::unique_ptr<CollisionSpace> m_collisionSpace;
    vector3d m_rootVel;
    vector3d m_rootPos;
    matrix3x3d m_rootOrient = matrix3x3d::Identity;
    // m_rootOrient is exactly the identity: relations between such frames
    // need no rotation.
    bool m_alignedWithRoot = true;
    vector3d m_rootInterpPos;
    matrix3x3d m_rootInterpOrient = matrix3x3d::Identity;
    uint32_t m_astroBodyIndex = 0;
    bool m_deletable = false;
};

// Inline: AI steering asks these of the same few frames many times a step.
inline vector3d Frame::GetVelocityRelTo(FrameId relTo) const {
    if (m_id == relTo)
        return vector3d(0.0);
    const Frame& t = s_frames[relTo];
    const vector3d v = m_rootVel - t.m_rootVel;
    return t.IsRotFrame() ? t.m_rootOrient.Transpose() * v : v;
}

inline bool Frame::IsAlignedWith(FrameId relTo) const {
    return m_id == relTo || (m_alignedWithRoot && s_frames[relTo].m_alignedWithRoot);
}

inline vector3d Frame::RotateTo(FrameId relTo, const vector3d& v) const {
    return IsAlignedWith(relTo) ? v : OrientRelTo(relTo, s_currentPose) * v;
}
