#pragma once

#include <cstdio>
#include <cstdlib>

// Where a lower library keeps the one implementation of an interface it asks
// of the library above: the game registers it for its lifetime, a test its
// fixture. Asking before one is registered is a fault in the order of
// start-up, so the program stops with the message given rather than run on
// without the service.
template <class Interface>
class RegisteredService {
public:
    static void Set(Interface* service) { s_service = service; }
    static Interface& Get(const char* missing) {
        if (!s_service) {
            std::fputs(missing, stderr);
            std::abort();
        }
        return *s_service;
    }

private:
    static inline Interface* s_service = nullptr;
};
