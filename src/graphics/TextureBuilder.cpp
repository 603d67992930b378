/*
 * Turns an image file or a ready surface into a filled texture descriptor and uploads the pixels
 * that go with it. PrepareSurface picks the DDS or the SDL_image path by file name, settles the
 * format and sizes, and sets prepared last; UpdateTexture then uploads from surface, dds or
 * ddsLayers, whichever was filled. The surface takes precedence over DDS data, which is how the
 * fallback image replaces a damaged file. GetOrCreateTexture runs both steps under the cache
 * mutex, so Init has to run before it is used.
 */
#include "graphics/TextureBuilder.h"

#include "core/FileSystem.h"
#include "core/Log.h"
#include "graphics/Renderer.h"

#include <SDL_image.h>

#include <bit>
#include <cstring>

namespace Graphics {

SDL_mutex* TextureBuilder::textureCacheMutex = nullptr;

namespace {

constexpr const char* FALLBACK_IMAGE = "textures/unknown.png";

// Setting bit 0x20 folds ASCII capitals to small letters, so 'D' (0x44) becomes 'd' (0x64) and
// ".DDS" matches as well as ".dds".
bool IsDDSName(const std::string& name) {
    if (name.size() < 4)
        return false;
    const std::string ext = name.substr(name.size() - 4);
    return ext[0] == '.' && (ext[1] | 0x20) == 'd' && (ext[2] | 0x20) == 'd' && (ext[3] | 0x20) == 's';
}

// The two byte layouts the renderer uploads; the alpha mask is not compared.
bool HasLayout(const SDL_PixelFormat* format, int bytes) {
    return format->BytesPerPixel == bytes && format->Rmask == 0x000000FF && format->Gmask == 0x0000FF00 &&
           format->Bmask == 0x00FF0000;
}

bool IsUploadable(const DDSImage& image) {
    return image.format == DDSImage::DDS_FORMAT_DXT1 || image.format == DDSImage::DDS_FORMAT_DXT5;
}

bool IsPowerOfTwo(uint32_t n) {
    return std::has_single_bit(n);
}

// SDL_image's PNG reader does not stop at the end of its input: a PNG cut
// short makes it decode zeros for ever. A PNG is therefore decoded only when
// its chunks, up to and including the closing IEND chunk, lie inside the file.
bool IsPNG(const uint8_t* data, size_t size) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return size >= 8 && std::memcmp(data, signature, 8) == 0;
}

// Walks the chunks from just after the 8-byte signature; the caller must have checked with IsPNG
// that those 8 bytes exist, or size - at would wrap around. A chunk takes 12 bytes besides its
// data: length, type and checksum. With a 13-byte header chunk followed directly by IEND, at goes
// from 8 to 33, and a 45-byte file leaves exactly the 12 bytes needed; at 44 bytes the loop ends
// and the result is false.
bool PNGChunksComplete(const uint8_t* data, size_t size) {
    size_t at = 8;
    while (size - at >= 12) {
        // The length is big-endian. Widening to 64 bits before the shift keeps a top byte of 0x80
        // or more from overflowing a signed int.
        const uint64_t length = uint64_t(data[at]) << 24 | uint64_t(data[at + 1]) << 16 |
                                uint64_t(data[at + 2]) << 8 | data[at + 3];
        // Subtracting on the side already known to be at least 12 avoids overflow, and it keeps at
        // from ever passing size.
        if (length > size - at - 12)
            return false;
        if (std::memcmp(data + at + 4, "IEND", 4) == 0)
            return true;
        at += 12 + length;
    }
    return false;
}

} // namespace

// A layer count of 0 is raised to 1, so the array code has at least one layer to work on.
TextureBuilder::TextureBuilder(const std::string& filename, TextureSampleMode sampleMode_,
                               bool generateMipmaps_, bool potExtend_, bool forceRGBA_,
                               bool compressTextures_, bool anisoFiltering_, TextureType textureType_,
                               uint32_t layers_)
    : filenames{filename}, sampleMode(sampleMode_), generateMipmaps(generateMipmaps_), potExtend(potExtend_),
      forceRGBA(forceRGBA_), compressTextures(compressTextures_), anisoFiltering(anisoFiltering_),
      textureType(textureType_), layers(layers_ ? layers_ : 1) {}

