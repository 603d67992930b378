#pragma once

#include <deque>
#include <vector>

#include "core/DeleteEmitter.h"

// Script functions run at a game time or every so many seconds of game time
// (the module "Timer"), read off the game's clock (GameClock). Examined
// once per physics step.
class LuaTimer : public DeleteEmitter {
public:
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
