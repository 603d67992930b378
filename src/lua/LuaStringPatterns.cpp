/*
 * Implements the string library's find, match, gmatch and gsub over LuaPatternMatcher. Each search
 * walks a start position through the subject, asks MatchAt for the end of a match there, and turns
 * the captures into Lua values through PushCapture. MatchAt gives null both for no match and for a
 * fault, so the loops check Error and Stopped before they go on. Every matcher is given
 * LuaScriptWatch::Overdue, and a search that was stopped ends in LuaScriptWatch::RaiseStop.
 */
#include "lua/LuaStringPatterns.h"

#include <cstring>

#include "lua/LuaPatternMatcher.h"
#include "lua/LuaScriptWatch.h"

namespace {

// A pattern with none of these characters stands for itself, so find can search for it as plain
// text.
constexpr char PATTERN_SPECIALS[] = "^$*+?.([%-";

// The matcher's error or stop as the Lua error of the calling function.
int RaiseMatcherFault(lua_State* L, const LuaPatternMatcher& matcher) {
    if (matcher.Stopped())
        return LuaScriptWatch::RaiseStop(L);
    // The message goes through "%s" because it may itself contain percent signs.
    return luaL_error(L, "%s", matcher.Error());
}

// A position argument counted from the end when negative, as the string
// library reads it.
size_t RelativePosition(lua_Integer position, size_t length) {
    if (position >= 0)
        return size_t(position);
    // With length 5, -1 gives 5, -5 gives 1 and -6 gives 0, before the start. Negating as size_t
    // cannot overflow, and the smallest lua_Integer returns here before -position is evaluated
    // below.
    if (size_t(0) - size_t(position) > length)
        return 0;
    return length - size_t(-position) + 1;
}

// Pushes exactly one value or raises an error; i counts from 0. In a match without captures, index
// 0 stands for the whole match from s to e.
void PushCapture(lua_State* L, const LuaPatternMatcher& matcher, int i, const char* s, const char* e) {
    if (i >= matcher.Level()) {
        if (i != 0)
            luaL_error(L, "invalid capture index");
        lua_pushlstring(L, s, size_t(e - s));
        return;
    }
    const LuaPatternMatcher::Capture& capture = matcher.CaptureAt(i);
    // The pattern opened this capture and never closed it, as "(a" does.
    if (capture.len == LuaPatternMatcher::Unfinished)
        luaL_error(L, "unfinished capture");
    // A position capture "()" gives a number counted from 1: at offset 3 of the subject it pushes
    // 4.
    if (capture.len == LuaPatternMatcher::Position)
        lua_pushinteger(L, lua_Integer(capture.init - matcher.SubjectBegin() + 1));
    else
        lua_pushlstring(L, capture.init, size_t(capture.len));
}

// With s null, a match without captures pushes nothing.
int PushCaptures(lua_State* L, const LuaPatternMatcher& matcher, const char* s, const char* e) {
    const int count = matcher.Level() == 0 && s ? 1 : matcher.Level();
    // A pattern can have more captures than the stack slots Lua guarantees to a C function.
    luaL_checkstack(L, count, "too many captures");
    for (int i = 0; i < count; ++i)
        PushCapture(L, matcher, i, s, e);
    return count;
}

bool HasSpecials(const char* pattern, size_t length) {
    // strchr also finds the terminating zero of the list, so without the first test a zero byte in
    // the pattern would count as special.
    for (size_t i = 0; i < length; ++i)
        if (pattern[i] != '\0' && std::strchr(PATTERN_SPECIALS, pattern[i]))
            return true;
    return false;
}

int FindOrMatch(lua_State* L, bool find) {
    size_t length = 0;
    size_t patternLength = 0;
    const char* subject = luaL_checklstring(L, 1, &length);
    const char* pattern = luaL_checklstring(L, 2, &patternLength);
    size_t init = RelativePosition(luaL_optinteger(L, 3, 1), length);
    if (init < 1) {
        init = 1;
    } else if (init > length + 1) {
        // A start just past the last character, length + 1, is still allowed, since an empty match
        // can be found there.
        lua_pushnil(L);
        return 1;
    }
    const char* start = subject + init - 1;
    if (find && (lua_toboolean(L, 4) || !HasSpecials(pattern, patternLength))) {
        LuaPatternMatcher matcher(subject, length, pattern, patternLength, LuaScriptWatch::Overdue);
        const char* found = matcher.FindPlain(start);
        if (matcher.Stopped())
            return RaiseMatcherFault(L, matcher);
        if (!found) {
            lua_pushnil(L);
            return 1;
        }
        // Both positions count from 1 and the end is inclusive: "ll" in "hello" is found at offset
        // 2, giving 3 and 2 + 2 = 4.
        lua_pushinteger(L, lua_Integer(found - subject + 1));
        lua_pushinteger(L, lua_Integer(found - subject + patternLength));
        return 2;
    }
    // Reading the first character is fine for an empty pattern too, as Lua ends its strings with a
    // zero. The "^" is taken off here and the loop below then runs only once.
    const bool anchor = *pattern == '^';
    if (anchor) {
        ++pattern;
        --patternLength;
    }
    LuaPatternMatcher matcher(subject, length, pattern, patternLength, LuaScriptWatch::Overdue);
    // The end of the subject is tried as well, so that patterns matching nothing can succeed
    // there: a subject of length 2 is tried at offsets 0, 1 and 2.
    do {
        if (const char* end = matcher.MatchAt(start)) {
            if (!find)
                return PushCaptures(L, matcher, start, end);
            // "l+" in "hello" matches from offset 2 up to, not including, 4, which gives 3 and 4.
            // The captures follow; the null start keeps the whole match from being added to them.
            lua_pushinteger(L, lua_Integer(start - subject + 1));
            lua_pushinteger(L, lua_Integer(end - subject));
            return PushCaptures(L, matcher, nullptr, nullptr) + 2;
        }
        if (matcher.Error() || matcher.Stopped())
            return RaiseMatcherFault(L, matcher);
    } while (start++ < subject + length && !anchor);
    lua_pushnil(L);
    return 1;
}

int l_find(lua_State* L) {
    return FindOrMatch(L, true);
}

int l_match(lua_State* L) {
    return FindOrMatch(L, false);
}

// Upvalues: the subject, the pattern and the position to go on from.
int l_gmatch_step(lua_State* L) {
    size_t length = 0;
    size_t patternLength = 0;
    const char* subject = lua_tolstring(L, lua_upvalueindex(1), &length);
    const char* pattern = lua_tolstring(L, lua_upvalueindex(2), &patternLength);
    LuaPatternMatcher matcher(subject, length, pattern, patternLength, LuaScriptWatch::Overdue);
    // After an empty match at the end, the stored position is length + 1, so the loop does not run
    // and the iteration ends. For "ab" and "x*" the stored positions are 1, 2 and 3.
    for (const char* start = subject + size_t(lua_tointeger(L, lua_upvalueindex(3)));
         start <= subject + length; ++start) {
        if (const char* end = matcher.MatchAt(start)) {
            // An empty match moves on by one, or it would be found again.
            lua_pushinteger(L, lua_Integer(end - subject) + (end == start ? 1 : 0));
            lua_replace(L, lua_upvalueindex(3));
            return PushCaptures(L, matcher, start, end);
        }
        if (matcher.Error() || matcher.Stopped())
            return RaiseMatcherFault(L, matcher);
    }
    return 0;
}

int l_gmatch(lua_State* L) {
    // The checks also turn number arguments into strings in place, so the upvalues hold strings
    // and the pointers the step takes from them stay valid while it runs.
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, l_gmatch_step, 3);
    return 1;
}

