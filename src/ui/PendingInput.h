#pragma once

// The window's input that waits for a later UI frame (see InputTrickle.h for
// why and when), oldest first, in bounded memory. What waits is merged only
// where ImGui makes the same of it: typed text waiting in a row is one piece,
// a Backspace right after waiting text takes that text's last character, a
// waiting move gives way to a later one, taps of one key that follow one
// another with nothing between are one entry with a count, and the changes
// of a key no text field would act on beyond a press and a release cancel in
// pairs (a modifier's only with no press a field acts on nor click between). At the bound the changes of such
// a key or of a mouse button cancel in pairs, or, failing that, the oldest entry goes a frame early: no press
// of a key a text field acts on is ever dropped. Main thread only.

#include <SDL.h>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace CvGui {

// An input event as the waiting rules sort it.
struct InputItem {
    enum class Kind { Key, Repeat, Text, Button, Pointer, Other };
    SDL_Event event{};
    Kind kind = Kind::Other;
    // A press of a key that a text field acts on; `editing` where one may
    // hold the keyboard. Elsewhere such a press may still mean something to
    // a script (Escape, say): its taps are kept, but nothing waits for them.
    bool fieldKey = false, editing = false;
    // A change of Ctrl, Shift, Alt or the GUI key; of one of them with which
    // a text field drops typed text (all but Shift).
    bool modifier = false, textModifier = false;
    // Whether typed text keeps its order with it.
    bool ordersText = false;
};

class PendingInput {
public:
    // The most entries the queue holds.
    static constexpr size_t Capacity = 512;

    // A waiting event; typed text waiting in a row is one entry, `text`.
    struct Entry {
        InputItem item;
        std::string text;
        // The places among the events taken of its first and last change.
        Uint64 order = 0, last = 0;
        // Changes of the same key that follow this one, each the other way:
        // taps merged into it.
        int more = 0;
        // The presses' `editing` and `fieldKey` among those taps.
        bool tapEditing = false, tapFieldKey = false;
        // How many presses a field acts on and mouse button changes came
        // to wait before it.
        Uint64 shortcutsBefore = 0;
        // The entry before it of the same key or button, or -1.
        int previous = -1;
        bool dropped = false;
    };
    // The waiting changes of one key or button.
    struct Chain {
        int count = 0;
        int last = -1;
        // Of them, presses of a key a text field acts on.
        int fieldKeys = 0;
    };
    // What waits, counted by what later events wait behind.
    struct Held {
        std::array<Chain, SDL_NUM_SCANCODES> keys{};
        std::array<Chain, 256> buttons{};
        int text = 0, buttonChanges = 0, mouse = 0, editing = 0, modifiers = 0, textModifiers = 0;
    };

    // How many entries wait.
    size_t Size() const { return m_live; }
    // What waits; during `Rebuild`, what waits before the entry visited.
    const Held& Waiting() const { return m_held; }

    // Merges an event that must wait into what waits, where ImGui makes the
    // same of it; true when it merged.
    bool Merge(const InputItem& item, Uint64 order);
    // A Backspace that must wait: takes the last character of the typed
    // text waiting, when nothing text keeps its order with came after it;
    // false when there is none.
    bool EraseTypedCharacter();
    // Whether the queue is full.
    bool Full() const { return m_live >= Capacity; }
    // At the bound: cancels the event against the waiting change before it
    // of its key or button (true: the event is spent), or else two changes
    // of the key or button with most waiting (false); neither for a key a
    // text field acts on. Nothing when neither can (nullopt).
    std::optional<bool> CancelPair(const InputItem& item);
    // At the bound, failing that: takes the oldest entry's first change out
    // of the queue.
    Entry TakeOldest();
    // Appends an event that must wait.
    void Append(const InputItem& item, Uint64 order);

    // Visits the entries oldest first; `visit` sorts an entry again and
    // answers whether its first change is handed on now. An entry with
    // merged taps stays with its next change, visited again.
    using Visit = std::function<bool(Entry&)>;
    void Rebuild(const Visit& visit);

private:
    void Keep(Entry entry);
    void Drop(int index);
    Chain* ChainOf(const InputItem& item, Held& held) const;
    // Moves an entry to its next change; false when it had none.
    static bool Advance(Entry& entry);
    static void Count(const InputItem& item, Held& held, int by);

    std::vector<Entry> m_waiting;
    size_t m_live = 0;
    Held m_held;
    // The last text and mouse entries, and whether something text keeps its
    // order with came after that text: where typed text and moves merge.
    // How many presses a field acts on and mouse button changes came to
    // wait: a modifier's changes cancel only with none of them between.
    Uint64 m_shortcuts = 0;
    int m_lastText = -1;
    int m_lastMouse = -1;
    bool m_textBarrier = false;
};

} // namespace CvGui
