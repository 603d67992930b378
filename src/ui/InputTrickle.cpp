#include "ui/InputTrickle.h"

#include <algorithm>
#include <cstring>

#include "core/Utf8.h"

namespace CvGui {

namespace {

enum class Kind { Key, Repeat, Text, Button, Pointer, Other };

Kind KindOf(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (event.key.keysym.scancode < 0 || event.key.keysym.scancode >= SDL_NUM_SCANCODES)
            return Kind::Other;
        return event.key.repeat ? Kind::Repeat : Kind::Key;
    case SDL_TEXTINPUT:
        return Kind::Text;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return Kind::Button;
    case SDL_MOUSEMOTION:
        return Kind::Pointer;
    case SDL_WINDOWEVENT:
        return event.window.event == SDL_WINDOWEVENT_LEAVE ? Kind::Pointer : Kind::Other;
    default:
        return Kind::Other;
    }
}

// Where a mouse event leaves the pointer; nothing when it left the window.
std::optional<SDL_Point> PointOf(const SDL_Event& event) {
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return SDL_Point{event.button.x, event.button.y};
    case SDL_MOUSEMOTION:
        return SDL_Point{event.motion.x, event.motion.y};
    default:
        return std::nullopt;
    }
}

// A press of a key that a text field acts on, rather than one that types:
// editing and moving keys, the modifiers that turn typing into shortcuts,
// and Ctrl's shortcuts (select all, copy, paste, cut, undo, redo). Shift and
// Space are typing; a field acts on no key's release.
bool IsEditingPress(const SDL_Event& event) {
    if (event.type != SDL_KEYDOWN || event.key.repeat)
        return false;
    switch (event.key.keysym.scancode) {
    case SDL_SCANCODE_TAB:
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_PAGEUP:
    case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_HOME:
    case SDL_SCANCODE_END:
    case SDL_SCANCODE_INSERT:
    case SDL_SCANCODE_DELETE:
    case SDL_SCANCODE_BACKSPACE:
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_KP_ENTER:
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_LGUI:
    case SDL_SCANCODE_RGUI:
        return true;
    case SDL_SCANCODE_A:
    case SDL_SCANCODE_C:
    case SDL_SCANCODE_V:
    case SDL_SCANCODE_X:
    case SDL_SCANCODE_Y:
    case SDL_SCANCODE_Z:
        return (event.key.keysym.mod & KMOD_CTRL) != 0;
    default:
        return false;
    }
}

// Ctrl, Shift, Alt or the GUI key, left or right: ImGui reads them once a
// frame, for every key pressed in it.
bool IsModifier(SDL_Scancode key) {
    return key >= SDL_SCANCODE_LCTRL && key <= SDL_SCANCODE_RGUI;
}

// A modifier with which ImGui's text fields drop typed text: all but Shift.
bool IsTextModifier(SDL_Scancode key) {
    return IsModifier(key) && key != SDL_SCANCODE_LSHIFT && key != SDL_SCANCODE_RSHIFT;
}

// Whether typed text keeps its order with the event: text and clicks do,
// and editing presses and changes of a modifier that turns typing into
// shortcuts.
bool OrdersText(const SDL_Event& event) {
    const Kind kind = KindOf(event);
    return kind == Kind::Text || kind == Kind::Button || IsEditingPress(event) ||
           (kind == Kind::Key && IsTextModifier(event.key.keysym.scancode));
}

} // namespace

bool InputTrickle::MustWait(const SDL_Event& event, Uint64 order, const Held& earlier) const {
    // Whether one of the kind went on in this frame before the event came:
    // waiting events came before those taken at once since the frame began.
    const auto after = [order](const std::optional<Uint64>& first) { return first && *first < order; };
    // Whether a mouse event leaves the pointer where the frame's first button
    // change was made, if any.
    const auto atPinned = [this](const std::optional<SDL_Point>& at) {
        return !m_pinned || (at && at->x == m_pinned->x && at->y == m_pinned->y);
    };
    switch (KindOf(event)) {
    case Kind::Key: {
        const SDL_Scancode key = event.key.keysym.scancode;
        return m_changed[key] || earlier.keys[key].count > 0 || after(m_first.mousePress) ||
               earlier.buttonChanges > 0 ||
               (IsEditingPress(event) && (after(m_first.text) || earlier.text > 0)) ||
               (IsModifier(key) && after(m_first.keyPress)) || earlier.textModifiers > 0 ||
               (earlier.modifiers > 0 && (IsModifier(key) || IsEditingPress(event)));
    }
    case Kind::Text:
        return after(m_first.editingPress) || after(m_first.mousePress) || earlier.text > 0 ||
               earlier.buttonChanges > 0 || earlier.editing > 0 || earlier.textModifiers > 0;
    case Kind::Button:
        return m_buttonsChanged[event.button.button] || earlier.mouse > 0 || !atPinned(PointOf(event)) ||
               after(m_first.text) || after(m_first.editingPress) || earlier.text > 0 ||
               earlier.editing > 0 || earlier.modifiers > 0;
    case Kind::Pointer:
        return earlier.mouse > 0 || !atPinned(PointOf(event));
    case Kind::Repeat:
    case Kind::Other:
        return false;
    }
    return false;
}

