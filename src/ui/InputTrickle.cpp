#include "ui/InputTrickle.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>

#include "core/Utf8.h"

namespace CvGui {

namespace {

using Kind = InputItem::Kind;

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

// A press of one of Ctrl's shortcuts in a text field (select all, copy,
// paste, cut, undo, redo); elsewhere they mean nothing.
bool IsFieldShortcut(const SDL_Event& event) {
    if (event.type != SDL_KEYDOWN || event.key.repeat || (event.key.keysym.mod & KMOD_CTRL) == 0)
        return false;
    switch (event.key.keysym.scancode) {
    case SDL_SCANCODE_A:
    case SDL_SCANCODE_C:
    case SDL_SCANCODE_V:
    case SDL_SCANCODE_X:
    case SDL_SCANCODE_Y:
    case SDL_SCANCODE_Z:
        return true;
    default:
        return false;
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
    default:
        return IsFieldShortcut(event);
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

} // namespace

bool InputTrickle::ImGuiFieldHasKeyboard() {
    const ImGuiContext* context = ImGui::GetCurrentContext();
    return context && context->ActiveId != 0 && context->ActiveId == context->InputTextState.ID;
}

InputItem InputTrickle::Sort(const SDL_Event& event) const {
    InputItem item{event, KindOf(event)};
    if (item.kind == Kind::Key) {
        const SDL_Scancode key = event.key.keysym.scancode;
        // A click that waits or went on this frame may give a field the
        // keyboard.
        const bool field = m_fieldHasKeyboard || m_first.mousePress || m_queue.Waiting().buttonChanges > 0;
        item.fieldKey = IsEditingPress(event) && (field || !IsFieldShortcut(event));
        item.editing = field && item.fieldKey;
        item.modifier = IsModifier(key);
        item.textModifier = IsTextModifier(key);
    }
    item.ordersText =
        item.kind == Kind::Text || item.kind == Kind::Button || item.editing || item.textModifier;
    return item;
}

bool InputTrickle::MustWait(const InputItem& item, Uint64 order, const PendingInput::Held& earlier) const {
    // Whether one of the kind went on in this frame before the event came:
    // waiting events came before those taken at once since the frame began.
    const auto after = [order](const std::optional<Uint64>& first) { return first && *first < order; };
    // Whether a mouse event leaves the pointer where the frame's first button
    // change was made, if any.
    const auto atPinned = [this](const std::optional<SDL_Point>& at) {
        return !m_pinned || (at && at->x == m_pinned->x && at->y == m_pinned->y);
    };
    const SDL_Event& event = item.event;
    switch (item.kind) {
    case Kind::Key: {
        const SDL_Scancode key = event.key.keysym.scancode;
        return m_changed[key] || earlier.keys[key].count > 0 || after(m_first.mousePress) ||
               earlier.buttonChanges > 0 ||
               (item.editing && (after(m_first.text) || earlier.text > 0 || after(m_first.fieldKeyPress))) ||
               (item.modifier && after(m_first.keyPress)) || earlier.textModifiers > 0 ||
               ((earlier.modifiers > 0 || earlier.editing > 0) && (item.modifier || item.editing));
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

void InputTrickle::Note(const InputItem& item, Uint64 order) {
    const auto first = [order](std::optional<Uint64>& noted) {
        if (!noted || order < *noted)
            noted = order;
    };
    const SDL_Event& event = item.event;
    switch (item.kind) {
    case Kind::Key: {
        const SDL_Scancode key = event.key.keysym.scancode;
        m_changed.set(key);
        if (item.editing)
            first(m_first.editingPress);
        if (item.editing && !item.modifier)
            first(m_first.fieldKeyPress);
        if (event.type == SDL_KEYDOWN && !item.modifier)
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

void InputTrickle::PassEntry(const Entry& entry, const Pass& pass) {
    if (entry.item.kind != Kind::Text) {
        pass(entry.item.event);
        return;
    }
    // An event holds at most 31 bytes of text; a piece ends before a UTF-8
    // continuation byte, so that no character is split.
    constexpr size_t most = sizeof(entry.item.event.text.text) - 1;
    SDL_Event piece = entry.item.event;
    for (size_t start = 0; start < entry.text.size();) {
        const size_t end =
            start + std::max<size_t>(1, Utf8::CutLength(std::string_view(entry.text).substr(start), most));
        std::memset(piece.text.text, 0, sizeof(piece.text.text));
        std::memcpy(piece.text.text, entry.text.data() + start, end - start);
        pass(piece);
        start = end;
    }
}

void InputTrickle::Keep(const InputItem& item, Uint64 order, const Pass& pass) {
    // A Backspace right after waiting text takes its last character, as it
    // would once the text reached the field: with Ctrl, Alt or the GUI key it
    // takes a word or a line instead.
    const SDL_Keysym& keysym = item.event.key.keysym;
    if (item.kind == Kind::Key && item.event.type == SDL_KEYDOWN &&
        keysym.scancode == SDL_SCANCODE_BACKSPACE && (keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) == 0 &&
        m_queue.EraseTypedCharacter()) {
        m_spent.set(SDL_SCANCODE_BACKSPACE);
        return;
    }
    if (m_queue.Merge(item, order))
        return;
    while (m_queue.Full()) {
        if (const std::optional<bool> spent = m_queue.CancelPair(item)) {
            if (*spent)
                return;
            continue;
        }
        const Entry oldest = m_queue.TakeOldest();
        Note(oldest.item, oldest.order);
        PassEntry(oldest, pass);
    }
    m_queue.Append(item, order);
}

void InputTrickle::Take(const SDL_Event& event, const Pass& pass) {
    InputItem item = Sort(event);
    switch (item.kind) {
    case Kind::Repeat: {
        const SDL_Scancode key = event.key.keysym.scancode;
        if (m_spent[key]) {
            // The press merged into text: held on, the key acts again.
            m_spent.reset(key);
            SDL_Event press = event;
            press.key.repeat = 0;
            item = Sort(press);
            break;
        }
        // A held key's repeat changes nothing (this ImGui makes its own
        // repeats): it never waits, and is dropped behind a change of its key
        // still waiting.
        if (m_queue.Waiting().keys[key].count == 0)
            pass(event);
        return;
    }
    case Kind::Other:
        pass(event);
        return;
    case Kind::Key:
        if (event.type == SDL_KEYUP && m_spent[event.key.keysym.scancode]) {
            m_spent.reset(event.key.keysym.scancode);
            return;
        }
        break;
    default:
        break;
    }
    const Uint64 order = ++m_taken;
    if (MustWait(item, order, m_queue.Waiting())) {
        Keep(item, order, pass);
        return;
    }
    Note(item, order);
    pass(item.event);
}

void InputTrickle::ReleaseWaiting(const Pass& pass) {
    m_queue.Rebuild([this, &pass](Entry& entry) {
        entry.item = Sort(entry.item.event);
        if (MustWait(entry.item, entry.order, m_queue.Waiting()))
            return false;
        Note(entry.item, entry.order);
        PassEntry(entry, pass);
        return true;
    });
}

void InputTrickle::FrameBegan() {
    m_changed.reset();
    m_buttonsChanged.reset();
    m_first = {};
    m_pinned.reset();
}

} // namespace CvGui
