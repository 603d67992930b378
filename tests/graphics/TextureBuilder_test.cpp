/*
 * Feeds images, DDS files and an SDL surface to TextureBuilder and checks the descriptor, the log
 * and the pixels that arrive in GL. The usual path is to construct a builder, which loads and
 * converts the image, compare its descriptor, let Build create and fill a texture from it, and
 * read the result back with ReadTexture. Broken input takes the same path, with the default image
 * or a small placeholder expected in place of the file's own pixels.
 */
#include "graphics/TextureBuilder.h"

#include "core/FileSystem.h"
#include "graphics/opengl/TextureGL.h"

#include "GLTestContext.h"
#include "LogLines.h"

#include <SDL_image.h>

#include <array>
#include <memory>

using namespace Graphics;

namespace {

using Pixel = std::array<uint8_t, 4>;

class TextureBuilderGL : public GLTest {
protected:
    static void SetUpTestSuite() {
        GLTest::SetUpTestSuite();
        // GoogleTest can run this more than once in a process, for instance with --gtest_repeat,
        // and the two sources must be added only once. Test data goes in front so that its files
        // win, and the game data goes behind it to supply the default image.
        static bool added = false;
        if (!added) {
            static FileSystem::FileSourceFS testData(CORVANE_TEST_DIR "/graphics/data");
            static FileSystem::FileSourceFS gameData(CORVANE_SOURCE_DIR "/data");
            FileSystem::gameDataFiles.PrependSource(&testData);
            FileSystem::gameDataFiles.AppendSource(&gameData);
            added = true;
        }
    }

    // Makes the texture the builder describes and uploads the image into it.
    static RefCountedPtr<OGL::TextureGL> Build(TextureBuilder& builder) {
        RefCountedPtr<OGL::TextureGL> texture(
            new OGL::TextureGL(nullptr, builder.GetDescriptor(), false, false));
        builder.UpdateTexture(texture.Get());
        return texture;
    }

