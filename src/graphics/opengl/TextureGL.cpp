/*
 * Creates OpenGL textures of several kinds (plain 2-D, cube, layered and multisampled), fills them
 * with texels and completes their mip chains. The constructor picks the target, makes the texture
 * name, checks the size and reserves storage; the Update overloads then copy data into that
 * storage and finish by building the levels that were not supplied. Flags set while storage is
 * made decide what later calls may do: without storage the uploads do nothing, and drawing single
 * mip rows needs a cube whose levels were all made at once. Work on a texture goes through a
 * scoped binding that puts the earlier one back, whereas Bind and Unbind change the active unit
 * for good.
 */
#include "graphics/opengl/TextureGL.h"

#include "core/Log.h"
#include "graphics/opengl/MipChain.h"
#include "graphics/opengl/MipRowsBlit.h"
#include "graphics/opengl/RenderStateCache.h"

#include <GL/glew.h>

#include <algorithm>
#include <vector>

namespace Graphics::OGL {

namespace {
// The three names OpenGL needs for one texture format: how texels are stored, how they are stored
// when the driver is to compress them, and how the caller's data is laid out. A compressedInternal
// of 0 means there is no compressed form, and AllocateStorage then falls back to internal.
struct FormatGL {
    GLenum internal;
    GLenum compressedInternal;
    GLenum pixel;
};

FormatGL GetFormatGL(TextureFormat format) {
    switch (format) {
    case TEXTURE_RGBA_8888:
        return {GL_RGBA, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_RGBA};
    case TEXTURE_RGB_888:
        return {GL_RGB, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_RGB};
    // Two-channel and one-channel textures repeat their plain format in the second field, so
    // asking for compression leaves them uncompressed.
    case TEXTURE_RG_88:
        return {GL_RG, GL_RG, GL_RG};
    case TEXTURE_R8:
        return {GL_RED, GL_RED, GL_RED};
    // Data that arrives already compressed is stored as it is, so all three fields agree; the
    // uploads pass internal as the format of the blocks.
    case TEXTURE_DXT1:
        return {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_RGB_S3TC_DXT1_EXT,
                GL_COMPRESSED_RGB_S3TC_DXT1_EXT};
    case TEXTURE_DXT5:
        return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT,
                GL_COMPRESSED_RGBA_S3TC_DXT5_EXT};
    case TEXTURE_DEPTH:
        return {GL_DEPTH_COMPONENT32F, 0, GL_DEPTH_COMPONENT};
    default:
        return {0, 0, 0};
    }
}

bool IsCompressed(TextureFormat format) {
    return format == TEXTURE_DXT1 || format == TEXTURE_DXT5;
}

// Bytes per texel of the 8-bit formats; 0 for the others.
uint32_t Channels(TextureFormat format) {
    switch (format) {
    case TEXTURE_RGBA_8888:
        return 4;
    case TEXTURE_RGB_888:
        return 3;
    case TEXTURE_RG_88:
        return 2;
    case TEXTURE_R8:
        return 1;
    default:
        return 0;
    }
}

// Holds two minifying filters because the choice depends on the texture, not the mode: a mipmapped
// filter on a texture without its lower levels would leave it incomplete, and sampling it would
// not give its texels.
struct SampleModeGL {
    GLint mag;
    GLint min;
    GLint minMipmapped;
    GLint wrap;
};

SampleModeGL GetSampleModeGL(TextureSampleMode mode) {
    switch (mode) {
    case NEAREST_CLAMP:
        return {GL_NEAREST, GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST, GL_CLAMP_TO_EDGE};
    case LINEAR_REPEAT:
        return {GL_LINEAR, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, GL_REPEAT};
    case NEAREST_REPEAT:
        return {GL_NEAREST, GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST, GL_REPEAT};
    // Linear filtering with clamped edges also serves as the fallback for modes not named above.
    default:
        return {GL_LINEAR, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, GL_CLAMP_TO_EDGE};
    }
}

// The sized form glTexStorage asks for, or 0 where none is used.
GLenum SizedFormat(GLenum internal) {
    // A result of 0 steers AllocateStorage away from glTexStorage2D. That covers the S3TC formats
    // too, so a cube the driver compresses is made face by face instead.
    switch (internal) {
    case GL_RGBA:
        return GL_RGBA8;
    case GL_RGB:
        return GL_RGB8;
    default:
        return 0;
    }
}

// Counts the levels from full size down to 1x1, following the longer side. For 256x64 the loop
// halves 256 eight times, giving 9 levels; 300 also gives 9, since odd sizes round down.
GLsizei MipLevelCount(GLuint width, GLuint height) {
    GLsizei levels = 1;
    for (GLuint size = std::max(width, height); size > 1; size /= 2)
        ++levels;
    return levels;
}

// Size of the next mip level along one side: 5 becomes 2, and 1 stays 1, so the short side of an
// oblong texture never reaches 0 while the long side is still shrinking.
GLuint Half(GLuint size) {
    return std::max<GLuint>(size / 2, 1);
}

// Each target has its own binding point on a unit, so the query must match the target or
// ScopedBinding would save and restore the wrong texture.
GLenum BindingQuery(GLenum target) {
    switch (target) {
    case GL_TEXTURE_CUBE_MAP:
        return GL_TEXTURE_BINDING_CUBE_MAP;
    case GL_TEXTURE_2D_ARRAY:
        return GL_TEXTURE_BINDING_2D_ARRAY;
    case GL_TEXTURE_2D_MULTISAMPLE:
        return GL_TEXTURE_BINDING_2D_MULTISAMPLE;
    default:
        return GL_TEXTURE_BINDING_2D;
    }
}

// Making and filling a texture binds it on the active unit behind the
// renderer's state cache; the texture found there is bound again afterwards,
// so the cache's record of what each unit holds stays true mid-frame.
class ScopedBinding {
public:
    // The old binding has to be read before the new one replaces it. Both act on the active unit,
    // so the unit must not be switched while the object lives.
    ScopedBinding(GLenum target, GLuint texture) : m_target(target) {
        glGetIntegerv(BindingQuery(target), &m_previous);
        glBindTexture(target, texture);
    }
    ~ScopedBinding() { glBindTexture(m_target, GLuint(m_previous)); }
    ScopedBinding(const ScopedBinding&) = delete;
    ScopedBinding& operator=(const ScopedBinding&) = delete;

private:
    GLenum m_target;
    GLint m_previous = 0;
};

// The order is shared: Update lists its face pointers in the same sequence, and BuildMipmapRows
// takes its face number as an index into this array.
constexpr GLenum cubeFaces[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                                 GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                                 GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};
} // namespace

