#pragma once

#include "core/RefCounted.h"
#include "core/Vector2.h"
#include "core/Vector3.h"

#include <cstdint>
#include <vector>

namespace Graphics {

enum TextureFormat : uint32_t {
    TEXTURE_NONE = 0,
    TEXTURE_RGBA_8888 = 1,
    TEXTURE_RGB_888 = 2,
    TEXTURE_RG_88 = 3,
    TEXTURE_R8 = 4,
    TEXTURE_DXT1 = 5,
    TEXTURE_DXT5 = 6,
    TEXTURE_DEPTH = 7,
};

enum TextureSampleMode : uint32_t {
    LINEAR_CLAMP = 0,
    NEAREST_CLAMP = 1,
    LINEAR_REPEAT = 2,
    NEAREST_REPEAT = 3,
};

enum TextureType : uint32_t {
    TEXTURE_2D = 0,
    TEXTURE_CUBE_MAP = 1,
    TEXTURE_2D_ARRAY = 2,
};

struct TextureDescriptor {
    TextureFormat format = TEXTURE_RGBA_8888;
    vector3f dataSize = vector3f(1.0f, 1.0f, 1.0f); // width, height, layers
    vector2f texSize = vector2f(1.0f, 1.0f);        // carried for the owner
    TextureSampleMode sampleMode = LINEAR_CLAMP;
    bool generateMipmaps = false;
    bool allowCompression = true;
    bool useAnisotropicFiltering = true;
    uint32_t numberOfMipMaps = 0;
    TextureType type = TEXTURE_2D;
};

// An RGBA texture of width x height for pixels drawn as they are (the UI's
// glyphs and images): no mipmaps, no compression.
inline TextureDescriptor UncompressedRgbaDescriptor(int width, int height, TextureSampleMode mode) {
    return {.dataSize = vector3f(float(width), float(height), 0.0f),
            .sampleMode = mode,
            .allowCompression = false};
}

// Face data in the OpenGL face order +X, -X, +Y, -Y, +Z, -Z.
struct TextureCubeData {
    const void* posX;
    const void* negX;
    const void* posY;
    const void* negY;
    const void* posZ;
    const void* negZ;
};

// Bytes of one level of a block-compressed format (0 for other formats).
uint32_t CompressedLevelSize(TextureFormat format, uint32_t width, uint32_t height);

class Texture : public RefCounted {
public:
    const TextureDescriptor& GetDescriptor() const { return m_descriptor; }

    virtual void Update(const std::vector<const void*>& layers, const vector3f& dataSize,
                        TextureFormat format, uint32_t numMips) = 0;
    virtual void Update(const TextureCubeData& data, const vector2f& dataSize, TextureFormat format,
                        uint32_t numMips) = 0;
    virtual void Update(const void* data, const vector2f& dataSize, TextureFormat format, uint32_t numMips) {
        Update(data, vector2f(0.0f, 0.0f), dataSize, format, numMips);
    }
    virtual void Update(const void* data, const vector2f& pos, const vector2f& dataSize, TextureFormat format,
                        uint32_t numMips) = 0;
    virtual void SetSampleMode(TextureSampleMode mode) = 0;
    virtual void BuildMipmaps(uint32_t levels) = 0;
    // Makes rows [firstRow, firstRow + rows) of mip level `level` (from 1) of
    // one face (0..5, in TextureCubeData's order) of a mipmapped cube from the
    // level above, as BuildMipmaps makes them: a large cube's chain can be
    // made a band at a time over several frames. Rows past the level's end
    // are left out; nothing happens for other textures or a level the cube
    // does not have. Main thread.
    virtual void BuildMipmapRows(uint32_t face, uint32_t level, uint32_t firstRow, uint32_t rows) = 0;
    virtual uint32_t GetTextureID() const = 0;
    virtual uint32_t GetTextureMemSize() const = 0;
    virtual void Bind() = 0;
    virtual void Unbind() = 0;

protected:
    explicit Texture(const TextureDescriptor& descriptor) : m_descriptor(descriptor) {}

    TextureDescriptor m_descriptor;
};

} // namespace Graphics
