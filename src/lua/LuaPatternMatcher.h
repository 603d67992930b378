#pragma once

#include <cstddef>

// The string library's pattern matching with its work counted: every few
// thousand steps it asks whether to go on, so a pattern that backtracks
// without end is stopped like a runaway loop (one C call that counts no
// Lua instruction otherwise). Results are the standard library's.
//
// Holds pointers into the subject and pattern, which outlive it; trivially
// destructible, so a Lua error may unwind past it. Any thread.
class LuaPatternMatcher {
public:
    static constexpr int MaxCaptures = 32;
    static constexpr ptrdiff_t Unfinished = -1;
    static constexpr ptrdiff_t Position = -2;
    // Asked every few thousand steps; true stops the match.
    using Overdue = bool (*)();

    struct Capture {
        const char* init;
        ptrdiff_t len; // a length, Unfinished or Position
    };

    // The pattern without its anchor; the caller handles a leading "^".
    LuaPatternMatcher(const char* subject, size_t subjectLength, const char* pattern, size_t patternLength,
                      Overdue overdue);

    // The end of a match starting at s, or null. After an error or a stop it
    // answers null and Error() or Stopped() says so; the captures are those
    // of the last match.
    const char* MatchAt(const char* s);
    // A plain search from s: the first occurrence of the whole pattern, or null.
    const char* FindPlain(const char* s);

    const char* Error() const { return m_error[0] ? m_error : nullptr; }
    bool Stopped() const { return m_stopped; }
    int Level() const { return m_level; }
    const Capture& CaptureAt(int i) const { return m_capture[i]; }
    const char* SubjectBegin() const { return m_srcInit; }
    const char* SubjectEnd() const { return m_srcEnd; }

private:
    struct Abort {};

    const char* Match(const char* s, const char* p);
    const char* MaxExpand(const char* s, const char* p, const char* ep);
    const char* MinExpand(const char* s, const char* p, const char* ep);
    const char* StartCapture(const char* s, const char* p, ptrdiff_t what);
    const char* EndCapture(const char* s, const char* p);
    const char* MatchBalance(const char* s, const char* p);
    const char* MatchCapture(const char* s, int l);
    const char* ClassEnd(const char* p);
    bool SingleMatch(const char* s, const char* p, const char* ep);
    void Step(size_t work);
    [[noreturn]] void Fail(const char* message, int index = 0);

    const char* m_srcInit;
    const char* m_srcEnd;
    const char* m_pattern;
    const char* m_patternEnd;
    Overdue m_overdue;
    size_t m_steps = 0;
    int m_depth = 0;
    int m_level = 0;
    bool m_stopped = false;
    char m_error[64] = {};
    Capture m_capture[MaxCaptures] = {};
};
