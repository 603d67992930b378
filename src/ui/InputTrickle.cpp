#include "ui/InputTrickle.h"

#include <algorithm>

namespace CvGui {

namespace {

enum class Kind { Key, Repeat, Text, MouseButton, Other };

Kind KindOf(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return event.key.repeat ? Kind::Repeat : Kind::Key;
    case SDL_TEXTINPUT:
        return Kind::Text;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return Kind::MouseButton;
    default:
        return Kind::Other;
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

// A modifier pressed or let go.
bool IsModifierChange(const SDL_Event& event) {
    return KindOf(event) == Kind::Key && IsModifier(event.key.keysym.scancode);
}

} // namespace

bool InputTrickle::MustWait(const SDL_Event& event, const std::deque<SDL_Event>& earlier) const {
    const auto waiting = [&earlier](auto&& matches) {
        return std::any_of(earlier.begin(), earlier.end(), matches);
    };
    const auto isKind = [](Kind kind) { return [kind](const SDL_Event& e) { return KindOf(e) == kind; }; };
    switch (KindOf(event)) {
    case Kind::Key: {
        const SDL_Scancode key = event.key.keysym.scancode;
        return m_changed.count(key) || m_mousePressed || waiting(isKind(Kind::MouseButton)) ||
               waiting([key](const SDL_Event& e) {
                   return KindOf(e) == Kind::Key && e.key.keysym.scancode == key;
               }) ||
               (IsEditingPress(event) && (m_textPassed || waiting(isKind(Kind::Text)))) ||
               (IsModifier(key) && m_keyPressed) || waiting(IsModifierChange);
    }
    case Kind::Text:
        return m_editingPressed || m_mousePressed || waiting([](const SDL_Event& e) {
                   const Kind kind = KindOf(e);
                   return kind == Kind::Text || kind == Kind::MouseButton || IsEditingPress(e) ||
                          IsModifierChange(e);
               });
    case Kind::MouseButton:
        return !earlier.empty();
    case Kind::Repeat:
    case Kind::Other:
        return false;
    }
    return false;
}

void InputTrickle::Note(const SDL_Event& event) {
    switch (KindOf(event)) {
    case Kind::Key:
        m_changed.insert(event.key.keysym.scancode);
        m_editingPressed = m_editingPressed || IsEditingPress(event);
        m_keyPressed = m_keyPressed || (event.type == SDL_KEYDOWN && !IsModifier(event.key.keysym.scancode));
        break;
    case Kind::Text:
        m_textPassed = true;
        break;
    case Kind::MouseButton:
        m_mousePressed = m_mousePressed || event.type == SDL_MOUSEBUTTONDOWN;
        break;
    case Kind::Repeat:
    case Kind::Other:
        break;
    }
}

bool InputTrickle::Take(const SDL_Event& event) {
    // A held key's repeat changes nothing (this ImGui makes its own repeats):
    // it never waits, and is dropped behind a change of its key still waiting.
    if (KindOf(event) == Kind::Repeat) {
        const SDL_Scancode key = event.key.keysym.scancode;
        return std::none_of(m_waiting.begin(), m_waiting.end(), [key](const SDL_Event& e) {
            return KindOf(e) == Kind::Key && e.key.keysym.scancode == key;
        });
    }
    if (MustWait(event, m_waiting)) {
        m_waiting.push_back(event);
        return false;
    }
    Note(event);
    return true;
}

void InputTrickle::ReleaseWaiting(const Pass& pass) {
    std::deque<SDL_Event> still;
    for (const SDL_Event& event : m_waiting) {
        if (MustWait(event, still)) {
            still.push_back(event);
            continue;
        }
        Note(event);
        pass(event);
    }
    m_waiting.swap(still);
}

void InputTrickle::FrameBegan() {
    m_changed.clear();
    m_editingPressed = m_keyPressed = m_textPassed = m_mousePressed = false;
}

} // namespace CvGui
