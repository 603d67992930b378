#pragma once

// The window's input for this ImGui in the order it came, whatever the frame
// rate. This ImGui keeps keys and mouse buttons as state that it reads at the
// start of each frame, and takes a frame's typed characters before its key
// presses: at a few frames a second a key pressed and let go between two
// frames would never show as pressed, a key typed in the frame of the click
// that gave a field the keyboard would reach no field, and a Backspace typed
// between two letters would act after both. So, within one UI frame:
// - a key changes once (down or up); its later changes wait;
// - text and presses of the keys a text field acts on (editing and moving
//   keys, Ctrl, Alt and the GUI key, Ctrl's shortcuts) keep their order:
//   one of them after the other waits for the next frame;
// - a modifier (Ctrl, Shift, Alt, the GUI key) changes only before the
//   frame's first press of another key, and keys and text behind a waiting
//   modifier wait too: ImGui takes every key pressed in a frame, and every
//   character typed in it, with the modifiers as they are at the frame's
//   start, so a chord reaches it whole within one frame, its modifier held;
// - keys and text after a mouse button went down wait, and so does a mouse
//   button behind waiting keys or text.
// Waiting input is handed on, oldest first, as frames begin; nothing is
// dropped but a held key's repeats behind a waiting change of that key.
// Main thread only.

#include <SDL.h>

#include <deque>
#include <functional>
#include <set>

namespace CvGui {

class InputTrickle {
public:
    using Pass = std::function<void(const SDL_Event&)>;

    // An event from the window: answers whether it goes to ImGui now. One
    // that must wait is kept and answered false.
    bool Take(const SDL_Event& event);
    // Right before ImGui's frame begins: hands the waiting events whose turn
    // has come to `pass`, oldest first.
    void ReleaseWaiting(const Pass& pass);
    // Right after ImGui's frame began: what was handed on since was not seen
    // yet.
    void FrameBegan();

private:
    // Whether the event must wait behind what was handed on since the frame
    // began and behind `earlier`, the events still waiting before it.
    bool MustWait(const SDL_Event& event, const std::deque<SDL_Event>& earlier) const;
    // Counts an event handed on.
    void Note(const SDL_Event& event);

    std::set<SDL_Scancode> m_changed;
    bool m_editingPressed = false;
    bool m_keyPressed = false;
    bool m_textPassed = false;
    bool m_mousePressed = false;
    std::deque<SDL_Event> m_waiting;
};

} // namespace CvGui
