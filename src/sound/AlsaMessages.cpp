// ALSA's library is loaded by SDL at run time, not linked: load the same
// library here and set its error handler, so both share it.

#include "sound/AlsaMessages.h"

#include "core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <unordered_set>

namespace Sound {

namespace {

using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt,
                                  ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler handler);

// SDL looks for new sound devices every few seconds; on a machine without a
// card each look repeats the same complaints. Each is logged once.
void LogAlsaMessage(const char*, int, const char* function, int, const char* fmt, ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    const std::string line = fmt::format("ALSA: {}: {}", function ? function : "", text);
    // Never destroyed: SDL's threads may still report while the program ends.
    static auto* mutex = new std::mutex;
    static auto* logged = new std::unordered_set<std::string>;
    {
        const std::lock_guard lock(*mutex);
        if (!logged->insert(line).second)
            return;
    }
    Log::Info("{}", line);
}

} // namespace

void RouteAlsaMessagesToLog() {
    static bool routed = false;
    if (routed)
        return;
    routed = true;
    // Kept open for the program's life: the handler must outlive every ALSA call.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa)
        return;
    auto setHandler = reinterpret_cast<SetAlsaErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (setHandler)
        setHandler(LogAlsaMessage);
}

} // namespace Sound
