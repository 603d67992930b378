/*
 * Holds the program's single Hooks object, built on the first Get call with its hooks still empty.
 */
#include "game/GameHooks.h"

namespace GameHooks {

Hooks& Get() {
    static Hooks hooks;
    return hooks;
}

} // namespace GameHooks
