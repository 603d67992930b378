/*
 * Exposes the sector map to Lua, both the game's own map and maps that scripts create by calling
 * the class with a click function. Methods first go through CheckSectorMap, which settles self and
 * the argument count, then convert their arguments and forward to the C++ map. A script's map gets
 * the current galaxy and the shared input, config and renderer, plus a ScriptCallbacks object that
 * carries label clicks back into Lua. Such a map is advanced and drawn when the script calls Draw.
 * RegisterClass must run before scripts construct maps, since it also installs the constructor.
 */
#include "bindings/LuaFiniteArgs.h"
#include "bindings/LuaGalaxyClasses.h"
#include "bindings/LuaSectorView.h"

#include "app/CvGlobals.h"
#include "app/InputManager.h"
#include "galaxy/Faction.h"
#include "galaxy/GalaxyGenerator.h"
#include "game/Game.h"
#include "game/views/SectorMap.h"
#include "game/views/SectorView.h"
#include "graphics/Graphics.h"
#include "lua/LuaColor.h"
#include "lua/LuaMetaType.h"
#include "lua/LuaObject.h"
#include "lua/LuaRef.h"
#include "lua/LuaRun.h"
#include "lua/LuaVector2.h"
#include "ship/Ship.h"
#include "world/Body.h"

#include <cmath>

template <>
const char* LuaObject<SectorMap>::s_type = "SectorMap";
template <>
const char* LuaObject<SectorMap>::s_inherit = nullptr;

