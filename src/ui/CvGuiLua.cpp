/*
 * Keeps three references into the Lua state, the handler table, the theme table and the event
 * queue, which Init fills and Uninit drops; running a handler, emitting events and loading a theme
 * do nothing while their reference is not valid. A handler call is bracketed by a snapshot of
 * ImGui's stacks and a repair back to it, and scripts get the same pair as functions. A theme goes
 * from its script module into the theme table, and from there through ApplyStyle, which reads it
 * in a protected call, into an ImGuiStyle. Init has to come first, since it also makes the flag
 * tables and bindings scripts rely on.
 */
#include "ui/CvGuiLua.h"

#include "core/Log.h"
#include "graphics/Renderer.h"
#include "lua/LuaColor.h"
#include "lua/LuaManager.h"
#include "lua/LuaModules.h"
#include "lua/LuaRun.h"
#include "ui/CvGuiHandlers.h"
#include "ui/ImGuiStack.h"
#include "ui/Instance.h"
#include "ui/LuaFlags.h"
#include "ui/lua/CvGuiLuaArgs.h"
#include "ui/lua/CvGuiLuaGuards.h"
#include "ui/modules/UiModules.h"

#include <cstring>

namespace CvGui {

namespace {

LuaRef handlers;
LuaRef themes;
LuaRef eventQueue;

// Null while there is no script manager. Init uses the result without a test, so the manager must
// exist before it runs.
lua_State* State() {
    return ::Lua::manager ? ::Lua::manager->GetLuaState() : nullptr;
}

// A key of the theme's "styles" table and the member it sets. A null member means the key is still
// read and checked, but changes nothing.
struct StyleNumber {
    const char* name;
    float ImGuiStyle::*field;
};
struct StyleVector {
    const char* name;
    ImVec2 ImGuiStyle::*field;
};

const StyleNumber styleNumbers[] = {
    {"Alpha", &ImGuiStyle::Alpha},
    {"WindowRounding", &ImGuiStyle::WindowRounding},
    {"WindowBorderSize", &ImGuiStyle::WindowBorderSize},
    {"ChildRounding", &ImGuiStyle::ChildRounding},
    {"ChildBorderSize", &ImGuiStyle::ChildBorderSize},
    {"PopupRounding", &ImGuiStyle::PopupRounding},
    {"PopupBorderSize", &ImGuiStyle::PopupBorderSize},
    {"FrameRounding", &ImGuiStyle::FrameRounding},
    {"FrameBorderSize", &ImGuiStyle::FrameBorderSize},
    {"IndentSpacing", &ImGuiStyle::IndentSpacing},
    {"ScrollbarSize", &ImGuiStyle::ScrollbarSize},
    {"ScrollbarRounding", &ImGuiStyle::ScrollbarRounding},
    {"GrabMinSize", &ImGuiStyle::GrabMinSize},
    {"GrabRounding", &ImGuiStyle::GrabRounding},
    {"TabRounding", &ImGuiStyle::TabRounding},
    {"TabBorderSize", &ImGuiStyle::TabBorderSize},
    {"SeparatorTextBorderSize", nullptr}, // separator text has no style here
};
const StyleVector styleVectors[] = {
    {"WindowPadding", &ImGuiStyle::WindowPadding},
    {"WindowMinSize", &ImGuiStyle::WindowMinSize},
    {"WindowTitleAlign", &ImGuiStyle::WindowTitleAlign},
    {"FramePadding", &ImGuiStyle::FramePadding},
    {"CellPadding", &ImGuiStyle::CellPadding},
    {"ItemSpacing", &ImGuiStyle::ItemSpacing},
    {"ItemInnerSpacing", &ImGuiStyle::ItemInnerSpacing},
    {"ButtonTextAlign", &ImGuiStyle::ButtonTextAlign},
    {"SelectableTextAlign", &ImGuiStyle::SelectableTextAlign},
    {"SeparatorTextAlign", nullptr},
    {"SeparatorTextPadding", nullptr},
};

// Protected body of ApplyStyle: arguments are the theme table and a light
// userdata pointing at the style being built.
int ApplyStyleProtected(lua_State* L) {
    // Points at the copy in ApplyStyle's frame, so an error raised half-way leaves the caller's
    // style untouched.
    ImGuiStyle& style = *static_cast<ImGuiStyle*>(lua_touserdata(L, 2));
    // Either field may be missing: its nil still takes a stack slot, which keeps both indices
    // right, and the table tests below skip it.
    lua_getfield(L, 1, "colors");
    lua_getfield(L, 1, "styles");
    const int colors = lua_gettop(L) - 1;
    const int styles = lua_gettop(L);

    for (const auto& entry : imguiColTable.Entries()) {
        const int native = imguiColTable.ToNative(entry.value);
        ImVec4 current = native >= 0 ? style.Colors[native] : ImVec4(0, 0, 0, 0);
        // Colours pass through bytes, also those the theme does not name: 0.5 becomes 127 and
        // returns as 127/255, about 0.498. The remainder keeps an overbright channel within a
        // byte, so 1.5 gives 382 and then 126.
        uint8_t bytes[4] = {uint8_t(int(current.x * 255.0f) % 256), uint8_t(int(current.y * 255.0f) % 256),
                            uint8_t(int(current.z * 255.0f) % 256), uint8_t(int(current.w * 255.0f) % 256)};
        if (lua_istable(L, colors)) {
            lua_getfield(L, colors, entry.name);
            if (!lua_isnil(L, -1)) {
                // The channels are copied out before the pop, while the stack still keeps the
                // colour's Lua value alive.
                const Color4ub* color = LuaColor::CheckFromLua(L, lua_gettop(L));
                bytes[0] = color->r;
                bytes[1] = color->g;
                bytes[2] = color->b;
                bytes[3] = color->a;
            }
            lua_pop(L, 1);
        }
        // A colour name without a counterpart in this ImGui has been checked like the others, but
        // has nowhere to go.
        if (native >= 0)
            style.Colors[native] =
                ImVec4(bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f);
    }
    if (lua_istable(L, styles)) {
        for (const StyleNumber& entry : styleNumbers) {
            lua_getfield(L, styles, entry.name);
            if (!lua_isnil(L, -1)) {
                // Measures ImGui sums with the rest of the layout.
                const float value = LuaArgs::CheckCoordinate(L, lua_gettop(L));
                if (entry.field)
                    style.*entry.field = value;
            }
            lua_pop(L, 1);
        }
        for (const StyleVector& entry : styleVectors) {
            lua_getfield(L, styles, entry.name);
            if (!lua_isnil(L, -1)) {
                const ImVec2 value = LuaArgs::CheckVec2(L, lua_gettop(L));
                if (entry.field)
                    style.*entry.field = value;
            }
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 2);
    // Looks at the finished style, values the theme left alone included. A problem is raised as an
    // error, so it discards the theme the same way a wrong type does.
    if (const char* problem = LuaGuards::StyleProblem(style))
        return luaL_error(L, "%s", problem);
    return 0;
}

// Gives a script the current stack state as a userdata. The metatable is what lets
// CleanupImguiStack recognise it and refuse other values with a Lua error.
int GetImguiStack(lua_State* L) {
    void* storage = lua_newuserdata(L, sizeof(ImGuiStackState));
    new (storage) ImGuiStackState(StoreStackState());
    luaL_setmetatable(L, "CvGui.SavedImguiStackInfo");
    return 1;
}

int CleanupImguiStack(lua_State* L) {
    // Copied before the stack is cleared, because after that Lua may collect the userdata.
    const ImGuiStackState state =
        *static_cast<ImGuiStackState*>(luaL_checkudata(L, 1, "CvGui.SavedImguiStackInfo"));
    lua_settop(L, 0);
    const std::string messages = RecoverStackState(state);
    if (!messages.empty())
        Log::Debug("ImGui error handler cleaned up:\n\n{}\n", messages);
    // True means nothing had to be repaired.
    lua_pushboolean(L, messages.empty());
    return 1;
}

} // namespace

void Lua::Init(const UiGame& game) {
    lua_State* L = State();
    RegisterFlagTables(L);

    // Taking a reference leaves the value on the stack, so the two tables are popped together
    // below. The references exist before any binding is registered, so GetHandlers and
    // GetEventQueue already answer with them by then.
    PushHandlerTable(L);
    handlers = LuaRef(L, -1);
    lua_newtable(L);
    themes = LuaRef(L, -1);
    lua_pop(L, 2);

    if (!::Lua::Import(L, "Event"))
        Log::Fatal("The UI needs the script module Event, which could not be loaded.");
    // Calls the module's New without arguments. The module and the new queue are then popped, and
    // the reference alone keeps the queue alive.
    lua_getfield(L, -1, "New");
    cv_lua_checked_call(L, 0, 1);
    eventQueue = LuaRef(L, -1);
    lua_pop(L, 2);

    RegisterBindings(L, game);
    Modules::RegisterImage(L);
    Modules::RegisterFace(L);
    game.RegisterModules(L);
    Modules::RegisterRadarWidget(L);
    RegisterStackHelpers(L);
}

void Lua::Uninit() {
    handlers.Unref();
    themes.Unref();
    eventQueue.Unref();
    UnregisterFlagTables();
}

void Lua::RegisterStackHelpers(lua_State* L) {
    const int top = lua_gettop(L);
    // Made here once, so that GetImguiStack only has to look it up by name; the pop is the same
    // whether it was new or already there.
    luaL_newmetatable(L, "CvGui.SavedImguiStackInfo");
    lua_pop(L, 1);
    if (::Lua::GetOrCreateCoreImport(L, "CvGui")) {
        // (CoreImports or its parent table, "CvGui"): fetch the class table, making it when absent.
        lua_pushvalue(L, -1);
        lua_rawget(L, -3);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            // The stack is parent, key, table. Copies of the key and the table are pushed for
            // rawset to consume at -5, so the class table itself stays on top for luaL_setfuncs.
            lua_pushvalue(L, -2);
            lua_pushvalue(L, -2);
            lua_rawset(L, -5);
        }
        static const luaL_Reg functions[] = {
            {"GetImguiStack", GetImguiStack},
            {"CleanupImguiStack", CleanupImguiStack},
            {nullptr, nullptr},
        };
        luaL_setfuncs(L, functions, 0);
    }
    // Restores the caller's stack height whichever branch ran.
    lua_settop(L, top);
}

void Lua::ApplyStyle(lua_State* L, ImGuiStyle* style) {
    // An absolute index, since the pushes below move the theme away from the top.
    const int theme = lua_gettop(L);
    // Built on a copy and kept only when the whole theme reads correctly.
    ImGuiStyle result = *style;
    lua_pushcfunction(L, ApplyStyleProtected);
    lua_pushvalue(L, theme);
    lua_pushlightuserdata(L, &result);
    // On success the call leaves nothing behind and on failure one error value, popped below, so
    // the theme stays on top for the caller either way. An error that is not a string or number
    // has no text, hence the substitute in the log.
    if (::Lua::WatchedPcall(L, 2, 0, 0) != LUA_OK) {
        Log::Error("Unable to apply theme: {}\n",
                   lua_tostring(L, -1) ? lua_tostring(L, -1) : "(error object)");
        lua_pop(L, 1);
        return;
    }
    *style = result;
}

void RunHandler(double delta, const std::string& name) {
    if (!handlers.IsValid())
        return;
    lua_State* L = handlers.GetLua();
    handlers.PushCopyToStack();
    lua_getfield(L, -1, name.c_str());
    // A name with no handler is normal and is skipped silently.
    if (!lua_toboolean(L, -1)) {
        lua_pop(L, 2);
        return;
    }
    // Taken right before the call, so what the engine itself had open at this point counts as
    // balanced and only what the handler added or removed is repaired.
    const ImGuiStackState before = StoreStackState();
    lua_pushnumber(L, delta);
    cv_lua_checked_call(L, 1, 1);
    // Drops the handler's single result unread; the handler table stays below it until the end.
    lua_pop(L, 1);
    if (ImGui::GetCurrentContext()) {
        const std::string repairs = RecoverStackState(before);
        if (!repairs.empty())
            Log::Warning("UI handler {} left ImGui unbalanced: {}\n", name, repairs);
    }
    if (Cv::gui && Cv::gui->GetRenderer())
        Cv::gui->GetRenderer()->CheckRenderErrors("CvGui::RunHandler", 79);
    lua_pop(L, 1);
}

void EmitEvents() {
    if (!eventQueue.IsValid())
        return;
    lua_State* L = eventQueue.GetLua();
    eventQueue.PushCopyToStack();
    // _Emit gets no arguments, not even the queue. Its result and the queue are popped together.
    lua_getfield(L, -1, "_Emit");
    cv_lua_checked_call(L, 0, 1);
    lua_pop(L, 2);
}

LuaRef GetHandlers() {
    return handlers;
}

LuaRef GetEventQueue() {
    return eventQueue;
}

void LoadThemeFromDisk(const std::string& name) {
    if (!themes.IsValid())
        return;
    lua_State* L = themes.GetLua();
    // When the import fails, a theme stored earlier under this name stays in place.
    if (!::Lua::Import(L, "cvgui.themes." + name))
        return;
    themes.PushCopyToStack();
    lua_pushstring(L, name.c_str());
    // The stack is module, themes, name, so -3 is the module: this sets themes[name] to what the
    // module returned, replacing an older entry.
    lua_pushvalue(L, -3);
    lua_settable(L, -3);
    lua_pop(L, 2);
}

void LoadTheme(ImGuiStyle* style, const std::string& name) {
    if (!themes.IsValid())
        return;
    lua_State* L = themes.GetLua();
    themes.PushCopyToStack();
    lua_getfield(L, -1, name.c_str());
    // ApplyStyle expects the theme on top, where getfield has just put it. In the other two cases
    // the style stays as it was: a missing theme is only noted, a value of another type is a
    // warning.
    if (lua_istable(L, -1))
        Lua::ApplyStyle(L, style);
    else if (!lua_toboolean(L, -1))
        Log::InfoPrintf("Unable to load theme %s from lua!\n", name.c_str());
    else
        Log::Warning("Theme {} is not a table, not applied.\n", name);
    lua_pop(L, 2);
}

} // namespace CvGui
