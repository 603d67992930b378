// The settings functions of the scripts' module "Engine". Every setting lives
// in the unnamed section of the settings store; setters change the store in
// memory (and what the running program shows where that takes effect at
// once), and only SaveSettings writes the file. Mods read the settings but
// neither change nor save them: the player changes them through the game's
// own scripts.

#include "bindings/LuaEngine.h"

#include <algorithm>
#include <cmath>

#include "app/AppRequests.h"
#include "app/CvGlobals.h"
#include "app/GameConfig.h"
#include "app/SettingBounds.h"
#include "core/EnumStrings.h"
#include "game/Game.h"
#include "graphics/Graphics.h"
#include "lua/LuaConstants.h"
#include "lua/LuaRights.h"
#include "ship/Player.h"
#include "sound/MusicPlayer.h"
#include "sound/Sound.h"

namespace {

// A key or value given as a string or a number (converted to its text);
// anything else, or nothing, raises the function's own usage text.
const char* TextArg(lua_State* L, int index, const char* usage) {
    // The text belongs to Lua and stays valid while the argument is on the stack, which is until
    // the calling function returns. lua_tostring converts a number in its own stack slot, so the
    // key 12 becomes "12" there.
    const char* text = lua_gettop(L) >= index ? lua_tostring(L, index) : nullptr;
    if (!text)
        luaL_error(L, "%s", usage);
    return text;
}

// A value a mod stored would be saved by the next save of the settings, the
// game's own included, and read by every later start: refused before anything
// else is looked at.
void RequireGameForSettings(LuaRights::Asker L, const char* function) {
    // luaL_error does not return. A setter that calls this first has therefore changed neither the
    // store nor the running program when a mod is refused.
    if (!Lua::CallerIsGame(L))
        luaL_error(L, "Engine.%s: a mod may read the settings but not change or save them", function);
}

// Counts the arguments without looking at their types. Without it a call with no value would pass
// unnoticed, because lua_toboolean reads a missing argument as false. An explicit nil counts as an
// argument.
void RequireArgs(lua_State* L, int count, const char* usage) {
    if (lua_gettop(L) < count)
        luaL_error(L, "%s", usage);
}

// A stored number other than 0 reads as true. The fallback of 0 makes a key that is not in the
// store read as false.
int l_settings_get_bool(lua_State* L) {
    const char* key = TextArg(L, 1, "SettingsGetBool takes one string argument");
    lua_pushboolean(L, Cv::config->Int(key, 0) != 0);
    return 1;
}

int l_settings_get_int(lua_State* L) {
    const char* key = TextArg(L, 1, "SettingsGetInt takes one string argument");
    lua_pushinteger(L, Cv::config->Int(key, 0));
    return 1;
}

int l_settings_get_float(lua_State* L) {
    const char* key = TextArg(L, 1, "SettingsGetNumber takes one string argument");
    lua_pushnumber(L, Cv::config->Float(key, 0.0f));
    return 1;
}

int l_settings_get_string(lua_State* L) {
    const char* key = TextArg(L, 1, "SettingsGetString takes one string argument");
    // lua_pushstring copies the text within this statement, so the string it was taken from need
    // not outlive it. The empty first argument names the unnamed section.
    lua_pushstring(L, Cv::config->String("", key, "").c_str());
    return 1;
}

int l_settings_set_bool(LuaRights::Asker L) {
    RequireGameForSettings(L, "SettingsSetBool");
    const char* usage = "SettingsSetBool takes one string and one boolean argument";
    RequireArgs(L, 2, usage);
    const char* key = TextArg(L, 1, usage);
    // In Lua only false and nil count as false, so the number 0 given here is stored as 1.
    Cv::config->SetInt(key, lua_toboolean(L, 2) ? 1 : 0);
    return 0;
}

int l_settings_set_int(LuaRights::Asker L) {
    RequireGameForSettings(L, "SettingsSetInt");
    const char* usage = "SettingsSetInt takes one string and one integer argument";
    RequireArgs(L, 2, usage);
    const char* key = TextArg(L, 1, usage);
    // With no flag to report failure, lua_tointegerx gives 0 for a value that is no integer: "abc"
    // is stored as 0 and raises nothing.
    Cv::config->SetInt(key, int(lua_tointegerx(L, 2, nullptr)));
    return 0;
}

int l_settings_set_float(LuaRights::Asker L) {
    RequireGameForSettings(L, "SettingsSetFloat");
    const char* usage = "SettingsSetNumber takes one string and one number argument";
    RequireArgs(L, 2, usage);
    const char* key = TextArg(L, 1, usage);
    // The game's code reads the settings back: a number must be one there.
    const float value = float(lua_tonumberx(L, 2, nullptr));
    // The test runs on the single-precision value, the one that is stored: 1e300 is finite as a
    // double but infinite as a float, so it is refused like nan and inf. The message shows the
    // number as the script gave it.
    if (!std::isfinite(value))
        return luaL_error(L, "SettingsSetNumber takes a finite number, got %f", lua_tonumber(L, 2));
    Cv::config->SetFloat(key, value);
    return 0;
}

int l_settings_set_string(LuaRights::Asker L) {
    RequireGameForSettings(L, "SettingsSetString");
    const char* usage = "SettingsSetString takes two string arguments";
    RequireArgs(L, 2, usage);
    const char* key = TextArg(L, 1, usage);
    const char* value = TextArg(L, 2, usage);
    // The section is the unnamed one, where SettingsGetString looks. TextArg accepts numbers too,
    // so the value 5 is stored as the text "5".
    Cv::config->SetString("", key, value);
    return 0;
}

// True when the settings are on disk (nothing changed counts); false when
// the write failed, the changes staying marked for the next call.
int l_save_settings(LuaRights::Asker L) {
    RequireGameForSettings(L, "SaveSettings");
    // Save runs only when something has changed, so calling this repeatedly without a change in
    // between writes no file.
    lua_pushboolean(L, !Cv::config->IsDirty() || Cv::config->Save());
    return 1;
}

// Fills the apply slot of switches whose value is only kept in the store. l_set_switch calls that
// slot without testing for null, so each row needs a function there.
void StoreOnly(bool) {}

// The three sound channels: each setter ends here with the pair it acts on,
// which is also what is stored.
void ApplyMaster(bool muted, float volume) {
    // Sound pauses at volume zero just as it does when muted, but only the mute flag goes into
    // MasterMuted. Volume 0 with mute off stores 0 and 0, and a later volume of 0.5 lets the sound
    // run again.
    Sound::SetPaused(muted || volume == 0.0f);
    Sound::SetMasterVolume(volume);
    Cv::config->SetFloat("MasterVolume", volume);
    Cv::config->SetInt("MasterMuted", muted ? 1 : 0);
}

// Muting plays the effects at volume 0 but stores the real volume. Muted at 0.6, SfxVolume stays
// 0.6, and unmuting brings that level back.
void ApplyEffects(bool muted, float volume) {
    Sound::SetSfxVolume(muted ? 0.0f : volume);
    Cv::config->SetFloat("SfxVolume", volume);
    Cv::config->SetInt("SfxMuted", muted ? 1 : 0);
}

// Mute and a zero volume both disable the music player. The volume is handed over and stored as
// given even when muted, so muting does not lose it.
void ApplyMusic(bool muted, float volume) {
    Cv::musicPlayer.SetEnabled(!muted && volume != 0.0f);
    Cv::musicPlayer.SetVolume(volume);
    Cv::config->SetFloat("MusicVolume", volume);
    Cv::config->SetInt("MusicMuted", muted ? 1 : 0);
}

// Reads a mute flag back from the store, so that the volume setters can pass on the mute state
// unchanged. A missing key counts as not muted.
bool Stored(const char* key) {
    return Cv::config->Int(key, 0) != 0;
}

// Switches: getter and setter per entry, the setter also applying the value
// where the running program uses it at once.
struct Switch {
    // The name shown when a mod is refused, as in "Engine.SetVSyncEnabled: ...". It does not
    // register the function: the names scripts call are written out in settingsFunctions.
    const char* setter;
    // The key in the settings store, shared by the getter and the setter.
    const char* key;
    // The whole error text for a call without an argument.
    const char* usage;
    // Called by l_set_switch after the value has been stored. It must not be null; StoreOnly
    // serves where nothing else has to happen.
    void (*apply)(bool on);
};

// The rows must stand in the order of SwitchIndex, because the getters and setters pick their row
// by that number. Two rows swapped here would still compile, and each setter would then write the
// other's key.
constexpr Switch switches[] = {
    {"SetFullscreen", "StartFullscreen", "SetFullscreen takes one boolean argument", StoreOnly},
    {"SetVSyncEnabled", "VSync", "SetVSyncEnabled takes one boolean argument",
     [](bool on) {
         // Without a renderer the value is still stored; only the immediate change is left out.
         if (Cv::renderer)
             Cv::renderer->SetVSyncEnabled(on);
     }},
    {"SetTextureCompressionEnabled", "UseTextureCompression",
     "SetTextureCompressionEnabled takes one boolean argument", StoreOnly},
    {"SetAnisoFiltering", "UseAnisotropicFiltering", "SetAnisoEnabled takes one boolean argument", StoreOnly},
    {"SetGpuJobsEnabled", "EnableGPUJobs", "SetGpuJobsEnabled takes one boolean argument", StoreOnly},
    {"SetDisableScreenshotInfo", "DisableScreenshotInfo",
     "SetDisableScreenshotInfo takes one boolean argument", StoreOnly},
    {"SetAutosaveEnabled", "EnableAutosave", "SetAutosaveEnabled takes one boolean argument", StoreOnly},
    {"SetResetViewOnHyperspaceExit", "ResetViewOnHyperspaceExit",
     "SetResetViewOnHyperspaceExit takes one boolean argument", StoreOnly},
    {"SetConfirmQuit", "ConfirmQuit", "ConfirmQuit takes one boolean argument", StoreOnly},
    {"SetDisplayNavTunnels", "DisplayNavTunnel", "SetDisplayNavTunnels takes one boolean argument",
     [](bool on) { Cv::displayNavTunnel = on; }},
    {"SetDisplaySpeedLines", "SpeedLines", "SetDisplaySpeedLines takes one boolean argument",
     [](bool on) { Cv::displaySpeedLines = on; }},
    {"SetDisplayHudTrails", "HudTrails", "SetDisplayHudTrails takes one boolean argument",
     [](bool on) { Cv::displayHudTrails = on; }},
    // A running player's cockpit is rebuilt for the new setting.
    {"SetCockpitEnabled", "EnableCockpit", "SetCockpitEnabled takes one boolean argument",
     [](bool on) {
         // The cast gives null both when there is no player and when the object is not a Player,
         // and then nothing is rebuilt. l_set_switch has stored EnableCockpit by this point, so
         // the store already holds the new value while InitCockpit runs.
         if (auto* player = dynamic_cast<Player*>(Cv::player)) {
             player->InitCockpit();
             if (on)
                 player->OnCockpitActivated();
         }
     }},
    // Master mute keeps the volume in use; the others their stored volumes.
    {"SetMasterMuted", "MasterMuted", "SetMasterMuted takes one boolean argument",
     [](bool on) { ApplyMaster(on, Sound::GetMasterVolume()); }},
    {"SetEffectsMuted", "SfxMuted", "SetEffectsMuted takes one boolean argument",
     [](bool on) { ApplyEffects(on, Cv::config->Float("SfxVolume", 0.8f)); }},
    {"SetMusicMuted", "MusicMuted", "SetMusicMuted takes one boolean argument",
     [](bool on) { ApplyMusic(on, Cv::config->Float("MusicVolume", 0.8f)); }},
};

// Row numbers of the switches table, used as template arguments so that each row gets its own
// plain function that Lua can register. A new switch needs an enumerator here, a row at the same
// position there, and its entries in settingsFunctions.
enum SwitchIndex {
    SwitchFullscreen,
    SwitchVSync,
    SwitchTextureCompression,
    SwitchAnisoFiltering,
    SwitchGpuJobs,
    SwitchDisableScreenshotInfo,
    SwitchAutosave,
    SwitchResetViewOnHyperspaceExit,
    SwitchConfirmQuit,
    SwitchNavTunnels,
    SwitchSpeedLines,
    SwitchHudTrails,
    SwitchCockpit,
    SwitchMasterMuted,
    SwitchEffectsMuted,
    SwitchMusicMuted,
    // Stays last, so that its value is the number of switches: 16, for the enumerators 0 to 15.
    SwitchCount
};
// Catches a row without an enumerator or an enumerator without a row. It compares only the counts,
// not the order.
static_assert(SwitchCount == std::size(switches));

// Answers from the store and not from the running program: after SetFullscreen(true) the getter
// gives true, although that setter changes nothing but the store.
template <SwitchIndex I>
int l_get_switch(lua_State* L) {
    lua_pushboolean(L, Cv::config->Int(switches[I].key, 0) != 0);
    return 1;
}

// The rights and the argument count are checked first, so a refused call leaves the store as it
// was. The usage text appears only when the argument is missing; a value of another type is taken
// by Lua's truth rule.
template <SwitchIndex I>
int l_set_switch(LuaRights::Asker L) {
    RequireGameForSettings(L, switches[I].setter);
    RequireArgs(L, 1, switches[I].usage);
    const bool on = lua_toboolean(L, 1);
    // Stored before apply runs, so that apply finds the new value in the store. The three mute
    // rows write the same key again from there, with the same value.
    Cv::config->SetInt(switches[I].key, on ? 1 : 0);
    switches[I].apply(on);
    return 0;
}

// The number kept within the setting's bounds.
double Clamped(const char* key, double value) {
    // Infinity ends at the nearer bound, but NaN compares false with both and would come back
    // unchanged. Callers must therefore refuse NaN beforehand, as l_set_fraction does.
    const SettingBounds::Setting& bounds = SettingBounds::Of(key);
    return std::clamp(value, bounds.min, bounds.max);
}

// Numbers kept within their settings' bounds, 0..1.
struct Fraction {
    // Like Switch::setter, used only in the message that refuses a mod.
    const char* setter;
    const char* key;
    // Receives the number already clamped, narrowed to float and stored. It is called without a
    // null test.
    void (*apply)(float value);
};

// The rows follow the order of FractionIndex. The volume rows read the stored mute flag and pass
// it on, so moving a volume slider while the channel is muted does not unmute it.
constexpr Fraction fractions[] = {
    {"SetAmountStars", "AmountOfBackgroundStars", Cv::SetAmountOfBackgroundStars},
    {"SetStarFieldStarSizeFactor", "StarFieldStarSizeFactor", Cv::SetStarFieldStarSizeFactor},
    {"SetMasterVolume", "MasterVolume", [](float volume) { ApplyMaster(Stored("MasterMuted"), volume); }},
    {"SetEffectsVolume", "SfxVolume", [](float volume) { ApplyEffects(Stored("SfxMuted"), volume); }},
    {"SetMusicVolume", "MusicVolume", [](float volume) { ApplyMusic(Stored("MusicMuted"), volume); }},
};

enum FractionIndex { AmountStars, StarSize, MasterVolume, EffectsVolume, MusicVolume, FractionCount };
// Five rows for the indices 0 to 4. As with the switches, only the count is compared.
static_assert(FractionCount == std::size(fractions));

// Gives the stored number even while a channel is muted: music muted at 0.6 still reads 0.6. A
// missing key reads as 0.
template <FractionIndex I>
int l_get_fraction(lua_State* L) {
    lua_pushnumber(L, Cv::config->Float(fractions[I].key, 0.0f));
    return 1;
}

template <FractionIndex I>
int l_set_fraction(LuaRights::Asker L) {
    RequireGameForSettings(L, fractions[I].setter);
    // Raises Lua's own argument error for a missing or non-numeric argument, so no separate count
    // check is needed.
    const double number = luaL_checknumber(L, 1);
    // NaN must stop here because clamping would let it through into the store.
    if (std::isnan(number))
        return luaL_argerror(L, 1, "number expected, got nan");
    // With bounds of 0 to 1, an argument of 1.7 is stored and applied as 1, and -3 as 0; neither
    // raises an error.
    const double value = Clamped(fractions[I].key, number);
    Cv::config->SetFloat(fractions[I].key, float(value));
    fractions[I].apply(float(value));
    return 0;
}

int l_get_multisampling(lua_State* L) {
    lua_pushinteger(L, Cv::config->Int("AntiAliasingMode", 0));
    return 1;
}

int l_set_multisampling(LuaRights::Asker L) {
    RequireGameForSettings(L, "SetMultisampling");
    // Only the store changes here: the renderer in use is not told. The argument is read before
    // the store is touched, so a wrong type leaves the old mode in place.
    Cv::config->SetInt("AntiAliasingMode", int(luaL_checkinteger(L, 1)));
    return 0;
}

int l_get_realistic_scattering(lua_State* L) {
    lua_pushinteger(L, Cv::config->Int("RealisticScattering", 0));
    return 1;
}

int l_set_realistic_scattering(LuaRights::Asker L) {
    RequireGameForSettings(L, "SetRealisticScattering");
    const int value = int(luaL_checkinteger(L, 1));
    // Setting the value already stored does nothing, which spares the rebuild that a detail change
    // asks for. A missing key counts as 0, so setting 0 then stores nothing.
    if (value != Cv::config->Int("RealisticScattering", 0)) {
        Cv::config->SetInt("RealisticScattering", value);
        Cv::Request(Cv::AppRequest::DetailChange);
    }
    return 0;
}

// The level in use changes and is stored; terrain is rebuilt after the frame.
void SetDetailLevel(lua_State* L, int& inUse, const char* key) {
    // Argument 1 is looked up as a constant of the DetailLevel enum, and its number is then kept
    // within the setting's bounds.
    const int level = int(Clamped(key, LuaConstants::GetConstantFromArg(L, "DetailLevel", 1)));
    // The comparison is with the level in use, not with the stored one. When they match, nothing
    // is stored and no rebuild is requested.
    if (level == inUse)
        return;
    // inUse refers to the caller's field in Cv::detail, so this assignment changes the live level.
    // It comes before the request, so that whoever handles the request sees the new level.
    inUse = level;
    Cv::config->SetInt(key, level);
    Cv::Request(Cv::AppRequest::DetailChange);
}

// Pushes the level's name from the same DetailLevel enum that SetDetailLevel looks names up in, so
// a script can hand a getter's result back to the setter.
void PushDetailLevel(lua_State* L, int level) {
    lua_pushstring(L, EnumStrings::GetString("DetailLevel", level));
}

// Reads the level in use, unlike the switch getters, which read the store.
int l_get_planet_detail_level(lua_State* L) {
    PushDetailLevel(L, Cv::detail.planets);
    return 1;
}

int l_set_planet_detail_level(LuaRights::Asker L) {
    RequireGameForSettings(L, "SetPlanetDetailLevel");
    SetDetailLevel(L, Cv::detail.planets, "DetailPlanets");
    return 0;
}

int l_get_city_detail_level(lua_State* L) {
    PushDetailLevel(L, Cv::detail.cities);
    return 1;
}

int l_set_city_detail_level(LuaRights::Asker L) {
    RequireGameForSettings(L, "SetCityDetailLevel");
    SetDetailLevel(L, Cv::detail.cities, "DetailCities");
    return 0;
}

// Raises the argument's error for a number outside the setting's bounds:
// the next start would refuse it.
void CheckInBounds(lua_State* L, int arg, const char* key, lua_Integer value) {
    const SettingBounds::Setting& bounds = SettingBounds::Of(key);
    // The value is compared before it is narrowed: 4294968576 would turn into 1280 as a 32-bit
    // int. The message is a Lua string, so nothing is left to free when luaL_argerror jumps out.
    if (double(value) < bounds.min || double(value) > bounds.max)
        luaL_argerror(L, arg,
                      lua_pushfstring(L, "%s must be from %d to %d", key, int(bounds.min), int(bounds.max)));
}

int l_get_video_resolution(lua_State* L) {
    // Two results, width and height; each is 0 when its key is not in the store.
    lua_pushinteger(L, Cv::config->Int("ScrWidth", 0));
    lua_pushinteger(L, Cv::config->Int("ScrHeight", 0));
    return 2;
}

int l_set_video_resolution(LuaRights::Asker L) {
    RequireGameForSettings(L, "SetVideoResolution");
    const lua_Integer width = luaL_checkinteger(L, 1);
    const lua_Integer height = luaL_checkinteger(L, 2);
    // Both numbers are read and checked before either is stored. A good width with a refused
    // height therefore leaves the old pair whole.
    CheckInBounds(L, 1, "ScrWidth", width);
    CheckInBounds(L, 2, "ScrHeight", height);
    Cv::config->SetInt("ScrWidth", int(width));
    Cv::config->SetInt("ScrHeight", int(height));
    return 0;
}

int l_get_video_mode_list(lua_State* L) {
    const std::vector<Graphics::VideoMode> modes = Graphics::GetAvailableVideoModes();
    // Sized in advance for one entry per mode. With no modes the script gets an empty table, not
    // nil.
    lua_createtable(L, int(modes.size()), 0);
    for (size_t i = 0; i < modes.size(); ++i) {
        lua_createtable(L, 0, 2);
        lua_pushinteger(L, modes[i].width);
        lua_setfield(L, -2, "width");
        lua_pushinteger(L, modes[i].height);
        lua_setfield(L, -2, "height");
        // The new entry is on top of the stack with the list just below it, hence -2, and this
        // call pops the entry. Lua lists start at 1, so modes[0] becomes entry 1.
        lua_rawseti(L, -2, int(i) + 1);
    }
    return 1;
}

int l_get_maximum_aa_samples(lua_State* L) {
    // Gives 0 as long as there is no renderer to ask.
    lua_pushinteger(L, Cv::renderer ? Cv::renderer->GetMaximumAASamples() : 0);
    return 1;
}

// Not a setting: the debug window's switch for this run.
int l_set_show_debug_info(lua_State* L) {
    // Without an argument the switch flips; with one it takes that value, and an explicit nil
    // counts as false. Nothing is stored, and mods may call it too, since it makes no rights
    // check.
    Cv::showDebugInfo = lua_gettop(L) >= 1 ? lua_toboolean(L, 1) != 0 : !Cv::showDebugInfo;
    return 0;
}

} // namespace

