#pragma once

// Key events for this ImGui, at most one change of each key per UI frame.
// This ImGui keeps keys as a state array that it reads at the start of each
// frame: a key pressed and let go between two frames would never show as
// pressed (a quick Escape at a few frames a second was lost). A key's later
// changes in the same frame wait, in order, for the frames after. Main
// thread only.

#include <SDL.h>

#include <deque>
#include <functional>
#include <set>

namespace CvGui {

class KeyTrickle {
public:
    using Pass = std::function<void(const SDL_Event&)>;

    // An event from the window: answers whether it goes to ImGui now. A key
    // event that must wait (its key changed already since the last frame
    // began, or has events waiting) is kept and answered false; a key's
    // repeat behind a waiting change is dropped.
    bool Take(const SDL_Event& event);
    // Right before ImGui's frame begins: hands the waiting events whose turn
    // has come to `pass`, one change per key, oldest first.
    void ReleaseWaiting(const Pass& pass);
    // Right after ImGui's frame began: the changes since were not seen yet.
    void FrameBegan() { m_changed.clear(); }

private:
    bool IsWaiting(SDL_Scancode key) const;

    std::set<SDL_Scancode> m_changed;
    std::deque<SDL_Event> m_waiting;
};

} // namespace CvGui