// The replacement string with "%0" .. "%9" and "%%" expanded.
void AddReplacement(lua_State* L, luaL_Buffer* buffer, const LuaPatternMatcher& matcher, const char* s,
                    const char* e) {
    size_t length = 0;
    const char* text = lua_tolstring(L, 3, &length);
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != '%') {
            luaL_addchar(buffer, text[i]);
            continue;
        }
        // For a "%" at the end of the text this reads the terminating zero, which ends in the
        // error below.
        ++i;
        const char c = text[i];
        if (c < '0' || c > '9') {
            if (c != '%')
                luaL_error(L, "invalid use of '%%' in replacement string");
            luaL_addchar(buffer, c);
        } else if (c == '0') {
            luaL_addlstring(buffer, s, size_t(e - s));
        } else {
            // "%1" is capture 0, so it gives the whole match when the pattern has no captures.
            PushCapture(L, matcher, c - '1', s, e);
            luaL_addvalue(buffer);
        }
    }
}

// Appends what replaces one match. The buffer may keep a value of its own on the stack, so the
// replacement is addressed by its fixed index 3, and each branch must leave the stack as it found
// it.
void AddValue(lua_State* L, luaL_Buffer* buffer, const LuaPatternMatcher& matcher, const char* s,
              const char* e, int replacementType) {
    if (replacementType == LUA_TFUNCTION) {
        lua_pushvalue(L, 3);
        const int count = PushCaptures(L, matcher, s, e);
        lua_call(L, count, 1);
    } else if (replacementType == LUA_TTABLE) {
        // The key is the first capture, or the whole match if there are none; the lookup honours
        // __index.
        PushCapture(L, matcher, 0, s, e);
        lua_gettable(L, 3);
    } else {
        AddReplacement(L, buffer, matcher, s, e);
        return;
    }
    // A false or nil result keeps the matched text, though l_gsub still counts it as a
    // replacement.
    if (!lua_toboolean(L, -1)) {
        lua_pop(L, 1);
        lua_pushlstring(L, s, size_t(e - s));
    } else if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    luaL_addvalue(buffer);
}