namespace {

// A script's map: label clicks call its function; nothing is marked.
class ScriptCallbacks : public SectorMapContext::Callbacks {
public:
    explicit ScriptCallbacks(LuaRef callback) : m_callback(std::move(callback)) {}
    void OnClickLabel(const SystemPath& path) override {
        // Runs in the Lua state that the reference belongs to. The function is pushed first and
        // the path after it as the single argument, the order a Lua call expects; no results are
        // kept.
        lua_State* L = m_callback.GetLua();
        m_callback.PushCopyToStack();
        LuaGalaxyClasses::PushPath(L, path);
        cv_lua_checked_call(L, 1, 0);
    }
    uint32_t IsPathMarked(const SystemPath&) override { return 0; }

private:
    // The script's function, kept for clicks that come after the constructor has returned.
    LuaRef m_callback;
};

// Self and the argument check of "SectorMap.<name>". The args count leaves out self, so
// SetFactionVisible passes 2 and needs at least 3 stack values; extra arguments are accepted.
SectorMap* CheckSectorMap(lua_State* L, const char* name, int args) {
    // A wrapper of the right class whose object is gone is caught first, so that the error names
    // the method called.
    const LuaObjectBase* wrapper = LuaObjectBase::ToWrapper(L, 1);
    if (wrapper && !wrapper->GetObject() && LuaObjectBase::Isa(L, wrapper, "SectorMap"))
        luaL_error(L, "Invalid userdata accessed for function SectorMap.%s", name);
    SectorMap* self = LuaObject<SectorMap>::CheckFromLua(L, 1);
    if (!self)
        luaL_error(L, "Invalid userdata accessed for function SectorMap.%s", name);
    if (lua_gettop(L) < args + 1)
        luaL_error(L, "Invalid number of arguments for function SectorMap.%s", name);
    return self;
}

// The path at the index, once the map confirms that it names a system; otherwise a Lua error that
// carries the method's name. The pointer comes from the Lua argument, so use it while that
// argument is on the stack.
const SystemPath* CheckSectorMapSystem(lua_State* L, SectorMap* self, int index, const char* name) {
    const SystemPath* path = LuaObject<SystemPath>::CheckFromLua(L, index);
    if (!self->HasSystem(*path))
        luaL_error(L, "SectorMap.%s: the path does not name an existing star system", name);
    return path;
}

int l_get_zoom_level(lua_State* L) {
    lua_pushnumber(L, CheckSectorMap(L, "GetZoomLevel", 0)->GetZoomLevel());
    return 1;
}

int l_set_draw_vertical_lines(lua_State* L) {
    // lua_toboolean treats nil and false as false and everything else, even 0, as true. It also
    // reads a missing argument as false, so the count check is what turns a forgotten flag into an
    // error.
    CheckSectorMap(L, "SetDrawVerticalLines", 1)->SetDrawVerticalLines(lua_toboolean(L, 2));
    return 0;
}

int l_set_faction_visible(lua_State* L) {
    SectorMap* self = CheckSectorMap(L, "SetFactionVisible", 2);
    self->SetFactionVisible(LuaObject<Faction>::CheckFromLua(L, 2), lua_toboolean(L, 3));
    return 0;
}

int l_set_draw_uninhabited_labels(lua_State* L) {
    CheckSectorMap(L, "SetDrawUninhabitedLabels", 1)->SetDrawUninhabitedLabels(lua_toboolean(L, 2));
    return 0;
}

int l_goto_sector_path(lua_State* L) {
    SectorMap* self = CheckSectorMap(L, "GotoSectorPath", 1);
    // Unlike GotoSystemPath, this makes no HasSystem test, so a path that names just a sector gets
    // through to the map.
    self->GotoSectorPath(*LuaObject<SystemPath>::CheckFromLua(L, 2));
    return 0;
}

int l_goto_system_path(lua_State* L) {
    SectorMap* self = CheckSectorMap(L, "GotoSystemPath", 1);
    self->GotoSystemPath(*CheckSectorMapSystem(L, self, 2, "GotoSystemPath"));
    return 0;
}

int l_sector_map_set_rotate_mode(lua_State* L) {
    CheckSectorMap(L, "SetRotateMode", 1)->SetRotateMode(lua_toboolean(L, 2));
    return 0;
}

int l_sector_map_set_zoom_mode(lua_State* L) {
    CheckSectorMap(L, "SetZoomMode", 1)->SetZoomMode(lua_toboolean(L, 2));
    return 0;
}

int l_sector_map_reset_view(lua_State* L) {
    CheckSectorMap(L, "ResetView", 0)->ResetView();
    return 0;
}

int l_is_centered_on(lua_State* L) {
    SectorMap* self = CheckSectorMap(L, "IsCenteredOn", 1);
    lua_pushboolean(L, self->IsCenteredOn(*LuaObject<SystemPath>::CheckFromLua(L, 2)));
    return 1;
}

int l_set_label_params(lua_State* L) {
    SectorMap* self = CheckSectorMap(L, "SetLabelParams", 5);
    const char* font = luaL_checkstring(L, 2);
    const lua_Integer size = luaL_checkinteger(L, 3);
    const float gap = LuaFiniteArgs::CheckFloat(L, 4, "gap");
    const Color4ub highlight = *LuaColor::CheckFromLua(L, 5);
    const Color4ub shade = *LuaColor::CheckFromLua(L, 6);
    // Checked at full Lua integer width before the narrowing to int, and before SetLabelParams, so
    // a refused call changes nothing: 0 and 201 are errors, 1 and 200 pass.
    if (size < 1 || size > 200)
        return luaL_error(L, "SectorMap.SetLabelParams: font size %d is not between 1 and 200", int(size));
    self->SetLabelParams(font, int(size), gap, highlight, shade);
    return 0;
}

int l_set_labels_visibility(lua_State* L) {
    CheckSectorMap(L, "SetLabelsVisibility", 1)->SetLabelsVisibility(lua_toboolean(L, 2));
    return 0;
}

int l_set_size(lua_State* L) {
    SectorMap* self = CheckSectorMap(L, "SetSize", 1);
    const vector2d size = *LuaVector2::CheckFromLua(L, 2);
    // SetSize judges the size itself and reports a refusal by returning false, which becomes a Lua
    // error here.
    if (!self->SetSize(size))
        return luaL_error(L, "SectorMap.SetSize: a size of %f x %f is not at least 1 x 1", size.x, size.y);
    return 0;
}

int l_get_galaxy(lua_State* L) {
    SectorMap* self = CheckSectorMap(L, "GetGalaxy", 0);
    Galaxy* galaxy = self->GetGalaxy().Get();
    if (galaxy)
        LuaObject<Galaxy>::PushToLua(L, galaxy);
    else
        lua_pushnil(L);
    return 1;
}

int l_get_factions(lua_State* L) {
    SectorMap* self = CheckSectorMap(L, "GetFactions", 0);
    lua_newtable(L);
    // Counts the entries written, not the factions visited, so skipped nulls leave no holes: A,
    // null, B become entries 1 and 2.
    int n = 0;
    for (Faction* faction : self->GetVisibleFactions()) {
        if (!faction)
            continue;
        lua_newtable(L);
        LuaObject<Faction>::PushToLua(L, faction);
        lua_setfield(L, -2, "faction");
        // The map keeps a set of hidden factions, so visible means absent from that set.
        lua_pushboolean(L, self->GetHiddenFactions().count(faction) == 0);
        lua_setfield(L, -2, "visible");
        lua_rawseti(L, -2, ++n);
    }
    return 1;
}

int l_search_nearby_star_systems_by_name(lua_State* L) {
    SectorMap* self = CheckSectorMap(L, "SearchNearbyStarSystemsByName", 1);
    const char* pattern = luaL_checkstring(L, 2);
    const std::vector<SystemPath> found = self->SearchNearbyStarSystemsByName(pattern);
    lua_createtable(L, int(found.size()), 0);
    for (size_t i = 0; i < found.size(); ++i) {
        LuaGalaxyClasses::PushPath(L, found[i]);
        lua_rawseti(L, -2, int(i + 1));
    }
    return 1;
}

int l_draw(lua_State* L) {
    SectorMap* self = CheckSectorMap(L, "Draw", 0);
    // Update comes first so that the drawing shows the map after this frame's time step.
    self->Update(Cv::frameTime);
    self->DrawEmbed();
    return 0;
}

// SectorMap(callback): a map of the running galaxy owned by the script.
int l_sector_map_new(lua_State* L) {
    // Called through __call, so index 1 is the class table and the callback is the last argument.
    // With no argument the top is that table itself, which fails this test.
    if (!lua_isfunction(L, lua_gettop(L)))
        return luaL_argerror(L, lua_gettop(L), "function expected");
    RefCountedPtr<Galaxy> galaxy = GalaxyGenerator::GetGalaxy();
    if (!galaxy)
        return luaL_error(L, "SectorMap: no galaxy is loaded");
    SectorMapContext context;
    context.galaxy = galaxy;
    context.input = Cv::input;
    context.config = Cv::config;
    context.renderer = Cv::renderer;
    // The callback is still on top of the Lua stack, as nothing has been pushed since the test
    // above.
    context.callbacks = std::make_unique<ScriptCallbacks>(LuaRef(L, lua_gettop(L)));
    LuaObject<SectorMap>::PushOwnedToLua(L, new SectorMap(std::move(context)));
    return 1;
}

} // namespace

