/*
 * Runs OGL::TextureGL against a live OpenGL context and judges it mostly by what the driver
 * reports: parameter queries and texels read back. Desc builds the descriptor for a case, and
 * flags such as generateMipmaps are set on it before the texture is made, because the constructor
 * acts on them. TexParam, LevelParam and the level readers each bind the texture themselves and
 * leave its target at 0, so a test that needs a binding afterwards must bind again. Mipmap chains
 * are compared with chains that glGenerateMipmap built from the same level 0.
 */
#include "GLTestContext.h"

#include "graphics/opengl/TextureGL.h"

#include <cstring>

using namespace Graphics;

using TextureGL = GLTest;

namespace {
// The layer count travels in the z of dataSize. The mip count includes level 0, so 9 for a 256 x
// 128 texture means levels 0 to 8.
TextureDescriptor Desc(TextureFormat format, float w, float h, uint32_t mips = 0,
                       TextureType type = TEXTURE_2D, float layers = 1.0f) {
    TextureDescriptor desc;
    desc.format = format;
    desc.dataSize = vector3f(w, h, layers);
    desc.numberOfMipMaps = mips;
    desc.type = type;
    return desc;
}

// Starting from -1 makes a failed query visible, since OpenGL leaves the output alone when it
// raises an error. The target ends up bound to 0, not to what it held before.
GLint TexParam(OGL::TextureGL& texture, GLenum param) {
    GLint value = -1;
    glBindTexture(texture.GetTarget(), texture.GetTextureID());
    glGetTexParameteriv(texture.GetTarget(), param, &value);
    glBindTexture(texture.GetTarget(), 0);
    return value;
}

// The target to query is passed apart from the one to bind, because a cube map is bound as a whole
// while its level sizes are asked for one face at a time.
GLint LevelParam(OGL::TextureGL& texture, GLenum target, GLenum param) {
    GLint value = -1;
    glBindTexture(texture.GetTarget(), texture.GetTextureID());
    glGetTexLevelParameteriv(target, 0, param, &value);
    glBindTexture(texture.GetTarget(), 0);
    return value;
}
} // namespace

// Level sizes summed by hand: blocks of 4x4 pixels, 8 bytes (DXT1) or 16 (DXT5).
TEST_F(TextureGL, CompressedStorageIsCountedPerLevel) {
    // For 256 x 128 DXT1, level 0 is 64 x 32 blocks of 8 bytes, which is 16384. The levels 4x2,
    // 2x1 and 1x1 each still take a whole block, hence the three 8s at the end. Cube sizes count
    // six faces and array sizes every layer. A compressed texture with a mip count of 0 has no
    // level to store, so its size is 0.
    const struct {
        TextureDescriptor desc;
        uint32_t memSize;
        GLint maxLevel;
    } cases[] = {
        {Desc(TEXTURE_DXT1, 256, 128, 9), 16384 + 4096 + 1024 + 256 + 64 + 16 + 8 + 8 + 8, 8},
        {Desc(TEXTURE_DXT5, 64, 64, 1, TEXTURE_CUBE_MAP), 6 * 4096, 0},
        {Desc(TEXTURE_DXT5, 16, 16, 2, TEXTURE_2D_ARRAY, 3), 3 * (256 + 64), 1},
        {Desc(TEXTURE_DXT1, 64, 64, 0), 0, 0},
    };
    for (const auto& c : cases) {
        OGL::TextureGL texture(nullptr, c.desc, false, false);
        EXPECT_EQ(texture.GetTextureMemSize(), c.memSize);
        EXPECT_EQ(TexParam(texture, GL_TEXTURE_MAX_LEVEL), c.maxLevel);
    }
}

