#include "game/GameFrontEnd.h"

#include <cstdio>
#include <cstdlib>

namespace {

GameFrontEnd* g_registeredFrontEnd = nullptr;

} // namespace

void GameFrontEnd::Register(GameFrontEnd* frontEnd) {
    g_registeredFrontEnd = frontEnd;
}

GameFrontEnd& GameFrontEnd::Get() {
    if (!g_registeredFrontEnd) {
        std::fputs("The game asked for its front end before one was registered\n", stderr);
        std::abort();
    }
    return *g_registeredFrontEnd;
}
