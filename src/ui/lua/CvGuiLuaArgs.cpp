/*
 * Converts and checks the values that pass between Lua scripts and ImGui. The Check functions
 * return something usable or raise a Lua error, which does not come back to the caller; the Opt
 * functions supply a default when the argument is absent. Textures travel as userdata: PushTexture
 * wraps a pointer and ties it to its owner, and CheckTexture unwraps it and anchors the value in
 * the registry for the frame. Text is cut to its drawn length and its characters are reported to
 * the font code on the way.
 */
#include "ui/lua/CvGuiLuaArgs.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include <imgui_internal.h>

#include "core/FileSystem.h"
#include "lua/LuaColor.h"
#include "lua/LuaModText.h"
#include "lua/LuaRights.h"
#include "lua/LuaVector2.h"
#include "ui/DrawnText.h"
#include "ui/ImGuiCompat.h"
#include "ui/LuaFlags.h"

namespace {

// Registry keys: the metatable of texture values; texture -> its value
// (weak values); the values named by the current frame's draw calls.
const char TEXTURE[] = "CvGui.Texture";
const char TEXTURE_VALUES[] = "CvGui.TextureValues";
const char TEXTURES_DRAWN[] = "CvGui.TexturesDrawn";

int l_texture_tostring(lua_State* L) {
    lua_pushfstring(L, "texture: %p", *static_cast<void**>(luaL_checkudata(L, 1, TEXTURE)));
    return 1;
}

void PushTextureMetatable(lua_State* L) {
    // The metatable is left on the stack in either case; a result of 0 means it existed already
    // and has its fields.
    if (!luaL_newmetatable(L, TEXTURE))
        return;
    lua_pushcfunction(L, l_texture_tostring);
    lua_setfield(L, -2, "__tostring");
    // A script calling getmetatable gets false instead of the table that marks a value as a
    // texture.
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
}

void PushWeakValued(lua_State* L, const char* key) {
    if (luaL_getsubtable(L, LUA_REGISTRYINDEX, key))
        return;
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
}

// Keeps the texture value at index until a later frame names a texture:
// the frame that names it draws it after its scripts ran, when a script may
// have dropped the value and with it the texture's owner.
void KeepUntilDrawn(lua_State* L, int index) {
    // Made absolute first, because the pushes below would shift a negative index.
    index = lua_absindex(L, index);
    const int frame = ImGui::GetCurrentContext() ? ImGui::GetFrameCount() : -1;
    luaL_getsubtable(L, LUA_REGISTRYINDEX, TEXTURES_DRAWN);
    lua_getfield(L, -1, "frame");
    const bool sameFrame = lua_type(L, -1) == LUA_TNUMBER && lua_tointeger(L, -1) == frame;
    lua_pop(L, 1);
    // The first texture named in a new frame replaces the whole table, which releases the values
    // held for the earlier one. The values themselves are the keys, so naming a texture twice
    // costs one entry, and none can clash with the string key "frame".
    if (!sameFrame) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushinteger(L, frame);
        lua_setfield(L, -2, "frame");
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, TEXTURES_DRAWN);
    }
    lua_pushvalue(L, index);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

} // namespace

