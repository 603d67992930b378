// The Lua class "CvGui.Modules.Image".

#include "graphics/Graphics.h"
#include "lua/LuaObject.h"
#include "ui/lua/CvGuiLuaArgs.h"
#include "ui/modules/Image.h"
#include "ui/modules/UiModules.h"

#include <cstdio>
#include <stdexcept>

using CvGui::Image;

// Gives Lua scripts the Image class: New loads a picture by file name, and the id, size and uv
// attributes read the texture and its measures back from the object in argument 1. Failures in
// MakeImage travel as text in a caller's buffer, and only l_image_new turns them into a Lua error.
template <>
const char* LuaObject<Image>::s_type = "CvGui.Modules.Image";
template <>
const char* LuaObject<Image>::s_inherit = nullptr;

namespace {

// The new image, or null with the reason in error; nothing with a destructor
// outlives this call, so the caller may raise a Lua error.
Image* MakeImage(const char* filename, char (&error)[256]) {
    if (!Cv::renderer) {
        std::snprintf(error, sizeof(error), "Image.New: no renderer to load %s", filename);
        return nullptr;
    }
    // The constructor throws for a name that leaves the game data; a C++ exception must not pass
    // through Lua's C frames, so it ends here.
    try {
        return new Image(Cv::renderer, filename);
    } catch (const std::exception&) {
        std::snprintf(error, sizeof(error), "Image.New: %s is not a game data path", filename);
        return nullptr;
    }
}

int l_image_new(lua_State* L) {
    const char* filename = luaL_checkstring(L, 1);
    // A plain array, because luaL_error may jump out without running destructors.
    char error[256] = "";
    Image* image = MakeImage(filename, error);
    if (!image)
        return luaL_error(L, "%s", error);
    LuaObject<Image>::PushToLua(L, image);
    return 1;
}

int attr_id(lua_State* L) {
    CvGui::LuaArgs::PushTexture(L, LuaObject<Image>::CheckFromLua(L, 1)->GetTexture(), 1);
    return 1;
}

// An extent of 0.78125 in data 128 wide gives 100 pixels.
int attr_image_size(lua_State* L) {
    CvGui::LuaArgs::PushVec2(L, LuaObject<Image>::CheckFromLua(L, 1)->GetSize());
    return 1;
}

int attr_uv(lua_State* L) {
    CvGui::LuaArgs::PushVec2(L, LuaObject<Image>::CheckFromLua(L, 1)->GetUv());
    return 1;
}

} // namespace

void CvGui::Modules::RegisterImage(lua_State* L) {
    static const luaL_Reg methods[] = {{"New", l_image_new}, {nullptr, nullptr}};
    static const luaL_Reg attributes[] = {
        {"id", attr_id},
        {"size", attr_image_size},
        {"uv", attr_uv},
        {nullptr, nullptr},
    };
    // Restores the caller's stack height whatever CreateClass leaves.
    const int top = lua_gettop(L);
    LuaObjectBase::CreateClass(LuaObject<Image>::s_type, nullptr, methods, attributes, nullptr);
    lua_settop(L, top);
}
