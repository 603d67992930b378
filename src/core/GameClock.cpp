/*
 * Keeps the registered clock in RegisteredService and reads the time through it, giving 0 when
 * GameTime returns false.
 */
#include "core/GameClock.h"

#include "core/RegisteredService.h"

void GameClock::Register(GameClock* clock) {
    RegisteredService<GameClock>::Set(clock);
}

GameClock& GameClock::Get() {
    return RegisteredService<GameClock>::Get("The game's clock was read before one was registered\n");
}

double GameClock::Now() {
    double now = 0;
    return Get().GameTime(now) ? now : 0.0;
}