namespace CvGui::LuaArgs {

namespace {

// The characters a mod's text asks for are built within the atlas's budget
// for mods (Instance::AddMissingGlyphs), and so are those a mod brought into
// a text the game draws (a comms line, LuaModText).
void NoteText(LuaRights::Asker L, const char* text, size_t length) {
    if (ImGui::GetCurrentContext() && ImGui::GetFont())
        Compat::NoteMissingGlyphs(ImGui::GetFont(), text, text + length,
                                  ::Lua::CallerIsGame(L) ? Compat::GlyphAsker::Game : Compat::GlyphAsker::Mod,
                                  LuaModText::IsModCharacter);
}

} // namespace

const char* CheckText(LuaRights::Asker L, int index, size_t* length) {
    size_t size = 0;
    // Numbers are accepted too: Lua converts the argument to a string in its stack slot.
    const char* text = luaL_checklstring(L, index, &size);
    const size_t drawn = DrawnText(std::string_view(text, size)).size();
    if (drawn < size) {
        // The cut copy takes the argument's place, which keeps it alive.
        lua_pushlstring(L, text, drawn);
        lua_replace(L, lua_absindex(L, index));
        text = lua_tolstring(L, index, &size);
    }
    NoteText(L, text, size);
    if (length)
        *length = size;
    return text;
}

const char* TableText(LuaRights::Asker L, int table, int i, int keep, size_t* length) {
    lua_rawgeti(L, table, i);
    // Tested by type, so a number gives nullptr here although CheckText would take it.
    if (lua_type(L, -1) != LUA_TSTRING) {
        lua_pop(L, 1);
        return nullptr;
    }
    size_t size = 0;
    const char* text = lua_tolstring(L, -1, &size);
    const size_t drawn = DrawnText(std::string_view(text, size)).size();
    if (drawn < size) {
        lua_pushlstring(L, text, drawn);
        text = lua_tolstring(L, -1, &size);
        // The item and its cut copy are both on the stack here, so keep must be an absolute index;
        // a negative one would point elsewhere by now.
        lua_rawseti(L, keep, i);
    }
    // The string stays alive in the table, or in keep.
    lua_pop(L, 1);
    NoteText(L, text, size);
    if (length)
        *length = size;
    return text;
}

namespace {

bool IsCoordinate(double value) {
    // NaN fails the comparison.
    return std::fabs(value) <= kCoordinateLimit;
}

} // namespace

float CheckCoordinate(lua_State* L, int index) {
    const double value = luaL_checknumber(L, index);
    if (!IsCoordinate(value))
        luaL_argerror(L, index, lua_pushfstring(L, "number within +-1e8 expected, got %f", value));
    return float(value);
}

ImVec2 CheckVec2(lua_State* L, int index) {
    const vector2d* v = LuaVector2::CheckFromLua(L, index);
    if (!IsCoordinate(v->x) || !IsCoordinate(v->y))
        luaL_argerror(L, index,
                      lua_pushfstring(L, "Vector2 within +-1e8 expected, got (%f, %f)", v->x, v->y));
    return ImVec2(float(v->x), float(v->y));
}

float CheckFinite(lua_State* L, int index) {
    const double value = luaL_checknumber(L, index);
    // Written as a negated comparison so that NaN, which fails it, is refused along with the
    // infinities. 1e39 is finite as a double but lies beyond FLT_MAX.
    if (!(std::fabs(value) <= double(FLT_MAX)))
        luaL_argerror(L, index, lua_pushfstring(L, "finite number expected, got %f", value));
    return float(value);
}

ImVec2 OptVec2(lua_State* L, int index, ImVec2 defaultValue) {
    return IsPresent(L, index) ? CheckVec2(L, index) : defaultValue;
}

void PushVec2(lua_State* L, ImVec2 v) {
    *LuaVector2::PushNewToLua(L) = vector2d(v.x, v.y);
}

ImVec4 CheckColor(lua_State* L, int index) {
    const Color4ub* c = LuaColor::CheckFromLua(L, index);
    const float s = 1.0f / 255.0f;
    return ImVec4(c->r * s, c->g * s, c->b * s, c->a * s);
}

ImU32 CheckColorU32(lua_State* L, int index) {
    return ImGui::GetColorU32(CheckColor(L, index));
}

ImU32 CheckColorU32NoAlpha(lua_State* L, int index) {
    return ImGui::ColorConvertFloat4ToU32(CheckColor(L, index));
}

// Values are clamped before the cast, since converting a float outside the range of uint8_t is
// undefined: 1.5 gives 255 and -0.2 gives 0.
void PushColor(lua_State* L, const ImVec4& color) {
    // Each channel truncated: 0.5 gives 127.
    auto byte = [](float v) { return uint8_t(ImClamp(v, 0.0f, 1.0f) * 255.0f); };
    Color4ub* c = LuaColor::PushNewToLua(L);
    c->r = byte(color.x);
    c->g = byte(color.y);
    c->b = byte(color.z);
    c->a = byte(color.w);
}

float OptNumber(lua_State* L, int index, float defaultValue) {
    return IsPresent(L, index) ? CheckCoordinate(L, index) : defaultValue;
}

lua_Integer OptInteger(lua_State* L, int index, lua_Integer defaultValue) {
    return IsPresent(L, index) ? luaL_checkinteger(L, index) : defaultValue;
}

void PushTexture(lua_State* L, Graphics::Texture* texture, int owner) {
    // Resolved before anything is pushed; 0 is no valid stack index and so can stand for "no
    // owner".
    owner = owner ? lua_absindex(L, owner) : 0;
    PushWeakValued(L, TEXTURE_VALUES);
    lua_rawgetp(L, -1, texture);
    // While a value for this texture is alive it is pushed again, so repeated reads compare equal
    // in Lua. The owner given at its creation stays the one it holds.
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        *static_cast<Graphics::Texture**>(lua_newuserdata(L, sizeof(Graphics::Texture*))) = texture;
        PushTextureMetatable(L);
        lua_setmetatable(L, -2);
        if (owner) {
            // The owner sits in a one-slot table set as the user value. The collector follows that
            // link, so the owner lives at least as long as the texture value.
            lua_createtable(L, 1, 0);
            lua_pushvalue(L, owner);
            lua_rawseti(L, -2, 1);
            lua_setuservalue(L, -2);
        }
        lua_pushvalue(L, -1);
        lua_rawsetp(L, -3, texture);
    }
    // Drops the table of values from beneath the result, leaving one new item on the stack.
    lua_remove(L, -2);
}