    // Level 0 of a texture (or one cube face) read back as RGBA bytes; row 0
    // holds the first row of the image.
    static std::vector<Pixel> ReadTexture(OGL::TextureGL* texture, GLenum target, int level = 0) {
        // A cube map is bound as a whole but queried one face at a time, so the target passed in
        // may differ from the texture's own target.
        glBindTexture(texture->GetTarget(), texture->GetTextureID());
        // The depth stays 1 except for arrays, where the vector has to hold all the layers one
        // after another.
        GLint w = 0, h = 0, d = 1;
        glGetTexLevelParameteriv(target, level, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(target, level, GL_TEXTURE_HEIGHT, &h);
        if (target == GL_TEXTURE_2D_ARRAY)
            glGetTexLevelParameteriv(target, level, GL_TEXTURE_DEPTH, &d);
        std::vector<Pixel> pixels(size_t(w) * h * d);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Asking for RGBA bytes makes the driver decode DXT blocks and fill in an alpha of 255 for
        // RGB textures, so a single Pixel type serves every format.
        glGetTexImage(target, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(texture->GetTarget(), 0);
        return pixels;
    }

    // The top-left pixel of the default image, read with SDL_image directly.
    static Pixel FallbackPixel() {
        SDL_Surface* loaded = IMG_Load(CORVANE_SOURCE_DIR "/data/textures/unknown.png");
        // SDL_PIXELFORMAT_RGBA32 means the bytes R, G, B, A in memory order on any machine, which
        // is the order of Pixel and of the GL readback.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        Pixel p;
        std::memcpy(p.data(), rgba->pixels, 4);
        SDL_FreeSurface(rgba);
        SDL_FreeSurface(loaded);
        return p;
    }
};

constexpr Pixel TEXEL_RED{255, 0, 0, 255}, TEXEL_LIME{0, 255, 0, 255}, TEXEL_BLUE{0, 0, 255, 255},
    TEXEL_WHITE{255, 255, 255, 255};

} // namespace

// Fixtures written by ImageMagick: 16 x 16, quadrants red, lime (top) and
// blue, white (bottom; half transparent in the DXT5 file), 5 levels.
TEST_F(TextureBuilderGL, CompressedFilesKeepTheirLevelsAndDecodeToTheirColours) {
    struct Case {
        const char* file;
        TextureFormat format;
        uint8_t whiteAlpha;
    };
    // The third file differs in the case of its extension, which must not keep it from being
    // recognised as DDS.
    const Case cases[] = {
        {"quad_dxt1.dds", TEXTURE_DXT1, 255},
        {"quad_dxt5.dds", TEXTURE_DXT5, 128},
        {"mixed_case.DdS", TEXTURE_DXT1, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TextureBuilder builder = TextureBuilder::Model(c.file);
        const TextureDescriptor& desc = builder.GetDescriptor();
        ASSERT_TRUE(builder.IsPrepared());
        EXPECT_EQ(desc.format, c.format);
        EXPECT_EQ(desc.dataSize.x, 16.0f);
        // A full chain for 16 pixels: 16, 8, 4, 2, 1.
        EXPECT_EQ(desc.numberOfMipMaps, 5u);
        RefCountedPtr<OGL::TextureGL> texture = Build(builder);
        const std::vector<Pixel> pixels = ReadTexture(texture.Get(), GL_TEXTURE_2D);
        ASSERT_EQ(pixels.size(), 256u);
        // The index is row * 16 + column. Rows and columns 2 and 12 lie well inside the 8 x 8
        // quadrants, whose edges fall on the borders of the 4 x 4 DXT blocks, so no block mixes
        // two colours.
        EXPECT_EQ(pixels[2 * 16 + 2], TEXEL_RED);
        EXPECT_EQ(pixels[2 * 16 + 12], TEXEL_LIME);
        EXPECT_EQ(pixels[12 * 16 + 2], TEXEL_BLUE);
        const Pixel white = pixels[12 * 16 + 12];
        EXPECT_EQ(white[0], 255);
        // Half transparency has no exact byte value, as 255 / 2 is 127.5, so a difference of 1 is
        // accepted.
        EXPECT_NEAR(white[3], c.whiteAlpha, 1);
        EXPECT_EQ(ReadTexture(texture.Get(), GL_TEXTURE_2D, 4).size(), 1u); // the last level is there
    }
}

TEST_F(TextureBuilderGL, ImagesAreConvertedToTheUploadLayouts) {
    struct Case {
        const char* file;
        bool forceRGBA;
        TextureFormat format;
        Pixel first;
    };
    // The first two rows differ only in forceRGBA: the 24-bit image stays RGB unless told
    // otherwise, and its first texel must be red both times, which fails if blue and red are
    // swapped. The palette image becomes RGBA even without being forced.
    const Case cases[] = {
        {"bgr_4x2.bmp", false, TEXTURE_RGB_888, TEXEL_RED},
        {"bgr_4x2.bmp", true, TEXTURE_RGBA_8888, TEXEL_RED},
        {"palette_4x4.png", false, TEXTURE_RGBA_8888, TEXEL_LIME},
        {"rgba_300x200.png", false, TEXTURE_RGBA_8888, TEXEL_BLUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TextureBuilder builder(c.file, LINEAR_CLAMP, false, false, c.forceRGBA, false, false);
        EXPECT_EQ(builder.GetDescriptor().format, c.format);
        RefCountedPtr<OGL::TextureGL> texture = Build(builder);
        EXPECT_EQ(ReadTexture(texture.Get(), GL_TEXTURE_2D)[0], c.first);
    }
}

TEST_F(TextureBuilderGL, PowerOfTwoExtensionPadsWithTransparentBlack) {
    // The fourth argument switches the extension on; the builder named plain further down differs
    // from this one only there.
    TextureBuilder builder("rgba_300x200.png", LINEAR_CLAMP, false, true, true, false, false);
    const TextureDescriptor& desc = builder.GetDescriptor();
    EXPECT_EQ(desc.dataSize.x, 512.0f);
    EXPECT_EQ(desc.dataSize.y, 256.0f);
    // The part of the texture covered by the image. Dividing by a power of two is exact for these
    // numbers, so the floats can be compared with EXPECT_EQ.
    EXPECT_EQ(desc.texSize.x, 0.5859375f); // 300 / 512
    EXPECT_EQ(desc.texSize.y, 0.78125f);   // 200 / 256
    RefCountedPtr<OGL::TextureGL> texture = Build(builder);
    const std::vector<Pixel> pixels = ReadTexture(texture.Get(), GL_TEXTURE_2D);
    ASSERT_EQ(pixels.size(), 512u * 256u);
    // The last pixel of the image, column 299 of row 199, in rows that are now 512 wide. The next
    // pixel to the right and a pixel in row 200 are already padding.
    EXPECT_EQ(pixels[199 * 512 + 299], TEXEL_BLUE);
    EXPECT_EQ(pixels[199 * 512 + 300], (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(pixels[200 * 512 + 10], (Pixel{0, 0, 0, 0}));

    // Started only now, so that it sees the messages of the second builder alone. Without the
    // extension the size stays at 300 and a warning is logged.
    LogLines log;
    TextureBuilder plain("rgba_300x200.png", LINEAR_CLAMP, false, false, true, false, false);
    EXPECT_EQ(plain.GetDescriptor().dataSize.x, 300.0f);
    EXPECT_TRUE(log.Contains("WARNING: texture 'rgba_300x200.png' is not power-of-two"));
}

TEST_F(TextureBuilderGL, SurfaceBuildersNeverWarnAboutSizes) {
    LogLines log;
    // Neither 3 nor 5 is a power of two, so the same size read from a file without extension would
    // be reported.
    SDLSurfacePtr surface =
        SDLSurfacePtr::WrapNew(SDL_CreateRGBSurfaceWithFormat(0, 3, 5, 32, SDL_PIXELFORMAT_RGBA32));
    TextureBuilder builder(surface);
    EXPECT_EQ(builder.GetDescriptor().dataSize.x, 3.0f);
    EXPECT_TRUE(log.lines.empty());
}

// Whatever is wrong with a file, the texture is the default image or the
// 1 x 1 placeholder, with the reason in the log; nothing is uploaded from
// bytes that are not there.
TEST_F(TextureBuilderGL, BadFilesFallBack) {
    struct Case {
        const char* file;
        TextureType type;
        const char* logged;
        // True expects the 64 x 64 default image in a prepared builder, false the 1 x 1
        // placeholder in an unprepared one.
        bool fallbackImage; // else unprepared
    };
    // Missing and damaged files, and a cube map with too few faces, lead to the default image. The
    // two rows marked false are of an unsupported kind: a DXT3 file, and a cube map requested from
    // a PNG.
    const Case cases[] = {
        {"missing.png", TEXTURE_2D, "LoadSurfaceFromFile: missing.png: could not read file", true},
        {"corrupt.png", TEXTURE_2D, "LoadSurfaceFromFile: corrupt.png: PNG file is cut short", true},
        {"garbled.png", TEXTURE_2D, "LoadSurfaceFromFile: garbled.png: ", true},
        {"missing.dds", TEXTURE_2D, "LoadDDSFromFile: missing.dds: could not read file", true},
        {"truncated.dds", TEXTURE_2D, "ERROR: DDS texture 'truncated.dds' is damaged", true},
        {"cube4_dxt1.dds", TEXTURE_CUBE_MAP, "ERROR: DDS cube map 'cube4_dxt1.dds' has 4 faces instead of 6",
         true},
        {"missing.dds", TEXTURE_CUBE_MAP, "LoadDDSFromFile: missing.dds: could not read file", true},
        {"dxt3.dds", TEXTURE_2D,
         "ERROR: DDS texture with invalid format 'dxt3.dds' (only DXT1 and DXT5 are supported)", false},
        {"picture.png", TEXTURE_CUBE_MAP, "LoadSurface: picture.png: cannot load non-DDS cubemaps", false},
    };
    const Pixel fallback = FallbackPixel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        LogLines log;
        TextureBuilder builder(c.file, LINEAR_CLAMP, false, false, true, false, false, c.type);
        const TextureDescriptor desc = builder.GetDescriptor();
        EXPECT_TRUE(log.Contains(c.logged));
        EXPECT_EQ(builder.IsPrepared(), c.fallbackImage);
        // Built for unprepared builders too, to show that UpdateTexture copes with having no image
        // to upload.
        RefCountedPtr<OGL::TextureGL> texture = Build(builder);
        if (!c.fallbackImage) {
            EXPECT_EQ(desc.dataSize.x, 1.0f);
            // The placeholder is a plain 2D texture even when a cube map was asked for, so code
            // using it must look at the descriptor and not at the requested type.
            EXPECT_EQ(desc.type, TEXTURE_2D);
            continue;
        }
        EXPECT_EQ(desc.dataSize.x, 64.0f);
        EXPECT_EQ(desc.format, TEXTURE_RGBA_8888);
        // For cube maps the last of the six faces is read, which also catches an upload of the
        // default image that stops early.
        const GLenum target = c.type == TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_NEGATIVE_Z : GL_TEXTURE_2D;
        EXPECT_EQ(ReadTexture(texture.Get(), target)[0], fallback);
    }
}

TEST_F(TextureBuilderGL, CubeMapFacesComeInFileOrder) {
    TextureBuilder builder("cube6_dxt1.dds", LINEAR_CLAMP, false, false, false, true, false,
                           TEXTURE_CUBE_MAP);
    EXPECT_EQ(builder.GetDescriptor().type, TEXTURE_CUBE_MAP);
    RefCountedPtr<OGL::TextureGL> texture = Build(builder);
    // Faces +X, -X, +Y, -Y, +Z, -Z were written red, green, blue, white, yellow, magenta.
    EXPECT_EQ(ReadTexture(texture.Get(), GL_TEXTURE_CUBE_MAP_POSITIVE_X)[0], TEXEL_RED);
    EXPECT_EQ(ReadTexture(texture.Get(), GL_TEXTURE_CUBE_MAP_POSITIVE_Y)[0], TEXEL_BLUE);
    EXPECT_EQ(ReadTexture(texture.Get(), GL_TEXTURE_CUBE_MAP_NEGATIVE_Y)[0], TEXEL_WHITE);
    // The sixth face lies behind the data of the other five, so a wrong face size or step between
    // faces would show up here.
    EXPECT_EQ(ReadTexture(texture.Get(), GL_TEXTURE_CUBE_MAP_NEGATIVE_Z)[0], (Pixel{255, 0, 255, 255}));
}

TEST_F(TextureBuilderGL, ArrayLayersMustAllBePresentAndAlike) {
    TextureBuilder good(std::vector<std::string>{"quad_dxt1.dds", "mixed_case.DdS"}, LINEAR_CLAMP, false,
                        true, false);
    // The z size is the number of layers, one for each file in the list.
    EXPECT_EQ(good.GetDescriptor().dataSize.z, 2.0f);
    EXPECT_EQ(good.GetDescriptor().format, TEXTURE_DXT1);
    RefCountedPtr<OGL::TextureGL> texture = Build(good);
    const std::vector<Pixel> layers = ReadTexture(texture.Get(), GL_TEXTURE_2D_ARRAY);
    ASSERT_EQ(layers.size(), 512u);
    // Skips the 16 x 16 = 256 texels of the first layer, then takes row 2, column 2 of the second,
    // which lies in its red quadrant.
    EXPECT_EQ(layers[256 + 2 * 16 + 2], TEXEL_RED);

    // The first file is good in each set, and the second is missing, of another format, or a cube
    // map. One such layer is enough to make the whole array fall back.
    for (const std::vector<std::string>& files :
         {std::vector<std::string>{"quad_dxt1.dds", "missing.dds"},
          std::vector<std::string>{"quad_dxt1.dds", "quad_dxt5.dds"},
          std::vector<std::string>{"quad_dxt1.dds", "cube6_dxt1.dds"}}) {
        SCOPED_TRACE(files[1]);
        LogLines log;
        TextureBuilder bad(files, LINEAR_CLAMP, false, true, false);
        EXPECT_EQ(bad.GetDescriptor().dataSize.x, 64.0f);
        EXPECT_TRUE(log.Contains("has missing, damaged or mismatched layers"));
        RefCountedPtr<OGL::TextureGL> fallback = Build(bad);
        const std::vector<Pixel> pixels = ReadTexture(fallback.Get(), GL_TEXTURE_2D_ARRAY);
        ASSERT_EQ(pixels.size(), 2u * 64 * 64);
        // The first texel of the second layer: the fallback keeps the requested number of layers
        // and repeats the default image in them, so layer indices stay usable.
        EXPECT_EQ(pixels[64 * 64], FallbackPixel());
    }
}
