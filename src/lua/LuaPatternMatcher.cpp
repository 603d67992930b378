/*
 * Matches one Lua pattern against one subject by recursive backtracking. MatchAt resets the
 * captures and nesting, then Match walks the pattern item by item, handing repeats and groups to
 * helpers that call Match again for the rest of the pattern, so a non-null result from them means
 * that everything after the item matched too. Errors and stops leave by throwing Abort, which
 * MatchAt and FindPlain turn into null. The step count carries over between calls on the same
 * matcher, so a search that tries many start positions adds up to one total.
 */
#include "lua/LuaPatternMatcher.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

constexpr char ESCAPE = '%';
// Nesting of the matcher's own calls, as deep as the standard library allows.
constexpr int kMaxMatchDepth = 200;
// Steps between two questions whether to go on: well under a millisecond.
constexpr size_t kStepsBetweenChecks = 1 << 16;

int Byte(const char* p) {
    return static_cast<unsigned char>(*p);
}

bool MatchClass(int c, int cl) {
    bool result;
    switch (std::tolower(cl)) {
    case 'a':
        result = std::isalpha(c);
        break;
    case 'c':
        result = std::iscntrl(c);
        break;
    case 'd':
        result = std::isdigit(c);
        break;
    case 'g':
        result = std::isgraph(c);
        break;
    case 'l':
        result = std::islower(c);
        break;
    case 'p':
        result = std::ispunct(c);
        break;
    case 's':
        result = std::isspace(c);
        break;
    case 'u':
        result = std::isupper(c);
        break;
    case 'w':
        result = std::isalnum(c);
        break;
    case 'x':
        result = std::isxdigit(c);
        break;
    case 'z':
        result = c == 0;
        break;
    // Returns directly because the last line would invert the result: in "%." the dot is not a
    // lowercase letter, so a correct match would come out false.
    default:
        return cl == c;
    }
    return std::islower(cl) ? result : !result;
}

// p at "[", ec at the closing "]".
bool MatchBracketClass(int c, const char* p, const char* ec) {
    bool in = true;
    if (*(p + 1) == '^') {
        in = false;
        ++p;
    }
    while (++p < ec) {
        if (*p == ESCAPE) {
            ++p;
            if (MatchClass(c, Byte(p)))
                return in;
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            // Moves to the range's upper end, so p - 2 is its lower end. In "[a-]" the test p + 2
            // < ec fails at "a", and the "-" counts as a plain character.
            p += 2;
            if (Byte(p - 2) <= c && c <= Byte(p))
                return in;
        } else if (Byte(p) == c) {
            return in;
        }
    }
    return !in;
}

} // namespace

LuaPatternMatcher::LuaPatternMatcher(const char* subject, size_t subjectLength, const char* pattern,
                                     size_t patternLength, Overdue overdue)
    : m_srcInit(subject), m_srcEnd(subject + subjectLength), m_pattern(pattern),
      m_patternEnd(pattern + patternLength), m_overdue(overdue) {}

const char* LuaPatternMatcher::MatchAt(const char* s) {
    if (Error() || m_stopped)
        return nullptr;
    m_level = 0;
    m_depth = 0;
    try {
        Step(1);
        return Match(s, m_pattern);
    } catch (const Abort&) {
        return nullptr;
    }
}

const char* LuaPatternMatcher::FindPlain(const char* s) {
    const size_t length = size_t(m_patternEnd - m_pattern);
    if (length == 0)
        return s;
    try {
        for (; size_t(m_srcEnd - s) >= length; ++s) {
            // Searches just the positions where the whole pattern still fits: 10 bytes left and a
            // pattern of 3 give 8 candidates.
            const void* first = std::memchr(s, *m_pattern, size_t(m_srcEnd - s) - length + 1);
            if (!first)
                return nullptr;
            s = static_cast<const char*>(first);
            Step(length);
            if (std::memcmp(s, m_pattern, length) == 0)
                return s;
        }
    } catch (const Abort&) {
    }
    return nullptr;
}

