/*
 * Looks up bindings in the manager for a frame and lets go of them when the frame stops listening.
 * The frame stores bare pointers to bindings that live in the manager's maps, so frames that add
 * the same id share one state.
 */
#include "app/InputFrame.h"

#include "app/InputManager.h"

namespace Input {

InputBindings::Action* InputFrame::AddAction(const std::string& id) {
    InputBindings::Action* action = manager->GetActionBinding(id);
    actions.push_back(action);
    return action;
}

InputBindings::Axis* InputFrame::AddAxis(const std::string& id) {
    InputBindings::Axis* axis = manager->GetAxisBinding(id);
    axes.push_back(axis);
    return axis;
}

void InputFrame::ClearBindingState() {
    // By index: a slot may add bindings to this frame while it runs.
    for (size_t i = 0; i < actions.size(); i++) {
        InputBindings::Action* action = actions[i];
        for (InputBindings::KeyChord* chord : {&action->binding, &action->binding2}) {
            chord->active = false;
            chord->queuedEvents = 0;
        }
        // The flag drops before the signal, so a slot sees the action as released; an action that
        // was not held emits nothing.
        if (action->active) {
            action->active = false;
            action->onReleased.emit();
        }
    }
    for (size_t i = 0; i < axes.size(); i++) {
        InputBindings::Axis* axis = axes[i];
        for (InputBindings::KeyChord* chord : {&axis->negative, &axis->positive}) {
            chord->active = false;
            chord->queuedEvents = 0;
        }
        if (axis->value != 0.0f) {
            axis->value = 0.0f;
            axis->onValueChanged.emit(0.0f);
        }
    }
}

} // namespace Input
