#include "main/GameSwitch.h"

#include "core/Log.h"
#include "core/SavedGameExceptions.h"
#include "game/SaveGameExceptions.h"
#include "game/SaveGameManager.h"
#include "lua/LuaManager.h"

namespace {

// A built game's document is freed by a job of the scripts' job set.
void FreeInBackground(Job* job) {
    Lua::manager->ScheduleJob(job);
}

} // namespace

void GameSwitch::Ask(std::string name, nlohmann::json document) {
    m_name = std::move(name);
    m_document = std::move(document);
}

void GameSwitch::KeepRunningGame(Game& game, std::string view) {
    m_kept.reset();
    try {
        m_kept = SaveGameManager::SaveToDocument(&game);
    } catch (const CannotSaveCurrentGameState& e) {
        Log::Info("The game in progress is not kept while '{}' loads: {}\n", m_name, e.what());
        return;
    } catch (const SavedGameUnloadableException& e) {
        Log::Info("The game in progress is not kept while '{}' loads: {}\n", m_name, e.what());
        return;
    }
    m_play = {std::move(view), game.GetTimeAccel(), game.GetRequestedTimeAccel()};
}

Game* GameSwitch::Build() {
    if (!m_document)
        return nullptr;
    nlohmann::json document = std::move(*m_document);
    m_document.reset();
    try {
        return SaveGameManager::BuildGame(std::move(document), FreeInBackground);
    } catch (...) {
        m_refusal = Refusal{m_name, SaveGameManager::LoadRefusal(m_name)};
    }
    if (!m_kept)
        return nullptr;
    nlohmann::json kept = std::move(*m_kept);
    m_kept.reset();
    try {
        Game* game = SaveGameManager::BuildGame(std::move(kept), FreeInBackground);
        Log::Info("The game in progress goes on\n");
        m_resumed = m_play;
        return game;
    } catch (const SavedGameCorruptException& e) {
        Log::Warning("The game in progress could not be built again: {}\n", e.Reason());
    } catch (const SavedGameWrongVersionException& e) {
        Log::Warning("The game in progress could not be built again: {}\n", e.what());
    }
    return nullptr;
}

void GameSwitch::Clear() {
    m_document.reset();
    m_kept.reset();
    m_refusal.reset();
    m_resumed.reset();
}
