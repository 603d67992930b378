/*
 * Holds one hook table, created empty on first use, and supplies fallbacks for a zero rate or
 * unset view.
 */
#include "ship/PlayerHooks.h"

#include "ship/ShipGame.h"

namespace PlayerHooks {

Hooks& Get() {
    static Hooks hooks;
    return hooks;
}

float InverseTimeAccelRate() {
    const double r = ShipGame::Get().TimeAccelRate();
    return r > 0 ? 1.0f / float(r) : 0.0f;
}

View CurrentView() {
    const auto& view = Get().currentView;
    return view ? view() : View::World;
}

} // namespace PlayerHooks
