#pragma once

// The window's input for this ImGui in the order it came, whatever the frame
// rate. This ImGui keeps keys and mouse buttons as state that it reads at the
// start of each frame, with one pointer position and one state of each
// modifier a frame, and takes a frame's typed characters before its key
// presses: at a few frames a second a key pressed and let go between two
// frames would never show as pressed, a click let go just before the pointer
// moved on would count where the pointer went, a key typed in the frame of
// the click that gave a field the keyboard would reach no field, and a
// Backspace typed between two letters would act after both. So, within one
// UI frame:
// - a key changes once (down or up); its later changes wait;
// - text and presses of the keys a text field acts on (editing and moving
//   keys, Ctrl, Alt and the GUI key, Ctrl's shortcuts) keep their order:
//   one of them after the other waits for the next frame, as ImGui takes a
//   frame's text first and then its presses in an order of its own, and
//   modifiers wait behind waiting editing presses; text waits too
//   behind a waiting change of Ctrl, Alt or the GUI key, with which ImGui
//   would drop it;
// - a modifier (Ctrl, Shift, Alt, the GUI key) changes only before the
//   frame's first press of another key, and modifiers and editing presses
//   behind a waiting modifier wait too, as do all keys behind a waiting
//   Ctrl, Alt or GUI key: ImGui takes every key pressed in a frame with the
//   modifiers as they are at the frame's start, so a chord reaches it whole
//   within one frame, its modifier held (a typing key's press needs no
//   Shift: its text holds it);
// - a mouse button changes once, and the pointer stays where the frame's
//   first button change was made: a later change of a button, or a move,
//   elsewhere waits; mouse events keep their order;
// - a click waits only behind the keys that concern it: text, editing
//   presses and modifiers, waiting or handed on in the frame; keys and text
//   after a mouse button went down wait.
// Keys are editing keys only while a text field may hold the keyboard: one
// held it at the last frame's end, or a click waits or went on this frame.
// Elsewhere nothing waits behind their presses, Ctrl's shortcuts are typing
// keys, and the other editing keys (Escape, say) keep every tap for the
// scripts: with Ctrl held at the main menu, clicks and keys don't queue
// behind what was typed.
// "In the frame" counts by arrival: what waited came before what was taken
// at once since the frame began, and is not held back by it.
// Waiting input is handed on, oldest first, as frames begin; PendingInput
// keeps it, merged where ImGui makes the same of it. A Backspace whose press
// merged into waiting text is spent with its release; a repeat of it is a
// press again, as a held key's would be. Nothing else is dropped but a held
// key's repeats behind a waiting change of that key (this ImGui makes its
// own repeats). Main thread only.

#include "ui/PendingInput.h"

#include <SDL.h>

#include <bitset>
#include <cstddef>
#include <functional>
#include <optional>

namespace CvGui {

class InputTrickle {
public:
    using Pass = std::function<void(const SDL_Event&)>;

    // The most events the queue holds.
    static constexpr size_t Capacity = PendingInput::Capacity;

    // Whether a text field of ImGui's current context holds the keyboard
    // now: after a frame, the one that frame drew active.
    static bool ImGuiFieldHasKeyboard();

    // Whether a text field held the keyboard at the last frame's end: set
    // before events are taken and before the waiting ones are handed on. A
    // field may until told otherwise.
    void SetFieldHasKeyboard(bool has) { m_fieldHasKeyboard = has; }
    // An event from the window: handed to `pass` now, unless it must wait.
    void Take(const SDL_Event& event, const Pass& pass);
    // Right before ImGui's frame begins: hands the waiting events whose turn
    // has come to `pass`, oldest first.
    void ReleaseWaiting(const Pass& pass);
    // Right after ImGui's frame began: what was handed on since was not seen
    // yet.
    void FrameBegan();

    // How many events wait.
    size_t Waiting() const { return m_queue.Size(); }
    // Where the events handed on left the pointer, in the window's pixels;
    // nothing before the first and once it left the window.
    std::optional<SDL_Point> Pointer() const { return m_pointer; }
    // Whether the events handed on left that mouse button (SDL's number) down.
    bool ButtonDown(Uint8 button) const { return m_buttonsDown[button]; }

private:
    using Entry = PendingInput::Entry;

    // Sorts an event as the rules below see it now.
    InputItem Sort(const SDL_Event& event) const;
    // Whether the event must wait behind what was handed on since the frame
    // began and behind `earlier`, the events still waiting before it.
    // `order` is its place among the events taken.
    bool MustWait(const InputItem& item, Uint64 order, const PendingInput::Held& earlier) const;
    // Counts an event handed on.
    void Note(const InputItem& item, Uint64 order);
    // Hands an entry on, its text in pieces an event holds.
    void PassEntry(const Entry& entry, const Pass& pass);
    // Keeps an event that must wait, merged where it can be, handing the
    // oldest on early when the queue is full and nothing merges.
    void Keep(const InputItem& item, Uint64 order, const Pass& pass);

    PendingInput m_queue;
    bool m_fieldHasKeyboard = true;
    // Keys whose press merged into waiting text, until their release.
    std::bitset<SDL_NUM_SCANCODES> m_spent;

    // What was handed on since the frame began.
    std::bitset<SDL_NUM_SCANCODES> m_changed;
    std::bitset<256> m_buttonsChanged;
    // The places among the events of the frame's first editing press, one
    // of a key a field acts on rather than a modifier, press of another key
    // than a modifier, text and mouse button press.
    struct Firsts {
        std::optional<Uint64> editingPress, fieldKeyPress, keyPress, text, mousePress;
    } m_first;
    std::optional<SDL_Point> m_pinned;

    // Where the events handed on left the pointer and buttons.
    std::optional<SDL_Point> m_pointer;
    std::bitset<256> m_buttonsDown;

    Uint64 m_taken = 0;
};

} // namespace CvGui
