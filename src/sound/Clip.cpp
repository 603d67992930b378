/*
 * Keeps the program's clips in one map that is filled by merging batches and searched by name; the
 * pointers FindClip returns stay valid until ClearClips.
 */
#include "sound/Clip.h"

namespace Sound {

namespace {

ClipMap& Clips() {
    static ClipMap clips;
    return clips;
}

} // namespace

const Clip* FindClip(const char* name) {
    if (!name)
        return nullptr;
    const auto found = Clips().find(std::string_view(name));
    return found == Clips().end() ? nullptr : &found->second;
}

std::vector<std::string> ListMusic() {
    std::vector<std::string> names;
    names.reserve(Clips().size());
    for (const auto& [name, clip] : Clips())
        if (clip.isMusic)
            names.push_back(name);
    return names;
}

void MergeClips(ClipMap& clips) {
    // When a name is taken, try_emplace leaves the new clip unmoved, and clear() then frees it.
    for (auto& [name, clip] : clips)
        Clips().try_emplace(name, std::move(clip));
    clips.clear();
}

void ClearClips() {
    Clips().clear();
}

} // namespace Sound
