#pragma once

#include "graphics/DDSImage.h"
#include "graphics/SDLSurfacePtr.h"
#include "graphics/Texture.h"

#include <SDL.h>

#include <string>
#include <vector>

namespace Graphics {

class Renderer;

// Reads an image file (or takes a surface) and turns it into texture data:
// DDS files through the DDS reader, every other image through SDL_image,
// converted to RGB or RGBA bytes and optionally extended to power-of-two
// sizes. A file that cannot be used falls back to "textures/unknown.png".
// Builders are short-lived: make one, take the texture, drop it.
class TextureBuilder {
public:
    TextureBuilder(const std::string& filename, TextureSampleMode sampleMode = LINEAR_CLAMP,
                   bool generateMipmaps = false, bool potExtend = false, bool forceRGBA = true,
                   bool compressTextures = true, bool anisoFiltering = true,
                   TextureType textureType = TEXTURE_2D, uint32_t layers = 1);
    // An array texture with one DDS file per layer.
    TextureBuilder(const std::vector<std::string>& layerFiles, TextureSampleMode sampleMode,
                   bool generateMipmaps, bool compressTextures, bool anisoFiltering);
    // Takes a reference on the surface; never cached, never warns about sizes.
    TextureBuilder(const SDLSurfacePtr& surface, TextureSampleMode sampleMode = LINEAR_CLAMP,
                   bool generateMipmaps = false, bool potExtend = false, bool forceRGBA = true,
                   bool compressTextures = true, bool anisoFiltering = true);
    ~TextureBuilder();
    TextureBuilder(const TextureBuilder&) = delete;
    TextureBuilder& operator=(const TextureBuilder&) = delete;

    // Repeating, mipmapped, compressed, anisotropic 2D texture for models.
    static TextureBuilder Model(const std::string& filename) {
        return TextureBuilder(filename, LINEAR_REPEAT, true, false, false, true, true);
    }

    // The texture of (type, this builder's file name) in the renderer's
    // texture cache; made from the file and cached when absent. The cache
    // keeps the texture: the caller takes a reference to hold it. Runs under
    // the texture-cache lock.
    Texture* GetOrCreateTexture(Renderer* renderer, const std::string& type);
    // "textures/white.png" and "textures/transparent.png" of the cache type "model".
    static Texture* GetWhiteTexture(Renderer* renderer);
    static Texture* GetTransparentTexture(Renderer* renderer);

    // Creates the mutex that guards the renderer's texture cache.
    static void Init();
    static SDL_mutex* textureCacheMutex;

    // Loads and converts once, and fills the descriptor.
    void PrepareSurface();
    const TextureDescriptor& GetDescriptor() {
        PrepareSurface();
        return descriptor;
    }
    bool IsPrepared() const { return prepared; }

    // Uploads the prepared image into a texture of the builder's type; an
    // unprepared builder uploads nothing.
    void UpdateTexture(Texture* texture);

private:
    void LoadSurface();
    void LoadDDS();
    // Replaces whatever was loaded by "textures/unknown.png".
    void UseFallbackImage();
    // Checks that every layer read holds the same kind of image as the first.
    bool LayersMatch() const;

    static size_t LoadDDSFromFile(const std::string& filename, DDSImage& dds);

    SDLSurfacePtr surface;
    DDSImage dds;
    std::vector<DDSImage> ddsLayers;
    std::vector<std::string> filenames;
    TextureSampleMode sampleMode;
    bool generateMipmaps;
    bool potExtend;
    bool forceRGBA;
    bool compressTextures;
    bool anisoFiltering;
    TextureType textureType;
    uint32_t layers;
    TextureDescriptor descriptor;
    bool prepared = false;
};

// Reads an image of any kind SDL_image knows from the game data; null, with
// an Info line, when the file is missing or cannot be decoded.
SDLSurfacePtr LoadSurfaceFromFile(const std::string& path);

} // namespace Graphics