// An empty list still yields one empty name and one layer: filenames.front() stays valid, and
// PrepareSurface skips loading for an empty name.
TextureBuilder::TextureBuilder(const std::vector<std::string>& layerFiles, TextureSampleMode sampleMode_,
                               bool generateMipmaps_, bool compressTextures_, bool anisoFiltering_)
    : filenames(layerFiles), sampleMode(sampleMode_), generateMipmaps(generateMipmaps_), potExtend(false),
      forceRGBA(false), compressTextures(compressTextures_), anisoFiltering(anisoFiltering_),
      textureType(TEXTURE_2D_ARRAY), layers(layerFiles.empty() ? 1 : uint32_t(layerFiles.size())) {
    if (filenames.empty())
        filenames.emplace_back();
}

// filenames stays empty here, so PrepareSurface uses the surface as given. GetOrCreateTexture
// needs a name for its cache key and is therefore only for builders made from files.
TextureBuilder::TextureBuilder(const SDLSurfacePtr& surface_, TextureSampleMode sampleMode_,
                               bool generateMipmaps_, bool potExtend_, bool forceRGBA_,
                               bool compressTextures_, bool anisoFiltering_)
    : surface(surface_), sampleMode(sampleMode_), generateMipmaps(generateMipmaps_), potExtend(potExtend_),
      forceRGBA(forceRGBA_), compressTextures(compressTextures_), anisoFiltering(anisoFiltering_),
      textureType(TEXTURE_2D), layers(1) {}

TextureBuilder::~TextureBuilder() = default;

// Later calls keep the existing mutex. The test itself takes no lock, so the first call must not
// run alongside another.
void TextureBuilder::Init() {
    if (!textureCacheMutex)
        textureCacheMutex = SDL_CreateMutex();
}

SDLSurfacePtr LoadSurfaceFromFile(const std::string& path) {
    RefCountedPtr<FileSystem::FileData> file = FileSystem::gameDataFiles.ReadFile(path);
    if (!file) {
        Log::InfoPrintf("LoadSurfaceFromFile: %s: could not read file\n", path.c_str());
        return {};
    }
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(file->GetData());
    const size_t size = size_t(file->GetSize());
    if (IsPNG(bytes, size) && !PNGChunksComplete(bytes, size)) {
        Log::InfoPrintf("LoadSurfaceFromFile: %s: %s\n", path.c_str(), "PNG file is cut short");
        return {};
    }
    // SDL_RWFromConstMem takes its size as an int, so a larger file could not be described to it.
    if (size > size_t(INT32_MAX)) {
        Log::InfoPrintf("LoadSurfaceFromFile: %s: %s\n", path.c_str(), "file too large");
        return {};
    }
    // The stream reads the file's bytes in place, so file must stay alive until decoding is done.
    // The 1 makes IMG_Load_RW close the stream, on failure too.
    SDL_RWops* stream = SDL_RWFromConstMem(bytes, int(size));
    SDL_Surface* surface = stream ? IMG_Load_RW(stream, 1) : nullptr;
    if (!surface) {
        Log::InfoPrintf("LoadSurfaceFromFile: %s: %s\n", path.c_str(), SDL_GetError());
        return {};
    }
    return SDLSurfacePtr::WrapNew(surface);
}

// Returns 0 for an unreadable file, leaving image untouched. The array path of LoadDDS tests this
// result, while the single-file path looks at headerRead instead.
size_t TextureBuilder::LoadDDSFromFile(const std::string& filename, DDSImage& image) {
    RefCountedPtr<FileSystem::FileData> file = FileSystem::gameDataFiles.ReadFile(filename);
    if (!file) {
        Log::InfoPrintf("LoadDDSFromFile: %s: could not read file\n", filename.c_str());
        return 0;
    }
    return image.Read(reinterpret_cast<const uint8_t*>(file->GetData()), size_t(file->GetSize()));
}

