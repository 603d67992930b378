// The model's animation list and active flags.
#include "scenegraph/Model.h"

namespace SceneGraph {

Animation* Model::FindAnimation(const std::string& name) const {
    for (const auto& animation : m_animations)
        if (animation->GetName() == name)
            return animation.get();
    return nullptr;
}

uint32_t Model::GetAnimationIndex(const Animation* animation) const {
    for (size_t i = 0; i < m_animations.size(); i++)
        if (m_animations[i].get() == animation)
            return uint32_t(i);
    // This value cannot index any list the loop could have walked, so SetAnimationActive drops it
    // at its range check.
    return 0xFFFFFFFFu;
}

void Model::SetAnimationActive(uint32_t index, bool active) {
    if (index >= m_animations.size())
        return;
    const uint64_t flag = uint64_t(1) << (index % 32);
    if (active)
        m_activeAnimations |= flag;
    else
        m_activeAnimations &= ~flag;
}

bool Model::IsAnimationActive(uint32_t index) const {
    return (m_activeAnimations >> (index % 32)) & 1;
}

// Poses the active animations at their current progress; nothing here advances that progress. The
// tags come last, since their global transforms must follow the nodes just moved, and they are
// skipped while no flag is set.
void Model::UpdateAnimations() {
    for (size_t i = 0; i < m_animations.size(); i++)
        if (IsAnimationActive(uint32_t(i)))
            m_animations[i]->Interpolate();
    if (m_activeAnimations)
        UpdateTagTransforms();
}

// Ignores the active flags, so inactive animations also put their nodes into the pose of their
// progress.
void Model::InitAnimations() {
    for (const auto& animation : m_animations)
        animation->Interpolate();
}

} // namespace SceneGraph
