/*
 * Writes the Lua call stack and single Lua values as text for logs and error messages. Stack walks
 * go through ForShownLevels, which counts the levels first, calls back for those to be shown and
 * reports the gap in a deep stack once. Each callback fetches a fresh lua_Debug for its level, and
 * the letters it gives lua_getinfo decide which fields ShortSource and DescribeFunction may read.
 * Dumps, tracebacks and value texts collect in a BoundedText, while LogCallStack logs level by
 * level.
 */
#include "lua/LuaDebug.h"

#include <cstring>

#include <fmt/format.h>

#include "core/Log.h"
#include "lua/LuaRightsRecords.h"
#include "lua/LuaValueText.h"

namespace LuaDebug {

namespace {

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
    // With levels 1 to 30 and firstLevel 1, high goes 2, 4, 8, 16, 32 and stops with low at 16.
    // Halving then tries 24, 28, 30 and 31, leaving low at 30, so the count is 30.
    while (lua_getstack(L, high, &ar)) {
        low = high;
        // Past 2^29 the step is one, so that doubling can't overflow an int.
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
    // 30 levels from level 1 show 1 to 10, report 9 skipped and go on with 20 to 30. A stack of
    // exactly 21 levels is shown whole.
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

// Appends the level's locals from `first`, stepping away from 0, up to
// `last` (0: all of them); Lua's temporaries are left out.
void DumpLocals(lua_State* L, lua_Debug* ar, int first, int last, ValueWriter& writer, BoundedText& text) {
    // Positive indices are parameters and locals, negative ones the extra arguments of a vararg
    // function. lua_getlocal answers null past the last one and then pushes nothing, so the loop
    // may simply break.
    for (int i = first; (last == 0 || i <= last) && !text.Full(); i += (first > 0 ? 1 : -1)) {
        const char* name = lua_getlocal(L, ar, i);
        if (!name)
            break;
        if (!(std::strlen(name) > 5 && std::strncmp(name, "(*temp", 6) == 0)) {
            text.Append("\t\t");
            text.Append(name);
            text.Append(" = ");
            writer.Write(-1, 2);
            text.Append("\n");
        }
        // The value was pushed even when its name is left out, so it is popped on both paths.
        lua_pop(L, 1);
    }
}

} // namespace

std::string ShortSource(const lua_Debug& ar) {
    // Needs ar filled with "S". Without a path from LuaRightsRecords, Lua's own shortened source
    // serves.
    const char* path = LuaRightsRecords::SourcePath(ar.source);
    return path ? path : ar.short_src;
}

std::string InnermostPlace(lua_State* L) {
    lua_Debug ar;
    for (int level = 0; lua_getstack(L, level, &ar); ++level)
        if (lua_getinfo(L, "Sl", &ar) && ar.currentline > 0)
            return ShortSource(ar) + ":" + std::to_string(ar.currentline);
    return {};
}

std::string DescribeFunction(lua_State* L, const lua_Debug& ar) {
    // Needs "S" and "n" filled in. The name is tried first, so a C function called by name is
    // still named; "?" is left for those without one.
    if (ar.namewhat && ar.namewhat[0] != '\0')
        return fmt::format("function {}", ar.name ? ar.name : "?");
    if (ar.what[0] == 'm')
        return "main chunk";
    if (ar.what[0] == 'C')
        return "?";
    return fmt::format("function <{}:{}>", ShortSource(ar), ar.linedefined);
}

std::string DumpStack(lua_State* L, int firstLevel) {
    BoundedText text(kDumpTextLimit);
    text.Append("stack dump:\n");
    lua_checkstack(L, 4);
    // One writer serves all levels, so a table already written for one level is not written out
    // again for the next.
    ValueWriter writer(L, text);
    ForShownLevels(
        L, firstLevel,
        [&](int level) {
            lua_Debug ar;
            lua_getstack(L, level, &ar);
            lua_getinfo(L, "Slntu", &ar);
            text.Append(fmt::format("\t#{}: {}:{}", level - firstLevel + 1, ShortSource(ar), ar.currentline));
            text.Append(fmt::format(" in {}:\n", DescribeFunction(L, ar)));
            if (ar.what[0] == 'C') {
                DumpLocals(L, &ar, -1, 0, writer, text);
            } else {
                // The test matters: with no parameters, a `last` of 0 would mean all locals, and
                // they would be written here and again below. For f(a, b, ...) the calls cover 1
                // to 2, then -1 downwards, then 3 upwards.
                if (ar.nparams > 0)
                    DumpLocals(L, &ar, 1, ar.nparams, writer, text);
                if (ar.isvararg)
                    DumpLocals(L, &ar, -1, 0, writer, text);
                DumpLocals(L, &ar, ar.nparams + 1, 0, writer, text);
            }
            text.Append("\n");
            if (ar.istailcall)
                text.Append("\t(...tail calls...)\n");
        },
        [&](int skipped) { text.Append(SkippedLevels(skipped)); });
    return text.Take();
}

std::string Traceback(lua_State* L, int firstLevel) {
    BoundedText text(kDumpTextLimit);
    text.Append("stack traceback:\n");
    ForShownLevels(
        L, firstLevel,
        [&](int level) {
            lua_Debug ar;
            lua_getstack(L, level, &ar);
            lua_getinfo(L, "Slnt", &ar);
            text.Append(
                fmt::format("\t{}:{} in {}\n", ShortSource(ar), ar.currentline, DescribeFunction(L, ar)));
            if (ar.istailcall)
                text.Append("\t(...tail calls...)\n");
        },
        [&](int skipped) { text.Append(SkippedLevels(skipped)); });
    return text.Take();
}

std::string DescribeValue(lua_State* L, int index) {
    BoundedText text(kValueTextLimit);
    ValueWriter(L, text).Write(index, 0);
    return text.Take();
}

bool TostringText(lua_State* L, int index, size_t limit, std::string& text) {
    BoundedText bounded(limit);
    if (!AppendTostring(L, index, bounded))
        return false;
    // Assigned only on success, which keeps the caller's text as it was when __tostring raises.
    text = bounded.Take();
    return true;
}

void LogValue(lua_State* L, int index) {
    Log::Info("{}\n", DescribeValue(L, index));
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