// The DDS data is dropped so that only the surface remains to describe and upload. If the fallback
// cannot be read either, surface is null and PrepareSurface goes on to its DDS branch.
void TextureBuilder::UseFallbackImage() {
    dds = DDSImage();
    ddsLayers.clear();
    surface = LoadSurfaceFromFile(FALLBACK_IMAGE);
}

// Handles plain 2D images only. For cube maps and arrays it leaves surface null, which sends
// PrepareSurface to its DDS format check rather than to the fallback image.
void TextureBuilder::LoadSurface() {
    const std::string& name = filenames.front();
    if (textureType == TEXTURE_CUBE_MAP) {
        Log::InfoPrintf("LoadSurface: %s: cannot load non-DDS cubemaps\n", name.c_str());
        surface = {};
        return;
    }
    if (textureType == TEXTURE_2D_ARRAY) {
        Log::InfoPrintf("LoadSurface: %s: cannot load non-DDS texture array files\n", name.c_str());
        surface = {};
        return;
    }
    SDLSurfacePtr loaded = LoadSurfaceFromFile(name);
    if (!loaded)
        loaded = LoadSurfaceFromFile(FALLBACK_IMAGE);
    surface = loaded;
}

// Needs at least one layer. The first layer is compared with itself too, so its own face count is
// checked; a cube map cannot serve as a layer.
bool TextureBuilder::LayersMatch() const {
    const DDSImage& first = ddsLayers.front();
    for (const DDSImage& layer : ddsLayers)
        if (layer.width != first.width || layer.height != first.height || layer.format != first.format ||
            layer.numMipMaps != first.numMipMaps || layer.numFaces != 1)
            return false;
    return true;
}

void TextureBuilder::LoadDDS() {
    if (textureType == TEXTURE_2D_ARRAY) {
        ddsLayers.clear();
        ddsLayers.resize(layers);
        bool complete = true;
        // A builder given one file name but four layers fails at i = 1, and the fallback image
        // then stands in for the whole array.
        for (uint32_t i = 0; i < layers; i++)
            if (i >= filenames.size() || LoadDDSFromFile(filenames[i], ddsLayers[i]) == 0)
                complete = false;
        // Missing, damaged or unlike layers would be uploaded from nothing or
        // read past their data; layers of another format than DXT1 or DXT5
        // go on to the format check.
        if (!complete || !LayersMatch()) {
            Log::InfoPrintf("ERROR: texture array '%s' has missing, damaged or mismatched layers\n",
                            filenames.front().c_str());
            UseFallbackImage();
        }
        return;
    }

    const std::string& name = filenames.front();
    LoadDDSFromFile(name, dds);
    // A readable header of a format other than DXT1 or DXT5 is not treated as damage by the second
    // test, so that PrepareSurface can report the format.
    if (!dds.headerRead) {
        UseFallbackImage();
    } else if (!dds.data && IsUploadable(dds)) {
        // A known format whose sizes do not match the bytes present.
        Log::InfoPrintf("ERROR: DDS texture '%s' is damaged\n", name.c_str());
        UseFallbackImage();
    } else if (textureType == TEXTURE_CUBE_MAP && dds.data && dds.numFaces != 6) {
        // UpdateTexture takes six pointers spaced totalSize / numFaces apart; with a single face,
        // the second would already point at the end of the data.
        Log::InfoPrintf("ERROR: DDS cube map '%s' has %d faces instead of 6\n", name.c_str(), dds.numFaces);
        UseFallbackImage();
    }
}

