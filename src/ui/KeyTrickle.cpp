#include "ui/KeyTrickle.h"

#include <algorithm>

namespace CvGui {

namespace {

bool IsKeyEvent(const SDL_Event& event) {
    return event.type == SDL_KEYDOWN || event.type == SDL_KEYUP;
}

} // namespace

bool KeyTrickle::IsWaiting(SDL_Scancode key) const {
    return std::any_of(m_waiting.begin(), m_waiting.end(),
                       [key](const SDL_Event& e) { return e.key.keysym.scancode == key; });
}

bool KeyTrickle::Take(const SDL_Event& event) {
    if (!IsKeyEvent(event))
        return true;
    const SDL_Scancode key = event.key.keysym.scancode;
    // A held key's repeat changes nothing (this ImGui makes its own repeats):
    // it never waits, and is dropped behind a change still waiting.
    if (event.key.repeat)
        return !IsWaiting(key);
    if (m_changed.count(key) || IsWaiting(key)) {
        m_waiting.push_back(event);
        return false;
    }
    m_changed.insert(key);
    return true;
}

void KeyTrickle::ReleaseWaiting(const Pass& pass) {
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        const SDL_Scancode key = it->key.keysym.scancode;
        if (m_changed.count(key)) {
            ++it;
            continue;
        }
        m_changed.insert(key);
        const SDL_Event event = *it;
        it = m_waiting.erase(it);
        pass(event);
    }
}

} // namespace CvGui
