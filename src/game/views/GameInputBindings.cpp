/*
 * Registers the input bindings of the views, the player's ship and the Lua console by calling each
 * owner's own registration in turn, all on the one manager passed in.
 */
#include "game/views/GameInputBindings.h"

#include "game/views/SectorMap.h"
#include "game/views/SectorView.h"
#include "game/views/ShipViewController.h"
#include "game/views/WorldView.h"
#include "ship/PlayerShipController.h"
#include "ui/LuaConsole.h"

void GameInputBindings::Register(Input::Manager* input) {
    SectorMap::RegisterInputBindings(input);
    WorldView::RegisterInputBindings(input);
    PlayerShipController::RegisterInputBindings(input);
    ShipViewController::RegisterInputBindings(input);
    SectorView::RegisterInputBindings(input);
    LuaConsole::RegisterBinding(input);
}
