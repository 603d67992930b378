#pragma once

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "core/RefCounted.h"
#include "galaxy/Galaxy.h"
#include "galaxy/SystemPath.h"
#include "ship/Player.h"

class Body;
class GameLog;
class HyperspaceCloud;
class SavedBodies;
class Ship;
class Space;

// A start location that names no body of an existing system.
struct InvalidGameStartLocation : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One running game: owns the Space of the player's system (or the empty
// Space of hyperspace), the player's ship, the galaxy in use, the views
// (made by its GameFrontEnd) and the comms-log forwarder; holds game time, the
// hyperspace transit and the time acceleration. At most one exists: its
// constructors make it Cv::game and its ship Cv::player; the game loop
// deletes it and clears both. Main thread only.
class Game {
public:
    enum TimeAccel {
        TIMEACCEL_PAUSED,
        TIMEACCEL_1X,
        TIMEACCEL_10X,
        TIMEACCEL_100X,
        TIMEACCEL_1000X,
        TIMEACCEL_10000X,
        TIMEACCEL_HYPERSPACE
    };
    static constexpr int TIMEACCEL_COUNT = 7;
    // Game seconds per real second of each index.
    static const float s_timeAccelRates[TIMEACCEL_COUNT];

    // A new game docked at (a station) or orbiting the start body.
    // InvalidGameStartLocation for a path that names no existing body or a
    // body without size; std::invalid_argument for an unknown ship type or a
    // start time outside the calendar (Time::kGameTimeLimit).
    // Nothing of the game survives a throw and Cv::game keeps its value.
    Game(const SystemPath& path, double startTime, const std::string& shipType);
    // A saved game (the document's top level is checked as an object by the
    // caller). SavedGameWrongVersionException for another version,
    // SavedGameCorruptException for missing or malformed keys; after a throw
    // Cv::game and Cv::player are as before.
    explicit Game(const nlohmann::json& document);
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // One physics step of `step` game seconds; answers the rate the next
    // step runs at, which this one may have changed (a hyperspace arrival or
    // a docking drops it to 1x at once).
    float TimeStep(float step);
    // Queues "onGamePaused" or "onGameResumed" for the scripts and the UI
    // and delivers them at once.
    void EmitPauseState(bool paused);

    // Writes the save document, all but the body list, whose records go to
    // the list. Normal space with a living player only (SaveGameManager
    // checks); the world view's camera frame is detached while the frame tree
    // is written and put back, also after a throw.
    void ToJson(nlohmann::json& document, SavedBodies& bodies);

    // Time acceleration.
    TimeAccel GetTimeAccel() const { return m_timeAccel; }
    TimeAccel GetRequestedTimeAccel() const { return m_requestedTimeAccel; }
    bool IsPaused() const { return m_timeAccel == TIMEACCEL_PAUSED; }
    float GetTimeAccelRate() const { return s_timeAccelRates[m_timeAccel]; }
    // Applies an index at once; answers it.
    TimeAccel SetTimeAccel(TimeAccel t);
    void RequestTimeAccel(TimeAccel t, bool force = false);
    void RequestTimeAccelInc(bool force = false);
    void RequestTimeAccelDec(bool force = false);
    // Grants the highest requested index the player's situation allows;
    // true when the applied index changed. Once per rendered frame.
    bool UpdateTimeAccel();
    // What held the last grant below the request; NONE when the grant met
    // it (a docking, launching or jumping ship has its request lowered).
    enum class TimeAccelLimit { NONE, SHIP_FIRING, SHIP_NEARBY, NEAR_BODY, SPIN };
    TimeAccelLimit GetTimeAccelLimit() const { return m_timeAccelLimit; }
    // With NEAR_BODY: the label of the body too close; empty otherwise.
    const std::string& GetTimeAccelLimitBody() const { return m_timeAccelLimitBody; }
    // Whether that body is a cargo container, whose label is its cargo's id
    // rather than a name the player reads.
    bool IsTimeAccelLimitBodyCargo() const { return m_timeAccelLimitCargo; }