TEST_F(TextureGL, CompressionAppliesOnlyWhereAllowedAndAsked) {
    // The renderer's flag is needed but not enough: with it set, RGBA becomes DXT5 and RGB becomes
    // DXT1, while the one- and two-channel formats keep their plain internal format.
    const struct {
        TextureFormat format;
        bool rendererCompresses;
        GLint internal;
    } cases[] = {
        {TEXTURE_RGBA_8888, true, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT},
        {TEXTURE_RGB_888, true, GL_COMPRESSED_RGB_S3TC_DXT1_EXT},
        {TEXTURE_RGBA_8888, false, GL_RGBA},
        {TEXTURE_RG_88, true, GL_RG},
        {TEXTURE_R8, true, GL_RED},
    };
    for (const auto& c : cases) {
        OGL::TextureGL texture(nullptr, Desc(c.format, 16, 16), c.rendererCompresses, false);
        EXPECT_EQ(LevelParam(texture, GL_TEXTURE_2D, GL_TEXTURE_INTERNAL_FORMAT), c.internal) << c.format;
    }
}

TEST_F(TextureGL, UpdatesReachTheTexture) {
    OGL::TextureGL texture(nullptr, Desc(TEXTURE_RGBA_8888, 4, 2), false, false);
    // The 32 bytes run from 0 to 217 in steps of 7, all different, so a shifted row or swapped
    // channel shows up in the comparison.
    std::vector<uint8_t> pixels(4 * 2 * 4);
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = uint8_t(i * 7);
    texture.Update(pixels.data(), vector2f(4, 2), TEXTURE_RGBA_8888, 0);
    const uint8_t patch[4] = {1, 2, 3, 4};
    // This overload takes the position first and then the size: one texel at column 3 of row 1.
    texture.Update(patch, vector2f(3, 1), vector2f(1, 1), TEXTURE_RGBA_8888, 0);

    std::vector<uint8_t> back(pixels.size());
    texture.Bind();
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
    texture.Unbind();
    // The same patch applied to the expected bytes: texel 1 * 4 + 3 = 7 starts at byte 28. The 28
    // bytes before it must have survived the partial update.
    std::memcpy(&pixels[(1 * 4 + 3) * 4], patch, 4);
    EXPECT_EQ(back, pixels);
}

