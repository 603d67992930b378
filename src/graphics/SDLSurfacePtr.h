#pragma once

#include <SDL.h>

#include <utility>

// Shared ownership of an SDL surface through the surface's own reference
// count: copies add a reference, the last holder frees it.
class SDLSurfacePtr {
public:
    SDLSurfacePtr() = default;
    // Takes over a reference the caller owns (a freshly made surface).
    static SDLSurfacePtr WrapNew(SDL_Surface* surface) { return SDLSurfacePtr(surface); }
    // Adds a reference of its own to a surface someone else keeps.
    static SDLSurfacePtr WrapCopy(SDL_Surface* surface) {
        if (surface)
            surface->refcount++;
        return SDLSurfacePtr(surface);
    }

    SDLSurfacePtr(const SDLSurfacePtr& other) : m_surface(other.m_surface) {
        if (m_surface)
            m_surface->refcount++;
    }
    SDLSurfacePtr(SDLSurfacePtr&& other) noexcept : m_surface(std::exchange(other.m_surface, nullptr)) {}
    SDLSurfacePtr& operator=(SDLSurfacePtr other) noexcept {
        std::swap(m_surface, other.m_surface);
        return *this;
    }
    ~SDLSurfacePtr() {
        if (m_surface)
            SDL_FreeSurface(m_surface);
    }

    SDL_Surface* Get() const { return m_surface; }
    SDL_Surface* operator->() const { return m_surface; }
    explicit operator bool() const { return m_surface != nullptr; }

private:
    explicit SDLSurfacePtr(SDL_Surface* surface) : m_surface(surface) {}

    SDL_Surface* m_surface = nullptr;
};
