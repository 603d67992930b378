/*
 * Owns the bodies and frames of one star system, or of hyperspace when there is no system.
 * Additions take effect at once, while removals and kills are queued and carried out by
 * UpdateBodies, which notifies the remaining bodies before it deletes anything. Saving and loading
 * refer to bodies and system bodies by number, so GenBodyIndex and GenSystemBodyIndex must run
 * before the lookups in either direction. The other functions search the body list, seed the
 * background and print the frame tree.
 */
#include "world/Space.h"

#include <algorithm>
#include <cfloat>
#include <unordered_map>

#include "app/CvGlobals.h"
#include "core/Lang.h"
#include "core/Log.h"
#include "core/PhysicsRate.h"
#include "core/Random.h"
#include "galaxy/StarSystem.h"
#include "galaxy/SystemBody.h"
#include "world/Body.h"
#include "world/Frame.h"
#include "world/HyperspaceCloud.h"
#include "world/WorldGame.h"

namespace {

// Serves as the root frame's radius and as the starting distance in FindNearestTo.
constexpr double kRootRadius = double(FLT_MAX);

Body* HyperspaceCloudShip(Body* cloud) {
    return cloud->IsType(OBJECT_HYPERSPACECLOUD) ? static_cast<HyperspaceCloud*>(cloud)->GetShip() : nullptr;
}

} // namespace

Space::Space(Game* game, RefCountedPtr<Galaxy> galaxy, const SystemPath& path, double time,
             SystemCache systems)
    : m_galaxy(galaxy), m_game(game), m_nearFinder(this) {
    m_starSystemCache = systems ? std::move(systems) : galaxy->GetStarSystemCache().CreateSlave();
    // The system has to be set before RefreshBackground, which seeds its generator from the
    // system's path, and the root frame has to exist before GenBody fills it.
    m_starSystem = galaxy->GetStarSystemCache().GetOrGenerate(path);
    RefreshBackground();
    WorldGame::Get().SetCityModelPatterns(path);
    m_rootFrame = Frame::CreateFrame(FrameId::Invalid, Lang::SYSTEM, Frame::FLAG_DEFAULT, kRootRadius);
    std::vector<vector3d> placed;
    GenBody(time, m_starSystem->GetRootBody(), m_rootFrame, placed);
    // No step has run yet: frames start with the velocity of a step at 1x.
    Frame::UpdateOrbitRails(time, float(kPhysicsStep));
    UpdateStarSystemCache(galaxy, &path);
}

Space::Space(Game* game, RefCountedPtr<Galaxy> galaxy, SystemCache systems)
    : m_galaxy(galaxy), m_game(game), m_nearFinder(this) {
    // This constructor leaves m_starSystem null: the background then uses the shared generator,
    // and systems are cached around the destination if one is known.
    m_starSystemCache = systems ? std::move(systems) : galaxy->GetStarSystemCache().CreateSlave();
    RefreshBackground();
    m_rootFrame = Frame::CreateFrame(FrameId::Invalid, Lang::SYSTEM, Frame::FLAG_DEFAULT, kRootRadius);
    SystemPath destination;
    if (WorldGame::Get().HyperspaceDestination(m_game, destination))
        UpdateStarSystemCache(galaxy, &destination);
}

Space::~Space() {
    DeleteAll();
}

void Space::DeleteAll() {
    UpdateBodies();
    // Looked up first because the player needs separate treatment: KillBody never queues it, so it
    // outlives the Space's other bodies and is only detached from its frame before the frames are
    // deleted.
    Body* player = Player();
    for (Body* b : m_bodies)
        KillBody(b);
    UpdateBodies();
    if (player)
        player->SetFrame(FrameId::Invalid);
    Frame::DeleteFrames();
    m_rootFrame = FrameId::Invalid;
    m_bodyIndex.clear();
    m_sbodyIndex.clear();
}

Body* Space::Player() const {
    return WorldGame::Get().Player(m_game);
}