// One DXT1 block whose two end colours are pure red (5:6:5 0xF800) decodes to red.
TEST_F(TextureGL, CompressedLevelsUploadBlockData) {
    OGL::TextureGL texture(nullptr, Desc(TEXTURE_DXT1, 8, 4, 2), false, false);
    // DXT1 stores its end colours low byte first, so 0x00, 0xF8 reads as 0xF800. The four zero
    // index bytes make all 16 texels take the first end colour.
    const uint8_t block[8] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    std::vector<uint8_t> data;
    for (int i = 0; i < 3; i++) // two blocks for level 0 (8x4), one for level 1 (4x2)
        data.insert(data.end(), block, block + 8);
    // The last argument is the number of levels packed one after the other in the data: 16 bytes
    // for level 0, then 8 for level 1.
    texture.Update(data.data(), vector2f(8, 4), TEXTURE_DXT1, 2);

    // Level 1 is 4x2 texels although its block covers 4x4, so the decoded read-back needs only 32
    // bytes.
    std::vector<uint8_t> back(4 * 2 * 4);
    texture.Bind();
    glGetTexImage(GL_TEXTURE_2D, 1, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
    texture.Unbind();
    for (size_t i = 0; i < back.size(); i += 4) {
        EXPECT_EQ(back[i], 255);
        EXPECT_EQ(back[i + 1], 0);
        EXPECT_EQ(back[i + 2], 0);
    }
}

TEST_F(TextureGL, CubeAndArrayUpdatesFillEveryFaceAndLayer) {
    OGL::TextureGL cube(nullptr, Desc(TEXTURE_RGBA_8888, 1, 1, 0, TEXTURE_CUBE_MAP), false, false);
    // Each face gets its own value, 10 to 60, so that faces uploaded in the wrong order are told
    // apart.
    uint8_t faces[6][4];
    for (int f = 0; f < 6; f++)
        std::memset(faces[f], 10 * (f + 1), 4);
    cube.Update(TextureCubeData{faces[0], faces[1], faces[2], faces[3], faces[4], faces[5]}, vector2f(1, 1),
                TEXTURE_RGBA_8888, 0);
    cube.Bind();
    for (int f = 0; f < 6; f++) {
        uint8_t back[4] = {};
        // The six face targets are consecutive values starting at POSITIVE_X, so target f must
        // hold the data of the f-th pointer in TextureCubeData.
        glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA, GL_UNSIGNED_BYTE, back);
        EXPECT_EQ(back[0], 10 * (f + 1)) << "face " << f;
    }
    cube.Unbind();
    // The 2D overload leaves a cube map alone.
    const uint8_t other[4] = {99, 99, 99, 99};
    cube.Update(other, vector2f(1, 1), TEXTURE_RGBA_8888, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    OGL::TextureGL array(nullptr, Desc(TEXTURE_RGBA_8888, 1, 1, 0, TEXTURE_2D_ARRAY, 2), false, false);
    // An array takes one pointer per layer, and the z of the size is the layer count. Values 10
    // and 50 tell the layers apart; in the read-back, layer 1 begins at byte 4.
    array.Update(std::vector<const void*>{faces[0], faces[4]}, vector3f(1, 1, 2), TEXTURE_RGBA_8888, 0);
    uint8_t layers[8] = {};
    array.Bind();
    glGetTexImage(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, GL_UNSIGNED_BYTE, layers);
    array.Unbind();
    EXPECT_EQ(layers[0], 10);
    EXPECT_EQ(layers[4], 50);
}

// A mipmapped cube has its whole chain from its making, so building the
// mipmaps later copies nothing; they average the texels above them.
TEST_F(TextureGL, MipmappedCubeHasEveryLevelFromTheStart) {
    TextureDescriptor desc = Desc(TEXTURE_RGBA_8888, 4, 4, 0, TEXTURE_CUBE_MAP);
    desc.generateMipmaps = true;
    OGL::TextureGL cube(nullptr, desc, false, false);
    GLint width = 0;
    cube.Bind();
    // Asked before any Update, so the level can only come from the constructor. A 4x4 face has
    // levels of 4, 2 and 1, which makes level 2 one texel wide.
    glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 2, GL_TEXTURE_WIDTH, &width);
    cube.Unbind();
    EXPECT_EQ(width, 1);
    // OpenGL reports this as true only for storage allocated with all its levels at once, whose
    // sizes and format can no longer change.
    EXPECT_EQ(TexParam(cube, GL_TEXTURE_IMMUTABLE_FORMAT), GL_TRUE);

    // Columns alternate 0 and 200: every texel of level 1 averages to 100.
    uint8_t face[16][4];
    // With a width of 4, the parity of the index is the parity of the column. Each 2x2 group then
    // holds two 0s and two 200s, averaging 100; the check below allows 1 either way for rounding.
    for (int i = 0; i < 16; i++)
        std::memset(face[i], (i % 2) ? 200 : 0, 4);
    cube.Update(TextureCubeData{face, face, face, face, face, face}, vector2f(4, 4), TEXTURE_RGBA_8888, 0);
    cube.Bind();
    for (int f = 0; f < 6; f++) {
        uint8_t level1[4][4] = {};
        glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 1, GL_RGBA, GL_UNSIGNED_BYTE, level1);
        for (int i = 0; i < 4; i++)
            EXPECT_NEAR(level1[i][0], 100, 1) << "face " << f << " texel " << i;
    }
    cube.Unbind();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextureGL, SampleModeChangesFiltersButNotWrapping) {
    OGL::TextureGL texture(nullptr, Desc(TEXTURE_RGBA_8888, 4, 4), false, false);
    EXPECT_EQ(TexParam(texture, GL_TEXTURE_MAX_LEVEL), 0);
    EXPECT_EQ(TexParam(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(TexParam(texture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    texture.SetSampleMode(NEAREST_REPEAT);
    EXPECT_EQ(TexParam(texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(TexParam(texture, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    // NEAREST_REPEAT asks for repeat, yet the wrapping chosen at creation stays. To get repeat,
    // the mode must be in the descriptor, as with withMips below.
    EXPECT_EQ(TexParam(texture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);

    TextureDescriptor mipmapped = Desc(TEXTURE_RGBA_8888, 4, 4);
    mipmapped.generateMipmaps = true;
    mipmapped.sampleMode = LINEAR_REPEAT;
    OGL::TextureGL withMips(nullptr, mipmapped, false, false);
    EXPECT_EQ(TexParam(withMips, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(TexParam(withMips, GL_TEXTURE_WRAP_T), GL_REPEAT);
    // Only the first byte is 255, the red of a single texel; the rest are 0. Averaging 2x2 groups
    // gives about 64 at level 1 and 16 at level 2, so the check asks only for a value above 0.
    const uint8_t white[4 * 4 * 4] = {255};
    withMips.Update(white, vector2f(4, 4), TEXTURE_RGBA_8888, 0);
    uint8_t smallest[4] = {};
    withMips.Bind();
    glGetTexImage(GL_TEXTURE_2D, 2, GL_RGBA, GL_UNSIGNED_BYTE, smallest);
    withMips.Unbind();
    EXPECT_GT(smallest[0], 0); // the chain was generated from level 0
}

TEST_F(TextureGL, SizesOutsideTheDriverLimitAreRefused) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // A zero on either axis counts as a refused size, just like one above the limit.
    const vector2f sizes[] = {{0, 0}, {16, 0}, {float(maxSize) * 2, 16}, {16, 1e9f}};
    for (const vector2f& size : sizes) {
        OGL::TextureGL texture(nullptr, Desc(TEXTURE_DXT5, size.x, size.y, 12), false, false);
        EXPECT_EQ(texture.GetTextureMemSize(), 0u);
        const uint8_t pixel[16] = {};
        // The call must return before it reads the pixels: the array holds a single 16-byte DXT5
        // block, far less than the oversized cases would take.
        texture.Update(pixel, size, TEXTURE_DXT5, 1);
        // An OpenGL error stays recorded until it is read, so this covers the constructor as well
        // as the update.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << size.x << "x" << size.y;
    }
}

// Making, filling and resampling a texture leave the binding each unit had, so
// the state cache's record of bound textures stays true between draws.
TEST_F(TextureGL, TextureWorkKeepsTheBindingItFound) {
    OGL::TextureGL bound(nullptr, Desc(TEXTURE_RGBA_8888, 4, 4), false, false);
    const uint8_t pixels[4 * 4 * 4] = {};
    const struct {
        const char* what;
        TextureType type;
        GLenum query;
    } cases[] = {{"2-D", TEXTURE_2D, GL_TEXTURE_BINDING_2D},
                 {"cube", TEXTURE_CUBE_MAP, GL_TEXTURE_BINDING_CUBE_MAP}};
    OGL::TextureGL cubeBound(nullptr, Desc(TEXTURE_RGBA_8888, 4, 4, 0, TEXTURE_CUBE_MAP), false, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The kept texture has the same type as the one being made, because each target has its
        // own binding point and a 2-D binding would say nothing about cube map work.
        OGL::TextureGL& kept = c.type == TEXTURE_2D ? bound : cubeBound;
        // Bindings belong to the active unit, so the unit is fixed before binding and the query
        // below reads the same one.
        glActiveTexture(GL_TEXTURE0);
        kept.Bind();
        TextureDescriptor desc = Desc(TEXTURE_RGBA_8888, 4, 4, 0, c.type);
        desc.generateMipmaps = true;
        OGL::TextureGL made(nullptr, desc, false, false);
        if (c.type == TEXTURE_2D)
            made.Update(pixels, vector2f(4, 4), TEXTURE_RGBA_8888, 0);
        else
            made.Update(TextureCubeData{pixels, pixels, pixels, pixels, pixels, pixels}, vector2f(4, 4),
                        TEXTURE_RGBA_8888, 0);
        made.SetSampleMode(NEAREST_CLAMP);
        GLint name = 0;
        glGetIntegerv(c.query, &name);
        EXPECT_EQ(GLuint(name), kept.GetTextureID());
        kept.Unbind();
    }
}

namespace {
// Every level of a 2-D texture, read back tightly packed in `pixel` order.
std::vector<std::vector<uint8_t>> ReadLevels(GLuint texture, GLenum pixel, uint32_t channels, uint32_t w,
                                             uint32_t h) {
    std::vector<std::vector<uint8_t>> levels;
    glBindTexture(GL_TEXTURE_2D, texture);
    // With the default alignment of 4, short rows are padded. Level 1 of the 2 x 8 RG case is 1 x
    // 4 with 2-byte rows; padded, it would need 14 bytes and run past the 8 allocated here.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The loop stops only at 1x1, so the texture must have its full chain of levels.
    for (GLint level = 0;; ++level) {
        levels.emplace_back(size_t(w) * h * channels);
        glGetTexImage(GL_TEXTURE_2D, level, pixel, GL_UNSIGNED_BYTE, levels.back().data());
        if (w == 1 && h == 1)
            break;
        // The shorter side stays at 1 while the longer one goes on halving: 16 x 1 gives 8 x 1, 4
        // x 1, 2 x 1 and 1 x 1, five levels in all.
        w = std::max(w / 2, 1u);
        h = std::max(h / 2, 1u);
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    return levels;
}
} // namespace

// Whatever makes a mipmapped texture's levels, they are the driver's own:
// each case is checked against a plain texture whose levels the driver
// generated from the same level 0 (values chosen so that many means fall on
// a half). The colour map's 16 x 1 texels come first; 128 x 2 is left to
// the driver.
TEST_F(TextureGL, MipmapLevelsAreThoseTheDriverGenerates) {
    const struct {
        TextureFormat format;
        GLenum pixel;
        uint32_t channels;
        uint32_t w, h;
    } cases[] = {
        {TEXTURE_RGB_888, GL_RGB, 3, 16, 1},   {TEXTURE_RGBA_8888, GL_RGBA, 4, 4, 4},
        {TEXTURE_RG_88, GL_RG, 2, 2, 8},       {TEXTURE_R8, GL_RED, 1, 8, 8},
        {TEXTURE_RGBA_8888, GL_RGBA, 4, 1, 4}, {TEXTURE_RGBA_8888, GL_RGBA, 4, 128, 2},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> texels(size_t(c.w) * c.h * c.channels);
        for (size_t i = 0; i < texels.size(); i++)
            texels[i] = uint8_t(i * 37 + i / 3);
        TextureDescriptor desc = Desc(c.format, float(c.w), float(c.h));
        desc.generateMipmaps = true;
        OGL::TextureGL texture(nullptr, desc, false, false);
        // Filled twice, as a colour map is: the second fill replaces every level.
        const std::vector<uint8_t> first(texels.size(), 200);
        texture.Update(first.data(), vector2f(float(c.w), float(c.h)), c.format, 0);
        texture.Update(texels.data(), vector2f(float(c.w), float(c.h)), c.format, 0);

        GLuint plain = 0;
        glGenTextures(1, &plain);
        glBindTexture(GL_TEXTURE_2D, plain);
        // The rows are tightly packed. Every width in the table gives a multiple of 4 bytes, but a
        // row of 5 RGB texels, 15 bytes, would be read as 16 without this.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(c.pixel), GLsizei(c.w), GLsizei(c.h), 0, c.pixel,
                     GL_UNSIGNED_BYTE, texels.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glGenerateMipmap(GL_TEXTURE_2D);
        // Compared byte for byte with no tolerance, so a different rounding of a half is a
        // failure.
        EXPECT_EQ(ReadLevels(texture.GetTextureID(), c.pixel, c.channels, c.w, c.h),
                  ReadLevels(plain, c.pixel, c.channels, c.w, c.h))
            << c.w << "x" << c.h << " format " << c.format;
        glDeleteTextures(1, &plain);
    }
}

namespace {
// Every level of one face of a cube, read back.
std::vector<std::vector<uint8_t>> ReadCubeLevels(GLuint texture, int face, uint32_t size) {
    std::vector<std::vector<uint8_t>> levels;
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    // Halving 1 gives 0, which ends the loop after the 1x1 level. The pack alignment can stay at
    // its default, as RGBA rows are multiples of 4 bytes.
    for (GLint level = 0; size >= 1; ++level, size /= 2) {
        levels.emplace_back(size_t(size) * size * 4);
        glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, GL_RGBA, GL_UNSIGNED_BYTE,
                      levels.back().data());
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return levels;
}
} // namespace

// A cube's chain made a band of rows at a time equals the chain the driver
// generates from the same faces, texel for texel, whatever scissor and
// framebuffer the renderer left set; those are kept.
TEST_F(TextureGL, CubeMipmapRowsMatchTheDriversChain) {
    // Gives levels 0 to 4 with sizes 16, 8, 4, 2 and 1, so level 5 is the first that does not
    // exist. In bands of three, the 8-row level is made from rows 0, 3 and 6, and the last band
    // reaches one row too far.
    constexpr uint32_t n = 16;
    TextureDescriptor desc = Desc(TEXTURE_RGBA_8888, n, n, 0, TEXTURE_CUBE_MAP);
    desc.generateMipmaps = true;
    OGL::TextureGL generated(nullptr, desc, false, false), byRows(nullptr, desc, false, false);
    std::vector<std::vector<uint8_t>> faces(6, std::vector<uint8_t>(n * n * 4));
    for (size_t f = 0; f < 6; ++f)
        for (size_t i = 0; i < faces[f].size(); ++i)
            faces[f][i] = uint8_t(i * 37 + i / 3 + f * 101);
    const TextureCubeData data{faces[0].data(), faces[1].data(), faces[2].data(),
                               faces[3].data(), faces[4].data(), faces[5].data()};
    generated.Update(data, vector2f(n, n), TEXTURE_RGBA_8888, 0);
    byRows.Update(data, vector2f(n, n), TEXTURE_RGBA_8888, 0);
    // The levels below 0 overwritten, so that only the rows made below count.
    byRows.Bind();
    // Any texel the bands miss keeps the value 77 and breaks the comparison with the generated
    // cube.
    const std::vector<uint8_t> grey(n * n * 4, 77);
    for (GLint level = 1, size = n / 2; size >= 1; ++level, size /= 2)
        for (GLenum f = 0; f < 6; ++f)
            glTexSubImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, level, 0, 0, size, size, GL_RGBA,
                            GL_UNSIGNED_BYTE, grey.data());
    byRows.Unbind();

    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    // Binding to GL_FRAMEBUFFER sets both the read and the draw binding, which is why both are
    // checked afterwards.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glEnable(GL_SCISSOR_TEST);
    // A scissor of one pixel would clip drawing or blitting to a single texel, so bands made with
    // it still in force would leave grey behind.
    glScissor(0, 0, 1, 1);
    // Bands of three rows, the last one running past the level's end.
    for (uint32_t level = 1, size = n / 2; size >= 1; ++level, size /= 2)
        for (uint32_t face = 0; face < 6; ++face)
            for (uint32_t row = 0; row < size; row += 3)
                byRows.BuildMipmapRows(face, level, row, 3);
    GLint read = 0, draw = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    EXPECT_EQ(GLuint(read), framebuffer);
    EXPECT_EQ(GLuint(draw), framebuffer);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    // Scissor and framebuffer are context state and would carry over into later OpenGL work if
    // left set.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);

    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(ReadCubeLevels(byRows.GetTextureID(), face, n),
                  ReadCubeLevels(generated.GetTextureID(), face, n))
            << "face " << face;
    // A level the cube does not have, or a texture without a made chain, is left alone.
    byRows.BuildMipmapRows(0, 5, 0, 1);
    OGL::TextureGL plain(nullptr, Desc(TEXTURE_RGBA_8888, n, n, 0, TEXTURE_CUBE_MAP), false, false);
    plain.BuildMipmapRows(0, 1, 0, 1);
}
