#pragma once

// A PNG file's pixels, for the tests that look at what the program drew.

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// An image as R,G,B bytes per pixel, top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    const uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
    // The share of the rectangle's pixels whose colour differs from the one given.
    double ShareUnlike(const uint8_t* colour, int x0, int y0, int x1, int y1) const {
        int unlike = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                unlike += !std::equal(colour, colour + 3, At(x, y));
        return double(unlike) / double((x1 - x0) * (y1 - y0));
    }
};

// The file's image; an empty one (IMG_GetError says why) when it cannot be read.
inline Image LoadPng(const std::string& path) {
    Image image;
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded)
        return image;
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    image.width = rgb->w;
    image.height = rgb->h;
    for (int y = 0; y < rgb->h; ++y) {
        const auto* row = static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch;
        image.rgb.insert(image.rgb.end(), row, row + rgb->w * 3);
    }
    SDL_FreeSurface(rgb);
    return image;
}
