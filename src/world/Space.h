#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Matrix3x3.h"
#include "core/RefCounted.h"
#include "core/StepContext.h"
#include "core/Vector3.h"
#include "galaxy/Galaxy.h"
#include "galaxy/SystemPath.h"
#include "world/FrameId.h"
#include "world/PhysicsObjectType.h"

class Body;
class Game;
class SavedBodies;
class StarSystem;
class SystemBody;
struct CollisionContact;

// The simulated world of one star system, or of hyperspace: owns every body
// added to it (AddBody) and, through Frame::s_frames, the frame tree; only
// one Space exists at a time. Bodies leave through the removal queue at the
// end of a step (KillBody deletes, RemoveBody hands back) or with the Space.
// Main thread only; the galaxy caches' jobs report back on it.
class Space {
public:
    // The star-system cache that a Space works with: the systems generated
    // around it, kept alive and filled in the background.
    using SystemCache = RefCountedPtr<Galaxy::StarSystemCache::Slave>;

    // The Space of a star system, its bodies placed on their orbits at game
    // time `time`. `systems` is the cache of the Space it replaces, or null
    // for a new one.
    Space(Game* game, RefCountedPtr<Galaxy> galaxy, const SystemPath& path, double time,
          SystemCache systems = nullptr);
    // The Space of hyperspace: no system, only the root frame.
    Space(Game* game, RefCountedPtr<Galaxy> galaxy, SystemCache systems);
    // Restores doc["space"] at the save's game time. SavedGameCorruptException
    // for a malformed save, after deleting every frame and body it made.
    Space(Game* game, RefCountedPtr<Galaxy> galaxy, const nlohmann::json& doc, double time);
    ~Space();
    Space(const Space&) = delete;
    Space& operator=(const Space&) = delete;

    // Bodies.
    void AddBody(Body* b);
    void RemoveBody(Body* b);
    void KillBody(Body* b);
    void UpdateBodies();
    const std::vector<Body*>& GetBodies() const { return m_bodies; }
    size_t GetNumBodies() const { return m_bodies.size(); }
    FrameId GetRootFrame() const { return m_rootFrame; }
    StarSystem* GetStarSystem() const { return m_starSystem.Get(); }
    Game* GetGame() const { return m_game; }
    // The star-system cache, for the Space that replaces this one.
    const SystemCache& GetSystemCache() const { return m_starSystemCache; }

    // Save numbering (built only while saving and loading).
    void GenBodyIndex();
    void GenSystemBodyIndex();
    Body* GetBodyByIndex(uint32_t i) const;
    uint32_t GetIndexForBody(const Body* b) const;
    uint32_t GetIndexForSystemBody(const SystemBody* s) const;
    // Null, with an Info line, for an index outside the system-body index.
    SystemBody* GetSystemBodyByIndex(uint32_t i) const;
    size_t GetBodyIndexSize() const { return m_bodyIndex.size(); }
    size_t GetSystemBodyIndexSize() const { return m_sbodyIndex.size(); }

    // Queries.
    Body* FindNearestTo(const Body* b, PhysicsObjectType type) const;
    Body* FindBodyForPath(const SystemPath& path) const;
    std::vector<std::pair<Body*, double>> BodiesInAngle(const Body* b, const vector3d& offset,
                                                        const vector3d& dir, double cosLimit) const;

    // A distance-sorted list of the bodies, rebuilt at the end of each step.
    class BodyNearFinder {
    public:
        explicit BodyNearFinder(const Space* space) : m_space(space) {}
        void Prepare();
        // Every body whose distance from the root origin lies within `dist`
        // of |pos| (pos in the root frame): a superset of those near pos.
        std::vector<Body*> GetBodiesMaybeNear(const vector3d& pos, double dist);
        std::vector<Body*> GetBodiesMaybeNear(const Body* b, double dist);
        // The same answer narrowed to ships (the player's included) and
        // missiles, in the same order, for scans that look at nothing else.
        // A view of the finder's own list, valid until the next Prepare.
        std::span<Body* const> GetCraftMaybeNear(const vector3d& pos, double dist);
        std::span<Body* const> GetCraftMaybeNear(const Body* b, double dist);

    private:
        struct Entry {
            Body* body;
            double distance;
            uint32_t index; // the body's place in the Space's list
            bool craft;     // a ship or a missile
        };
        // The craft of the sorted list, in its order, with their distances:
        // made at the first craft query after a Prepare.
        void ListCraft();

        const Space* m_space;
        std::vector<Entry> m_bodyDist;
        // Scratch: the distances in the Space's list order.
        std::vector<double> m_listDist;
        std::vector<Body*> m_nearBodies;
        std::vector<Body*> m_craft;
        std::vector<double> m_craftDist;
        bool m_craftListed = false;
        // The Space's body-list version the list was built from.
        uint64_t m_listVersion = ~uint64_t(0);
    };
    BodyNearFinder& GetNearFinder() { return m_nearFinder; }

    // One physics step in two calls, between which the game runs the
    // scripts' due timers: TimeStep collides, moves and integrates the bodies
    // and delivers the queued script events; FinishStep then removes the
    // bodies queued for removal and refreshes the proximity list. The game
    // has already advanced its time to the step's end. The step is handed to
    // every body, with this Space as its Space.
    void TimeStep(const StepContext& step);
    void FinishStep();
    static void CollisionCallback(CollisionContact* c);

    // Writes out["space"]: the system and the frame tree, and each body's
    // record, in save index order, to the list.
    void ToJson(nlohmann::json& out, SavedBodies& bodies);

    // Star-system frames and bodies.
    void GenBody(double time, SystemBody* sbody, FrameId parent, std::vector<vector3d>& placed);
    FrameId MakeFramesFor(double time, SystemBody* sbody, Body* body, FrameId parent,
                          std::vector<vector3d>& placed);
    void RelocateStarportIfNecessary(SystemBody* starport, Body* planet, vector3d& dir, matrix3x3d& orient,
                                     const std::vector<vector3d>& placed);

    // Hyperspace arrival and the galaxy caches around the player.
    void GetHyperspaceExitParams(const SystemPath& source, const SystemPath& dest, vector3d& pos,
                                 vector3d& vel);
    void UpdateStarSystemCache(RefCountedPtr<Galaxy> galaxy, const SystemPath* centre);

    void RefreshBackground();
    void DebugDumpFrames(bool details);

private:
    void Load(const nlohmann::json& doc, double time);
    void DeleteAll();
    // One pass of UpdateBodies over the entries queued when it began.
    void RemoveQueued(const std::vector<std::pair<Body*, bool>>& queue);
    void RestoreStarports(SystemBody* sbody, std::vector<vector3d>& placed);
    void DebugDumpFrame(FrameId id, unsigned indent);
    Body* Player() const;

    FrameId m_rootFrame;
    RefCountedPtr<Galaxy::SectorCache::Slave> m_sectorCache;
    SystemCache m_starSystemCache;
    RefCountedPtr<StarSystem> m_starSystem;
    RefCountedPtr<Galaxy> m_galaxy;
    Game* m_game;
    std::vector<Body*> m_bodies;
    std::vector<std::pair<Body*, bool>> m_removeQueue;
    std::vector<Body*> m_bodyIndex;
    std::vector<SystemBody*> m_sbodyIndex;
    BodyNearFinder m_nearFinder;
    // Changes with every addition to and removal from the body list.
    uint64_t m_bodiesVersion = 0;
};
