#pragma once

#include <deque>
#include <vector>

#include "core/DeleteEmitter.h"

// Script functions run at a game time or every so many seconds of game time
// (the module "Timer"). Examined once per physics step.
class LuaTimer : public DeleteEmitter {
public:
    // The game's clock: answers false while no game runs, otherwise gives the
    // current game time. Installed by the game, which owns the clock.
    using GameClock = bool (*)(double& now);
    static void SetGameClock(GameClock clock);

    LuaTimer();

    static void Register();
    void Insert(double at, int callbackRef, bool every);
    void Tick();
    void RemoveAll();

    size_t GetPendingCount() const { return m_queue.size(); }

private:
    struct Entry {
        double at;
        int callbackRef;
        bool every;
    };
    std::deque<Entry> m_queue;
    std::vector<Entry> m_due;
};

namespace Cv {
extern LuaTimer* luaTimer;
}