// Does its work once. A failed attempt returns with prepared still false, so the next call tries
// again, reusing a surface that was already loaded.
void TextureBuilder::PrepareSurface() {
    if (prepared)
        return;
    if (!surface && !filenames.empty() && !filenames.front().empty()) {
        if (IsDDSName(filenames.front()))
            LoadDDS();
        else
            LoadSurface();
    }

    TextureFormat format;
    uint32_t width, height, mipmaps = 0;
    vector2f texSize(1.0f, 1.0f);
    if (surface) {
        const SDL_PixelFormat* pixelFormat = surface->format;
        if (!forceRGBA && HasLayout(pixelFormat, 3)) {
            format = TEXTURE_RGB_888;
        } else if (HasLayout(pixelFormat, 4)) {
            format = TEXTURE_RGBA_8888;
        } else {
            // Three-byte surfaces in another channel order become RGB unless RGBA is forced; the
            // rest become RGBA. A palette image, with one byte per pixel, thus ends up as RGBA
            // even without forceRGBA.
            const bool toRGB = !forceRGBA && pixelFormat->BytesPerPixel == 3;
            SDL_Surface* converted = SDL_ConvertSurfaceFormat(
                surface.Get(), toRGB ? SDL_PIXELFORMAT_RGB24 : SDL_PIXELFORMAT_RGBA32, 0);
            if (!converted) {
                Log::InfoPrintf("ERROR: texture '%s' could not be converted: %s\n",
                                filenames.empty() ? "" : filenames.front().c_str(), SDL_GetError());
                return;
            }
            surface = SDLSurfacePtr::WrapNew(converted);
            format = toRGB ? TEXTURE_RGB_888 : TEXTURE_RGBA_8888;
        }

        const uint32_t w = uint32_t(surface->w), h = uint32_t(surface->h);
        // A 100x60 image is extended to 128x64 and texSize becomes (0.78125, 0.9375), the part of
        // the texture the image covers. If the larger surface cannot be created, the original size
        // and a texSize of 1 are kept.
        const uint32_t w2 = std::bit_ceil(w), h2 = std::bit_ceil(h);
        if (potExtend && (w != w2 || h != h2)) {
            SDL_Surface* extended = SDL_CreateRGBSurfaceWithFormat(
                0, int(w2), int(h2), surface->format->BitsPerPixel, surface->format->format);
            if (extended) {
                SDL_FillRect(extended, nullptr, 0);
                // Without this, an image with alpha would be blended onto the zeroed surface,
                // changing its colours instead of copying them.
                SDL_SetSurfaceBlendMode(surface.Get(), SDL_BLENDMODE_NONE);
                SDL_Rect at{0, 0, int(w), int(h)};
                SDL_BlitSurface(surface.Get(), nullptr, extended, &at);
                surface = SDLSurfacePtr::WrapNew(extended);
                texSize = vector2f(float(w) / float(w2), float(h) / float(h2));
            }
        } else if (!filenames.empty() && !filenames.front().empty() &&
                   (!IsPowerOfTwo(w) || !IsPowerOfTwo(h))) {
            // Reached only with potExtend off. The name is that of the requested file, even when
            // the fallback image was loaded in its place.
            Log::InfoPrintf("WARNING: texture '%s' is not power-of-two and may not display correctly\n",
                            filenames.front().c_str());
        }
        width = uint32_t(surface->w);
        height = uint32_t(surface->h);
    } else {
        // The first layer can speak for the whole array because LoadDDS keeps only layers that
        // pass LayersMatch.
        const DDSImage& image =
            (textureType == TEXTURE_2D_ARRAY && !ddsLayers.empty()) ? ddsLayers.front() : dds;
        if (!IsUploadable(image) || !image.data) {
            Log::InfoPrintf(
                "ERROR: DDS texture with invalid format '%s' (only DXT1 and DXT5 are supported)\n",
                filenames.empty() ? "" : filenames.front().c_str());
            return;
        }
        format = image.format == DDSImage::DDS_FORMAT_DXT1 ? TEXTURE_DXT1 : TEXTURE_DXT5;
        width = uint32_t(image.width);
        height = uint32_t(image.height);
        mipmaps = uint32_t(image.numMipMaps);
    }

    descriptor.format = format;
    // The sizes are those of the final surface, after any extension; the third component carries
    // the layer count.
    descriptor.dataSize = vector3f(float(width), float(height), float(layers));
    descriptor.texSize = texSize;
    descriptor.sampleMode = sampleMode;
    descriptor.generateMipmaps = generateMipmaps;
    descriptor.allowCompression = compressTextures;
    descriptor.useAnisotropicFiltering = anisoFiltering;
    descriptor.numberOfMipMaps = mipmaps;
    descriptor.type = textureType;
    prepared = true;
}

