#include <cmath>

#include "core/DateTime.h"
#include "core/Log.h"
#include "core/SaveReaders.h"
#include "core/SavedGameExceptions.h"
#include "core/StepContext.h"
#include "galaxy/Economy.h"
#include "galaxy/StarSystem.h"
#include "galaxy/SystemBody.h"
#include "game/Game.h"
#include "game/GameFrontEnd.h"
#include "game/GameLog.h"
#include "game/SaveGameManager.h"
#include "game/SaveSummary.h"
#include "lua/LuaManager.h"
#include "lua/LuaModules.h"
#include "lua/LuaObject.h"
#include "lua/LuaRun.h"
#include "lua/LuaSerializer.h"
#include "ship/Player.h"
#include "ship/Sensors.h"
#include "ship/ShipHold.h"
#include "terrain/GasGiant.h"
#include "world/HyperspaceCloud.h"
#include "world/Space.h"

using Json = nlohmann::json;

namespace {

const char* FlightStateName(Ship::FlightState state) {
    static const char* const names[] = {"flying", "docking", "undocking", "docked",
                                        "landed", "jumping", "hyperspace"};
    const int index = int(state);
    return index >= 0 && index < 7 ? names[index] : "unknown";
}

// A script module's value on top of the stack; false (nothing pushed) when
// it cannot be loaded.
bool PushModule(lua_State* L, const char* name) {
    if (LuaModules::Require(L, name))
        return true;
    lua_pop(L, 1);
    return false;
}

// persistent.player.name of the module "Character"; "" when any part is missing.
std::string CharacterName(lua_State* L) {
    const int top = lua_gettop(L);
    std::string name;
    if (PushModule(L, "Character") && lua_istable(L, -1)) {
        lua_getfield(L, -1, "persistent");
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, "player");
            if (lua_istable(L, -1)) {
                lua_getfield(L, -1, "name");
                if (lua_type(L, -1) == LUA_TSTRING)
                    name = lua_tostring(L, -1);
            }
        }
    }
    lua_settop(L, top);
    return name;
}

// GetMoney() of the module "PlayerState"; 0 without it.
double PlayerMoney(lua_State* L) {
    const int top = lua_gettop(L);
    double money = 0;
    if (PushModule(L, "PlayerState") && lua_istable(L, -1)) {
        lua_getfield(L, -1, "GetMoney");
        if (lua_isfunction(L, -1)) {
            cv_lua_checked_call(L, 0, 1);
            money = lua_tonumber(L, -1);
        }
    }
    lua_settop(L, top);
    return money;
}

Json GameInfo(const Game& game, Ship& player) {
    Json info = Json::object();
    lua_State* L = Lua::manager ? Lua::manager->GetLuaState() : nullptr;
    info["character"] = L ? CharacterName(L) : std::string();
    info["duration"] = game.GetPlayDuration();
    info["shipHull"] = player.GetShipType()->name;
    info["shipName"] = player.GetShipName();
    const StarSystem* system = game.GetSpace()->GetStarSystem();
    info["system"] = system ? system->GetName() : std::string();
    // The summary holds only what its load takes back (SaveSummary).
    const float credits = float(L ? PlayerMoney(L) : 0.0);
    if (!std::isfinite(credits))
        throw SavedGameUnloadableException();
    info["credits"] = credits;
    info["ship"] = player.GetShipType()->id;
    if (player.GetFlightState() == Ship::FlightState::DOCKED && player.GetDockedWith() &&
        player.GetDockedWith()->GetSystemBody())
        info["docked_at"] = player.GetDockedWith()->GetSystemBody()->name;
    info["flight_state"] = FlightStateName(player.GetFlightState());
    return info;
}

// Undoes on scope exit unless dismissed.
template <typename F>
class ScopeGuard {
public:
    explicit ScopeGuard(F undo) : m_undo(std::move(undo)) {}
    ~ScopeGuard() {
        if (m_armed)
            m_undo();
    }
    void Dismiss() { m_armed = false; }

private:
    F m_undo;
    bool m_armed = true;
};

// A hyperjump the save has under way (wanted, counting down or started)
// must lead to a system of this galaxy: finishing it builds that system.
void CheckHyperjumpDestination(Galaxy& galaxy, const Ship& player, bool wanted) {
    const Ship::FlightState state = player.GetFlightState();
    const Ship::HyperspaceData& jump = player.GetHyperspaceData();
    if (!wanted && state != Ship::FlightState::JUMPING && state != Ship::FlightState::HYPERSPACE &&
        !(jump.countdown > 0.0f))
        return;
    const SystemPath& dest = jump.dest;
    if (dest.IsSectorPath() || dest.systemIndex == SystemPath::Unset ||
        !galaxy.GetStarSystemCache().GetOrGenerate(
            SystemPath(dest.sectorX, dest.sectorY, dest.sectorZ, dest.systemIndex)))
        throw SavedGameCorruptException("the hyperjump under way leads to no system of the galaxy");
}

