/*
 * Shows a modal box through SDL, or leaves Show to print the text when no box came up. The
 * environment is read again on each call, and the forced flag is atomic, so one thread may set it
 * while another asks.
 */
#include "core/MessageBox.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <SDL.h>

namespace MessageBox {

namespace {

std::atomic<bool> forcedHeadless{false};

bool EnvironmentIsHeadless() {
    const char* flag = std::getenv("CORVANE_HEADLESS");
    // An empty value or exactly "0" leaves the choice to the display variables; "false" still
    // counts as set.
    if (flag && *flag && std::string_view(flag) != "0")
        return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return !(x11 && *x11) && !(wayland && *wayland);
}

} // namespace

bool IsHeadless() {
    return forcedHeadless.load() || EnvironmentIsHeadless();
}

void SetHeadless(bool headless) {
    forcedHeadless = headless;
}

bool TryShow(std::string_view title, std::string_view text, Icon icon) {
    if (IsHeadless())
        return false;
    // SDL takes null-terminated strings, which a view need not be.
    const std::string titleText(title), bodyText(text);
    const Uint32 flags = icon == Icon::Error     ? SDL_MESSAGEBOX_ERROR
                         : icon == Icon::Warning ? SDL_MESSAGEBOX_WARNING
                                                 : SDL_MESSAGEBOX_INFORMATION;
    return SDL_ShowSimpleMessageBox(flags, titleText.c_str(), bodyText.c_str(), nullptr) == 0;
}

void Show(std::string_view title, std::string_view text, Icon icon) {
    if (!TryShow(title, text, icon))
        std::fprintf(stderr, "%.*s: %.*s\n", int(title.size()), title.data(), int(text.size()), text.data());
}

} // namespace MessageBox
