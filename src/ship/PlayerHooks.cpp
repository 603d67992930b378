#include "ship/PlayerHooks.h"

#include "ship/ShipHooks.h"

namespace PlayerHooks {

Hooks& Get() {
    static Hooks hooks;
    return hooks;
}

float InverseTimeAccelRate() {
    const auto& rate = ShipHooks::Get().timeAccelRate;
    const double r = rate ? rate() : 1.0;
    return r > 0 ? 1.0f / float(r) : 0.0f;
}

View CurrentView() {
    const auto& view = Get().currentView;
    return view ? view() : View::World;
}

} // namespace PlayerHooks