TextureGL::TextureGL(RenderStateCache* stateCache, const TextureDescriptor& descriptor, bool useCompression,
                     bool useAnisoFiltering, uint16_t numSamples)
    : Graphics::Texture(descriptor), m_stateCache(stateCache) {
    // Kept as a member because SetSampleMode applies the anisotropy again later.
    m_anisotropic = useAnisoFiltering && descriptor.useAnisotropicFiltering;
    const bool compress = useCompression && descriptor.allowCompression;

    // A sample count overrides the descriptor's type. If no case matches, m_target stays 0 and the
    // constructor stops below with a texture name but no storage.
    if (numSamples != 0)
        m_target = GL_TEXTURE_2D_MULTISAMPLE;
    else if (descriptor.type == TEXTURE_2D)
        m_target = GL_TEXTURE_2D;
    else if (descriptor.type == TEXTURE_CUBE_MAP)
        m_target = GL_TEXTURE_CUBE_MAP;
    else if (descriptor.type == TEXTURE_2D_ARRAY)
        m_target = GL_TEXTURE_2D_ARRAY;

    // The name is made before any early return, so the destructor has one to delete even for a
    // refused texture.
    glGenTextures(1, &m_texture);
    if (!m_target)
        return;
    const ScopedBinding binding(m_target, m_texture);

    // A size the driver cannot hold is refused here rather than handed to OpenGL.
    GLint maxSize = 0;
    glGetIntegerv(m_target == GL_TEXTURE_CUBE_MAP ? GL_MAX_CUBE_MAP_TEXTURE_SIZE : GL_MAX_TEXTURE_SIZE,
                  &maxSize);
    const float width = descriptor.dataSize.x, height = descriptor.dataSize.y;
    // Written as a negated range test so that a NaN size is refused as well, since comparisons
    // with NaN are false. A size such as 0.5 is also caught here; it would become 0 when cast to
    // an integer.
    if (!(width >= 1.0f && height >= 1.0f && width <= float(maxSize) && height <= float(maxSize))) {
        Log::Warning("Texture of {}x{} pixels refused: sizes must lie between 1 and {}", width, height,
                     maxSize);
        return;
    }
    // Stays false on the early returns above, which is how the uploads and BuildMipmaps know to
    // leave such a texture alone.
    m_hasStorage = true;

    AllocateStorage(compress, numSamples);
    // Multisample textures have no sampler state, and OpenGL reports an error if filters or
    // wrapping are set on them.
    if (numSamples == 0) {
        const SampleModeGL mode = GetSampleModeGL(descriptor.sampleMode);
        glTexParameteri(m_target, GL_TEXTURE_WRAP_S, mode.wrap);
        glTexParameteri(m_target, GL_TEXTURE_WRAP_T, mode.wrap);
        glTexParameteri(m_target, GL_TEXTURE_MAG_FILTER, mode.mag);
        glTexParameteri(m_target, GL_TEXTURE_MIN_FILTER,
                        descriptor.generateMipmaps ? mode.minMipmapped : mode.min);
    }
    if (m_anisotropic) {
        GLfloat maxAniso = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAniso);
        glTexParameterf(m_target, GL_TEXTURE_MAX_ANISOTROPY_EXT, maxAniso);
    }
}

