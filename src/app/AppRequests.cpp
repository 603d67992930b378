/*
 * Forwards each request straight to one installed function pointer, on the caller's own stack.
 */
#include "app/AppRequests.h"

namespace Cv {

namespace {
AppRequestHandler s_handler = nullptr;
}

void SetAppRequestHandler(AppRequestHandler handler) {
    s_handler = handler;
}

void Request(AppRequest request) {
    if (s_handler)
        s_handler(request);
}

} // namespace Cv
