#pragma once

#include <cstddef>

#include <lua.hpp>

#include "lua/LuaObject.h"
#include "lua/LuaValueType.h"

// The script vector types "Vector2" and "Vector3", written once over the
// vector type. Traits name what differs between them:
//   Vector                       the engine vector held by the userdata;
//   TypeName                     the name constant keying the metatype;
//   ReadArguments(L, first)      the class call's arguments from index first;
//   ReadNew(L)                   "New"'s arguments;
//   Divide(v, s)                 v / s as the type computes it;
//   Component(key, len)          the component a field assignment sets, or -1;
//   IndexKeyError, NewIndexKeyError, DivideError, ComponentHint
//                                the texts of their errors.
// Sums, differences, negation, and products with a number or, component by
// component, with a vector of the same type; operands are checked in argument
// order, so the first bad one is the one reported. Main thread, the state's.
namespace LuaVectorType {

template <typename Traits>
struct Type {
    using V = typename Traits::Vector;

    static V* PushNew(lua_State* L) { return LuaValueType::PushNew<V>(L, Traits::TypeName); }
    static V* Check(lua_State* L, int index) {
        return static_cast<V*>(LuaValueType::Check(L, index, Traits::TypeName));
    }
    static V* Get(lua_State* L, int index) {
        return static_cast<V*>(LuaValueType::Test(L, index, Traits::TypeName));
    }
    static int Push(lua_State* L, const V& v) {
        *PushNew(L) = v;
        return 1;
    }

    // Self and the operand of a method, checked by the method table's caller.
    static const V& Self(lua_State* L) { return *static_cast<const V*>(lua_touserdata(L, 1)); }
    static const V& Operand(lua_State* L) { return *static_cast<const V*>(lua_touserdata(L, 2)); }

    static int Normalized(lua_State* L) { return Push(L, Self(L).Normalized()); }
    static int Length(lua_State* L) {
        lua_pushnumber(L, Self(L).Length());
        return 1;
    }
    static int LengthSqr(lua_State* L) {
        lua_pushnumber(L, Self(L).LengthSqr());
        return 1;
    }

    // Publishes the type with its methods (null-terminated) and, in the
    // game's state, its save form.
    static void Register(lua_State* L, const LuaValueType::Method* methods,
                         const LuaObjectBase::SerializerPair& serializer) {
        static const luaL_Reg metamethods[] = {
            {"__tostring", ToString}, {"__add", Add},     {"__sub", Sub},     {"__mul", Mul},
            {"__div", Div},           {"__unm", Unm},     {"__index", Index}, {"__newindex", NewIndex},
            {"__call", InstanceCall}, {nullptr, nullptr},
        };
        LuaValueType::Register(L, {Traits::TypeName, ClassCall, New, methods, metamethods});
        // Saved script state exists only in the game's state.
        if (Lua::manager && Lua::manager->GetLuaState() == L)
            LuaObjectBase::RegisterSerializer(Traits::TypeName, serializer);
    }

private:
    static constexpr bool HasZ = requires(V v) { v.z; };

    static double& Component(V& v, int i) {
        if constexpr (HasZ)
            return i == 0 ? v.x : i == 1 ? v.y : v.z;
        else
            return i == 0 ? v.x : v.y;
    }

    static V ComponentProduct(const V& a, const V& b) {
        if constexpr (HasZ)
            return {a.x * b.x, a.y * b.y, a.z * b.z};
        else
            return {a.x * b.x, a.y * b.y};
    }

    static int New(lua_State* L) { return Push(L, Traits::ReadNew(L)); }
    static int ClassCall(lua_State* L) { return Push(L, Traits::ReadArguments(L, 2)); }
    static int InstanceCall(lua_State* L) {
        *Check(L, 1) = Traits::ReadArguments(L, 2);
        lua_pushvalue(L, 1);
        return 1;
    }

    static int ToString(lua_State* L) {
        const V* v = Check(L, 1);
        if constexpr (HasZ)
            lua_pushfstring(L, "%s(%f, %f, %f)", Traits::TypeName, v->x, v->y, v->z);
        else
            lua_pushfstring(L, "%s(%f, %f)", Traits::TypeName, v->x, v->y);
        return 1;
    }

    static int Add(lua_State* L) {
        const V* a = Check(L, 1);
        const V* b = Check(L, 2);
        return Push(L, *a + *b);
    }
    static int Sub(lua_State* L) {
        const V* a = Check(L, 1);
        const V* b = Check(L, 2);
        return Push(L, *a - *b);
    }
    static int Unm(lua_State* L) { return Push(L, -*Check(L, 1)); }
    static int Mul(lua_State* L) {
        if (lua_isnumber(L, 1)) {
            const double s = lua_tonumber(L, 1);
            return Push(L, *Check(L, 2) * s);
        }
        const V* a = Check(L, 1);
        if (lua_isnumber(L, 2))
            return Push(L, *a * double(lua_tonumber(L, 2)));
        return Push(L, ComponentProduct(*a, *Check(L, 2)));
    }
    static int Div(lua_State* L) {
        if (lua_isnumber(L, 1))
            return luaL_error(L, "cannot divide a scalar by a vector");
        const V* v = Check(L, 1);
        if (!lua_isnumber(L, 2))
            return luaL_error(L, "%s", Traits::DivideError);
        return Push(L, Traits::Divide(*v, lua_tonumber(L, 2)));
    }

    // A one-letter key names a component; any other string, a method.
    static int Index(lua_State* L) {
        if (lua_type(L, 2) != LUA_TSTRING)
            return luaL_error(L, Traits::IndexKeyError, luaL_typename(L, 2));
        V* v = Check(L, 1);
        size_t len = 0;
        const char* key = lua_tolstring(L, 2, &len);
        if (len == 1 && key[0] >= 'x' && key[0] < (HasZ ? 'x' + 3 : 'x' + 2)) {
            lua_pushnumber(L, Component(*v, key[0] - 'x'));
            return 1;
        }
        return LuaValueType::PushMethod(L, 2);
    }
    static int NewIndex(lua_State* L) {
        if (lua_type(L, 2) != LUA_TSTRING)
            return luaL_error(L, Traits::NewIndexKeyError, luaL_typename(L, 2));
        V* v = Check(L, 1);
        size_t len = 0;
        const char* key = lua_tolstring(L, 2, &len);
        const int i = Traits::Component(key, len);
        if (i < 0)
            return luaL_error(L, "Index '%s' is not available: use %s", key, Traits::ComponentHint);
        Component(*v, i) = luaL_checknumber(L, 3);
        return 0;
    }
};

} // namespace LuaVectorType
