// The functions of the Lua class "CvGui" that reach the player's ship and
// the sound effects.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "bindings/gameui/GameUiServices.h"
#include "game/Game.h"
#include "ship/Player.h"
#include "ship/PlayerShipController.h"
#include "sound/Sound.h"
#include "ui/lua/CvGuiLuaArgs.h"

namespace {

// Mouse steering belongs to the player's ship; without one there is nothing
// to keep from turning.
int l_disable_mouse_facing(lua_State* L) {
    luaL_checkany(L, 1);
    if (Player* player = Cv::player)
        if (PlayerShipController* controller = player->GetPlayerController())
            controller->SetMouseFacingDisabled(lua_toboolean(L, 1));
    return 0;
}

// A volume a script gives: a finite number of at least 0, however large (the
// mixer holds a gain within what it can sum); absent when nil or missing.
float OptVolume(lua_State* L, int index, float absent) {
    if (!CvGui::LuaArgs::IsPresent(L, index))
        return absent;
    const double volume = luaL_checknumber(L, index);
    if (!std::isfinite(volume) || volume < 0.0)
        luaL_argerror(L, index, "volume must be a finite number of at least 0");
    return float(std::min(volume, double(FLT_MAX)));
}

int l_play_sfx(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    const float left = OptVolume(L, 2, 1.0f);
    const float right = OptVolume(L, 3, left);
    Sound::PlaySfx(name, left, right, 0);
    return 0;
}

} // namespace

namespace CvGui::GameUi {

const luaL_Reg playerFunctions[] = {
    {"DisableMouseFacing", l_disable_mouse_facing},
    {"PlaySfx", l_play_sfx},
    {nullptr, nullptr},
};

} // namespace CvGui::GameUi