void TextureGL::AllocateStorage(bool compress, uint16_t numSamples) {
    const TextureFormat format = m_descriptor.format;
    const FormatGL gl = GetFormatGL(format);
    const GLuint width = GLuint(m_descriptor.dataSize.x);
    const GLuint height = GLuint(m_descriptor.dataSize.y);
    const GLuint layers = GLuint(m_descriptor.dataSize.z);

    if (numSamples != 0) {
        glTexParameteri(m_target, GL_TEXTURE_MAX_LEVEL, 0);
        // GL_TRUE asks for the same sample positions in every texel.
        glTexImage2DMultisample(m_target, numSamples, gl.internal, width, height, GL_TRUE);
        return;
    }

    // Compressed data gets storage for each level the descriptor announces, with null data; the
    // blocks arrive later through Update. m_memSize adds up the bytes as the levels are made,
    // counting six faces for a cube and one image per layer for an array.
    if (IsCompressed(format)) {
        GLuint w = width, h = height;
        for (uint32_t level = 0; level < m_descriptor.numberOfMipMaps; level++) {
            const uint32_t bytes = CompressedLevelSize(format, w, h);
            if (m_target == GL_TEXTURE_CUBE_MAP) {
                for (GLenum face : cubeFaces)
                    glCompressedTexImage2D(face, level, gl.internal, w, h, 0, bytes, nullptr);
                m_memSize += bytes * 6;
            } else if (m_target == GL_TEXTURE_2D_ARRAY) {
                glCompressedTexImage3D(m_target, level, gl.internal, w, h, layers, 0, bytes * layers,
                                       nullptr);
                m_memSize += bytes * layers;
            } else {
                glCompressedTexImage2D(m_target, level, gl.internal, w, h, 0, bytes, nullptr);
                m_memSize += bytes;
            }
            w = Half(w);
            h = Half(h);
        }
        // The last level is one less than the count: 4 levels give a maximum of 3. Without this
        // OpenGL would expect a chain down to 1x1 and treat a shorter one as incomplete under a
        // mipmapped filter. A count of 0 gives 0 rather than -1.
        const GLint maxLevel = m_descriptor.numberOfMipMaps ? GLint(m_descriptor.numberOfMipMaps) - 1 : 0;
        glTexParameteri(m_target, GL_TEXTURE_MAX_LEVEL, maxLevel);
        return;
    }

    // With level 0 as the only level, the limit lets the texture count as complete on its own.
    if (!m_descriptor.generateMipmaps)
        glTexParameteri(m_target, GL_TEXTURE_MAX_LEVEL, 0);
    const GLenum internal = compress && gl.compressedInternal ? gl.compressedInternal : gl.internal;
    const GLenum pixelType = GL_UNSIGNED_BYTE;
    // Evaluated once, the first time this line is reached, so GLEW must be initialised and a
    // context current by then. The answer is reused for later textures.
    static const bool storageCalls = glewIsSupported("GL_ARB_texture_storage") && glTexStorage2D;
    const GLenum sized = SizedFormat(internal);
    if (m_target == GL_TEXTURE_CUBE_MAP && m_descriptor.generateMipmaps && sized && storageCalls) {
        // Every level's storage at once: a driver that has to grow a cube to
        // its mip chain when the mipmaps are first built copies it whole.
        glTexStorage2D(m_target, MipLevelCount(width, height), sized, width, height);
        // Lets BuildMipmapRows draw into the lower levels, which exist from here on although they
        // hold no data yet.
        m_allLevelsMade = true;
    } else if (m_target == GL_TEXTURE_CUBE_MAP) {
        for (GLenum face : cubeFaces)
            glTexImage2D(face, 0, internal, width, height, 0, gl.pixel, pixelType, nullptr);
    } else if (m_target == GL_TEXTURE_2D_ARRAY) {
        glTexImage3D(m_target, 0, internal, width, height, layers, 0, gl.pixel, pixelType, nullptr);
        if (m_descriptor.generateMipmaps)
            glGenerateMipmap(m_target);
    } else {
        glTexImage2D(m_target, 0, internal, width, height, 0, gl.pixel, pixelType, nullptr);
        // Records what was really requested, which may be the compressed form. UploadSmallMipChain
        // compares it with the plain format to tell whether the driver compresses this texture.
        m_internal = internal;
    }
}

