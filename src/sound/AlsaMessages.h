#pragma once

namespace Sound {

// ALSA prints its own errors on standard error (for instance on a machine
// without a sound card, where SDL tries it while looking for a device). Sends
// them to the log at Info instead, each distinct message once. Call before
// SDL starts its audio drivers; without ALSA's library it does nothing. Main
// thread.
void RouteAlsaMessagesToLog();

} // namespace Sound
