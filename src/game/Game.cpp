/*
 * Builds a game around a start body, advances it step by step and takes it down again. The
 * constructor checks the path, creates the Space and the player's ship, places the ship, and only
 * then publishes both through Cv::game and Cv::player, before the views are made. TimeStep moves
 * the clock first, then the Space, and switches between normal space and hyperspace last, so a
 * switch never falls inside a Space step. The destructor undoes the construction in an order that
 * keeps the ship out of the Space's hands.
 */
#include "game/Game.h"

#include <cmath>
#include <stdexcept>

#include "app/CvGlobals.h"
#include "core/DateTime.h"
#include "core/FormatString.h"
#include "core/Log.h"
#include "core/StepContext.h"
#include "galaxy/GalaxyGenerator.h"
#include "galaxy/GeometryHelpers.h"
#include "galaxy/Sector.h"
#include "galaxy/StarSystem.h"
#include "galaxy/SystemBody.h"
#include "game/GameFrontEnd.h"
#include "game/GameLog.h"
#include "game/views/View.h"
#include "lua/LuaEvent.h"
#include "lua/LuaTimer.h"
#include "ship/Player.h"
#include "ship/SpaceStation.h"
#include "terrain/GasGiant.h"
#include "world/Frame.h"
#include "world/HyperspaceCloud.h"
#include "world/SfxManager.h"
#include "world/Space.h"

namespace Cv {
Game* game = nullptr;
Player* player = nullptr;
double gameTickAlpha = 0.0;

Player* CurrentPlayer() {
    return player && player->IsType(OBJECT_PLAYER) ? player : nullptr;
}
} // namespace Cv

// Indexed by TimeAccel, so the entries must stay in the order of that enum: TIMEACCEL_PAUSED gives
// 0 and TIMEACCEL_HYPERSPACE 100000.
const float Game::s_timeAccelRates[TIMEACCEL_COUNT] = {0.0f,    1.0f,     10.0f,    100.0f,
                                                       1000.0f, 10000.0f, 100000.0f};

namespace {

// The system of a start path, after checking that the path names a body of
// an existing system.
RefCountedPtr<StarSystem> StartSystem(Galaxy& galaxy, const SystemPath& path) {
    // A body path has both indices set, so neither bound check below ever sees Unset.
    if (!path.IsBodyPath())
        throw InvalidGameStartLocation("SystemPath is not a body path");
    RefCountedPtr<Sector> sector = galaxy.GetSectorCache().GetOrGenerate(path);
    if (!sector || path.systemIndex >= sector->systems.size())
        throw InvalidGameStartLocation(fmt::format("System {} in sector <{},{},{}> does not exist",
                                                   path.systemIndex, path.sectorX, path.sectorY,
                                                   path.sectorZ));
    RefCountedPtr<StarSystem> system = galaxy.GetStarSystemCache().GetOrGenerate(path);
    if (!system || path.bodyIndex >= system->GetBodies().size())
        throw InvalidGameStartLocation(fmt::format(
            "Body {} in system <{},{},{} : {} ('{}')> does not exist", int32_t(path.bodyIndex), path.sectorX,
            path.sectorY, path.sectorZ, path.systemIndex, system ? system->GetName() : ""));
    return system;
}

} // namespace

Game::Game(const SystemPath& path, double startTime, const std::string& shipType) : m_time(startTime) {
    // Written as a negated comparison so that a NaN start time is refused too.
    if (!(std::fabs(startTime) <= Time::kGameTimeLimit))
        throw std::invalid_argument(fmt::format("start time {} is outside the calendar", startTime));
    m_galaxy = GalaxyGenerator::CreateGalaxy(GalaxyGenerator::GetDefaultGeneratorName(),
                                             GalaxyGenerator::GetDefaultGeneratorVersion());
    if (!m_galaxy)
        throw InvalidGameStartLocation("No galaxy generator");
    // Called for its checks; the system it returns is dropped. A bad path throws here, before a
    // Space is built for it.
    StartSystem(*m_galaxy, path);

    m_space = std::make_unique<Space>(this, m_galaxy, path, m_time);
    Body* startBody = m_space->FindBodyForPath(path);
    // The radius must be positive because the orbit divides by a distance made from it; the
    // negation refuses NaN as well.
    if (!startBody || !(startBody->GetPhysRadius() > 0.0))
        throw InvalidGameStartLocation(
            fmt::format("Body {} of system <{},{},{} : {}> has no body to start at", int32_t(path.bodyIndex),
                        path.sectorX, path.sectorY, path.sectorZ, path.systemIndex));

    auto player = std::make_unique<Player>(shipType);
    m_player = player.get();
    m_space->AddBody(m_player);
    PlaceNewPlayer(startBody);
    // From here the ship belongs to the game through m_player, and the destructor deletes it.
    player.release();

    m_playStart = std::chrono::steady_clock::now();
    MakeCurrent();
    // Before the first frame: the gas giants' painted textures.
    GasGiant::PrepareTexturesForLiveGiants();
    m_views = GameFrontEnd::Get().MakeViews(*this, nullptr);
    m_log = std::make_unique<GameLog>();
    EmitPauseState(false);
}

