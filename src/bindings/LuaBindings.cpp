#include "bindings/LuaBindings.h"

#include "bindings/LuaBody.h"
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
#include "lua/LuaManager.h"

namespace LuaBindings {

void InstallRegistrations() {
    Lua::SetRegistration(Lua::Registration::Engine, LuaEngine::Register);
    Lua::SetRegistration(Lua::Registration::Dev, LuaDev::Register);
    Lua::SetRegistration(Lua::Registration::Input, LuaInput::Register);
    Lua::SetRegistration(Lua::Registration::Format, LuaFormat::Register);
    Lua::SetRegistration(Lua::Registration::Game, LuaGame::Register);
    Lua::SetRegistration(Lua::Registration::InputUninit, LuaInput::Uninit);
    Lua::SetRegistration(Lua::Registration::Economy, LuaEconomy::Register);
    Lua::SetRegistration(Lua::Registration::Lang, LuaLang::Register);
    Lua::SetRegistration(Lua::Registration::Json, LuaJson::Register);
    Lua::SetRegistration(Lua::Registration::Music, LuaMusic::Register);
    Lua::SetRegistration(Lua::Registration::SectorView, LuaSectorView::Register);
    Lua::SetRegistration(Lua::Registration::SectorMap, LuaSectorView::RegisterMap);
    Lua::SetRegistration(Lua::Registration::SystemView, LuaSystemView::Register);
    Lua::SetRegistration(Lua::Registration::SceneGraph, LuaSceneGraph::Register);
    LuaGalaxyClasses::InstallRegistrations();
    LuaBody::InstallRegistrations();
    Lua::SetRegistration(Lua::Registration::Ship, LuaShip::Register);
    Lua::SetRegistration(Lua::Registration::Player, LuaPlayer::Register);
    Lua::SetRegistration(Lua::Registration::Space, LuaSpace::Register);
    Lua::SetRegistration(Lua::Registration::ShipDef, LuaShipDef::Register);
    Lua::SetRegistration(Lua::Registration::SpaceStation, LuaSpaceStation::Register);
    Lua::SetRegistration(Lua::Registration::GunManager, LuaGunManager::Register);
    Lua::SetRegistration(Lua::Registration::Missile, LuaMissile::Register);
    Lua::SetRegistration(Lua::Registration::NameGenInit, [](lua_State*) { LuaNameGen::Init(); });
    Lua::SetRegistration(Lua::Registration::NameGenUninit, [](lua_State*) { LuaNameGen::Uninit(); });
}

} // namespace LuaBindings