ImTextureID TestTexture(lua_State* L, int index) {
    auto* value = static_cast<Graphics::Texture**>(luaL_testudata(L, index, TEXTURE));
    return value ? *value : nullptr;
}

ImTextureID CheckTexture(lua_State* L, int index) {
    const ImTextureID texture = TestTexture(L, index);
    if (!texture)
        luaL_argerror(L, index, lua_pushfstring(L, "texture expected, got %s", luaL_typename(L, index)));
    KeepUntilDrawn(L, index);
    return texture;
}

ImGuiCol CheckStyleColor(lua_State* L, int index) {
    const ImGuiCol scriptColor = imguiColTable.CheckEnum(L, index);
    const ImGuiCol native = imguiColTable.ToNative(scriptColor);
    // The bound is tested after the conversion, because ImGui indexes its colours by the native
    // number, not by the script's.
    if (native < 0 || native >= ImGuiCol_COUNT)
        luaL_error(L, "ImGuiCol %d is not a style colour", int(scriptColor));
    return native;
}

// Both bounds must fit an int, as the result is narrowed without a further test.
int CheckIntegerInRange(lua_State* L, int index, const char* what, lua_Integer min, lua_Integer max) {
    const lua_Integer n = luaL_checkinteger(L, index);
    if (n < min || n > max) {
        char text[96];
        // Formatted here because Lua's own formatter knows no %lld, then passed through "%s" so
        // that a percent sign in the text is not read as a directive.
        std::snprintf(text, sizeof(text), "%s %lld is out of range (%lld to %lld)", what, (long long)n,
                      (long long)min, (long long)max);
        luaL_error(L, "%s", text);
    }
    return int(n);
}

std::string PathInDataFolder(const std::string& path) {
    try {
        const std::string data = FileSystem::NormalisePath(FileSystem::GetDataDir());
        // With an empty folder name the prefix tested below would be just "/", which every
        // absolute path matches.
        if (data.empty())
            return {};
        const std::string full = !path.empty() && path.front() == '/' ? FileSystem::NormalisePath(path)
                                                                      : FileSystem::JoinPathBelow(data, path);
        // The slash belongs to the prefix and something must follow it. For the data folder
        // "/g/data", "/g/data/a.txt" passes, while "/g/data2/a.txt" and "/g/data" itself give the
        // empty string.
        return full.size() > data.size() + 1 && full.compare(0, data.size() + 1, data + "/") == 0
                   ? full
                   : std::string();
    } catch (const std::invalid_argument&) {
        // A path refused with this exception gets the same answer as one outside the folder, so
        // the exception does not travel on into the caller.
        return {};
    }
}

ImGuiWindowFlags WindowFlags(lua_State* L, int index) {
    return imguiWindowFlags.ToNative(imguiWindowFlags.CheckFlags(L, index, 0));
}

} // namespace CvGui::LuaArgs