int l_gsub(lua_State* L) {
    size_t length = 0;
    size_t patternLength = 0;
    const char* source = luaL_checklstring(L, 1, &length);
    const char* pattern = luaL_checklstring(L, 2, &patternLength);
    const int replacementType = lua_type(L, 3);
    // The default is one match for each character and one at the end, the most there can be.
    const size_t maxReplacements = size_t(luaL_optinteger(L, 4, lua_Integer(length + 1)));
    luaL_argcheck(L,
                  replacementType == LUA_TNUMBER || replacementType == LUA_TSTRING ||
                      replacementType == LUA_TFUNCTION || replacementType == LUA_TTABLE,
                  3, "string/function/table expected");
    const bool anchor = *pattern == '^';
    if (anchor) {
        ++pattern;
        --patternLength;
    }
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    LuaPatternMatcher matcher(source, length, pattern, patternLength, LuaScriptWatch::Overdue);
    const char* end = source + length;
    size_t replacements = 0;
    while (replacements < maxReplacements) {
        const char* e = matcher.MatchAt(source);
        if (matcher.Error() || matcher.Stopped())
            return RaiseMatcherFault(L, matcher);
        if (e) {
            ++replacements;
            AddValue(L, &buffer, matcher, source, e, replacementType);
        }
        // An empty match is followed by copying one character, so the loop always moves on.
        // Replacing "" by "-" in "ab" gives "-a-b-" and 3 replacements, the last one at the end,
        // where the loop breaks.
        if (e && e > source)
            source = e;
        else if (source < end)
            luaL_addchar(&buffer, *source++);
        else
            break;
        if (anchor)
            break;
    }
    // Adds what is left of the source after the limit was reached or an anchored pattern had its
    // single try.
    luaL_addlstring(&buffer, source, size_t(end - source));
    luaL_pushresult(&buffer);
    lua_pushinteger(L, lua_Integer(replacements));
    return 2;
}

} // namespace

// Expects the string table on top of the stack and overwrites its four entries.
void LuaStringPatterns::Install(lua_State* L) {
    const luaL_Reg functions[] = {
        {"find", l_find}, {"match", l_match}, {"gmatch", l_gmatch}, {"gsub", l_gsub}, {nullptr, nullptr},
    };
    luaL_setfuncs(L, functions, 0);
}