// The first ship of the Space without the counts of its hold that play
// makes, or null; the scripts' components, which hold them, are saved with
// these ships only.
const Body* ShipWithoutCounts(Space& space) {
    for (Body* b : space.GetBodies())
        if (b->IsType(OBJECT_SHIP) && !ShipHold::CountsHold(*static_cast<Ship*>(b)))
            return b;
    return nullptr;
}

} // namespace

void Game::ToJson(Json& document, SavedBodies& bodies) {
    // A clock run past the calendar's end holds a time no load takes back.
    if (!(std::fabs(m_time) <= Time::kGameTimeLimit))
        throw SavedGameUnloadableException();
    LuaSerializer* serializer = Cv::luaSerializer;
    lua_State* L = serializer ? Lua::manager->GetLuaState() : nullptr;
    const int luaTop = L ? lua_gettop(L) : 0;
    if (serializer) {
        serializer->InitTableRefs();
    }
    ScopeGuard uninit([serializer, L, luaTop] {
        if (!serializer)
            return;
        // A save refused midway leaves what the scripts' writers had pushed.
        lua_settop(L, luaTop);
        serializer->UninitTableRefs();
    });
    if (serializer)
        serializer->SavePersistentObjects(document);
    document["version"] = SaveGameManager::CurrentSaveVersion();
    m_galaxy->ToJson(document);
    Economy::ToJson(document);
    document["time"] = m_time;
    document["state"] = int32_t(m_state);
    document["want_hyperspace"] = m_wantHyperspace;
    document["hyperspace_progress"] = m_hyperspaceProgress;
    document["hyperspace_duration"] = m_hyperspaceDuration;
    document["hyperspace_end_time"] = m_hyperspaceEndTime;

    const bool detached = GameFrontEnd::Get().DetachCameraFrame(*this);
    ScopeGuard attach([this, detached] {
        if (detached)
            GameFrontEnd::Get().AttachCameraFrame(*this);
    });
    m_space->ToJson(document, bodies);
    document["player"] = m_space->GetIndexForBody(m_player);
    Json clouds = Json::array();
    for (HyperspaceCloud* cloud : m_hyperspaceClouds) {
        Json entry = Json::object();
        cloud->ToJson(entry, m_space.get());
        clouds.push_back(std::move(entry));
    }
    document["hyperspace_clouds"] = std::move(clouds);
    // Loading needs both entries; the views fill them in.
    document["sector_view"] = Json::object();
    document["world_view"] = Json::object();
    GameFrontEnd::Get().SaveViews(*this, document);
    if (serializer) {
        Space* space = m_space.get();
        if (ShipWithoutCounts(*space))
            throw SavedGameUnloadableException();
        serializer->SaveComponents(bodies, [space](size_t index) -> LuaWrappable* {
            return space->GetBodyByIndex(uint32_t(index));
        });
        serializer->SaveModules(document);
    }
    document["game_info"] = GameInfo(*this, *m_player);
}

