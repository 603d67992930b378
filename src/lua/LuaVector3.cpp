#include "lua/LuaVector3.h"

#include <bit>
#include <cstdint>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/JsonForms.h"
#include "lua/LuaVector2.h"
#include "lua/LuaVectorType.h"

namespace LuaVector3 {

namespace {

struct Traits {
    using Vector = vector3d;
    static constexpr const char* TypeName = "Vector3";
    static constexpr const char* IndexKeyError = "Expected Vector, but type is '%s'";
    static constexpr const char* NewIndexKeyError = "Expected Vector3, but type is '%s'";
    static constexpr const char* DivideError = "Vector3 div not involving a vector (huh?)";
    static constexpr const char* ComponentHint = "'x', 'y' or 'z'";

    // Constructor arguments from index first on: (x), (x, y, z) or (Vector2 [, z]).
    static vector3d ReadArguments(lua_State* L, int first) {
        if (const vector2d* w = LuaVector2::GetFromLua(L, first))
            return {w->x, w->y, luaL_optnumber(L, first + 1, 0.0)};
        const double x = luaL_checknumber(L, first);
        if (lua_isnone(L, first + 1))
            return vector3d(x);
        const double y = luaL_checknumber(L, first + 1);
        return {x, y, luaL_checknumber(L, first + 2)};
    }
    static vector3d ReadNew(lua_State* L) { return ReadArguments(L, 1); }
    // Division multiplies by the reciprocal, computed once.
    static vector3d Divide(const vector3d& v, double s) { return v * (1.0 / s); }
    // Only the key's first character is looked at.
    static int Component(const char* key, size_t) {
        return key[0] >= 'x' && key[0] <= 'z' ? key[0] - 'x' : -1;
    }
};

using Vector3Type = LuaVectorType::Type<Traits>;

int m_dot(lua_State* L) {
    lua_pushnumber(L, Vector3Type::Self(L).Dot(Vector3Type::Operand(L)));
    return 1;
}
int m_cross(lua_State* L) {
    return Vector3Type::Push(L, Vector3Type::Self(L).Cross(Vector3Type::Operand(L)));
}

// The JSON form is the bit-pattern text of the three doubles. That form
// writes nothing for a zero vector, which would leave the saved value
// without content and make the save unloadable, so a zero vector (of either
// sign) is written out explicitly in the same form.
bool Serialize(lua_State* L, nlohmann::json& out) {
    const vector3d* v = GetFromLua(L, -1);
    if (!v)
        return false;
    nlohmann::json value;
    VectorToJson(value, *v);
    if (value.is_null())
        value = fmt::format("({},{},{})", std::bit_cast<uint64_t>(v->x), std::bit_cast<uint64_t>(v->y),
                            std::bit_cast<uint64_t>(v->z));
    out = std::move(value);
    return true;
}

bool Deserialize(lua_State* L, const nlohmann::json& in) {
    vector3d v;
    JsonToVector(&v, in);
    Vector3Type::Push(L, v);
    return true;
}

} // namespace

vector3d* PushNewToLua(lua_State* L) {
    return Vector3Type::PushNew(L);
}

vector3d* CheckFromLua(lua_State* L, int index) {
    return Vector3Type::Check(L, index);
}

vector3d* GetFromLua(lua_State* L, int index) {
    return Vector3Type::Get(L, index);
}

void Register(lua_State* L) {
    using LuaValueType::Operand;
    static const LuaValueType::Method methods[] = {
        {"normalized", Operand::None, Vector3Type::Normalized},
        {"normalised", Operand::None, Vector3Type::Normalized},
        {"lengthSqr", Operand::None, Vector3Type::LengthSqr},
        {"length", Operand::None, Vector3Type::Length},
        {"cross", Operand::SameType, m_cross},
        {"dot", Operand::SameType, m_dot},
        {nullptr, Operand::None, nullptr},
    };
    Vector3Type::Register(L, methods, {Serialize, Deserialize});
}

} // namespace LuaVector3
