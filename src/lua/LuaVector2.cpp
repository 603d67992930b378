/*
 * Defines what is particular to the two-component script vector and leaves the rest to the shared
 * vector template. Traits supplies argument reading, division, field names and error texts, which
 * the template's constructors and metamethods use. Register joins these with the method table and
 * the pair of save functions. The functions offered to C++ code forward to the same template, so
 * both sides work on the same userdata.
 */
#include "lua/LuaVector2.h"

#include <nlohmann/json.hpp>

#include "core/JsonForms.h"
#include "lua/LuaVectorType.h"

namespace LuaVector2 {

namespace {

struct Traits {
    using Vector = vector2d;
    static constexpr const char* TypeName = "Vector2";
    static constexpr const char* IndexKeyError = "Expected a string as argument, but type is '%s'";
    static constexpr const char* NewIndexKeyError = "Attempted to index Vector2 with a non-string type '%s'";
    static constexpr const char* DivideError = "vector div not involving a vector (huh?)";
    static constexpr const char* ComponentHint = "'x' or 'y'";

    // (x [, y]) from index first on; x alone gives (x, x).
    static vector2d ReadArguments(lua_State* L, int first) {
        const double x = luaL_checknumber(L, first);
        // An absent or nil y takes the value of x: (3) and (3, nil) both give (3, 3), while (3, 4)
        // stays (3, 4).
        return {x, luaL_optnumber(L, first + 1, x)};
    }
    // Exactly (x, y).
    static vector2d ReadNew(lua_State* L) {
        const double x = luaL_checknumber(L, 1);
        return {x, luaL_checknumber(L, 2)};
    }
    static vector2d Divide(const vector2d& v, double s) { return v / s; }
    // The whole key must match.
    static int Component(const char* key, size_t len) {
        // "x" gives 0 and "y" gives 1; "xy" or an empty key gives -1, which a field assignment
        // turns into an error.
        return len == 1 && (key[0] == 'x' || key[0] == 'y') ? key[0] - 'x' : -1;
    }
};

using Vector2Type = LuaVectorType::Type<Traits>;

int m_rotate(lua_State* L) {
    // The Number operand in the method table ensures a convertible value at index 2; without that
    // check lua_tonumber would turn a missing argument into 0.
    return Vector2Type::Push(L, Vector2Type::Self(L).Rotate(lua_tonumber(L, 2)));
}
int m_angle(lua_State* L) {
    lua_pushnumber(L, Vector2Type::Self(L).Angle());
    return 1;
}
int m_left(lua_State* L) {
    return Vector2Type::Push(L, Vector2Type::Self(L).Left());
}
int m_right(lua_State* L) {
    return Vector2Type::Push(L, Vector2Type::Self(L).Right());
}

bool Serialize(lua_State* L, nlohmann::json& out) {
    const vector2d* v = GetFromLua(L, -1);
    if (!v)
        return false;
    VectorToJson(out, *v);
    return true;
}

// Exactly two numbers; a non-number element raises the JSON type error.
bool Deserialize(lua_State* L, const nlohmann::json& in) {
    // Tested before anything is pushed, so a false answer leaves the Lua stack as it was.
    if (!in.is_array() || in.size() != 2)
        return false;
    vector2d v;
    JsonToVector(&v, in);
    Vector2Type::Push(L, v);
    return true;
}

} // namespace

vector2d* PushNewToLua(lua_State* L) {
    return Vector2Type::PushNew(L);
}

vector2d* CheckFromLua(lua_State* L, int index) {
    return Vector2Type::Check(L, index);
}

vector2d* GetFromLua(lua_State* L, int index) {
    return Vector2Type::Get(L, index);
}

void Register(lua_State* L) {
    using LuaValueType::Operand;
    static const LuaValueType::Method methods[] = {
        {"normalized", Operand::None, Vector2Type::Normalized},
        {"normalised", Operand::None, Vector2Type::Normalized},
        {"length", Operand::None, Vector2Type::Length},
        {"lengthSqr", Operand::None, Vector2Type::LengthSqr},
        {"rotate", Operand::Number, m_rotate},
        {"angle", Operand::None, m_angle},
        {"left", Operand::None, m_left},
        {"right", Operand::None, m_right},
        {nullptr, Operand::None, nullptr},
    };
    Vector2Type::Register(L, methods, {Serialize, Deserialize});
}

} // namespace LuaVector2
