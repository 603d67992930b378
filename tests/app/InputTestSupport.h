#pragma once

// Shared helpers of the input tests: SDL's event and joystick subsystems
// (started once per program and kept, because joystick records keep their
// device handles), events sent through SDL's own queue, and virtual
// joysticks.

#include "app/InputManager.h"
#include "app/Joystick.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

namespace InputTest {

inline void StartSdl() {
    static const bool started = [] {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // Joystick events count although no window has the focus, also after
        // another test of the program opened a (hidden) window.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        return SDL_Init(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK) == 0;
    }();
    ASSERT_TRUE(started) << SDL_GetError();
    // Leftovers of an earlier test (device removals) must not reach this one.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// Pushes the event into SDL's queue.
inline void Push(SDL_Event event) {
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// Polls SDL's queue and hands every event to the manager.
inline void Deliver(Input::Manager& manager) {
    SDL_Event event;
    while (SDL_PollEvent(&event))
        manager.HandleSDLEvent(event);
}

inline SDL_Event KeyEvent(SDL_Keycode key, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.sym = key;
    return e;
}

inline SDL_Event MouseButtonEvent(int button, bool down, int x = 0, int y = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = uint8_t(button);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    return e;
}

inline SDL_Event WheelEvent(int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    return e;
}

inline SDL_Event MotionEvent(int xrel, int yrel) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = xrel;
    e.motion.yrel = yrel;
    return e;
}

// A virtual joystick, detached when the object goes away. Each test uses
// its own product id so that records of other tests never match.
class VirtualJoystick {
public:
    VirtualJoystick(uint16_t product, int axes, int buttons, int hats, const char* name = "Test Stick") {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = uint16_t(axes);
        desc.nbuttons = uint16_t(buttons);
        desc.nhats = uint16_t(hats);
        desc.vendor_id = 0x7e57;
        desc.product_id = product;
        desc.name = name;
        m_deviceIndex = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(m_deviceIndex, 0) << SDL_GetError();
        m_instance = SDL_JoystickGetDeviceInstanceID(m_deviceIndex);
    }
    ~VirtualJoystick() { Detach(); }

    void Detach() {
        if (m_instance < 0)
            return;
        for (int i = 0; i < SDL_NumJoysticks(); i++) {
            if (SDL_JoystickGetDeviceInstanceID(i) == m_instance)
                SDL_JoystickDetachVirtual(i);
        }
        m_instance = -1;
    }

    int DeviceIndex() const { return m_deviceIndex; }
    SDL_JoystickID Instance() const { return m_instance; }
    // The open handle of the device (our records open it).
    SDL_Joystick* Handle() const { return SDL_JoystickFromInstanceID(m_instance); }

    // Changes a control; the events come with the next pump.
    void SetAxis(int axis, int16_t value) { SDL_JoystickSetVirtualAxis(Handle(), axis, value); }
    void SetButton(int button, bool down) { SDL_JoystickSetVirtualButton(Handle(), button, down); }
    void SetHat(int hat, uint8_t value) { SDL_JoystickSetVirtualHat(Handle(), hat, value); }

private:
    int m_deviceIndex = -1;
    SDL_JoystickID m_instance = -1;
};

} // namespace InputTest