void Space::AddBody(Body* b) {
    m_bodies.push_back(b);
    m_bodiesVersion++;
}

void Space::RemoveBody(Body* b) {
    // The flag true means hand back: the body leaves the list and its frame but is not deleted, so
    // the caller keeps responsibility for it.
    m_removeQueue.emplace_back(b, true);
}

void Space::KillBody(Body* b) {
    // The dead mark keeps a second kill from queuing the body again. A killed player is marked
    // too, but stays in the list.
    if (b->IsDead())
        return;
    b->MarkDead();
    if (b != Player())
        m_removeQueue.emplace_back(b, false);
}

void Space::UpdateBodies() {
    // A body may queue another while it is told of a removal or deleted:
    // go on until the queue stays empty.
    while (!m_removeQueue.empty()) {
        std::vector<std::pair<Body*, bool>> queue;
        // Swapping leaves the member queue empty, so entries made during the pass collect there
        // for the next round instead of changing the vector being walked.
        queue.swap(m_removeQueue);
        RemoveQueued(queue);
    }
}

// Each body that stays is told of every one that leaves, before any is
// deleted. A body that is handed back (removed only) lives on: it is told of
// those queued before it, as it was still in the list when they left. A body
// deleted in the same pass is not told: nothing of it runs between the
// notices and its deletion but the destructors, which follow no pointer to
// another body. So a pass costs the list's length times the bodies that
// stay, and the end of a Space, where all go, the list's length.
void Space::RemoveQueued(const std::vector<std::pair<Body*, bool>>& queue) {
    constexpr size_t kNotListed = ~size_t(0);
    // Where each queued body sits in the list; its first entry decides.
    std::unordered_map<const Body*, size_t> place;
    place.reserve(queue.size());
    // emplace ignores a key that is already present, so duplicates share one entry. One scan of
    // the list then finds all positions, instead of one search per queued body.
    for (const auto& entry : queue)
        place.emplace(entry.first, kNotListed);
    for (size_t i = 0; i < m_bodies.size(); ++i)
        if (auto it = place.find(m_bodies[i]); it != place.end())
            it->second = i;

    struct Leaving {
        Body* body;
        bool removeOnly, listed;
    };
    std::vector<Leaving> leaving;
    leaving.reserve(place.size());
    for (const auto& [body, removeOnly] : queue) {
        auto it = place.find(body);
        if (it == place.end())
            continue;
        const size_t at = it->second;
        // Erasing the entry makes later duplicates of this body skip. It must also precede the
        // swap below, so that a body that is itself last in the list is not found as moved.
        place.erase(it);
        // A body that is not in the list is still announced to the others, but it is neither
        // detached nor deleted later.
        leaving.push_back({body, removeOnly, at != kNotListed});
        if (at == kNotListed)
            continue;
        // The last body of the list takes the slot of the one that leaves.
        Body* last = m_bodies.back();
        m_bodies[at] = last;
        m_bodies.pop_back();
        // The moved body may itself be queued, so its recorded slot must follow. With A B C D and
        // A then D leaving, D moves to slot 0, is then removed from there, and C B remains.
        if (auto moved = place.find(last); moved != place.end())
            moved->second = at;
        m_bodiesVersion++;
    }

    // All notices go out before the first deletion, so a body can still compare or use the pointer
    // it is told about.
    for (const Leaving& gone : leaving)
        for (Body* other : m_bodies)
            other->NotifyRemoved(gone.body);
    for (size_t i = 0; i < leaving.size(); ++i)
        if (leaving[i].removeOnly && leaving[i].listed)
            for (size_t j = 0; j < i; ++j)
                leaving[i].body->NotifyRemoved(leaving[j].body);

    for (const Leaving& gone : leaving) {
        if (!gone.listed)
            continue;
        if (gone.removeOnly)
            gone.body->SetFrame(FrameId::Invalid);
        else
            delete gone.body;
    }
}

