/*
 * Samples keyframes at the animation's current time and writes the results into the target nodes'
 * local transforms. Each channel starts from its node's present matrix, and only the parts that
 * have keys are replaced. Setting the progress moves the time alone; the nodes change at the next
 * interpolation.
 */
#include "scenegraph/Animation.h"

#include "scenegraph/MatrixTransform.h"

#include <algorithm>
#include <cmath>

namespace SceneGraph {

namespace {
// The key after time t: the first from index 1 whose time is greater, or
// the key count when none is. The key before it is the previous one.
template <typename Key>
size_t NextKey(const std::vector<Key>& keys, double t) {
    // Starting at 1 keeps k - 1 a valid index for a list that is not empty. With keys at 0, 1 and
    // 2, t = 1 gives 2, so the key at exactly t is the previous one.
    size_t k = 1;
    while (k < keys.size() && !(keys[k].time > t))
        k++;
    return k;
}

// Where t lies between two keys, clamped to [0, 1]; two keys at one time give 0.
template <typename Key>
float Fraction(const Key& previous, const Key& next, double t) {
    const double span = next.time - previous.time;
    if (span == 0.0)
        return 0.0f;
    // Keys at 2 and 6 with t = 3 give 0.25. A time before the first key clamps to 0 and so holds
    // that key's value.
    const float f = float((t - previous.time) / span);
    return std::clamp(f, 0.0f, 1.0f);
}

// The list must not be empty, which callers check. From the last key on, or with a single key,
// that key's value is held without blending.
template <typename Key, typename Value, typename Blend>
Value Sample(const std::vector<Key>& keys, double t, Value Key::*value, Blend blend) {
    const size_t k = NextKey(keys, t);
    if (k >= keys.size())
        return keys[k - 1].*value;
    return blend(keys[k - 1].*value, keys[k].*value, Fraction(keys[k - 1], keys[k], t));
}

vector3f Lerp(const vector3f& a, const vector3f& b, float f) {
    return a + (b - a) * f;
}

// Writes the rotation of q into the 3x3 block; the translation stays.
void SetRotation(matrix4x4f& m, const Quaternionf& q) {
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    // Elements 0 to 2 are the first column. A quarter turn about z (w = z = 0.707) gives about 0,
    // 1, 0 there, turning x into y. The formula expects a unit quaternion.
    m[0] = float(1.0 - 2.0 * (double(yy) + double(zz)));
    m[1] = float(2.0 * (double(xy) + double(wz)));
    m[2] = float(2.0 * (double(xz) - double(wy)));
    m[4] = float(2.0 * (double(xy) - double(wz)));
    m[5] = float(1.0 - 2.0 * (double(xx) + double(zz)));
    m[6] = float(2.0 * (double(yz) + double(wx)));
    m[8] = float(2.0 * (double(xz) + double(wy)));
    m[9] = float(2.0 * (double(yz) - double(wx)));
    m[10] = float(1.0 - 2.0 * (double(xx) + double(yy)));
    m[3] = m[7] = m[11] = 0.0f;
    m[15] = 1.0f;
}
} // namespace

Animation::Animation(const std::string& name, double duration) : m_duration(duration), m_name(name) {}

// The time is left out, and the channels still point at the source's nodes until they are
// retargeted.
Animation::Animation(const Animation& other)
    : m_duration(other.m_duration), m_name(other.m_name), m_channels(other.m_channels) {}

double Animation::GetProgress() const {
    return m_duration != 0.0 ? m_time / m_duration : 0.0;
}

void Animation::SetProgress(double progress) {
    // The clamp would let NaN through, and the time would then stay NaN.
    if (std::isnan(progress))
        progress = 0.0;
    m_time = std::clamp(progress, 0.0, 1.0) * m_duration;
}

void Animation::Interpolate() {
    const double t = m_time;
    for (AnimationChannel& channel : m_channels) {
        if (!channel.node)
            continue;
        matrix4x4f m = channel.node->GetTransform();
        if (!channel.rotationKeys.empty()) {
            SetRotation(m, Sample(channel.rotationKeys, t, &RotationKey::rotation, Slerp<float>));
            // Scaling multiplies the block that the rotation has just rewritten, so it does not
            // build up from call to call. Scale keys are therefore used only together with
            // rotation keys.
            if (!channel.scaleKeys.empty()) {
                const vector3f s = Sample(channel.scaleKeys, t, &ScaleKey::scale, &Lerp);
                matrix4x4f scale = matrix4x4f::Identity;
                scale[0] = s.x;
                scale[5] = s.y;
                scale[10] = s.z;
                m = m * scale;
            }
        }
        if (!channel.positionKeys.empty())
            m.SetTranslate(Sample(channel.positionKeys, t, &PositionKey::position, &Lerp));
        channel.node->SetTransform(m);
    }
}

void Animation::UpdateChannelTargets(Node* root) {
    for (AnimationChannel& channel : m_channels) {
        if (!channel.node)
            continue;
        // The old target's name is read here, so that node must still exist.
        Node* found = root ? root->FindNode(channel.node->GetName()) : nullptr;
        channel.node = dynamic_cast<MatrixTransform*>(found);
    }
}

} // namespace SceneGraph
