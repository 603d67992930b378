#pragma once

#include <lua.hpp>

#include "core/Vector2.h"
#include "core/Vector3.h"

// The arithmetic metamethods the scripts' vector types share: sums,
// differences, negation, and products with a number or, component by
// component, with a vector of the same type. Operands are checked in argument
// order, so the first bad one is the one reported.
namespace LuaVectorArithmetic {

inline vector2d ComponentProduct(const vector2d& a, const vector2d& b) {
    return {a.x * b.x, a.y * b.y};
}
inline vector3d ComponentProduct(const vector3d& a, const vector3d& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

template <typename V, V* (*Check)(lua_State*, int), V* (*PushNew)(lua_State*)>
struct Ops {
    static int Push(lua_State* L, const V& v) {
        *PushNew(L) = v;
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
};

} // namespace LuaVectorArithmetic