void Space::GenBodyIndex() {
    // Slot 0 stands for no body, so real numbers start at 1. A ship carried by a cloud follows its
    // cloud: with A, a cloud carrying S, and B, the numbers are 1, 2, 3 and 4. Any change to the
    // body list makes the numbers stale. The function also clamps two star settings and flags the
    // background as changed.
    m_bodyIndex.assign(1, nullptr);
    for (Body* b : m_bodies) {
        m_bodyIndex.push_back(b);
        if (b->IsType(OBJECT_HYPERSPACECLOUD))
            if (Body* carried = HyperspaceCloudShip(b))
                m_bodyIndex.push_back(carried);
    }
    Cv::amountOfBackgroundStars = std::clamp(Cv::amountOfBackgroundStars, 0.0f, 1.0f);
    Cv::starFieldStarSizeFactor = std::clamp(Cv::starFieldStarSizeFactor, 0.0f, 1.0f);
    Cv::backgroundStarsChanged = true;
}

namespace {

void AddSystemBodies(std::vector<SystemBody*>& index, SystemBody* s) {
    // Parents come before their children, depth first, so the numbering depends only on the tree's
    // shape and child order.
    index.push_back(s);
    for (SystemBody* child : s->children)
        AddSystemBodies(index, child);
}

} // namespace

void Space::GenSystemBodyIndex() {
    m_sbodyIndex.assign(1, nullptr);
    if (m_starSystem && m_starSystem->GetRootBody())
        AddSystemBodies(m_sbodyIndex, m_starSystem->GetRootBody());
}

Body* Space::GetBodyByIndex(uint32_t i) const {
    // 0xFFFFFFFF is what GetIndexForBody gives for an unknown body, so it reads back as null.
    // Index 0 also gives null, but without a log entry.
    if (i == 0xFFFFFFFFu || i >= m_bodyIndex.size()) {
        Log::Info("GetBodyByIndex passed bad index {}", i);
        return nullptr;
    }
    return m_bodyIndex[i];
}

uint32_t Space::GetIndexForBody(const Body* b) const {
    // Null maps to 0, the slot GenBodyIndex reserves, so a missing reference survives saving and
    // loading.
    if (!b)
        return 0;
    for (size_t i = 0; i < m_bodyIndex.size(); i++)
        if (m_bodyIndex[i] == b)
            return uint32_t(i);
    Log::Info("GetIndexForBody passed unknown body");
    return 0xFFFFFFFFu;
}

uint32_t Space::GetIndexForSystemBody(const SystemBody* s) const {
    if (!s)
        return 0;
    for (size_t i = 0; i < m_sbodyIndex.size(); i++)
        if (m_sbodyIndex[i] == s)
            return uint32_t(i);
    return 0xFFFFFFFFu;
}

SystemBody* Space::GetSystemBodyByIndex(uint32_t i) const {
    if (i >= m_sbodyIndex.size()) {
        Log::Info("GetSystemBodyByIndex passed bad index {}", i);
        return nullptr;
    }
    return m_sbodyIndex[i];
}

Body* Space::FindNearestTo(const Body* b, PhysicsObjectType type) const {
    Body* nearest = nullptr;
    double dist = kRootRadius;
    for (Body* body : m_bodies) {
        if (body->IsDead() || !body->IsType(type))
            continue;
        const double d = body->GetPositionRelTo(b).Length();
        // The strict comparison lets the body earlier in the list win a tie; null comes back when
        // nothing matches.
        if (d < dist) {
            dist = d;
            nearest = body;
        }
    }
    return nearest;
}

Body* Space::FindBodyForPath(const SystemPath& path) const {
    if (WorldGame::Get().InHyperspace(m_game) || !m_starSystem)
        return nullptr;
    if (!m_starSystem->GetPath().IsSameSystem(path))
        return nullptr;
    const auto& bodies = m_starSystem->GetBodies();
    // The path may come with a body index the system does not have, so it is checked before use.
    if (path.bodyIndex >= bodies.size())
        return nullptr;
    const SystemBody* sbody = bodies[path.bodyIndex].Get();
    for (Body* b : m_bodies)
        if (b->GetSystemBody() == sbody)
            return b;
    return nullptr;
}

