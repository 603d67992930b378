#include "CubeFaceCorners.h"
#include "TerrainTestBody.h"

#include "terrain/GasGiantJobs.h"
#include "terrain/PatchGeometry.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

uint32_t Expected(const Terrain& t, double x, double y) {
    const vector3d p = PatchDirection(kFace, x, y);
    const Color3ub c = ColourBytes(t.GetColor(p, 0.0, p));
    const uint8_t bytes[4] = {c.r, c.g, c.b, 255};
    uint32_t pixel;
    std::memcpy(&pixel, bytes, 4);
    return pixel;
}

} // namespace

// The first and last rows and columns lie exactly on the face's edges, for
// sizes where (n - 1) times 1 / (n - 1) is not 1.
TEST(GasGiantFaces, EdgesSampleZeroAndOneExactly) {
    auto body = MakeBody(SystemBodyType::PLANET_GAS_GIANT, 8);
    RefCountedPtr<Terrain> t = Instance(*body);
    for (int n : {2, 50, 99}) {
        auto request = GasGiantJobs::TextureFaceRequest::Create(kFace, body->GetPath(), 3, n, t);
        ASSERT_TRUE(request);
        GasGiantJobs::GenerateFaceTexture(*request);
        const uint32_t* px = request->pixels.get();
        EXPECT_EQ(px[0], Expected(*t, 0, 0)) << n;
        EXPECT_EQ(px[n - 1], Expected(*t, 1, 0)) << n;
        EXPECT_EQ(px[size_t(n - 1) * n], Expected(*t, 0, 1)) << n;
        EXPECT_EQ(px[size_t(n) * n - 1], Expected(*t, 1, 1)) << n;
        for (int i = 0; i < n * n; ++i)
            ASSERT_EQ(px[i] >> 24, 255u) << "alpha " << i;
    }
}

// Faces too small to have two edges are refused, not divided by zero.
TEST(GasGiantFaces, SizesBelowTwoAreRefused) {
    auto body = MakeBody(SystemBodyType::PLANET_GAS_GIANT, 8);
    RefCountedPtr<Terrain> t = Instance(*body);
    for (int n : {-1, 0, 1})
        EXPECT_FALSE(GasGiantJobs::TextureFaceRequest::Create(kFace, body->GetPath(), 0, n, t)) << n;
    EXPECT_FALSE(GasGiantJobs::TextureFaceRequest::Create(kFace, body->GetPath(), 0, 8, {}));
}

// Colour components out of range or not numbers become valid bytes.
TEST(GasGiantFaces, ColourBytesClamp) {
    const double nan = std::nan("");
    const struct {
        double in;
        int out;
    } cases[] = {{-0.5, 0},  {0.0, 0}, {0.5, 127},   {1.0, 255},
                 {7.0, 255}, {nan, 0}, {1e300, 255}, {-1e300, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ColourByte(c.in), c.out) << c.in;
}