namespace LuaEngine {

// Functions that take a LuaRights::Asker are registered through LuaRights::Asking; the others are
// plain Lua functions. The getters' names stand only here, and the pair of nulls ends the list.
const luaL_Reg settingsFunctions[] = {
    {"SettingsGetBool", l_settings_get_bool},
    {"SettingsGetInt", l_settings_get_int},
    {"SettingsGetFloat", l_settings_get_float},
    {"SettingsGetString", l_settings_get_string},
    {"SettingsSetBool", LuaRights::Asking<l_settings_set_bool>},
    {"SettingsSetInt", LuaRights::Asking<l_settings_set_int>},
    {"SettingsSetFloat", LuaRights::Asking<l_settings_set_float>},
    {"SettingsSetString", LuaRights::Asking<l_settings_set_string>},
    {"SaveSettings", LuaRights::Asking<l_save_settings>},

    {"GetFullscreen", l_get_switch<SwitchFullscreen>},
    {"SetFullscreen", LuaRights::Asking<l_set_switch<SwitchFullscreen>>},
    {"GetVSyncEnabled", l_get_switch<SwitchVSync>},
    {"SetVSyncEnabled", LuaRights::Asking<l_set_switch<SwitchVSync>>},
    {"GetTextureCompressionEnabled", l_get_switch<SwitchTextureCompression>},
    {"SetTextureCompressionEnabled", LuaRights::Asking<l_set_switch<SwitchTextureCompression>>},
    {"GetAnisoFiltering", l_get_switch<SwitchAnisoFiltering>},
    {"SetAnisoFiltering", LuaRights::Asking<l_set_switch<SwitchAnisoFiltering>>},
    {"GetGpuJobsEnabled", l_get_switch<SwitchGpuJobs>},
    {"SetGpuJobsEnabled", LuaRights::Asking<l_set_switch<SwitchGpuJobs>>},
    {"GetMultisampling", l_get_multisampling},
    {"SetMultisampling", LuaRights::Asking<l_set_multisampling>},
    {"GetDisableScreenshotInfo", l_get_switch<SwitchDisableScreenshotInfo>},
    {"SetDisableScreenshotInfo", LuaRights::Asking<l_set_switch<SwitchDisableScreenshotInfo>>},
    {"GetAutosaveEnabled", l_get_switch<SwitchAutosave>},
    {"SetAutosaveEnabled", LuaRights::Asking<l_set_switch<SwitchAutosave>>},
    {"GetResetViewOnHyperspaceExit", l_get_switch<SwitchResetViewOnHyperspaceExit>},
    {"SetResetViewOnHyperspaceExit", LuaRights::Asking<l_set_switch<SwitchResetViewOnHyperspaceExit>>},
    {"GetConfirmQuit", l_get_switch<SwitchConfirmQuit>},
    {"SetConfirmQuit", LuaRights::Asking<l_set_switch<SwitchConfirmQuit>>},
    {"GetDisplayNavTunnels", l_get_switch<SwitchNavTunnels>},
    {"SetDisplayNavTunnels", LuaRights::Asking<l_set_switch<SwitchNavTunnels>>},
    {"GetDisplaySpeedLines", l_get_switch<SwitchSpeedLines>},
    {"SetDisplaySpeedLines", LuaRights::Asking<l_set_switch<SwitchSpeedLines>>},
    {"GetDisplayHudTrails", l_get_switch<SwitchHudTrails>},
    {"SetDisplayHudTrails", LuaRights::Asking<l_set_switch<SwitchHudTrails>>},
    {"GetCockpitEnabled", l_get_switch<SwitchCockpit>},
    {"SetCockpitEnabled", LuaRights::Asking<l_set_switch<SwitchCockpit>>},
    {"GetRealisticScattering", l_get_realistic_scattering},
    {"SetRealisticScattering", LuaRights::Asking<l_set_realistic_scattering>},
    {"GetPlanetDetailLevel", l_get_planet_detail_level},
    {"SetPlanetDetailLevel", LuaRights::Asking<l_set_planet_detail_level>},
    {"GetCityDetailLevel", l_get_city_detail_level},
    {"SetCityDetailLevel", LuaRights::Asking<l_set_city_detail_level>},
    {"GetAmountStars", l_get_fraction<AmountStars>},
    {"SetAmountStars", LuaRights::Asking<l_set_fraction<AmountStars>>},
    {"GetStarFieldStarSizeFactor", l_get_fraction<StarSize>},
    {"SetStarFieldStarSizeFactor", LuaRights::Asking<l_set_fraction<StarSize>>},
    {"GetVideoResolution", l_get_video_resolution},
    {"SetVideoResolution", LuaRights::Asking<l_set_video_resolution>},

    {"GetMasterVolume", l_get_fraction<MasterVolume>},
    {"GetEffectsVolume", l_get_fraction<EffectsVolume>},
    {"GetMusicVolume", l_get_fraction<MusicVolume>},
    {"GetMasterMuted", l_get_switch<SwitchMasterMuted>},
    {"GetEffectsMuted", l_get_switch<SwitchEffectsMuted>},
    {"GetMusicMuted", l_get_switch<SwitchMusicMuted>},
    {"SetMasterVolume", LuaRights::Asking<l_set_fraction<MasterVolume>>},
    {"SetMasterMuted", LuaRights::Asking<l_set_switch<SwitchMasterMuted>>},
    {"SetEffectsVolume", LuaRights::Asking<l_set_fraction<EffectsVolume>>},
    {"SetEffectsMuted", LuaRights::Asking<l_set_switch<SwitchEffectsMuted>>},
    {"SetMusicVolume", LuaRights::Asking<l_set_fraction<MusicVolume>>},
    {"SetMusicMuted", LuaRights::Asking<l_set_switch<SwitchMusicMuted>>},

    {"GetVideoModeList", l_get_video_mode_list},
    {"GetMaximumAASamples", l_get_maximum_aa_samples},
    {"SetShowDebugInfo", l_set_show_debug_info},
    {nullptr, nullptr},
};

} // namespace LuaEngine
