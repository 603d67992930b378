#pragma once

// The window's input for this ImGui in the order it came, whatever the frame
// rate. This ImGui keeps keys and mouse buttons as state that it reads at the
// start of each frame, with one pointer position a frame, and takes a frame's
// typed characters before its key presses: at a few frames a second a key
// pressed and let go between two frames would never show as pressed, a click
// let go just before the pointer moved on would count where the pointer went,
// a key typed in the frame of the click that gave a field the keyboard would
// reach no field, and a Backspace typed between two letters would act after
// both. So, within one UI frame:
// - a key changes once (down or up); its later changes wait;
// - text and presses of the keys a text field acts on (editing and moving
//   keys, Ctrl, Alt and the GUI key, Ctrl's shortcuts) keep their order:
//   one of them after the other waits for the next frame; text waits too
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
// "In the frame" counts by arrival: what waited came before what was taken
// at once since the frame began, and is not held back by it.
// Waiting input is handed on, oldest first, as frames begin. The queue is
// bounded; it merges rather than drops: typed text waiting in a row is one
// piece, a waiting move gives way to a later one, the changes of a typing
// key (one no field acts on) beyond a press and a release cancel in pairs
// (its text goes on its own), and at the bound the changes of one key or
// button cancel in pairs whatever the key, or failing that the oldest event
// goes a frame early. Nothing is dropped but a held
// key's repeats behind a waiting change of that key (this ImGui makes its own
// repeats). Main thread only.

#include <SDL.h>

#include <array>
#include <bitset>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace CvGui {

class InputTrickle {
public:
    using Pass = std::function<void(const SDL_Event&)>;

    // The most events the queue holds.
    static constexpr size_t Capacity = 512;

    // An event from the window: handed to `pass` now, unless it must wait.
    void Take(const SDL_Event& event, const Pass& pass);
    // Right before ImGui's frame begins: hands the waiting events whose turn
    // has come to `pass`, oldest first.
    void ReleaseWaiting(const Pass& pass);
    // Right after ImGui's frame began: what was handed on since was not seen
    // yet.
    void FrameBegan();

    // How many events wait.
    size_t Waiting() const { return m_live; }
    // Where the events handed on left the pointer, in the window's pixels;
    // nothing before the first and once it left the window.
    std::optional<SDL_Point> Pointer() const { return m_pointer; }
    // Whether the events handed on left that mouse button (SDL's number) down.
    bool ButtonDown(Uint8 button) const { return m_buttonsDown[button]; }

private:
    // A waiting event; typed text waiting in a row is one entry, `text`.
    struct Entry {
        SDL_Event event;
        std::string text;
        // Its place among the events taken.
        Uint64 order = 0;
        // The entry before it of the same key or button, or -1.
        int previous = -1;
        bool dropped = false;
    };
    // The waiting changes of one key or button.
    struct Chain {
        int count = 0;
        int last = -1;
    };
    // What waits, counted by what later events wait behind.
    struct Held {
        std::array<Chain, SDL_NUM_SCANCODES> keys{};
        std::array<Chain, 256> buttons{};
        int text = 0, buttonChanges = 0, mouse = 0, editing = 0, modifiers = 0, textModifiers = 0;
    };

    // Whether the event must wait behind what was handed on since the frame
    // began and behind `earlier`, the events still waiting before it.
    // `order` is its place among the events taken.
    bool MustWait(const SDL_Event& event, Uint64 order, const Held& earlier) const;
    // Counts an event handed on.
    void Note(const SDL_Event& event, Uint64 order);
    // Hands an entry on, its text in pieces an event holds.
    void PassEntry(const Entry& entry, const Pass& pass);
    // Keeps an event that must wait, merged where it can be.
    void Keep(const SDL_Event& event, Uint64 order, const Pass& pass);
    // Appends an entry to the queue and to what waits.
    void Append(Entry entry);
    // Takes a waiting entry out of the queue.
    void Drop(int index);
    // The chain of the key or button the event changes, if any.
    Chain* ChainOf(const SDL_Event& event, Held& held) const;
    // Makes room for one more entry, merging or, failing that, handing the
    // oldest on early; false when the event merged into what waits already.
    bool MakeRoom(const SDL_Event& event, const Pass& pass);
    // Rebuilds the queue without its dropped entries, handing on to `pass`,
    // when given, those whose turn has come.
    void Rebuild(const Pass* pass);
    // Adds an event to what waits, or (by -1) takes it out.
    static void Count(const SDL_Event& event, Held& held, int by);

    // What was handed on since the frame began.
    std::bitset<SDL_NUM_SCANCODES> m_changed;
    std::bitset<256> m_buttonsChanged;
    // The places among the events of the frame's first editing press, press
    // of another key than a modifier, text and mouse button press.
    struct Firsts {
        std::optional<Uint64> editingPress, keyPress, text, mousePress;
    } m_first;
    std::optional<SDL_Point> m_pinned;

    // Where the events handed on left the pointer and buttons.
    std::optional<SDL_Point> m_pointer;
    std::bitset<256> m_buttonsDown;

    Uint64 m_taken = 0;
    std::vector<Entry> m_waiting;
    size_t m_live = 0;
    Held m_held;
    // The last text and mouse entries, and whether something text keeps its
    // order with came after that text: where typed text and moves merge.
    int m_lastText = -1;
    int m_lastMouse = -1;
    bool m_textBarrier = false;
};

} // namespace CvGui
