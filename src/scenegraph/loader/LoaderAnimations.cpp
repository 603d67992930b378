/*
 * Cuts the animations named by a model definition out of the key frames of an imported mesh file.
 * For each definition its frame range becomes a window in the file's ticks, and the keys inside it
 * are copied to channels of transforms found below the mesh's root. Times are turned into seconds
 * and shifted so that the earliest copied key is at zero. An animation may grow over several mesh
 * files, because the model is asked for one of the same name first. A node driven by two different
 * animations ends the load with an error.
 */
#include "scenegraph/loader/Loader.h"

#include "core/Log.h"
#include "core/SceneGraphLoadingError.h"
#include "scenegraph/MatrixTransform.h"

#include <assimp/scene.h>

#include <limits>

namespace SceneGraph {

namespace {

// In ticks of the file. It keeps keys that rounding has pushed just past an edge of the window.
constexpr double KEY_SLACK = 0.001;

bool InWindow(double t, double start, double end) {
    return t >= start - KEY_SLACK && t <= end + KEY_SLACK;
}

// True when any key of the channel lies in the window.
bool CheckKeysInRange(const aiNodeAnim* channel, double start, double end) {
    // One key of one kind is enough, so a channel that only rotates within the window is accepted,
    // too. A channel with no keys gives false.
    for (unsigned i = 0; i < channel->mNumPositionKeys; i++)
        if (InWindow(channel->mPositionKeys[i].mTime, start, end))
            return true;
    for (unsigned i = 0; i < channel->mNumRotationKeys; i++)
        if (InWindow(channel->mRotationKeys[i].mTime, start, end))
            return true;
    for (unsigned i = 0; i < channel->mNumScalingKeys; i++)
        if (InWindow(channel->mScalingKeys[i].mTime, start, end))
            return true;
    return false;
}

} // namespace

void Loader::ConvertAnimations(const aiScene* scene, const std::vector<AnimationDefinition>& animDefs,
                               Node* meshRoot) {
    if (animDefs.empty() || scene->mNumAnimations == 0)
        return;
    if (scene->mNumAnimations > 1)
        Log::InfoPrintf("File has %d animations, treating as one animation\n", int(scene->mNumAnimations));

    for (const AnimationDefinition& def : animDefs) {
        Log::Verbose("\tLoading animation definition {}\n", def.name);
        // The first animation's rate is applied to the whole file. The negated test also catches
        // NaN, and the fallback of 24 makes ticks equal to definition frames.
        double rate = scene->mAnimations[0]->mTicksPerSecond;
        if (!(rate > 0.0))
            rate = 24.0;
        // Definition frames count 24 to the second. At 1000 ticks per second, frames 12 to 48
        // become ticks 500 to 2000.
        const double start = rate * def.start / 24.0;
        const double end = rate * def.end / 24.0;

        // An animation begun by another mesh file or definition is extended in place. A new one
        // stays in "created" until it is known to have channels, so an error before then frees it.
        Animation* animation = m_model->FindAnimation(def.name);
        std::unique_ptr<Animation> created;
        if (!animation) {
            created = std::make_unique<Animation>(def.name, 0.0);
            animation = created.get();
        }
        std::vector<AnimationChannel>& channels = animation->GetChannels();
        // Channels before this index come from earlier calls or definitions and have already been
        // shifted to zero; shifting them again would spoil their times.
        const size_t firstNew = channels.size();
        // The starting extremes are replaced by the first key copied. They are never used as they
        // stand, since a channel is added only if it holds a key.
        double earliest = std::numeric_limits<double>::max();
        double latest = std::numeric_limits<double>::lowest();
        auto note = [&](double t) {
            earliest = std::min(earliest, t);
            latest = std::max(latest, t);
        };

        // All animations of the file feed the same definition, so keys are chosen by time alone
        // and not by the name of their source.
        for (unsigned a = 0; a < scene->mNumAnimations; a++) {
            const aiAnimation* source = scene->mAnimations[a];
            Log::Verbose("\tProcessing model animation [{}] '{}' ({} channels)\n", a, source->mName.C_Str(),
                         source->mNumChannels);
            for (unsigned c = 0; c < source->mNumChannels; c++) {
                const aiNodeAnim* channel = source->mChannels[c];
                if (!CheckKeysInRange(channel, start, end))
                    continue;
                // The search starts at this mesh's own root, so equal node names in other mesh
                // files aren't touched. Channels for nodes that are absent or no transforms are
                // skipped.
                auto* target = dynamic_cast<MatrixTransform*>(meshRoot->FindNode(channel->mNodeName.C_Str()));
                if (!target)
                    continue;
                AnimationChannel out(target);
                for (unsigned i = 0; i < channel->mNumPositionKeys; i++) {
                    const aiVectorKey& key = channel->mPositionKeys[i];
                    if (!InWindow(key.mTime, start, end))
                        continue;
                    const double t = key.mTime * (1.0 / rate);
                    out.positionKeys.push_back({t, vector3f(key.mValue.x, key.mValue.y, key.mValue.z)});
                    note(t);
                }
                // A single rotation key gives nothing to turn between. The count covers the whole
                // channel, so one key inside the window is still copied if another lies outside.
                if (channel->mNumRotationKeys >= 2) {
                    for (unsigned i = 0; i < channel->mNumRotationKeys; i++) {
                        const aiQuatKey& key = channel->mRotationKeys[i];
                        if (!InWindow(key.mTime, start, end))
                            continue;
                        const double t = key.mTime * (1.0 / rate);
                        out.rotationKeys.push_back(
                            {t, Quaternionf(key.mValue.w, key.mValue.x, key.mValue.y, key.mValue.z)});
                        note(t);
                    }
                    for (unsigned i = 0; i < channel->mNumScalingKeys; i++) {
                        const aiVectorKey& key = channel->mScalingKeys[i];
                        if (!InWindow(key.mTime, start, end))
                            continue;
                        const double t = key.mTime * (1.0 / rate);
                        out.scaleKeys.push_back({t, vector3f(key.mValue.x, key.mValue.y, key.mValue.z)});
                        note(t);
                    }
                }
                // A channel that reached the window only through a single
                // rotation key moves nothing: leave it out.
                if (!out.positionKeys.empty() || !out.rotationKeys.empty() || !out.scaleKeys.empty())
                    channels.push_back(std::move(out));
            }
        }

        // One common offset is used for all new channels, which keeps their timing relative to
        // each other. Keys at 0.5 s and 2.0 s move to 0.0 and 1.5, and the span is 1.5 s.
        if (channels.size() > firstNew) {
            for (size_t i = firstNew; i < channels.size(); i++) {
                for (PositionKey& key : channels[i].positionKeys)
                    key.time -= earliest;
                for (RotationKey& key : channels[i].rotationKeys)
                    key.time -= earliest;
                for (ScaleKey& key : channels[i].scaleKeys)
                    key.time -= earliest;
            }
            const double span = latest - earliest;
            // An extended animation keeps the longer duration: a span of 1.5 s added to one of 2.0
            // s leaves 2.0.
            animation->SetDuration(created ? span : std::max(span, animation->GetDuration()));
        }

        // Checked before a new animation joins the model's list, so it is compared only with the
        // others; an extended one is in the list already and is skipped by its address.
        if (!channels.empty()) {
            for (const std::unique_ptr<Animation>& other : m_model->GetAnimations()) {
                if (other.get() == animation)
                    continue;
                for (const AnimationChannel& mine : channels)
                    for (const AnimationChannel& theirs : other->GetChannels())
                        if (mine.node && mine.node == theirs.node) {
                            const std::string message = "Animations " + animation->GetName() + " and " +
                                                        other->GetName() +
                                                        " both control node: " + mine.node->GetName();
                            Log::Warning(
                                "\tError processing animation conflicts for animation definition {}: {}",
                                def.name, message);
                            throw LoadingError(message);
                        }
            }
        }

        // A definition whose window caught no usable key in this file adds nothing to the model.
        if (created && !created->GetChannels().empty())
            m_model->GetAnimations().push_back(std::move(created));
    }
}

} // namespace SceneGraph