TextureGL::~TextureGL() {
    // The cache is told before the name is freed: OpenGL may hand the same name to the next
    // texture, and a stale record could then be taken for it.
    if (m_stateCache)
        m_stateCache->ForgetTexture(this);
    glDeleteTextures(1, &m_texture);
}

void TextureGL::Update(const TextureCubeData& data, const vector2f& dataSize, TextureFormat format,
                       uint32_t numMips) {
    if (m_target != GL_TEXTURE_CUBE_MAP || !m_hasStorage)
        return;
    // The unit is chosen before the binding is saved, so the save, the upload and the restore all
    // act on unit 0.
    glActiveTexture(GL_TEXTURE0);
    const ScopedBinding binding(m_target, m_texture);
    const void* faces[6] = {data.posX, data.negX, data.posY, data.negY, data.posZ, data.negZ};
    const FormatGL gl = GetFormatGL(format);
    if (IsCompressed(format)) {
        GLuint w = GLuint(dataSize.x), h = GLuint(dataSize.y);
        // Each face pointer leads to that face's whole chain, one level after another. The faces
        // are equal in size, so a single offset serves all six and moves on only after a level has
        // been sent for each of them.
        size_t levelOffset = 0;
        for (uint32_t level = 0; level < numMips; level++) {
            const uint32_t bytes = CompressedLevelSize(format, w, h);
            for (int face = 0; face < 6; face++)
                glCompressedTexSubImage2D(cubeFaces[face], level, 0, 0, w, h, gl.internal, bytes,
                                          static_cast<const uint8_t*>(faces[face]) + levelOffset);
            levelOffset += bytes;
            w = Half(w);
            h = Half(h);
        }
    } else {
        for (int face = 0; face < 6; face++)
            glTexSubImage2D(cubeFaces[face], 0, 0, 0, GLsizei(dataSize.x), GLsizei(dataSize.y), gl.pixel,
                            GL_UNSIGNED_BYTE, faces[face]);
    }
    BuildMipmaps(numMips);
}