Game::Game(const Json& document)
    : m_timeAccel(TIMEACCEL_PAUSED), m_requestedTimeAccel(TIMEACCEL_PAUSED), m_origin(Origin::LOADED) {
    Game* const oldGame = Cv::game;
    Player* const oldPlayer = Cv::player;
    LuaSerializer* serializer = Cv::luaSerializer;
    bool tableRefs = false;
    // A failed load leaves nothing of this game behind: the globals point
    // where they did, the Space takes the player's body down with it.
    ScopeGuard undo([&] {
        Cv::game = oldGame;
        Cv::player = oldPlayer;
        if (tableRefs)
            serializer->UninitTableRefs();
        DeleteViews();
        m_log.reset();
        m_player = nullptr;
        // The carried clouds' ships may have been pointed at bodies in the
        // Space, never the other way round: they go first.
        DeleteClouds();
        m_space.reset();
    });
    try {
        const int64_t version = SaveSummary::Version(document);
        Log::InfoPrintf("savefile version: %lld\n", static_cast<long long>(version));
        if (version != SaveGameManager::CurrentSaveVersion()) {
            Log::InfoPrintf("can't load savefile, expected version: %d\n",
                            SaveGameManager::CurrentSaveVersion());
            throw SavedGameWrongVersionException();
        }
        for (const char* key :
             {"lua_persistent_json", "galaxy_generator", "economyData", "time", "state", "want_hyperspace",
              "hyperspace_progress", "hyperspace_duration", "hyperspace_end_time", "space", "player",
              "hyperspace_clouds", "sector_view", "world_view", "lua_modules_json", "game_info"})
            if (!document.contains(key))
                throw SavedGameCorruptException(std::string("the save has no \"") + key + "\"");
        // The summary the list of saves shows, judged as the list judges it.
        const SaveSummary::Info summary = SaveSummary::ReadInfo(document);
        if (serializer) {
            serializer->InitTableRefs();
            tableRefs = true;
            serializer->LoadPersistentObjects(document);
        }
        m_galaxy = Galaxy::LoadFromJson(document);

        m_time = SaveSummary::Time(document);
        // A game is never saved in hyperspace: a save that claims it names
        // no systems to travel between.
        if (SaveRead::EnumValue(document.at("state"), int(State::HYPERSPACE)) != int(State::NORMAL))
            throw SavedGameCorruptException("\"state\" is hyperspace, where no game is saved");
        m_wantHyperspace = document.at("want_hyperspace").get<bool>();
        m_hyperspaceProgress = SaveRead::Finite(document, "hyperspace_progress");
        m_hyperspaceDuration = SaveRead::Finite(document, "hyperspace_duration");
        m_hyperspaceEndTime = SaveRead::Finite(document, "hyperspace_end_time");

        m_space = std::make_unique<Space>(this, m_galaxy, document, m_time);
        const Json& playerIndex = document.at("player");
        if (!playerIndex.is_number_unsigned())
            throw SavedGameCorruptException("\"player\" is no body index");
        Body* player = m_space->GetBodyByIndex(SaveRead::Index(playerIndex));
        if (!player || !player->IsType(OBJECT_PLAYER))
            throw SavedGameCorruptException("\"player\" names no player's ship");
        m_player = static_cast<Player*>(player);
        CheckHyperjumpDestination(*m_galaxy, *m_player, m_wantHyperspace);

        const Json& clouds = document.at("hyperspace_clouds");
        if (!clouds.is_array())
            throw SavedGameCorruptException("\"hyperspace_clouds\" is no array");
        for (const Json& entry : clouds) {
            // Only clouds belong here, and no other body could be built
            // without a Space.
            if (Body::SavedType(entry) != OBJECT_HYPERSPACECLOUD)
                throw SavedGameCorruptException("\"hyperspace_clouds\" holds a body that is no cloud");
            m_hyperspaceClouds.push_back(static_cast<HyperspaceCloud*>(Body::FromJson(entry, nullptr)));
        }
        // Their ships' saved references name bodies of this Space, as those
        // of the clouds in it do.
        for (HyperspaceCloud* cloud : m_hyperspaceClouds)
            cloud->PostLoadFixup(m_space.get());
        m_earlierPlay = summary.duration.value_or(0.0);
        if (!document.at("sector_view").is_object() || !document.at("world_view").is_object() ||
            !document.at("economyData").is_object())
            throw SavedGameCorruptException(
                "\"sector_view\", \"world_view\" or \"economyData\" is no object");

        MakeCurrent();
        // The radar shows the ships near the player at once, though a loaded
        // game starts paused and no step has filled it yet.
        m_player->GetSensors().Update(StepContext{0.0f, m_time, 0.0, m_space.get()});
        // Before the first frame: the gas giants' painted textures.
        GasGiant::PrepareTexturesForLiveGiants();
        m_views = GameFrontEnd::Get().MakeViews(*this, &document);
        m_log = std::make_unique<GameLog>();
        if (serializer) {
            Space* space = m_space.get();
            serializer->LoadComponents(
                document,
                [space](size_t index) -> LuaWrappable* { return space->GetBodyByIndex(uint32_t(index)); },
                [space](size_t index) {
                    LuaObject<Body>::PushToLua(space->GetBodyByIndex(uint32_t(index)));
                });
            if (const Body* ship = ShipWithoutCounts(*space))
                throw SavedGameCorruptException(
                    "the counts by commodity in the hold of \"" + ship->GetLabel() +
                    "\" are not whole numbers adding up to its use \"usedCargo\"");
            serializer->LoadModules(document);
            tableRefs = false;
            serializer->UninitTableRefs();
        }
    } catch (const Json::exception& e) {
        throw SavedGameCorruptException(e.what());
    }
    undo.Dismiss();
    m_playStart = std::chrono::steady_clock::now();
    EmitPauseState(true);
}
