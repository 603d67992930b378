/*
 * Connects the program's binding modules to a Lua state. Each registration method passes the
 * caller's state to a fixed group of modules, and a separate pair starts and stops the services
 * behind them. The methods keep no data of their own, so the caller decides when each group runs.
 */
#include "bindings/LuaBindings.h"

#include "bindings/LuaBody.h"
#include "bindings/LuaBodyClasses.h"
#include "bindings/LuaDev.h"
#include "bindings/LuaEconomy.h"
#include "bindings/LuaEngine.h"
#include "bindings/LuaFormat.h"
#include "bindings/LuaGalaxyClasses.h"
#include "bindings/LuaGame.h"
#include "bindings/LuaGunManager.h"
#include "bindings/LuaInput.h"
#include "bindings/LuaJson.h"
#include "bindings/LuaLang.h"
#include "bindings/LuaMissile.h"
#include "bindings/LuaMusic.h"
#include "bindings/LuaNameGen.h"
#include "bindings/LuaPlayer.h"
#include "bindings/LuaSceneGraph.h"
#include "bindings/LuaSectorView.h"
#include "bindings/LuaShip.h"
#include "bindings/LuaShipDef.h"
#include "bindings/LuaSpace.h"
#include "bindings/LuaSpaceStation.h"
#include "bindings/LuaSystemView.h"

namespace LuaBindings {

void Program::RegisterStartupModules(lua_State* L) const {
    LuaEngine::Register(L);
}

// A class stores its parent's name only, so a class may come before its
// parent.
void Program::RegisterClasses(lua_State* L) const {
    // The stars and cargo bodies are registered by LuaBody, the planets, model bodies and
    // hyperspace clouds by LuaBodyClasses, so a new body class may belong in either.
    LuaBody::Register(L);
    LuaShip::Register(L);
    LuaSpaceStation::Register(L);
    LuaBodyClasses::RegisterPlanet(L);
    LuaBody::RegisterStar(L);
    LuaPlayer::Register(L);
    LuaMissile::Register(L);
    LuaBody::RegisterCargoBody(L);
    LuaBodyClasses::RegisterModelBody(L);
    LuaBodyClasses::RegisterHyperspaceCloud(L);
    LuaGalaxyClasses::RegisterStarSystem(L);
    LuaGalaxyClasses::RegisterSystemPath(L);
    LuaSystemView::Register(L);
    LuaSectorView::Register(L);
    LuaSectorView::RegisterMap(L);
    LuaGalaxyClasses::RegisterSystemBody(L);
    LuaGalaxyClasses::RegisterFaction(L);
    LuaGalaxyClasses::RegisterGalaxy(L);
    LuaGunManager::Register(L);
}

void Program::RegisterFirstModules(lua_State* L) const {
    LuaLang::Register(L);
    LuaEconomy::Register(L);
    LuaInput::Register(L);
}

void Program::RegisterModules(lua_State* L) const {
    LuaJson::Register(L);
    LuaGame::Register(L);
    LuaFormat::Register(L);
    LuaSpace::Register(L);
    LuaShipDef::Register(L);
    LuaMusic::Register(L);
    LuaDev::Register(L);
    LuaSceneGraph::Register(L);
}

// Takes no Lua state, unlike the registrations, so name generation is set up independently of any
// state.
void Program::StartServices() const {
    LuaNameGen::Init();
}

// Ends what two different methods began: the input module was registered with the first modules,
// the name generator set up by StartServices. The input module is handed the state, so this has to
// run before the state is closed.
void Program::StopServices(lua_State* L) const {
    LuaInput::Uninit(L);
    LuaNameGen::Uninit();
}

} // namespace LuaBindings
