#pragma once

// What the game benchmarks share, made once per program: the ship world
// (ShipWorldSetup.h) with the station types, the restorers and the game's
// services a game needs (a front end without views), the settings and input its player's controls read, the
// game's Lua event queue and serializer; and games at Mars's Tharsis Spaceport, the menu's start, with a
// number of extra ships in orbit around Mars.

#include <cmath>

#include "../tests/support/TestGameFrontEnd.h"
#include "ShipWorldSetup.h"

#include "app/CvGlobals.h"
#include "app/GameConfig.h"
#include "app/InputManager.h"
#include "core/IniConfig.h"
#include "core/Random.h"
#include "galaxy/SystemBody.h"
#include "game/Game.h"
#include "game/views/GameInputBindings.h"
#include "lua/LuaEvent.h"
#include "lua/LuaObject.h"
#include "lua/LuaSerializer.h"
#include "ship/Player.h"
#include "ship/SpaceStation.h"
#include "world/Frame.h"
#include "world/Space.h"

inline void SetUpGameWorld() {
    static bool done = false;
    if (done)
        return;
    done = true;
    SetUpShipWorld();
    SpaceStation::Init();
    Game::RegisterServices();
    // Games without views, as the headless tests run them.
    static TestGameFrontEnd frontEnd;
    // The last game goes at exit, before the frame table it holds frames in.
    static struct GameTeardown {
        ~GameTeardown() {
            delete Cv::game;
            Cv::game = nullptr;
        }
    } teardown;
    Cv::config = new GameConfig();
    static IniConfig inputConfig;
    Cv::input = new Input::Manager(&inputConfig, nullptr);
    GameInputBindings::Register(Cv::input);
    LuaEvent::Init();
    Cv::luaSerializer = new LuaSerializer();
    LuaSerializer::Register();
    LuaObject<Body>::CreateClassWithPromotion(nullptr, nullptr);
    LuaObject<Ship>::CreateClassWithPromotion(nullptr, nullptr);
    LuaObjectBase::CreateClass("ModelBody", "Body", nullptr, nullptr, nullptr);
    LuaObject<SpaceStation>::CreateClassWithPromotion(nullptr, nullptr);
}

// A new game docked at Tharsis Spaceport (body 18 of Sol), made Cv::game,
// with that many couriers on circular orbits of Mars in random planes (a
// fixed seed), spread evenly through a shell from 8 000 km out whose volume
// grows with the count: 1 000 ships fill it to 20 000 km, and any count meets
// as many neighbours per ship.
inline Game* NewMarsGame(int extraShips) {
    SetUpGameWorld();
    delete Cv::game;
    auto* game = new Game(SystemPath(0, 0, 0, 0, 18), 0.0, "courier");
    FrameId frame = game->GetPlayer()->GetFrame();
    if (const Frame* f = Frame::GetFrame(frame); f && f->IsRotFrame())
        frame = f->GetParent();
    const double gm = 6.67428e-11 * Frame::GetFrame(frame)->GetSystemBody()->GetMassInKg();
    const double inner3 = 8e6 * 8e6 * 8e6;
    const double outer3 = inner3 + (2e7 * 2e7 * 2e7 - inner3) * extraShips / 1000.0;
    Random rng(20261213);
    for (int i = 0; i < extraShips; ++i) {
        vector3d dir;
        do
            dir = vector3d(rng.Double(-1, 1), rng.Double(-1, 1), rng.Double(-1, 1));
        while (dir.LengthSqr() > 1.0 || dir.LengthSqr() < 1e-6);
        dir = dir.Normalized();
        const double r = std::cbrt(rng.Double(inner3, outer3));
        const vector3d across =
            (std::abs(dir.z) > 0.9 ? vector3d(1, 0, 0) : vector3d(0, 0, 1)).Cross(dir).Normalized();
        auto* ship = new Ship("courier");
        ship->SetFrame(frame);
        ship->SetPosition(dir * r);
        ship->SetVelocity(across * std::sqrt(gm / r));
        game->GetSpace()->AddBody(ship);
    }
    return game;
}