void LuaPatternMatcher::Step(size_t work) {
    const size_t before = m_steps;
    m_steps += work;
    // Asks when the count passes a multiple of 65536 rather than when it equals one, as work may
    // be more than one step: 65530 plus 10 changes the quotient from 0 to 1.
    if (before / kStepsBetweenChecks != m_steps / kStepsBetweenChecks && m_overdue && m_overdue()) {
        m_stopped = true;
        throw Abort{};
    }
}

void LuaPatternMatcher::Fail(const char* message, int index) {
    std::snprintf(m_error, sizeof(m_error), message, index);
    throw Abort{};
}

const char* LuaPatternMatcher::ClassEnd(const char* p) {
    switch (*p++) {
    case ESCAPE:
        if (p == m_patternEnd)
            Fail("malformed pattern (ends with '%%')");
        return p + 1;
    case '[':
        if (*p == '^')
            ++p;
        // Takes one character before looking for "]", so a "]" right after "[" or "[^" belongs to
        // the set: "[]]" ends at its second closing bracket.
        do {
            if (p == m_patternEnd)
                Fail("malformed pattern (missing ']')");
            if (*(p++) == ESCAPE && p < m_patternEnd)
                ++p;
        } while (*p != ']');
        return p + 1;
    default:
        return p;
    }
}

bool LuaPatternMatcher::SingleMatch(const char* s, const char* p, const char* ep) {
    if (s >= m_srcEnd)
        return false;
    const int c = Byte(s);
    switch (*p) {
    case '.':
        return true;
    case ESCAPE:
        return MatchClass(c, Byte(p + 1));
    case '[':
        return MatchBracketClass(c, p, ep - 1);
    default:
        return Byte(p) == c;
    }
}

const char* LuaPatternMatcher::MatchBalance(const char* s, const char* p) {
    if (p >= m_patternEnd - 1)
        Fail("malformed pattern (missing arguments to '%%b')");
    if (s >= m_srcEnd || *s != *p)
        return nullptr;
    const char open = *p;
    const char close = *(p + 1);
    int depth = 1;
    const char* start = s;
    while (++s < m_srcEnd) {
        // The closing byte is tested first, so equal delimiters end at the next occurrence instead
        // of nesting. For "%b()" on "(a(b)c)" the depth runs 1, 2, 1, 0 and the whole text
        // matches.
        if (*s == close) {
            if (--depth == 0) {
                Step(size_t(s - start));
                return s + 1;
            }
        } else if (*s == open) {
            ++depth;
        }
    }
    Step(size_t(s - start));
    return nullptr;
}

const char* LuaPatternMatcher::MaxExpand(const char* s, const char* p, const char* ep) {
    ptrdiff_t i = 0;
    while (SingleMatch(s + i, p, ep))
        ++i;
    Step(size_t(i));
    // Gives back one repeat at a time until the rest matches: "a*ab" on "aab" first takes both
    // a's, fails, then succeeds with one. The index must be signed, as zero repeats are tried too
    // and the loop ends at -1.
    for (; i >= 0; --i) {
        if (const char* result = Match(s + i, ep + 1))
            return result;
    }
    return nullptr;
}

const char* LuaPatternMatcher::MinExpand(const char* s, const char* p, const char* ep) {
    for (;;) {
        if (const char* result = Match(s, ep + 1))
            return result;
        if (!SingleMatch(s, p, ep))
            return nullptr;
        ++s;
    }
}

const char* LuaPatternMatcher::StartCapture(const char* s, const char* p, ptrdiff_t what) {
    if (m_level >= MaxCaptures)
        Fail("too many captures");
    m_capture[m_level] = Capture{s, what};
    ++m_level;
    const char* result = Match(s, p);
    // Drops the capture so that another alternative finds the level it started from. After a
    // success it stays, as Unfinished if the pattern has no ")" for it.
    if (!result)
        --m_level;
    return result;
}

