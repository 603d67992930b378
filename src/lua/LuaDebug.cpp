#include "lua/LuaDebug.h"

#include <cstring>

#include <fmt/format.h>

#include "core/Log.h"

namespace LuaDebug {

namespace {

// The value's text, __tostring and all; run protected.
int ToText(lua_State* L) {
    luaL_tolstring(L, 1, nullptr);
    return 1;
}

// Levels shown from the top and from the bottom of a deep stack; the
// levels between are counted, not walked (each lua_getstack walks the
// call list from the top, so a whole deep stack costs its square).
constexpr int kLuaDebugFirstLevels = 10;
constexpr int kLuaDebugLastLevels = 11;

// The number of levels from firstLevel up, found by doubling and halving.
int CountLevels(lua_State* L, int firstLevel) {
    lua_Debug ar;
    int low = firstLevel, high = firstLevel + 1;
    if (!lua_getstack(L, firstLevel, &ar))
        return 0;
    while (lua_getstack(L, high, &ar)) {
        low = high;
        high = high > (1 << 29) ? high + 1 : high * 2;
    }
    // low exists, high does not.
    while (low + 1 < high) {
        const int mid = low + (high - low) / 2;
        if (lua_getstack(L, mid, &ar))
            low = mid;
        else
            high = mid;
    }
    return low + 1 - firstLevel;
}

// Calls visit(level) for the levels shown and skipped(count) once for a
// run of levels left out.
template <typename Visit, typename Skipped>
void ForShownLevels(lua_State* L, int firstLevel, Visit visit, Skipped skipped) {
    const int count = CountLevels(L, firstLevel);
    const int end = firstLevel + count;
    const bool cut = count > kLuaDebugFirstLevels + kLuaDebugLastLevels;
    for (int level = firstLevel; level < end; ++level) {
        if (cut && level == firstLevel + kLuaDebugFirstLevels) {
            skipped(count - kLuaDebugFirstLevels - kLuaDebugLastLevels);
            level = end - kLuaDebugLastLevels;
        }
        visit(level);
    }
}

std::string SkippedLevels(int count) {
    return fmt::format("\t...\t({} levels skipped)\n", count);
}

} // namespace

std::string ShortSource(const lua_Debug& ar) {
    const char* source = ar.source ? ar.source : "";
    if (std::strlen(source) > 4 && std::strncmp(source, "@[T] ", 5) == 0)
        return source + 5;
    if (source[0] == '@')
        return source + 1;
    return ar.short_src;
}

std::string InnermostPlace(lua_State* L) {
    lua_Debug ar;
    for (int level = 0; lua_getstack(L, level, &ar); ++level)
        if (lua_getinfo(L, "Sl", &ar) && ar.currentline > 0)
            return ShortSource(ar) + ":" + std::to_string(ar.currentline);
    return {};
}

std::string DescribeFunction(lua_State* L, const lua_Debug& ar) {
    if (ar.namewhat && ar.namewhat[0] != '\0')
        return fmt::format("function {}", ar.name ? ar.name : "?");
    if (ar.what[0] == 'm')
        return "main chunk";
    if (ar.what[0] == 'C')
        return "?";
    return fmt::format("function <{}:{}>", ShortSource(ar), ar.linedefined);
}

std::string DumpLocals(lua_State* L, lua_Debug* ar, int seenIndex, int first, int last) {
    std::string text;
    for (int i = first; last == 0 || i <= last; i += (first > 0 ? 1 : -1)) {
        const char* name = lua_getlocal(L, ar, i);
        if (!name)
            break;
        if (!(std::strlen(name) > 5 && std::strncmp(name, "(*temp", 6) == 0))
            text += fmt::format("\t\t{} = {}\n", name, DescribeValue(L, -1, 2, seenIndex));
        lua_pop(L, 1);
    }
    return text;
}

std::string DumpStack(lua_State* L, int firstLevel) {
    std::string text = "stack dump:\n";
    lua_checkstack(L, 4);
    lua_newtable(L);
    const int seen = lua_gettop(L);
    ForShownLevels(
        L, firstLevel,
        [&](int level) {
            lua_Debug ar;
            lua_getstack(L, level, &ar);
            lua_getinfo(L, "Slntu", &ar);
            text += fmt::format("\t#{}: {}:{}", level - firstLevel + 1, ShortSource(ar), ar.currentline);
            text += fmt::format(" in {}:\n", DescribeFunction(L, ar));
            if (ar.what[0] == 'C') {
                text += DumpLocals(L, &ar, seen, -1, 0);
            } else {
                if (ar.nparams > 0)
                    text += DumpLocals(L, &ar, seen, 1, ar.nparams);
                if (ar.isvararg)
                    text += DumpLocals(L, &ar, seen, -1, 0);
                text += DumpLocals(L, &ar, seen, ar.nparams + 1, 0);
            }
            text += "\n";
            if (ar.istailcall)
                text += "\t(...tail calls...)\n";
        },
        [&](int skipped) { text += SkippedLevels(skipped); });
    lua_pop(L, 1);
    return text;
}

std::string Traceback(lua_State* L, int firstLevel) {
    std::string text = "stack traceback:\n";
    ForShownLevels(
        L, firstLevel,
        [&](int level) {
            lua_Debug ar;
            lua_getstack(L, level, &ar);
            lua_getinfo(L, "Slnt", &ar);
            text += fmt::format("\t{}:{} in {}\n", ShortSource(ar), ar.currentline, DescribeFunction(L, ar));
            if (ar.istailcall)
                text += "\t(...tail calls...)\n";
        },
        [&](int skipped) { text += SkippedLevels(skipped); });
    return text;
}

std::string DumpTable(lua_State* L, int index, int indent, int seenIndex) {
    index = lua_absindex(L, index);
    if (seenIndex != -1) {
        lua_pushvalue(L, index);
        lua_rawget(L, seenIndex);
        const bool seen = lua_toboolean(L, -1);
        lua_pop(L, 1);
        if (seen)
            return "[R]";
        lua_pushvalue(L, index);
        lua_pushboolean(L, 1);
        lua_rawset(L, seenIndex);
    }
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, index)) {
        ++count;
        lua_pop(L, 1);
    }
    if (count >= 30)
        return "{ ... }";
    std::string text = "{\n";
    lua_checkstack(L, 4);
    lua_pushnil(L);
    while (lua_next(L, index)) {
        text += std::string(indent + 1, '\t');
        text += DescribeValue(L, -2, indent + 1, seenIndex);
        text += " = ";
        text += DescribeValue(L, -1, indent + 1, seenIndex);
        text += "\n";
        lua_pop(L, 1);
    }
    text += std::string(indent, '\t') + "}";
    return text;
}

