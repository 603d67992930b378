#include "core/OS.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <string>

// The icon the program gives its window is authored in the data folder, with
// the size and layout its name promises.
TEST(WindowIcon, TheNamedIconIsA32PixelImageWithAlpha) {
    const std::string path = std::string(CORVANE_SOURCE_DIR) + "/data/" + OS::GetIconFilename();
    SDL_Surface* icon = IMG_Load(path.c_str());
    ASSERT_NE(icon, nullptr) << IMG_GetError();
    EXPECT_EQ(icon->w, 32);
    EXPECT_EQ(icon->h, 32);
    EXPECT_EQ(icon->format->BytesPerPixel, 4);
    EXPECT_NE(icon->format->Amask, 0u);
    SDL_FreeSurface(icon);
}
