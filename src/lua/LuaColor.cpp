/*
 * Gives Lua a Color value type of four 8-bit channels, stored as a Color4ub inside a userdata.
 * Constructors read their arguments through ReadArguments, while operators and methods compute a
 * new colour and push it through PushColor, leaving their operands unchanged. Assigning a channel
 * or calling an existing colour changes that object in place, so every variable that refers to it
 * sees the change. Register ties these functions to the type name, which the checks and the
 * serializer use as well.
 */
#include "lua/LuaColor.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/JsonForms.h"
#include "lua/LuaInteger.h"
#include "lua/LuaObject.h"
#include "lua/LuaValueType.h"

namespace LuaColor {

namespace {

const char* const TypeName = "Color";

void PushColor(lua_State* L, const Color4ub& c) {
    *LuaColor::PushNewToLua(L) = c;
}

// A constructor's channel: single precision, limited to 0 ... 255 (NaN gives
// 0), truncated.
uint8_t Channel(lua_State* L, int index) {
    // Fractions are cut, not rounded: 254.9 gives 254, and -3 gives 0.
    const float f = float(luaL_checknumber(L, index));
    // Written as a negated comparison so that NaN, for which every comparison is false, also ends
    // up here.
    if (!(f > 0.f))
        return 0;
    return f >= 255.f ? 255 : uint8_t(f);
}

// A product truncated towards zero, keeping its low 8 bits; values with no
// 32-bit integer part (NaN, huge factors) give 0.
uint8_t LowByte(float f) {
    // Converting a float outside the range of int32_t is undefined in C++, so such values have to
    // leave before the cast.
    if (!(std::fabs(f) < 2147483648.f))
        return 0;
    // Going through int32_t lets negative products wrap: -1.5 becomes -1 and then 255, while 300
    // becomes 44.
    return uint8_t(uint32_t(int32_t(f)));
}

// A hexadecimal string or r, g, b [, a] from index first on.
Color4ub ReadArguments(lua_State* L, int first) {
    if (lua_type(L, first) == LUA_TSTRING) {
        size_t len = 0;
        const char* text = lua_tolstring(L, first, &len);
        // The comparison with the full length also refuses a string with an embedded zero byte,
        // where strspn stops early.
        if (std::strspn(text, "0123456789ABCDEFabcdef") != len)
            luaL_error(L, "Color string '%s' cannot contain non-hexadecimal characters!", text);
        return Color4ub::FromHexString(std::string_view(text, len));
    }
    const uint8_t r = Channel(L, first);
    const uint8_t g = Channel(L, first + 1);
    const uint8_t b = Channel(L, first + 2);
    // A missing or nil alpha means opaque.
    return {r, g, b, lua_isnoneornil(L, first + 3) ? uint8_t(255) : Channel(L, first + 3)};
}

int l_new(lua_State* L) {
    PushColor(L, ReadArguments(L, 1));
    return 1;
}

// Lua passes the called class itself as argument 1, so the colour's arguments start at 2.
int l_class_call(lua_State* L) {
    PushColor(L, ReadArguments(L, 2));
    return 1;
}

// Overwrites the colour that was called and returns the same object, not a copy. Bad arguments
// raise their error before the assignment, so the colour then keeps its old value.
int l_instance_call(lua_State* L) {
    Color4ub* c = LuaColor::CheckFromLua(L, 1);
    *c = ReadArguments(L, 2);
    lua_pushvalue(L, 1);
    return 1;
}

// Does no type check: argument 1 must already be known to be a Color userdata, as a null pointer
// would be dereferenced otherwise.
const Color4ub& Self(lua_State* L) {
    return *static_cast<const Color4ub*>(lua_touserdata(L, 1));
}
float Factor(lua_State* L) {
    return float(lua_tonumber(L, 2));
}

int m_shade(lua_State* L) {
    PushColor(L, Self(L).Shade(Factor(L)));
    return 1;
}
int m_tint(lua_State* L) {
    PushColor(L, Self(L).Tint(Factor(L)));
    return 1;
}
int m_opacity(lua_State* L) {
    PushColor(L, Self(L).Opacity(Factor(L)));
    return 1;
}

int l_tostring(lua_State* L) {
    const Color4ub* c = LuaColor::CheckFromLua(L, 1);
    lua_pushfstring(L, "Color(%d, %d, %d, %d)", int(c->r), int(c->g), int(c->b), int(c->a));
    return 1;
}

// Channel sums wrap.
int l_add(lua_State* L) {
    const Color4ub* a = LuaColor::CheckFromLua(L, 1);
    const Color4ub* b = LuaColor::CheckFromLua(L, 2);
    PushColor(L, {uint8_t(a->r + b->r), uint8_t(a->g + b->g), uint8_t(a->b + b->b), uint8_t(a->a + b->a)});
    return 1;
}

// Every channel, alpha included, scaled in single precision.
int l_mul(lua_State* L) {
    // Accepts the operands in either order. lua_isnumber also takes numeric strings, so "2" *
    // color works like 2 * color.
    const Color4ub* c = nullptr;
    float s = 0.f;
    if (lua_isnumber(L, 1) && (c = LuaColor::GetFromLua(L, 2)))
        s = float(lua_tonumber(L, 1));
    else if ((c = LuaColor::GetFromLua(L, 1)) && lua_isnumber(L, 2))
        s = float(lua_tonumber(L, 2));
    else
        return luaL_error(L, "Attempt to multiply a Color with an incompatible value (%s * %s)",
                          luaL_typename(L, 1), luaL_typename(L, 2));
    // Products wrap instead of saturating: a channel of 200 times 1.5 is 300 and is stored as 44.
    // Alpha follows the same rule, so doubling an opaque colour turns 255 into 254.
    PushColor(L, {LowByte(c->r * s), LowByte(c->g * s), LowByte(c->b * s), LowByte(c->a * s)});
    return 1;
}

// Returns a pointer into the colour, so that l_index can read and l_newindex can write through the
// same lookup. Null means that the key names no channel.
uint8_t* ChannelOf(Color4ub* c, const char* key, size_t len) {
    if (len != 1)
        return nullptr;
    switch (key[0]) {
    case 'r':
        return &c->r;
    case 'g':
        return &c->g;
    case 'b':
        return &c->b;
    case 'a':
        return &c->a;
    default:
        return nullptr;
    }
}

int l_index(lua_State* L) {
    if (lua_type(L, 2) != LUA_TSTRING)
        return luaL_error(L, "Attempted to index Color with a non-string type '%s'", luaL_typename(L, 2));
    Color4ub* c = LuaColor::CheckFromLua(L, 1);
    size_t len = 0;
    const char* key = lua_tolstring(L, 2, &len);
    if (const uint8_t* channel = ChannelOf(c, key, len)) {
        lua_pushinteger(L, *channel);
        return 1;
    }
    // Channels are tried first; any other string key is looked up among the type's methods.
    return LuaValueType::PushMethod(L, 2);
}

// The value's integer part is stored as its low 8 bits, without limiting.
int l_newindex(lua_State* L) {
    if (lua_type(L, 2) != LUA_TSTRING)
        return luaL_error(L, "Attempted to index Color with a non-string type '%s'.", luaL_typename(L, 2));
    Color4ub* c = LuaColor::CheckFromLua(L, 1);
    size_t len = 0;
    const char* key = lua_tolstring(L, 2, &len);
    uint8_t* channel = ChannelOf(c, key, len);
    if (!channel)
        return luaL_error(L, "Index '%s' is not available: use 'r', 'g', 'b' or 'a'", key);
    *channel = uint8_t(uint64_t(Lua::CheckTruncatedInteger(L, 3)));
    return 0;
}

// Reads the value on top of the stack and leaves it there. For anything but a Color it answers
// false without touching out.
bool Serialize(lua_State* L, nlohmann::json& out) {
    const Color4ub* c = LuaColor::GetFromLua(L, -1);
    if (!c)
        return false;
    ColorToJson(out, *c);
    return true;
}

// Leaves the new colour on top of the stack as its result.
bool Deserialize(lua_State* L, const nlohmann::json& in) {
    Color4ub c;
    JsonToColor(&c, in);
    PushColor(L, c);
    return true;
}

} // namespace

Color4ub* PushNewToLua(lua_State* L) {
    return LuaValueType::PushNew<Color4ub>(L, TypeName);
}

// Raises a Lua error for a value of another type, where GetFromLua gives null and lets the caller
// try something else.
Color4ub* CheckFromLua(lua_State* L, int index) {
    return static_cast<Color4ub*>(LuaValueType::Check(L, index, TypeName));
}

Color4ub* GetFromLua(lua_State* L, int index) {
    return static_cast<Color4ub*>(LuaValueType::Test(L, index, TypeName));
}

void Register(lua_State* L) {
    using LuaValueType::Operand;
    // Static, so the tables stay valid after Register returns.
    static const LuaValueType::Method methods[] = {
        {"shade", Operand::Number, m_shade},
        {"tint", Operand::Number, m_tint},
        {"opacity", Operand::Number, m_opacity},
        {nullptr, Operand::None, nullptr},
    };
    static const luaL_Reg metamethods[] = {
        {"__tostring", l_tostring}, {"__add", l_add},           {"__mul", l_mul},
        {"__index", l_index},       {"__newindex", l_newindex}, {"__call", l_instance_call},
        {nullptr, nullptr},
    };
    // The order of l_class_call and l_new matters: they differ only in the index their arguments
    // start from.
    LuaValueType::Register(L, {TypeName, l_class_call, l_new, methods, metamethods});
    if (Lua::manager && Lua::manager->GetLuaState() == L)
        LuaObjectBase::RegisterSerializer(TypeName, {Serialize, Deserialize});
}

} // namespace LuaColor