std::vector<std::pair<Body*, double>> Space::BodiesInAngle(const Body* b, const vector3d& offset,
                                                           const vector3d& dir, double cosLimit) const {
    std::vector<std::pair<Body*, double>> result;
    const matrix3x3d inv = b->GetOrient().Transpose();
    for (Body* body : m_bodies) {
        if (body == b || body->IsDead())
            continue;
        // The transposed orientation is its inverse and turns the relative position into b's own
        // axes, so offset and dir are given in those axes too.
        const vector3d r = inv * body->GetPositionRelTo(b) - offset;
        const double d = r.Length();
        // Keeps bodies inside a cone about dir, which must be a unit vector: a cosLimit of 0.5
        // accepts up to 60 degrees. The results are in list order, not sorted by distance.
        if (cosLimit > (r / d).Dot(dir))
            continue;
        result.emplace_back(body, d);
    }
    return result;
}

void Space::RefreshBackground() {
    WorldGame& game = WorldGame::Get();
    if (m_starSystem) {
        const SystemPath& p = m_starSystem->GetPath();
        // Seeding from the system's coordinates gives the same generator sequence each time for
        // the same system, and leaves the shared generator untouched.
        const uint32_t words[5] = {p.systemIndex, uint32_t(p.sectorX), uint32_t(p.sectorY),
                                   uint32_t(p.sectorZ), 0xABCD1234u};
        Random rand(words, 5);
        game.RefreshBackground(this, rand, &p);
    } else {
        game.RefreshBackground(this, Cv::rng, nullptr);
    }
}

void Space::DebugDumpFrames(bool) {
    if (m_starSystem)
        Log::InfoPrintf("Frame structure for '%s':\n", m_starSystem->GetName().c_str());
    else
        Log::InfoPrintf("Frame structure while in hyperspace:\n");
    DebugDumpFrame(m_rootFrame, 3);
}

void Space::DebugDumpFrame(FrameId id, unsigned indent) {
    static const char kSpaces[] = "                                                                ";
    const Frame* f = Frame::GetFrame(id);
    // The %.*s format prints the first n characters of kSpaces, so n is capped at its length;
    // deeper levels simply stop indenting further.
    const int n = int(std::min<unsigned>(indent, sizeof(kSpaces) - 1));
    const int n3 = int(std::min<unsigned>(indent + 3, sizeof(kSpaces) - 1));
    Log::InfoPrintf("%.*s%2i) %p (%s)%s\n", n, kSpaces, int(uint32_t(id)), static_cast<const void*>(f),
                    f->GetLabel().c_str(), f->IsRotFrame() ? " [rotating]" : " [non rotating]");
    if (const Frame* p = Frame::GetFrame(f->GetParent()))
        Log::InfoPrintf("%.*s parent %p (%s)\n", n3, kSpaces, static_cast<const void*>(p),
                        p->GetLabel().c_str());
    if (const Body* b = f->GetBody()) {
        Log::InfoPrintf("%.*s body %p (%s)\n", n3, kSpaces, static_cast<const void*>(b),
                        b->GetLabel().c_str());
        Log::InfoPrintf("%.*s bodyFor %p (%s)\n", n3, kSpaces, static_cast<const void*>(b),
                        b->GetLabel().c_str());
    }
    Log::InfoPrintf("%.*s distance: %f radius: %f children: %u\n", n3, kSpaces, f->GetPosition().Length(),
                    f->GetRadius(), unsigned(f->GetChildren().size()));
    const std::vector<FrameId> children = f->GetChildren();
    for (FrameId c : children)
        DebugDumpFrame(c, indent + 2);
}
