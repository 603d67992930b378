// The saved state of a model: its animations and its pattern.
#include "core/Log.h"
#include "core/SavedGameCorruptException.h"
#include "scenegraph/Model.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace SceneGraph {

namespace {
using Json = nlohmann::json;

// The saved pattern index: a number, a boolean counting as 0 or 1, a
// fraction truncated; negative numbers select nothing.
bool PatternIndex(const Json& value, uint64_t& index) {
    if (value.is_boolean()) {
        index = value.get<bool>() ? 1 : 0;
        return true;
    }
    // Must come before the signed test: the library's is_number_integer is also true for unsigned
    // numbers, and one past the int64_t range would then be read as negative.
    if (value.is_number_unsigned()) {
        index = value.get<uint64_t>();
        return true;
    }
    if (value.is_number_integer()) {
        const int64_t signedIndex = value.get<int64_t>();
        index = uint64_t(signedIndex);
        return signedIndex >= 0;
    }
    if (value.is_number_float()) {
        const double d = std::trunc(value.get<double>());
        // Written as a negated range so that NaN is refused too. The upper bound is 2^64, because
        // converting a double that large to uint64_t is undefined. Truncation came first, so -0.5
        // has become -0.0, passes, and selects index 0.
        if (!(d >= 0.0 && d < 18446744073709551616.0))
            return false;
        index = uint64_t(d);
        return true;
    }
    throw SavedGameCorruptException();
}
} // namespace

void Model::SaveToJson(Json& object) const {
    Json animations = Json::array();
    Json active = Json::array();
    for (size_t i = 0; i < m_animations.size(); i++) {
        animations.push_back(m_animations[i]->GetProgress());
        active.push_back(IsAnimationActive(uint32_t(i)));
    }
    object["model"] = Json{
        {"animations", animations},
        {"activeAnimations", active},
        {"cur_pattern_index", m_curPatternIndex},
    };
}

void Model::LoadFromJson(const Json& object) {
    try {
        if (!object.is_object())
            throw SavedGameCorruptException();
        const Json& model = object.at("model");
        const Json& animations = model.at("animations");
        if (!animations.is_array())
            throw SavedGameCorruptException();

        // A different number of animations is not treated as corruption: the current progress and
        // flags stay, and loading goes on to the pattern.
        if (animations.size() == m_animations.size()) {
            const auto activeIt = model.find("activeAnimations");
            const bool haveActive = activeIt != model.end() && activeIt->is_array();
            for (size_t i = 0; i < m_animations.size(); i++) {
                if (!animations[i].is_number())
                    throw SavedGameCorruptException();
                m_animations[i]->SetProgress(animations[i].get<double>());
                // Without an "activeAnimations" array all animations become active. If the array
                // is too short, at() throws a Json exception, which the handler below turns into
                // SavedGameCorruptException.
                SetAnimationActive(uint32_t(i), haveActive ? activeIt->at(i).get<bool>() : true);
            }
        } else {
            Log::Info(
                "Saved model '{}' has invalid animation data. The model file may have changed on disk.\n",
                m_name);
        }
        // Moves the nodes to the progress now held, whatever the active flags say, so a stopped
        // animation also shows its restored pose.
        for (const auto& animation : m_animations)
            animation->Interpolate();

        uint64_t index = 0;
        // An index past the pattern list leaves the current pattern in place, but a missing key or
        // a value that is no number or boolean still raises the corruption exception.
        if (PatternIndex(model.at("cur_pattern_index"), index) && index < m_patterns.size())
            SetPattern(uint32_t(index));
    } catch (const Json::exception& e) {
        throw SavedGameCorruptException(e.what());
    }
}

} // namespace SceneGraph