std::string DescribeValue(lua_State* L, int index, int indent, int seenIndex) {
    index = lua_absindex(L, index);
    if (seenIndex != -1)
        seenIndex = lua_absindex(L, seenIndex);
    switch (lua_type(L, index)) {
    case LUA_TNONE:
        return "<none>";
    case LUA_TLIGHTUSERDATA:
        return fmt::format("<ptr {}>", lua_touserdata(L, index));
    case LUA_TTABLE: {
        std::string className;
        bool hasClass = false;
        if (lua_getmetatable(L, index)) {
            lua_pushliteral(L, "class");
            lua_rawget(L, -2);
            if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
                hasClass = true;
                className = lua_tostring(L, -1);
            }
            lua_pop(L, 2);
        }
        const void* address = lua_topointer(L, index);
        const std::string contents = DumpTable(L, index, indent, seenIndex);
        if (hasClass)
            return fmt::format("<table {} ({})> {}", className, address, contents);
        return fmt::format("<table ({})> {}", address, contents);
    }
    case LUA_TFUNCTION:
        if (lua_iscfunction(L, index))
            return fmt::format("<function [C] {}>", lua_topointer(L, index));
        else {
            lua_Debug ar;
            lua_pushvalue(L, index);
            lua_getinfo(L, ">S", &ar);
            return fmt::format("<function {}:{}>", ShortSource(ar), ar.linedefined);
        }
    case LUA_TTHREAD: {
        lua_State* thread = lua_tothread(L, index);
        if (lua_status(thread) == LUA_YIELD)
            return fmt::format("<yielded thread {}> @ {}", static_cast<const void*>(thread),
                               Traceback(thread, 0));
        return fmt::format("<thread {}>", static_cast<const void*>(thread));
    }
    default: {
        // A __tostring that raises must not unwind through the dump's strings.
        lua_pushcfunction(L, ToText);
        lua_pushvalue(L, index);
        if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
            lua_pop(L, 1);
            return "<__tostring failed>";
        }
        size_t len = 0;
        const char* text = lua_tolstring(L, -1, &len);
        std::string result(text, len);
        lua_pop(L, 1);
        return result;
    }
    }
}

void LogValue(lua_State* L, int index) {
    Log::Info("{}\n", DescribeValue(L, index, 0, -1));
}

void LogCallStack(lua_State* L) {
    ForShownLevels(
        L, 0,
        [&](int level) {
            lua_Debug ar;
            lua_getstack(L, level, &ar);
            lua_getinfo(L, "Sln", &ar);
            Log::InfoPrintf("%s(%d): %s\n", ShortSource(ar).c_str(), ar.currentline, ar.name ? ar.name : "?");
        },
        [](int skipped) { Log::InfoPrintf("...(%d levels skipped)\n", skipped); });
}

} // namespace LuaDebug
