// Saving and restoring the frame tree.

#include "world/Frame.h"

#include "collision/CollisionSpace.h"
#include "core/JsonForms.h"
#include "core/Log.h"
#include "core/SaveReaders.h"
#include "core/SavedGameCorruptException.h"
#include "world/SfxManager.h"
#include "world/Space.h"

using Json = nlohmann::json;

// Writes the frame and, by recursion, the frames below it; the id must exist. Velocities are not
// saved: loading sets them to zero, and UpdateOrbitRails works them out again for frames on an
// orbit.
void Frame::ToJson(Json& out, FrameId id, Space* space) {
    const Frame* f = GetFrame(id);
    out = Json::object();
    out["frameId"] = uint32_t(f->m_id);
    out["flags"] = f->m_flags;
    out["radius"] = f->m_radius;
    out["label"] = f->m_label;
    out["pos"] = nullptr;
    VectorToJson(out["pos"], f->m_pos);
    out["ang_speed"] = f->m_angSpeed;
    out["init_orient"] = nullptr;
    MatrixToJson(out["init_orient"], f->m_initialOrient);
    out["index_for_system_body"] = space->GetIndexForSystemBody(f->m_sbody);
    out["index_for_astro_body"] = space->GetIndexForBody(f->m_astroBody);
    if (!f->m_children.empty()) {
        Json children = Json::array();
        for (FrameId child : f->m_children) {
            Json c;
            ToJson(c, child, space);
            children.push_back(std::move(c));
        }
        out["child_frames"] = std::move(children);
    }
    out["sfx_array"] = Json::array();
    if (f->m_effects)
        f->m_effects->ToJson(out);
}

FrameId Frame::FromJson(const Json& in, Space* space, FrameId parent, double time) {
    return FromJsonAt(in, space, parent, time, 0);
}

// A frame takes the next index before its children do, so a root with children A and B, where A
// has a child C, loads as root 0, A 1, C 2, B 3. The saved ids must follow the same order.
FrameId Frame::FromJsonAt(const Json& in, Space* space, FrameId parent, double time, int depth) {
    const FrameId id(uint32_t(s_frames.size()));
    s_frames.emplace_back(Tag{}, parent, nullptr, 0, 0.0, true);
    try {
        // Bounds the recursion: depth 64 is still accepted, 65 is refused.
        if (depth > kMaxSavedDepth || !in.is_object())
            throw SavedGameCorruptException();
        // The saved ids are the indices loading produces; any other value
        // would make every reference to this frame point elsewhere.
        if (SaveRead::Index(in.at("frameId")) != uint32_t(id))
            throw SavedGameCorruptException();
        Frame* f = &s_frames[id];
        f->m_id = id;
        f->m_flags = in.at("flags").get<int>();
        f->m_radius = SaveRead::Finite(in, "radius");
        f->m_label = in.at("label").get<std::string>();
        f->m_pos = SaveRead::Vector(in.value("pos", Json()));
        f->m_angSpeed = SaveRead::Finite(in, "ang_speed");
        // Has to come after m_angSpeed is read, because the current orientation is computed from
        // it.
        f->SetInitialOrient(SaveRead::Matrix(in.value("init_orient", Json())), time);
        const uint32_t sbodyIndex = SaveRead::Index(in.at("index_for_system_body"));
        if (sbodyIndex >= space->GetSystemBodyIndexSize())
            throw SavedGameCorruptException();
        f->m_sbody = space->GetSystemBodyByIndex(sbodyIndex);
        // Only the index is kept for now; PostUnserializeFixup checks its range and turns it into
        // the body.
        f->m_astroBodyIndex = SaveRead::Index(in.at("index_for_astro_body"));
        f->m_vel = vector3d(0.0);
        if (const auto it = in.find("child_frames"); it != in.end() && it->is_array()) {
            s_frames[id].m_children.reserve(it->size());
            for (const Json& child : *it) {
                // Loading a child may move the array, so the frame is looked up by id again from
                // here on and the earlier pointer is not used.
                const FrameId c = FromJsonAt(child, space, id, time, depth + 1);
                s_frames[id].m_children.push_back(c);
            }
        }
    } catch (const nlohmann::json::exception& e) {
        Log::Info("Loading error in '{}'\n", "Frame*");
        throw SavedGameCorruptException(e.what());
    }
    Frame* f = &s_frames[id];
    try {
        f->m_effects = SfxManager::FromJson(in, f);
    } catch (const nlohmann::json::exception& e) {
        throw SavedGameCorruptException(e.what());
    }
    // Children get here before their parent does, so their root position, velocity and orientation
    // are provisional until PostUnserializeFixup computes them from the top down.
    f->ClearMovement();
    return id;
}

// Call it on the root, once the space can look up bodies by index: each frame builds its root
// values on those of its parent, which must be done first.
void Frame::PostUnserializeFixup(FrameId id, Space* space) {
    Frame* f = GetFrame(id);
    f->UpdateRootRelativeVars();
    if (f->m_astroBodyIndex >= space->GetBodyIndexSize())
        throw SavedGameCorruptException();
    f->m_astroBody = space->GetBodyByIndex(f->m_astroBodyIndex);
    if (f->m_collisionSpace)
        f->m_collisionSpace->RebuildObjectTrees();
    for (size_t i = 0; i < f->m_children.size(); i++)
        PostUnserializeFixup(GetFrame(id)->m_children[i], space);
}
