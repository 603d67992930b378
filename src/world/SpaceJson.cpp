// Saving and restoring a Space: the system, the frame tree and the bodies.

#include <memory>
#include <set>

#include "core/SavedBodies.h"
#include "core/SavedGameCorruptException.h"
#include "galaxy/StarSystem.h"
#include "galaxy/SystemBody.h"
#include "world/Body.h"
#include "world/Frame.h"
#include "world/Space.h"
#include "world/WorldGame.h"

using Json = nlohmann::json;

void Space::ToJson(Json& out, SavedBodies& bodies) {
    GenBodyIndex();
    GenSystemBodyIndex();
    Json s = Json::object();
    StarSystem::RefToJson(s["star_system"], m_starSystem.Get());
    Frame::ToJson(s["frame"], m_rootFrame, this);
    out["space"] = std::move(s);
    for (size_t i = 1; i < m_bodyIndex.size(); i++) {
        Body* b = m_bodyIndex[i];
        Json entry = Json::object();
        if (b->IsInSpace())
            b->ToJson(entry, this);
        else
            entry["is_not_in_space"] = true;
        bodies.Add(std::move(entry));
    }
}

void Space::RestoreStarports(SystemBody* sbody, std::vector<vector3d>& placed) {
    if (!sbody)
        return;
    const BodySuperType super = sbody->GetSuperType();
    if (sbody->type == SystemBodyType::STARPORT_SURFACE) {
        SystemBody* parent = sbody->GetParent();
        Body* planet = parent ? FindBodyForPath(parent->GetPath()) : nullptr;
        if (planet && planet->IsType(OBJECT_TERRAINBODY)) {
            vector3d dir;
            matrix3x3d orient;
            RelocateStarportIfNecessary(sbody, planet, dir, orient, placed);
            sbody->orbit.SetOrientation(orient);
            placed.push_back(dir);
        }
    } else if (sbody->type != SystemBodyType::GRAVPOINT && super != SUPERTYPE_STAR &&
               super != SUPERTYPE_STARPORT) {
        placed.clear();
    }
    for (SystemBody* child : sbody->GetChildren())
        RestoreStarports(child, placed);
}

Space::Space(Game* game, RefCountedPtr<Galaxy> galaxy, const Json& doc, double time)
    : m_galaxy(galaxy), m_game(game), m_nearFinder(this) {
    m_starSystemCache = galaxy->GetStarSystemCache().CreateSlave();
    try {
        Load(doc, time);
    } catch (...) {
        // Leave no frame or body of a failed load behind.
        m_removeQueue.clear();
        for (Body* b : m_bodies)
            if (b != Player())
                delete b;
        m_bodies.clear();
        Frame::DeleteFrames();
        throw;
    }
}

void Space::Load(const Json& doc, double time) {
    if (!doc.is_object())
        throw SavedGameCorruptException();
    const auto spaceIt = doc.find("space");
    if (spaceIt == doc.end() || !spaceIt->is_object())
        throw SavedGameCorruptException();
    const Json& s = *spaceIt;
    if (!s.contains("star_system") || !s.contains("frame"))
        throw SavedGameCorruptException();
    try {
        m_starSystem = StarSystem::RefFromJson(m_galaxy, s["star_system"]);
    } catch (const nlohmann::json::exception& e) {
        throw SavedGameCorruptException(e.what());
    }
    RefreshBackground();
    GenSystemBodyIndex();
    if (m_starSystem)
        WorldGame::Get().SetCityModelPatterns(m_starSystem->GetPath());

    m_rootFrame = Frame::FromJson(s["frame"], this, FrameId::Invalid, time);

    const auto bodiesIt = s.find("bodies");
    if (bodiesIt == s.end() || !bodiesIt->is_array())
        throw SavedGameCorruptException();
    for (const Json& entry : *bodiesIt) {
        if (entry.is_object() && entry.contains("is_not_in_space"))
            continue;
        Body* b = Body::FromJson(entry, this);
        // An unknown class would shift every later body's save index.
        if (!b)
            throw SavedGameCorruptException();
        m_bodies.push_back(b);
        m_bodiesVersion++;
    }
    GenBodyIndex();
    for (Body* b : m_bodies) {
        // Every body in space is in one of the loaded frames.
        if (!Frame::GetFrame(b->GetFrame()))
            throw SavedGameCorruptException();
    }
    // Each body is listed once: one player, and no system body stood for
    // by two bodies (copies would all collide with each other in play).
    std::set<const SystemBody*> represented;
    int players = 0;
    for (const Body* b : m_bodies) {
        if (b->IsType(OBJECT_PLAYER) && ++players > 1)
            throw SavedGameCorruptException();
        if (const SystemBody* sbody = b->GetSystemBody(); sbody && !represented.insert(sbody).second)
            throw SavedGameCorruptException();
    }
    Frame::PostUnserializeFixup(m_rootFrame, this);
    for (Body* b : m_bodies)
        b->PostLoadFixup(this);

    if (m_starSystem) {
        // The surface starports' orientations are not saved: search again,
        // in the order and with the placed list that generation used.
        std::vector<vector3d> placed;
        RestoreStarports(m_starSystem->GetRootBody(), placed);
        const SystemPath path = m_starSystem->GetPath();
        UpdateStarSystemCache(m_galaxy, &path);
    }
    // A loaded game starts paused: what is near must be known before a step.
    m_nearFinder.Prepare();
}
