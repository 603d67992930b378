#include "game/views/Background.h"

namespace Background {

namespace {
// Indexed by body type 0..36 (the star kinds); other types give 0 and black.
struct StarKind {
    float luminosity;
    Color4ub colour;
};
const StarKind kStars[37] = {
    {0.0f, {0, 0, 0, 255}},            // gravpoint
    {0.0001f, {128, 40, 30, 255}},     // brown dwarf
    {0.005f, {240, 245, 255, 255}},    // white dwarf
    {0.04f, {255, 160, 100, 255}},     // M
    {0.3f, {255, 210, 160, 255}},      // K
    {1.0f, {255, 245, 230, 255}},      // G
    {3.0f, {250, 250, 255, 255}},      // F
    {20.0f, {210, 225, 255, 255}},     // A
    {800.0f, {180, 200, 255, 255}},    // B
    {100000.0f, {155, 175, 255, 255}}, // O
    {200.0f, {255, 150, 90, 255}},     // giants M..O
    {150.0f, {255, 200, 140, 255}},
    {100.0f, {255, 240, 215, 255}},
    {120.0f, {250, 250, 255, 255}},
    {300.0f, {210, 225, 255, 255}},
    {5000.0f, {180, 200, 255, 255}},
    {200000.0f, {155, 175, 255, 255}},
    {20000.0f, {255, 140, 80, 255}}, // supergiants M..O
    {25000.0f, {255, 195, 130, 255}},
    {30000.0f, {255, 240, 210, 255}},
    {35000.0f, {250, 250, 255, 255}},
    {40000.0f, {210, 225, 255, 255}},
    {60000.0f, {180, 200, 255, 255}},
    {500000.0f, {155, 175, 255, 255}},
    {300000.0f, {255, 130, 70, 255}}, // hypergiants M..O
    {350000.0f, {255, 190, 120, 255}},
    {400000.0f, {255, 235, 200, 255}},
    {450000.0f, {250, 250, 255, 255}},
    {500000.0f, {210, 225, 255, 255}},
    {700000.0f, {180, 200, 255, 255}},
    {1000000.0f, {155, 175, 255, 255}},
    {80000.0f, {255, 150, 120, 255}}, // Wolf-Rayet M, B, O
    {200000.0f, {170, 190, 255, 255}},
    {400000.0f, {150, 170, 255, 255}},
    {0.0f, {10, 0, 20, 255}}, // black holes
    {0.0f, {10, 0, 20, 255}},
    {0.0f, {10, 0, 20, 255}},
};
} // namespace

float StarLuminosity(int bodyType) {
    return bodyType >= 0 && bodyType < 37 ? kStars[bodyType].luminosity : 0.0f;
}

Color4ub StarColour(int bodyType) {
    return bodyType >= 0 && bodyType < 37 ? kStars[bodyType].colour : Color4ub(0, 0, 0, 255);
}

} // namespace Background