void TextureGL::Update(const void* data, const vector2f& pos, const vector2f& dataSize, TextureFormat format,
                       uint32_t numMips) {
    glActiveTexture(GL_TEXTURE0);
    const ScopedBinding binding(m_target, m_texture);
    if (m_target == GL_TEXTURE_2D && m_hasStorage) {
        const FormatGL gl = GetFormatGL(format);
        if (IsCompressed(format)) {
            GLuint w = GLuint(dataSize.x), h = GLuint(dataSize.y);
            const uint8_t* levelData = static_cast<const uint8_t*>(data);
            for (uint32_t level = 0; level < numMips; level++) {
                const uint32_t bytes = CompressedLevelSize(format, w, h);
                glCompressedTexSubImage2D(m_target, level, GLint(pos.x), GLint(pos.y), w, h, gl.internal,
                                          bytes, levelData);
                levelData += bytes;
                w = Half(w);
                h = Half(h);
            }
        } else {
            glTexSubImage2D(m_target, 0, GLint(pos.x), GLint(pos.y), GLsizei(dataSize.x), GLsizei(dataSize.y),
                            gl.pixel, GL_UNSIGNED_BYTE, data);
            // When at most one level was supplied, a small texture can get its lower levels from
            // the CPU, and the driver's generation is skipped. A false result has changed nothing,
            // so control falls through to BuildMipmaps.
            if (numMips <= 1 && UploadSmallMipChain(data, pos, dataSize, format))
                return;
        }
    }
    BuildMipmaps(numMips);
}

