// The Lua class "CvGui.Modules.Face".

#include "graphics/Graphics.h"
#include "lua/LuaObject.h"
#include "ui/face/Face.h"
#include "ui/lua/CvGuiLuaArgs.h"
#include "ui/modules/UiModules.h"

using CvGui::Face;

template <>
const char* LuaObject<Face>::s_type = "CvGui.Modules.Face";
template <>
const char* LuaObject<Face>::s_inherit = nullptr;

namespace {

// Ties each key of a script's feature table to its descriptor field, so that l_face_new can read
// them in one loop. A new feature needs a row here before scripts can set it.
const struct {
    const char* key;
    int32_t FaceParts::FaceDescriptor::*field;
} features[] = {
    {"FEATURE_SPECIES", &FaceParts::FaceDescriptor::species},
    {"FEATURE_RACE", &FaceParts::FaceDescriptor::race},
    {"FEATURE_GENDER", &FaceParts::FaceDescriptor::gender},
    {"FEATURE_HEAD", &FaceParts::FaceDescriptor::head},
    {"FEATURE_EYES", &FaceParts::FaceDescriptor::eyes},
    {"FEATURE_NOSE", &FaceParts::FaceDescriptor::nose},
    {"FEATURE_MOUTH", &FaceParts::FaceDescriptor::mouth},
    {"FEATURE_HAIRSTYLE", &FaceParts::FaceDescriptor::hairstyle},
    {"FEATURE_ACCESSORIES", &FaceParts::FaceDescriptor::accessories},
    {"FEATURE_CLOTHES", &FaceParts::FaceDescriptor::clothes},
    {"FEATURE_ARMOUR", &FaceParts::FaceDescriptor::armour},
};

// Integers beyond 32 bits are clamped, so that a huge index stays an index
// and a huge negative one stays "random".
int32_t CheckFeature(lua_State* L, int index) {
    const lua_Number n = luaL_checknumber(L, index);
    // NaN is the only number unequal to itself. It counts as open, because converting it to an
    // integer is undefined.
    if (!(n == n))
        return -1;
    return n < -2147483648.0 ? INT32_MIN : n > 2147483647.0 ? INT32_MAX : int32_t(n);
}

// Takes an optional feature table and an optional seed. Keys absent from the table leave their
// field at -1, to be picked at random.
int l_face_new(lua_State* L) {
    FaceParts::FaceDescriptor face;
    if (!lua_isnoneornil(L, 1)) {
        for (const auto& f : features) {
            lua_getfield(L, 1, f.key);
            if (!lua_isnil(L, -1))
                face.*f.field = CheckFeature(L, lua_gettop(L));
            lua_pop(L, 1);
        }
    }
    // Without a seed the face takes the time in seconds, so two such faces made within the same
    // second start from the same random numbers.
    const uint32_t seed = lua_isnoneornil(L, 2) ? 0 : uint32_t(luaL_checkunsigned(L, 2));
    // Tested before the face is made, since its constructor calls the renderer at once.
    if (!Cv::renderer)
        return luaL_error(L, "Face.New: no renderer to draw the face with");
    LuaObject<Face>::PushToLua(L, new Face(Cv::renderer, face, seed));
    return 1;
}

int attr_texture_id(lua_State* L) {
    // Stack index 1 is the face itself: the texture value holds on to it, so a script may drop the
    // face and still draw its texture.
    CvGui::LuaArgs::PushTexture(L, LuaObject<Face>::CheckFromLua(L, 1)->GetTexture(), 1);
    return 1;
}

int attr_texture_size(lua_State* L) {
    CvGui::LuaArgs::PushVec2(L, LuaObject<Face>::CheckFromLua(L, 1)->GetTextureSize());
    return 1;
}

} // namespace

void CvGui::Modules::RegisterFace(lua_State* L) {
    static const luaL_Reg methods[] = {{"New", l_face_new}, {nullptr, nullptr}};
    static const luaL_Reg attributes[] = {
        {"textureId", attr_texture_id},
        {"textureSize", attr_texture_size},
        {nullptr, nullptr},
    };
    const int top = lua_gettop(L);
    LuaObjectBase::CreateClass(LuaObject<Face>::s_type, nullptr, methods, attributes, nullptr);
    lua_settop(L, top);
}
