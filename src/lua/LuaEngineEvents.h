#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <string_view>

// The events the engine raises for the scripts, each with the kinds of the
// arguments it is raised with (LuaArgChecks kinds: an engine class, "string",
// "integer", "table", "?" where it may be nil). The engine's own queueing is
// held to them when it is compiled (LuaEvent::EventName). They are the
// game's to raise: a mod queues events of its own names only.
namespace LuaEngineEvents {

struct Declaration {
    std::string_view name;
    // The argument kinds in order; empty past the last.
    std::array<std::string_view, 4> kinds{};

    constexpr std::size_t Count() const {
        std::size_t n = 0;
        while (n < kinds.size() && !kinds[n].empty())
            ++n;
        return n;
    }
};

inline constexpr Declaration kDeclarations[] = {
    {"onGameStart"},
    {"onGameEnd"},
    {"onAutoSaveBeforeGameEnds"},
    {"onEnterMainMenu"},
    // A save refused as it was loaded in place of the running game: its
    // name and what the player is told.
    {"onGameLoadRefused", {"string", "string"}},
    {"onGamePaused"},
    {"onGameResumed"},
    {"onFocusGained"},
    {"onFocusLost"},
    {"onSongFinished"},
    {"onViewChanged", {"string", "string"}},
    {"onSystemExplored", {"StarSystem"}},
    {"onFrameChanged", {"Body"}},
    {"onCargoDestroyed", {"CargoBody", "Body?"}},
    {"onEnterSystem", {"Player"}},
    {"onLeaveSystem", {"Player"}},
    {"onShipEnterSystem", {"Ship"}},
    {"onShipLeaveSystem", {"Ship"}},
    {"onShipTypeChanged", {"Ship"}},
    {"onShipFiring", {"Ship"}},
    {"unlawfulDischargeECM", {"Ship"}},
    {"onShipHit", {"Ship", "Body?", "string", "string?"}},
    {"onShipCollided", {"Ship", "Body"}},
    {"onShipDestroyed", {"Ship", "Body"}},
    {"onShipLanded", {"Ship", "Body"}},
    {"onShipTakeOff", {"Ship", "Body"}},
    {"onShipScoopFuel", {"Ship", "Body", "integer"}},
    {"onShipFuelChanged", {"Ship", "string"}},
    {"onShipAlertChanged", {"Ship", "string"}},
    {"onAICompleted", {"Ship", "string"}},
    {"onShipDocked", {"Ship", "SpaceStation", "integer"}},
    {"onShipUndocked", {"Ship", "SpaceStation", "integer"}},
    {"onPlayerDocked", {"Player", "SpaceStation", "integer"}},
    {"onPlayerUndocked", {"Player", "SpaceStation", "integer"}},
    {"onDockingClearanceGranted", {"SpaceStation", "Ship"}},
    {"onDockingClearanceExpired", {"SpaceStation", "Ship"}},
    {"onDockingClearanceDenied", {"SpaceStation", "Ship", "string"}},
    // The summary the engine reads from a save: no script can make its own.
    {"onSaveGameStats", {"table"}},
};

// The position in kDeclarations of the event of that name, or -1 for an
// event the engine does not raise.
constexpr int Find(std::string_view name) {
    for (std::size_t i = 0; i < std::size(kDeclarations); ++i)
        if (kDeclarations[i].name == name)
            return int(i);
    return -1;
}

// Whether a kind names a kind of value rather than an engine class.
constexpr bool IsValueKind(std::string_view base) {
    for (std::string_view kind :
         {"nil", "boolean", "number", "finite", "integer", "string", "table", "function"})
        if (base == kind)
            return true;
    return false;
}

} // namespace LuaEngineEvents
