#pragma once

#include "core/LuaWrappable.h"

#include <sigc++/sigc++.h>

// Base of objects with one owner that others hold by raw pointer. The
// destructor emits onDelete (after every derived part is gone) so holders can
// drop their pointers; holders keep the connection and disconnect it if they
// die first. Main thread only.
class DeleteEmitter : public LuaWrappable {
public:
    DeleteEmitter() = default;
    // A copy is a new object with its own, empty, list of holders.
    DeleteEmitter(const DeleteEmitter&) {}
    DeleteEmitter& operator=(const DeleteEmitter&) { return *this; }
    ~DeleteEmitter() override { onDelete.emit(); }

    sigc::signal<void> onDelete;
};
