#pragma once

// Requests that the scripts make of the application. They are handed to the
// handler the application installs, which queues them and acts on them after
// the frame; with no handler installed (no application runs) they are dropped.
namespace Cv {

enum class AppRequest : int {
    EndGame = 0,
    Quit = 1,
    DetailChange = 2,
};

using AppRequestHandler = void (*)(AppRequest request);
// Installs the handler; null removes it.
void SetAppRequestHandler(AppRequestHandler handler);
void Request(AppRequest request);

} // namespace Cv
