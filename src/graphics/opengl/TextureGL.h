#pragma once

#include "graphics/Texture.h"

namespace Graphics::OGL {

class RenderStateCache;

class TextureGL final : public Graphics::Texture {
public:
    // The state cache, when given, is told when the texture goes away.
    TextureGL(RenderStateCache* stateCache, const TextureDescriptor& descriptor, bool useCompression,
              bool useAnisoFiltering, uint16_t numSamples = 0);
    ~TextureGL() override;

    using Graphics::Texture::Update;
    void Update(const std::vector<const void*>& layers, const vector3f& dataSize, TextureFormat format,
                uint32_t numMips) override;
    void Update(const TextureCubeData& data, const vector2f& dataSize, TextureFormat format,
                uint32_t numMips) override;
    void Update(const void* data, const vector2f& pos, const vector2f& dataSize, TextureFormat format,
                uint32_t numMips) override;
    void SetSampleMode(TextureSampleMode mode) override;
    void BuildMipmaps(uint32_t levels) override;
    void BuildMipmapRows(uint32_t face, uint32_t level, uint32_t firstRow, uint32_t rows) override;
    uint32_t GetTextureID() const override { return m_texture; }
    uint32_t GetTextureMemSize() const override { return m_memSize; }
    void Bind() override;
    void Unbind() override;

    uint32_t GetTarget() const { return m_target; }

private:
    void AllocateStorage(bool useCompression, uint16_t numSamples);
    // After a whole small 2-D texture's level 0 was given: makes and uploads
    // the levels below it instead of asking the driver to generate them.
    // False, with nothing done, for a texture that does not qualify.
    bool UploadSmallMipChain(const void* data, const vector2f& pos, const vector2f& dataSize,
                             TextureFormat format);

    RenderStateCache* m_stateCache;
    uint32_t m_target = 0;
    uint32_t m_texture = 0;
    uint32_t m_memSize = 0;
    // The internal format level 0 of a plain 2-D texture was made with; 0
    // for textures made otherwise (compressed data, cubes, arrays).
    uint32_t m_internal = 0;
    // The levels below level 0 were made by UploadSmallMipChain.
    bool m_mipChainMade = false;
    // A mipmapped cube whose every level was made with it.
    bool m_allLevelsMade = false;
    bool m_anisotropic = false;
    bool m_hasStorage = false;
};

} // namespace Graphics::OGL