template <>
void LuaObject<SectorMap>::RegisterClass() {
    static const luaL_Reg methods[] = {
        {"GetZoomLevel", l_get_zoom_level},
        {"SetDrawVerticalLines", l_set_draw_vertical_lines},
        {"SetFactionVisible", l_set_faction_visible},
        {"SetDrawUninhabitedLabels", l_set_draw_uninhabited_labels},
        {"GotoSectorPath", l_goto_sector_path},
        {"GotoSystemPath", l_goto_system_path},
        {"SetRotateMode", l_sector_map_set_rotate_mode},
        {"SetZoomMode", l_sector_map_set_zoom_mode},
        {"ResetView", l_sector_map_reset_view},
        {"IsCenteredOn", l_is_centered_on},
        {"SetLabelParams", l_set_label_params},
        {"SetLabelsVisibility", l_set_labels_visibility},
        {"SetSize", l_set_size},
        {"GetGalaxy", l_get_galaxy},
        {"GetFactions", l_get_factions},
        {"SearchNearbyStarSystemsByName", l_search_nearby_star_systems_by_name},
        {"Draw", l_draw},
        {nullptr, nullptr},
    };
    CreateClass(s_type, nullptr, methods, nullptr, nullptr);
    lua_State* L = State();
    // Makes SectorMap(callback) work: the methods table gets a metatable of its own whose __call
    // is the constructor. lua_setmetatable pops that metatable, and the final pop removes the
    // methods table and the class metatable, which restores the stack.
    if (LuaMetaType::GetMetatableFromName(L, s_type)) {
        lua_getfield(L, -1, "methods");
        lua_newtable(L);
        lua_pushcfunction(L, l_sector_map_new);
        lua_setfield(L, -2, "__call");
        lua_setmetatable(L, -2);
        lua_pop(L, 2);
    }
}

namespace LuaSectorView {

void RegisterMap(lua_State*) {
    LuaObject<SectorMap>::RegisterClass();
}

// Pushes exactly one value in either case, so the caller can use the top of the stack without a
// test.
void PushGameView(lua_State* L) {
    if (SectorView* view = SectorView::GetGameView())
        LuaObject<SectorView>::PushToLua(L, view);
    else
        lua_pushnil(L);
}

} // namespace LuaSectorView