// Call PrepareSurface first. The texture's type has to match the builder's because it decides
// which form of Update is called.
void TextureBuilder::UpdateTexture(Texture* texture) {
    if (!prepared || !texture || texture->GetDescriptor().type != textureType)
        return;
    const vector2f size(descriptor.dataSize.x, descriptor.dataSize.y);
    if (surface) {
        // Some surfaces, such as run-length encoded ones, expose their pixels only while locked,
        // so every upload below happens before the unlock.
        if (SDL_MUSTLOCK(surface.Get()))
            SDL_LockSurface(surface.Get());
        const void* pixels = surface->pixels;
        if (textureType == TEXTURE_2D) {
            texture->Update(pixels, size, descriptor.format, 0);
        } else if (textureType == TEXTURE_CUBE_MAP) {
            // The fallback image on every face.
            texture->Update(TextureCubeData{pixels, pixels, pixels, pixels, pixels, pixels}, size,
                            descriptor.format, 0);
        } else {
            // Each layer gets the same pointer, so the one image fills the whole array.
            texture->Update(std::vector<const void*>(layers, pixels), descriptor.dataSize, descriptor.format,
                            0);
        }
        if (SDL_MUSTLOCK(surface.Get()))
            SDL_UnlockSurface(surface.Get());
    } else if (textureType != TEXTURE_2D_ARRAY && dds.headerRead && dds.data) {
        if (textureType == TEXTURE_2D) {
            texture->Update(dds.data.get(), size, descriptor.format, descriptor.numberOfMipMaps);
        } else {
            const uint8_t* data = dds.data.get();
            // Faces lie one after another, each with its own mipmaps. For 256x256 DXT1 faces
            // without mipmaps, totalSize is 196608 and each face takes 32768 bytes.
            const size_t face = size_t(dds.totalSize) / size_t(dds.numFaces);
            texture->Update(TextureCubeData{data, data + face, data + 2 * face, data + 3 * face,
                                            data + 4 * face, data + 5 * face},
                            size, descriptor.format, descriptor.numberOfMipMaps);
        }
    } else if (textureType == TEXTURE_2D_ARRAY && !ddsLayers.empty()) {
        std::vector<const void*> layerData;
        for (uint32_t i = 0; i < layers && i < ddsLayers.size(); i++)
            layerData.push_back(ddsLayers[i].data.get());
        // The layers' own size, not the texture's: a larger texture would read past them.
        texture->Update(layerData, descriptor.dataSize, descriptor.format, descriptor.numberOfMipMaps);
    }
}

// The lock covers lookup, loading and insertion, so two threads asking for the same texture cannot
// both create it; other callers wait while the file loads. The key holds only the type and the
// first file name: a builder with another sample mode, or an array sharing its first layer, gets
// the texture already cached.
Texture* TextureBuilder::GetOrCreateTexture(Renderer* renderer, const std::string& type) {
    const std::string& name = filenames.front();
    SDL_LockMutex(textureCacheMutex);
    Texture* texture = renderer->GetCachedTexture(type, name);
    if (!texture) {
        PrepareSurface();
        texture = renderer->CreateTexture(descriptor);
        UpdateTexture(texture);
        renderer->AddCachedTexture(type, name, texture);
    }
    SDL_UnlockMutex(textureCacheMutex);
    return texture;
}

// The temporary builder reads no file until the cache lookup misses, so repeated calls cost only
// the lookup.
Texture* TextureBuilder::GetWhiteTexture(Renderer* renderer) {
    return TextureBuilder("textures/white.png", LINEAR_CLAMP, false, false, false)
        .GetOrCreateTexture(renderer, "model");
}

// Unlike the white texture this one forces RGBA, so that a three-byte image would also gain an
// alpha channel.
Texture* TextureBuilder::GetTransparentTexture(Renderer* renderer) {
    return TextureBuilder("textures/transparent.png", LINEAR_CLAMP, false, false, true)
        .GetOrCreateTexture(renderer, "model");
}

} // namespace Graphics
