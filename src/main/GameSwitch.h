#pragma once

// A save loaded in place of the running game (GameFrontEnd::SwitchGame).
// The game loop ends its game and builds the save's in its place. Most of a
// save's checks need its game built, and only one game's world can exist at
// a time: so the running game's own save document is taken when the switch
// is asked, and when the save's game is refused, the game in progress is
// built again from that document, to be played on in the view and at the
// rate it had. A running game that can't be saved as it stands (in
// hyperspace, or holding a value no save holds) could not be given back:
// the switch is refused then, before that game ends. Main thread; owned by
// the game loop.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "game/Game.h"

class GameSwitch {
public:
    // Why the save was refused: its name and what the player is told.
    struct Refusal {
        std::string name;
        std::string text;
    };
    // How the game in progress was played when the switch was asked.
    struct Play {
        std::string view;
        Game::TimeAccel applied = Game::TIMEACCEL_PAUSED;
        Game::TimeAccel requested = Game::TIMEACCEL_PAUSED;
    };

    // Asks for the switch to the named save, whose document is read, in
    // place of the running game, which is kept (its save document and how it
    // is played); a later ask replaces it. A running game that can't be kept
    // refuses the ask with what saving it raises (CannotSaveCurrentGameState,
    // SavedGameUnloadableException), and an earlier ask stays as it was.
    void Ask(std::string name, nlohmann::json document, Game& running, std::string view);
    bool Asked() const { return m_document.has_value(); }
    // After the running game ended: builds the save's game, or after its
    // refusal the kept one; the built game is Cv::game. Null when neither
    // could be built. The ask is used up.
    Game* Build();
    // After Build: the save's refusal, if it was refused; and how the game in
    // progress was played, if Build gave it back.
    const std::optional<Refusal>& GetRefusal() const { return m_refusal; }
    const std::optional<Play>& GetResumed() const { return m_resumed; }
    // Forgets the outcome once it was acted on.
    void Clear();

private:
    struct AskedSave {
        std::string name;
        nlohmann::json document;
    };

    // While the running game is kept for an ask, the scripts that save with
    // it may ask again: that ask replaces the one under way, sharing its keep.
    bool m_keeping = false;
    std::optional<AskedSave> m_askedWhileKeeping;
    std::string m_name;
    std::optional<nlohmann::json> m_document;
    std::optional<nlohmann::json> m_kept;
    Play m_play;
    std::optional<Refusal> m_refusal;
    std::optional<Play> m_resumed;
};
