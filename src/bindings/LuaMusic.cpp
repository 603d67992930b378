/*
 * Gives scripts control of the one global music player and tells them when a song ends. The
 * functions keep no state of their own: they check the script's arguments, then call
 * Cv::musicPlayer. Register puts them into the core import "Music" and connects the player's
 * signal to the event queue. That connection sits in a static holder, so it outlives the call that
 * made it.
 */
#include "bindings/LuaMusic.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/Log.h"
#include "lua/LuaEvent.h"
#include "lua/LuaObject.h"
#include "lua/LuaRun.h"
#include "sound/MusicPlayer.h"

namespace {

// A fade rate in gain per second: finite and not negative once narrowed to
// single precision.
float CheckRate(lua_State* L, int index) {
    // Narrowed before the test, because a finite double such as 1e300 becomes infinite as a float.
    const float rate = float(luaL_checknumber(L, index));
    if (!std::isfinite(rate) || rate < 0.0f)
        luaL_argerror(L, index, "fade rate must be a finite number of at least 0");
    return rate;
}

int l_get_song_name(lua_State* L) {
    const std::string& name = Cv::musicPlayer.GetCurrentSongName();
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

void PushSongList(lua_State* L) {
    const std::vector<std::string> songs = Cv::musicPlayer.GetSongList();
    lua_createtable(L, int(songs.size()), 0);
    for (size_t i = 0; i < songs.size(); ++i) {
        lua_pushlstring(L, songs[i].data(), songs[i].size());
        // Lua arrays count from 1, so songs[0] lands at index 1.
        lua_rawseti(L, -2, int(i) + 1);
    }
}

int l_get_song_list(lua_State* L) {
    PushSongList(L);
    return 1;
}

int l_play(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    const bool repeat = lua_toboolean(L, 2);
    // Same call as FadeIn, with the rate fixed at 1 instead of taken from the script.
    Cv::musicPlayer.Play(name, repeat, 1.0f);
    return 0;
}

int l_stop(lua_State*) {
    Cv::musicPlayer.Stop();
    return 0;
}

int l_fade_in(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    const float rate = CheckRate(L, 2);
    const bool repeat = lua_toboolean(L, 3);
    Cv::musicPlayer.Play(name, repeat, rate);
    return 0;
}

int l_fade_out(lua_State* L) {
    Cv::musicPlayer.FadeOut(CheckRate(L, 1));
    return 0;
}

int l_is_playing(lua_State* L) {
    lua_pushboolean(L, Cv::musicPlayer.IsPlaying());
    return 1;
}

// Made at first use and kept until the program ends; Register assigns into this one holder instead
// of adding another.
ScopedConnection& SongFinished() {
    static ScopedConnection connection;
    return connection;
}

} // namespace

namespace LuaMusic {

void Register(lua_State* L) {
    static const luaL_Reg methods[] = {
        {"GetSongName", l_get_song_name},
        {"GetSongList", l_get_song_list},
        {"Play", l_play},
        {"Stop", l_stop},
        {"FadeIn", l_fade_in},
        {"FadeOut", l_fade_out},
        {"IsPlaying", l_is_playing},
        {nullptr, nullptr},
    };
    const int top = lua_gettop(L);
    Lua::GetOrCreateCoreImport(L, "Music");
    LuaObjectBase::CreateObject(methods, nullptr, nullptr);
    // Needs the table at -3 and the key at -2 as the import call left them, with the new object on
    // top.
    lua_rawset(L, -3);
    lua_settop(L, top);
    // Queued on the event queue of whichever state is current when the song
    // ends; nothing while there is none.
    SongFinished() =
        sigc::connection(Cv::musicPlayer.onSongFinished.connect([] { LuaEvent::Queue("onSongFinished"); }));
}

} // namespace LuaMusic
