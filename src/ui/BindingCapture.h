#pragma once

// Capture of a new key chord or joystick axis for the settings screen: what
// is held at the moment of the call, from ImGui's key and mouse state and the
// input manager's joystick records. Keeps nothing between calls: the caller
// passes the chord back every frame until it gets a result. Main thread only,
// inside a UI frame.

#include "app/InputBindings.h"

#include <lua.hpp>

namespace CvGui::BindingCapture {

enum class Outcome { Nothing, Cancelled, Captured };

// The chord grows by what is held: a new activator, the old one shifting
// into a modifier while it is still held. Escape alone cancels; a plain left
// click is never a binding.
Outcome CaptureKeyChord(InputBindings::KeyChord& chord);
// A joystick axis pushed part-way (a quarter to nine tenths); Escape cancels.
Outcome CaptureJoyAxis(InputBindings::JoyAxis& axis);

// The Lua forms of chords and axes belong to the script bindings above this
// library; they hand them over at start-up. Until then the capture functions
// raise a Lua error.
struct Forms {
    InputBindings::KeyChord (*pullChord)(lua_State* L, int index) = nullptr;
    void (*pushChord)(lua_State* L, const InputBindings::KeyChord& chord) = nullptr;
    void (*pushAxis)(lua_State* L, const InputBindings::JoyAxis& axis) = nullptr;
};
void SetForms(const Forms& forms);
const Forms& GetForms();

} // namespace CvGui::BindingCapture