    // Hyperspace.
    void WantHyperspace() { m_wantHyperspace = true; }
    bool IsHyperspace() const { return m_state == State::HYPERSPACE; }
    // 0 at the start of a transit, 1 at its end; 0 before any transit.
    double GetHyperspaceArrivalProbability() const;
    double GetHyperspaceDuration() const { return m_hyperspaceDuration; }
    double GetHyperspaceEndTime() const { return m_hyperspaceEndTime; }
    const SystemPath& GetHyperspaceDest() const { return m_hyperspaceDest; }
    const SystemPath& GetHyperspaceSource() const { return m_hyperspaceSource; }
    void RemoveHyperspaceCloud(HyperspaceCloud* cloud);
    size_t GetHyperspaceCloudCount() const { return m_hyperspaceClouds.size(); }

    double GetTime() const { return m_time; }
    Space* GetSpace() const { return m_space.get(); }
    Player* GetPlayer() const { return m_player; }
    RefCountedPtr<Galaxy> GetGalaxy() const { return m_galaxy; }
    GameLog* GetLog() const { return m_log.get(); }
    // Whole real seconds played, this session and the ones before it.
    double GetPlayDuration() const;

    // The views' own data, made by the GameFrontEnd.
    struct Views;
    Views* GetViews() const { return m_views; }
    void SetViews(Views* views) { m_views = views; }

    // How the game began: a new game at a start location, a save loaded, or
    // the game in progress built again from its own document after the save
    // loaded in its place was refused (GameSwitch).
    enum class Origin { NEW, LOADED, KEPT };
    Origin GetOrigin() const { return m_origin; }
    void MarkKept() { m_origin = Origin::KEPT; }
    // Whether the game loop has delivered this game's start ("onGameStart")
    // to the scripts: they are told how it began only while it does.
    bool IsStartDelivered() const { return m_startDelivered; }
    void SetStartDelivered() { m_startDelivered = true; }

    // Registers the game's services as what the world, the ships, the
    // player's ship (through Cv::game) and the scripts' game clock ask of the
    // game; once at start-up.
    static void RegisterServices();

private:
    enum class State : int32_t { NORMAL = 0, HYPERSPACE = 1 };

    void SwitchToHyperspace();
    void SwitchToNormalSpace();
    // Deletes the Space and hands back its star-system cache for the next.
    RefCountedPtr<Galaxy::StarSystemCache::Slave> DeleteSpaceKeepingSystems();
    void PlaceNewPlayer(Body* startBody);
    void MakeCurrent();
    void DeleteViews();
    void DeleteClouds();

    std::unique_ptr<GameLog> m_log;
    Player* m_player = nullptr;
    RefCountedPtr<Galaxy> m_galaxy;
    Views* m_views = nullptr;
    std::unique_ptr<Space> m_space;
    double m_time = 0;
    std::chrono::steady_clock::time_point m_playStart;
    double m_earlierPlay = 0;
    State m_state = State::NORMAL;
    bool m_wantHyperspace = false;
    std::list<HyperspaceCloud*> m_hyperspaceClouds;
    SystemPath m_hyperspaceSource;
    SystemPath m_hyperspaceDest;
    double m_hyperspaceProgress = 0;
    double m_hyperspaceDuration = 0;
    double m_hyperspaceEndTime = 0;
    TimeAccel m_timeAccel = TIMEACCEL_1X;
    TimeAccel m_requestedTimeAccel = TIMEACCEL_1X;
    bool m_forceTimeAccel = false;
    TimeAccelLimit m_timeAccelLimit = TimeAccelLimit::NONE;
    std::string m_timeAccelLimitBody;
    bool m_timeAccelLimitCargo = false;
    Origin m_origin = Origin::NEW;
    bool m_startDelivered = false;
};

namespace Cv {
// The running game and its player's ship; null while no game runs.
extern Game* game;
extern Player* player;
// The player's ship when it is a Player object, else null.
Player* CurrentPlayer();
// Where bodies are drawn between their last two physics steps (0..1).
extern double gameTickAlpha;
} // namespace Cv