bool TextureGL::UploadSmallMipChain(const void* data, const vector2f& pos, const vector2f& dataSize,
                                    TextureFormat format) {
    uint32_t w = uint32_t(dataSize.x), h = uint32_t(dataSize.y);
    const uint32_t channels = Channels(format);
    // Only an update covering the full texture qualifies, because the lower levels are computed
    // from the passed texels alone; a partial update lacks the rest of level 0.
    const bool wholeTexture = pos.x == 0.0f && pos.y == 0.0f && dataSize.x == m_descriptor.dataSize.x &&
                              dataSize.y == m_descriptor.dataSize.y;
    const FormatGL gl = GetFormatGL(format);
    // A texture the driver compresses keeps the driver's levels: it makes
    // them from its compressed base, which the raw texels don't reproduce.
    if (!m_descriptor.generateMipmaps || m_descriptor.numberOfMipMaps != 0 || m_internal != gl.internal ||
        channels == 0 || !wholeTexture || !MipChain::Fits(w, h))
        return false;
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // Halved levels are tightly packed. With an alignment of 4, a row of two RGB texels would be
    // read as 8 bytes instead of 6 and the image would shear. The caller's setting is put back
    // after the loop.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const auto* texels = static_cast<const uint8_t*>(data);
    // Reads w * h * channels bytes, so the rows must follow one another without padding: 16x16
    // RGBA takes 1024 bytes.
    std::vector<uint8_t> level(texels, texels + size_t(w) * h * channels);
    // Each level is made from the one before it, and Halve is given the old size, so w and h
    // shrink only afterwards. An 8x2 texture yields 4x1, 2x1 and 1x1 as levels 1 to 3; a 1x1
    // texture yields none.
    for (GLint index = 1; w > 1 || h > 1; ++index) {
        level = MipChain::Halve(level.data(), w, h, channels);
        w = Half(w);
        h = Half(h);
        // Levels once made are refilled in place, which spares the driver
        // their storage.
        if (m_mipChainMade)
            glTexSubImage2D(m_target, index, 0, 0, GLsizei(w), GLsizei(h), gl.pixel, GL_UNSIGNED_BYTE,
                            level.data());
        else
            glTexImage2D(m_target, index, GLint(m_internal), GLsizei(w), GLsizei(h), 0, gl.pixel,
                         GL_UNSIGNED_BYTE, level.data());
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    m_mipChainMade = true;
    return true;
}

void TextureGL::Update(const std::vector<const void*>& layers, const vector3f& dataSize, TextureFormat format,
                       uint32_t numMips) {
    if (!m_hasStorage)
        return;
    const ScopedBinding binding(m_target, m_texture);
    const FormatGL gl = GetFormatGL(format);
    // The smaller of the two counts is used, so surplus pointers are ignored and a short list
    // leaves the remaining layers untouched.
    const size_t numLayers = std::min<size_t>(size_t(dataSize.z), layers.size());
    for (size_t layer = 0; layer < numLayers; layer++) {
        if (IsCompressed(format)) {
            GLuint w = GLuint(dataSize.x), h = GLuint(dataSize.y);
            // Each layer brings its own run of levels, so the pointer and the size start afresh
            // for every layer.
            const uint8_t* levelData = static_cast<const uint8_t*>(layers[layer]);
            for (uint32_t level = 0; level < numMips; level++) {
                const uint32_t bytes = CompressedLevelSize(format, w, h);
                glCompressedTexSubImage3D(m_target, level, 0, 0, GLint(layer), w, h, 1, gl.internal, bytes,
                                          levelData);
                levelData += bytes;
                w = Half(w);
                h = Half(h);
            }
        } else {
            glTexSubImage3D(m_target, 0, 0, 0, GLint(layer), GLsizei(dataSize.x), GLsizei(dataSize.y), 1,
                            gl.pixel, GL_UNSIGNED_BYTE, layers[layer]);
        }
    }
    BuildMipmaps(numMips);
}

void TextureGL::BuildMipmaps(uint32_t levels) {
    if (!m_descriptor.generateMipmaps || !m_hasStorage)
        return;
    // The caller has supplied the whole announced chain, so generating would overwrite its levels.
    // A count of 0 announces no chain, and levels are then generated whatever was passed.
    if (m_descriptor.numberOfMipMaps != 0 && levels >= m_descriptor.numberOfMipMaps)
        return;
    // Inside an Update this finds the same texture bound and restores it, which is harmless; it is
    // needed when BuildMipmaps is called on its own.
    const ScopedBinding binding(m_target, m_texture);
    // Generation starts from the base level, so pointing it at the last supplied level keeps the
    // earlier ones: with 3 levels given, the base is 2 and level 3 is the first one made. The base
    // must return to 0 afterwards, or sampling would skip the larger levels.
    glTexParameteri(m_target, GL_TEXTURE_BASE_LEVEL, levels ? GLint(levels) - 1 : 0);
    glGenerateMipmap(m_target);
    glTexParameteri(m_target, GL_TEXTURE_BASE_LEVEL, 0);
}

void TextureGL::BuildMipmapRows(uint32_t face, uint32_t level, uint32_t firstRow, uint32_t rows) {
    // Only a cube made with its whole chain has the levels to draw into.
    if (!m_allLevelsMade || face >= 6)
        return;
    const GLuint width = GLuint(m_descriptor.dataSize.x), height = GLuint(m_descriptor.dataSize.y);
    // Level 0 is the uploaded image and has nothing above it to be made from; the last valid level
    // is the count less one.
    if (level == 0 || GLsizei(level) >= MipLevelCount(width, height))
        return;
    // Walks down to the level just above the wanted one. For level 3 of a 256x256 cube the loop
    // runs twice, so above is 64x64 and below is 32x32.
    MipRowsBlit::Level above{width, height};
    for (uint32_t i = 1; i < level; ++i)
        above = {Half(above.width), Half(above.height)};
    const MipRowsBlit::Level below{Half(above.width), Half(above.height)};
    // Also keeps the unsigned subtraction below from wrapping. With 32 rows, a request for 8 rows
    // from row 30 is cut to 2.
    if (firstRow >= below.height)
        return;
    MipRowsBlit::Fill(cubeFaces[face], m_texture, level, above, below, firstRow,
                      std::min(rows, below.height - firstRow));
}

void TextureGL::SetSampleMode(TextureSampleMode mode) {
    // There is nothing to set on a texture without a target, and multisample textures take no
    // filters.
    if (!m_target || m_target == GL_TEXTURE_2D_MULTISAMPLE)
        return;
    const ScopedBinding binding(m_target, m_texture);
    const SampleModeGL gl = GetSampleModeGL(mode);
    glTexParameteri(m_target, GL_TEXTURE_MAG_FILTER, gl.mag);
    // Chosen by the same rule as in the constructor, so a texture made without mipmaps keeps a
    // filter that reads level 0 only.
    glTexParameteri(m_target, GL_TEXTURE_MIN_FILTER, m_descriptor.generateMipmaps ? gl.minMipmapped : gl.min);
    if (m_anisotropic) {
        GLfloat maxAniso = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAniso);
        glTexParameterf(m_target, GL_TEXTURE_MAX_ANISOTROPY_EXT, maxAniso);
    }
}

// Uses whichever unit is active and leaves the texture bound there, unlike the uploads, which put
// the previous one back.
void TextureGL::Bind() {
    glBindTexture(m_target, m_texture);
}
void TextureGL::Unbind() {
    glBindTexture(m_target, 0);
}

} // namespace Graphics::OGL