const char* LuaPatternMatcher::EndCapture(const char* s, const char* p) {
    int l = m_level - 1;
    while (l >= 0 && m_capture[l].len != Unfinished)
        --l;
    if (l < 0)
        Fail("invalid pattern capture");
    m_capture[l].len = s - m_capture[l].init;
    const char* result = Match(s, p);
    // Reopens the group, as backtracking may reach this ")" again at another subject position.
    if (!result)
        m_capture[l].len = Unfinished;
    return result;
}

const char* LuaPatternMatcher::MatchCapture(const char* s, int l) {
    l -= '1';
    if (l < 0 || l >= m_level || m_capture[l].len == Unfinished)
        Fail("invalid capture index %%%d", l + 1);
    const size_t length = size_t(m_capture[l].len);
    Step(length);
    if (size_t(m_srcEnd - s) >= length && std::memcmp(m_capture[l].init, s, length) == 0)
        return s + length;
    return nullptr;
}

const char* LuaPatternMatcher::Match(const char* s, const char* p) {
    // The breaks in the loop lead to the decrement at the end; a plain return from inside it would
    // leave the depth too high for later alternatives.
    if (++m_depth > kMaxMatchDepth)
        Fail("pattern too complex");
    // Tail calls of the pattern's rest loop here instead of nesting.
    for (;;) {
        Step(1);
        if (p == m_patternEnd)
            break;
        if (*p == '(') {
            s = *(p + 1) == ')' ? StartCapture(s, p + 2, Position) : StartCapture(s, p + 1, Unfinished);
            break;
        }
        if (*p == ')') {
            s = EndCapture(s, p + 1);
            break;
        }
        if (*p == '$' && p + 1 == m_patternEnd) {
            s = s == m_srcEnd ? s : nullptr;
            break;
        }
        if (*p == ESCAPE && *(p + 1) == 'b') {
            s = MatchBalance(s, p + 2);
            if (!s)
                break;
            p += 4;
            continue;
        }
        if (*p == ESCAPE && *(p + 1) == 'f') {
            p += 2;
            if (*p != '[')
                Fail("missing '[' after '%%f' in pattern");
            const char* ep = ClassEnd(p);
            // Zero serves as the byte before the subject and the one after it, so "%f[%w]" can
            // match at the very start and "%f[%W]" after a final letter. A frontier consumes
            // nothing: s stays where it is.
            const int previous = s == m_srcInit ? 0 : Byte(s - 1);
            const int current = s < m_srcEnd ? Byte(s) : 0;
            if (!MatchBracketClass(previous, p, ep - 1) && MatchBracketClass(current, p, ep - 1)) {
                p = ep;
                continue;
            }
            s = nullptr;
            break;
        }
        if (*p == ESCAPE && std::isdigit(Byte(p + 1))) {
            s = MatchCapture(s, Byte(p + 1));
            if (!s)
                break;
            p += 2;
            continue;
        }
        const char* ep = ClassEnd(p);
        const bool single = SingleMatch(s, p, ep);
        // ep may equal m_patternEnd here, so the byte after the pattern must be readable and must
        // not be a quantifier; the zero that ends a Lua string meets both.
        if (*ep == '?') {
            const char* result = single ? Match(s + 1, ep + 1) : nullptr;
            if (result) {
                s = result;
                break;
            }
            p = ep + 1;
            continue;
        }
        if (*ep == '+') {
            s = single ? MaxExpand(s + 1, p, ep) : nullptr;
            break;
        }
        if (*ep == '*') {
            s = MaxExpand(s, p, ep);
            break;
        }
        if (*ep == '-') {
            s = MinExpand(s, p, ep);
            break;
        }
        if (!single) {
            s = nullptr;
            break;
        }
        ++s;
        p = ep;
    }
    --m_depth;
    return s;
}