void InputTrickle::Note(const SDL_Event& event, Uint64 order) {
    const auto first = [order](std::optional<Uint64>& noted) {
        if (!noted || order < *noted)
            noted = order;
    };
    switch (KindOf(event)) {
    case Kind::Key: {
        const SDL_Scancode key = event.key.keysym.scancode;
        m_changed.set(key);
        if (IsEditingPress(event))
            first(m_first.editingPress);
        if (event.type == SDL_KEYDOWN && !IsModifier(key))
            first(m_first.keyPress);
        break;
    }
    case Kind::Text:
        first(m_first.text);
        break;
    case Kind::Button: {
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        m_buttonsChanged.set(event.button.button);
        m_buttonsDown[event.button.button] = down;
        if (down)
            first(m_first.mousePress);
        m_pointer = PointOf(event);
        if (!m_pinned)
            m_pinned = m_pointer;
        break;
    }
    case Kind::Pointer:
        m_pointer = PointOf(event);
        break;
    case Kind::Repeat:
    case Kind::Other:
        break;
    }
}

InputTrickle::Chain* InputTrickle::ChainOf(const SDL_Event& event, Held& held) const {
    switch (KindOf(event)) {
    case Kind::Key:
        return &held.keys[event.key.keysym.scancode];
    case Kind::Button:
        return &held.buttons[event.button.button];
    default:
        return nullptr;
    }
}

void InputTrickle::Count(const SDL_Event& event, Held& held, int by) {
    switch (KindOf(event)) {
    case Kind::Key: {
        const SDL_Scancode key = event.key.keysym.scancode;
        held.editing += IsEditingPress(event) ? by : 0;
        held.modifiers += IsModifier(key) ? by : 0;
        held.textModifiers += IsTextModifier(key) ? by : 0;
        break;
    }
    case Kind::Text:
        held.text += by;
        break;
    case Kind::Button:
        held.buttonChanges += by;
        held.mouse += by;
        break;
    case Kind::Pointer:
        held.mouse += by;
        break;
    case Kind::Repeat:
    case Kind::Other:
        break;
    }
}

void InputTrickle::Append(Entry entry) {
    const int index = int(m_waiting.size());
    if (Chain* chain = ChainOf(entry.event, m_held)) {
        entry.previous = chain->last;
        chain->last = index;
        ++chain->count;
    }
    Count(entry.event, m_held, 1);
    const Kind kind = KindOf(entry.event);
    if (kind == Kind::Text) {
        m_lastText = index;
        m_textBarrier = false;
    } else if (OrdersText(entry.event)) {
        m_textBarrier = true;
    }
    if (kind == Kind::Button || kind == Kind::Pointer)
        m_lastMouse = index;
    m_waiting.push_back(std::move(entry));
    ++m_live;
}

void InputTrickle::Drop(int index) {
    Entry& entry = m_waiting[size_t(index)];
    entry.dropped = true;
    if (Chain* chain = ChainOf(entry.event, m_held)) {
        if (chain->last == index)
            chain->last = entry.previous;
        --chain->count;
    }
    Count(entry.event, m_held, -1);
    if (m_lastText == index)
        m_lastText = -1;
    if (m_lastMouse == index)
        m_lastMouse = -1;
    --m_live;
}

