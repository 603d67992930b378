#pragma once

#include "core/Quaternion.h"
#include "core/Vector3.h"

#include <string>
#include <vector>

namespace SceneGraph {

class MatrixTransform;
class Node;

struct PositionKey {
    double time;
    vector3f position;
};

struct RotationKey {
    double time;
    Quaternionf rotation;
};

struct ScaleKey {
    double time;
    vector3f scale;
};

// The keys of one animated node, each list in ascending time order, and the
// node whose local transform they write (not owned; may be null).
struct AnimationChannel {
    explicit AnimationChannel(MatrixTransform* target = nullptr) : node(target) {}

    std::vector<PositionKey> positionKeys;
    std::vector<RotationKey> rotationKeys;
    std::vector<ScaleKey> scaleKeys;
    MatrixTransform* node;
};

// A named keyframe animation that writes its interpolated values straight
// into its nodes' local transforms. Owned by its model; owners move its time
// through SetProgress and ask the model to interpolate. Main thread only.
class Animation {
public:
    Animation(const std::string& name, double duration);
    // Channels, keys and targets copied; the copy starts at time 0.
    Animation(const Animation& other);
    Animation& operator=(const Animation&) = delete;

    const std::string& GetName() const { return m_name; }
    double GetDuration() const { return m_duration; }
    // Loaders only, while they gather the channels.
    void SetDuration(double duration) { m_duration = duration; }
    // time / duration; 0 for an animation of no duration.
    double GetProgress() const;
    // Clamped to [0, 1] (NaN counts as 0); time = progress x duration.
    void SetProgress(double progress);
    // Writes every channel's node transform for the current time; channels
    // without a target are skipped.
    void Interpolate();
    // Points every channel at the node of its target's name under `root`
    // when that is a MatrixTransform; others (and channels without a
    // target) get none.
    void UpdateChannelTargets(Node* root);

    std::vector<AnimationChannel>& GetChannels() { return m_channels; }
    const std::vector<AnimationChannel>& GetChannels() const { return m_channels; }

private:
    double m_duration;
    double m_time = 0.0;
    std::string m_name;
    std::vector<AnimationChannel> m_channels;
};

} // namespace SceneGraph
