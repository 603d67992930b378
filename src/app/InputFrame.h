#pragma once

// A set of bindings that listens while it is on the input manager's stack;
// views, controllers, the console and scripts push and pop their frames.
// The registration list: callbacks, added before main by the units that
// declare bindings, that fill the manager's registry at start-up.

#include "app/InputBindings.h"

#include <sigc++/sigc++.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Input {

class Manager;

enum class BindingType : uint8_t { Action = 0, Axis = 1 };
// Binding ids of a group, groups of a page, all in name order.
using BindingGroup = std::map<std::string, BindingType>;
using BindingPage = std::map<std::string, BindingGroup>;

struct InputFrame {
    explicit InputFrame(Manager* manager, std::string name = {}, bool modal = false)
        : manager(manager), modal(modal), name(std::move(name)) {}
    // The frame does not leave the stack by itself: its owner removes it
    // from the manager before destroying it.
    virtual ~InputFrame() = default;

    // A subclass adds its actions and axes here.
    virtual void RegisterBindings() {}

    // The registered binding of the id (a placeholder for an id nobody
    // registered), appended to the frame's list.
    InputBindings::Action* AddAction(const std::string& id);
    InputBindings::Axis* AddAxis(const std::string& id);

    // Releases every held binding, with signals.
    void ClearBindingState();

    std::vector<InputBindings::Action*> actions;
    std::vector<InputBindings::Axis*> axes;
    Manager* manager;
    // Maintained by the manager: on the stack and not hidden by a modal frame.
    bool active = false;
    bool modal = false;
    std::string name;
};

} // namespace Input
