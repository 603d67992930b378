/*
 * Carries a switch between two games from the request to its outcome. Ask must run while the old
 * game still exists, because it saves that game into a document; Build runs after that game has
 * ended and uses the stored documents up. What Build leaves behind, a refusal and perhaps the
 * resumed play state, stays readable until Clear.
 */
#include "main/GameSwitch.h"

#include "core/Log.h"
#include "core/SavedGameExceptions.h"
#include "game/SaveGameManager.h"
#include "lua/LuaManager.h"

namespace {

// A built game's document is freed by a job of the scripts' job set.
void FreeInBackground(Job* job) {
    Lua::manager->ScheduleJob(job);
}

// The running game's save document, kept while the named save loads; the
// log says why when it can't be.
nlohmann::json SaveToDocument(Game& running, const std::string& name) {
    try {
        return SaveGameManager::SaveToDocument(&running);
    } catch (...) {
        // Anything but a refusal of the game's state goes on from here.
        Log::Info("The game in progress can't be kept while '{}' loads, which is not loaded: {}\n", name,
                  SaveGameManager::SaveRefusal());
        throw;
    }
}

} // namespace

void GameSwitch::Ask(std::string name, nlohmann::json document, Game& running, std::string view) {
    // Saving the running game can lead back into Ask. The nested call only parks its request and
    // returns, and the outer call swaps it in below, so one kept document serves both; of several
    // nested asks the last wins.
    if (m_keeping) {
        m_askedWhileKeeping = AskedSave{std::move(name), std::move(document)};
        return;
    }
    m_keeping = true;
    nlohmann::json kept;
    try {
        kept = SaveToDocument(running, name);
    } catch (...) {
        // The pending members are written only after the save succeeded, so a throw here leaves an
        // earlier ask intact.
        m_keeping = false;
        m_askedWhileKeeping.reset();
        throw;
    }
    m_keeping = false;
    if (m_askedWhileKeeping) {
        name = std::move(m_askedWhileKeeping->name);
        document = std::move(m_askedWhileKeeping->document);
        m_askedWhileKeeping.reset();
    }
    m_name = std::move(name);
    m_document = std::move(document);
    m_kept = std::move(kept);
    m_play = {std::move(view), running.GetTimeAccel(), running.GetRequestedTimeAccel()};
}

Game* GameSwitch::Build() {
    if (!m_document)
        return nullptr;
    nlohmann::json document = std::move(*m_document);
    // A moved-from optional still holds a value; without the reset Asked would go on answering
    // true.
    m_document.reset();
    try {
        // On success the kept document stays in m_kept until Clear or the next Ask.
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
        game->MarkKept();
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