void InputTrickle::PassEntry(const Entry& entry, const Pass& pass) {
    if (KindOf(entry.event) != Kind::Text) {
        pass(entry.event);
        return;
    }
    // An event holds at most 31 bytes of text; a piece ends before a UTF-8
    // continuation byte, so that no character is split.
    constexpr size_t most = sizeof(entry.event.text.text) - 1;
    SDL_Event piece = entry.event;
    for (size_t start = 0; start < entry.text.size();) {
        const size_t end =
            start + std::max<size_t>(1, Utf8::CutLength(std::string_view(entry.text).substr(start), most));
        std::memset(piece.text.text, 0, sizeof(piece.text.text));
        std::memcpy(piece.text.text, entry.text.data() + start, end - start);
        pass(piece);
        start = end;
    }
}

bool InputTrickle::MakeRoom(const SDL_Event& event, const Pass& pass) {
    // The event's own key or button: its change and the waiting one before
    // it cancel.
    Chain* own = ChainOf(event, m_held);
    if (own && own->count >= 2) {
        Drop(own->last);
        return false;
    }
    // Else the key or button with the most changes waiting gives up its last
    // two.
    Chain* longest = nullptr;
    for (Chain& chain : m_held.keys)
        if (chain.count >= 2 && (!longest || chain.count > longest->count))
            longest = &chain;
    for (Chain& chain : m_held.buttons)
        if (chain.count >= 2 && (!longest || chain.count > longest->count))
            longest = &chain;
    if (longest) {
        Drop(longest->last);
        Drop(longest->last);
        return true;
    }
    // Else the oldest goes a frame early.
    for (size_t i = 0; i < m_waiting.size(); ++i)
        if (!m_waiting[i].dropped) {
            const Entry oldest = m_waiting[i];
            Drop(int(i));
            Note(oldest.event, oldest.order);
            PassEntry(oldest, pass);
            break;
        }
    return true;
}

void InputTrickle::Keep(const SDL_Event& event, Uint64 order, const Pass& pass) {
    const Kind kind = KindOf(event);
    if (kind == Kind::Text && m_lastText >= 0 && !m_textBarrier) {
        m_waiting[size_t(m_lastText)].text += event.text.text;
        return;
    }
    if (kind == Kind::Pointer && m_lastMouse >= 0 &&
        KindOf(m_waiting[size_t(m_lastMouse)].event) == Kind::Pointer) {
        m_waiting[size_t(m_lastMouse)].event = event;
        return;
    }
    // A typing key's changes beyond a press and a release cancel in pairs.
    if (kind == Kind::Key) {
        const Chain& chain = m_held.keys[event.key.keysym.scancode];
        if (chain.count >= 2 && !IsEditingPress(m_waiting[size_t(chain.last)].event) &&
            !IsEditingPress(event)) {
            Drop(chain.last);
            return;
        }
    }
    if (m_live >= Capacity && !MakeRoom(event, pass))
        return;
    // Dropped entries stay until the next frame: past twice the bound the
    // queue is rebuilt without them.
    if (m_waiting.size() >= 2 * Capacity)
        Rebuild(nullptr);
    Append({event, kind == Kind::Text ? event.text.text : "", order, -1, false});
}

void InputTrickle::Rebuild(const Pass* pass) {
    std::vector<Entry> entries;
    entries.swap(m_waiting);
    m_held = Held{};
    m_live = 0;
    m_lastText = m_lastMouse = -1;
    m_textBarrier = false;
    for (Entry& entry : entries) {
        if (entry.dropped)
            continue;
        if (pass && !MustWait(entry.event, entry.order, m_held)) {
            Note(entry.event, entry.order);
            PassEntry(entry, *pass);
            continue;
        }
        Append(std::move(entry));
    }
}

void InputTrickle::Take(const SDL_Event& event, const Pass& pass) {
    switch (KindOf(event)) {
    case Kind::Repeat:
        // A held key's repeat changes nothing (this ImGui makes its own
        // repeats): it never waits, and is dropped behind a change of its key
        // still waiting.
        if (m_held.keys[event.key.keysym.scancode].count == 0)
            pass(event);
        return;
    case Kind::Other:
        pass(event);
        return;
    default:
        break;
    }
    const Uint64 order = ++m_taken;
    if (MustWait(event, order, m_held)) {
        Keep(event, order, pass);
        return;
    }
    Note(event, order);
    pass(event);
}

void InputTrickle::ReleaseWaiting(const Pass& pass) {
    Rebuild(&pass);
}

void InputTrickle::FrameBegan() {
    m_changed.reset();
    m_buttonsChanged.reset();
    m_first = {};
    m_pinned.reset();
}

} // namespace CvGui