void Game::PlaceNewPlayer(Body* startBody) {
    if (startBody->IsType(OBJECT_SPACESTATION)) {
        m_player->SetFrame(startBody->GetFrame());
        m_player->SetDockedWith(static_cast<SpaceStation*>(startBody), 0);
        return;
    }
    FrameId frame = startBody->GetFrame();
    // The orbit is worked out for axes that do not turn, so a rotating frame is exchanged for its
    // parent.
    if (const Frame* f = Frame::GetFrame(frame); f && f->IsRotFrame())
        frame = f->GetParent();
    m_player->SetFrame(frame);

    // The start distance is measured from the body's centre: a radius of 6,000 km puts the ship at
    // 7,200 km, 1,200 km above the surface.
    const double r = 1.2 * startBody->GetPhysRadius();
    const vector3d pos = RandomPointOnSphere(r, r);
    const vector3d d = pos.Normalized();
    // p is at right angles to d, as d.y * d.x - d.x * d.y is 0. Close to the z axis that vector
    // shrinks towards zero length and cannot be normalized reliably, so the x axis stands in.
    const vector3d p =
        std::abs(d.z) > 0.999999 ? vector3d(1.0, 0.0, 0.0) : vector3d(d.y, -d.x, 0.0).Normalized();
    const vector3d q = d.Cross(p);
    // p and q span the plane across d, and u picks a random heading in it, so the velocity has no
    // part towards or away from the body.
    const vector3d u = RandomPointInRing(1.0, 1.0);
    const SystemBody* sbody = startBody->GetSystemBody();
    const double mass = sbody ? sbody->GetMassInKg() : startBody->GetMass();
    // Speed of a circular orbit: a mass of 6e24 kg at 7,200 km gives about 7,458 m/s.
    const double v = std::sqrt(6.67428e-11 * mass / pos.Length());
    m_player->SetPosition(pos);
    m_player->SetVelocity(v * (u.x * p + u.y * q));
}

void Game::MakeCurrent() {
    Cv::SetView(nullptr);
    Cv::game = this;
    Cv::player = m_player;
}

// The views go first, while the game they are handed is still whole. The ship leaves the Space
// before the Space is destroyed, because the game deletes the ship itself. The galaxy's caches are
// reset once the Space and the clouds are gone.
Game::~Game() {
    Cv::SetView(nullptr);
    DeleteViews();
    m_log.reset();
    if (m_space && m_player)
        m_space->RemoveBody(m_player);
    m_space.reset();
    delete m_player;
    DeleteClouds();
    if (m_galaxy)
        m_galaxy->ResetCaches();
    // The globals are cleared only if they point at this game, so destroying one that is not
    // current leaves the current one in place.
    if (Cv::game == this) {
        Cv::game = nullptr;
        Cv::player = nullptr;
    }
}

void Game::DeleteViews() {
    if (m_views) {
        GameFrontEnd::Get().DeleteViews(*this, m_views);
        m_views = nullptr;
    }
}

// Clouds carried through hyperspace belong to no Space: the game deletes
// them, and with them the ships they carry.
void Game::DeleteClouds() {
    for (HyperspaceCloud* cloud : m_hyperspaceClouds)
        delete cloud;
    m_hyperspaceClouds.clear();
}

float Game::TimeStep(float step) {
    m_time += step;
    // Stops the clock exactly at the arrival time, so the test further down succeeds in this same
    // step: with the end at 1000, a step of 10 from 995 gives 1000, not 1005.
    if (m_state == State::HYPERSPACE && m_time >= m_hyperspaceEndTime)
        m_time = m_hyperspaceEndTime;

    // The sky first, when a setting changed it; the scripts' due timers
    // between the bodies' moves and the removal of those killed meanwhile.
    if (Cv::backgroundStarsChanged) {
        Cv::backgroundStarsChanged = false;
        m_space->RefreshBackground();
    }
    m_space->TimeStep(StepContext{step, m_time, GetTimeAccelRate()});
    if (Cv::luaTimer)
        Cv::luaTimer->Tick();
    m_space->FinishStep();
    SfxManager::TimeStepAll(step, m_space->GetRootFrame());

    if (m_state == State::HYPERSPACE) {
        if (m_time >= m_hyperspaceEndTime) {
            SwitchToNormalSpace();
            m_player->EnterSystem();
            // Normal space at 1x from the next step on, not from the next
            // frame: a step at the hyperspace rate would fly the new system
            // for half an hour of game time.
            RequestTimeAccel(TIMEACCEL_1X);
            SetTimeAccel(TIMEACCEL_1X);
        } else {
            m_hyperspaceProgress += step;
        }
    } else if (m_wantHyperspace) {
        // A wanted jump waits until the Space has finished its step; hyperspace progress starts
        // counting with the next one.
        SwitchToHyperspace();
    }
    return GetTimeAccelRate();
}

void Game::EmitPauseState(bool paused) {
    const LuaEvent::EventName<> name =
        paused ? LuaEvent::EventName<>("onGamePaused") : LuaEvent::EventName<>("onGameResumed");
    LuaEvent::Queue(name);
    GameFrontEnd::Get().QueueUiEvent(name);
    LuaEvent::Emit();
}

double Game::GetHyperspaceArrivalProbability() const {
    // Before any transit the duration is 0, and the division below would have no meaning.
    if (!(m_hyperspaceDuration > 0.0))
        return 0.0;
    const double p = m_hyperspaceProgress / m_hyperspaceDuration;
    // Rises steeply and then flattens, scaled to reach exactly 1 at p = 1: halfway through, at p =
    // 0.5, it is already about 0.88.
    return (1.0 - std::exp(-4.0 * p)) / (1.0 - std::exp(-4.0));
}

double Game::GetPlayDuration() const {
    // steady_clock does not follow changes of the system clock. The cast cuts fractions, so 59.9 s
    // of this session count as 59.
    const auto played = std::chrono::steady_clock::now() - m_playStart;
    return double(std::chrono::duration_cast<std::chrono::seconds>(played).count()) + m_earlierPlay;
}
