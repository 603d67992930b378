/*
 * Keeps the clock's pointer in the service registry and reads it back for the timers; Register
 * must come before Get.
 */
#include "lua/LuaGameClock.h"

#include "core/RegisteredService.h"

void LuaGameClock::Register(LuaGameClock* clock) {
    RegisteredService<LuaGameClock>::Set(clock);
}

LuaGameClock& LuaGameClock::Get() {
    return RegisteredService<LuaGameClock>::Get(
        "A script timer asked for the game's clock before one was registered\n");
}
