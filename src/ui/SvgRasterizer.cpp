/*
 * Renders SVG files with librsvg and cairo into tightly packed RGBA pixels and delivers them from
 * tasks. One task fills a shared result and raises its done flag; the other queues a further task
 * that copies the pixels into a texture. Because that copy runs later, it first looks the texture
 * up in a mutex-guarded list, whose entries are deleted together.
 */
#include "ui/SvgRasterizer.h"

#include "core/Log.h"
#include "graphics/Texture.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace CvGui {

namespace {

// Finds the size by seeking to the end, then reads everything in one call; a short read counts as
// failure. An empty file succeeds with an empty buffer.
bool ReadWholeFile(const std::string& path, std::vector<char>& out) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    ok = ok && size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        out.resize(size_t(size));
        ok = std::fread(out.data(), 1, out.size(), file) == out.size();
    }
    std::fclose(file);
    return ok;
}

// Cairo's ARGB32 is premultiplied and native-endian (B, G, R, A in memory on
// little-endian machines); the UI wants straight R, G, B, A bytes.
void ToStraightRGBA(const uint8_t* source, int stride, int width, int height, uint8_t* target) {
    for (int y = 0; y < height; y++) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(source + size_t(y) * stride);
        for (int x = 0; x < width; x++) {
            const uint32_t argb = row[x];
            const uint32_t a = argb >> 24;
            uint32_t r = (argb >> 16) & 0xff, g = (argb >> 8) & 0xff, b = argb & 0xff;
            // Undoes the premultiplication, rounding to nearest: red 64 at alpha 128 gives (64 *
            // 255 + 64) / 128 = 128. Alpha 0 would divide by zero and alpha 255 changes nothing,
            // so both skip it.
            if (a != 0 && a != 255) {
                r = std::min(255u, (r * 255 + a / 2) / a);
                g = std::min(255u, (g * 255 + a / 2) / a);
                b = std::min(255u, (b * 255 + a / 2) / a);
            }
            uint8_t* out = target + (size_t(y) * width + x) * 4;
            out[0] = uint8_t(r);
            out[1] = uint8_t(g);
            out[2] = uint8_t(b);
            out[3] = uint8_t(a);
        }
    }
}

std::mutex svgTexturesLock;
std::vector<Graphics::Texture*> svgTextures;

} // namespace

std::vector<uint8_t> RasterizeSVG(const std::string& path, int width, int height) {
    std::vector<uint8_t> pixels;
    std::vector<char> data;
    if (width <= 0 || height <= 0 || !ReadWholeFile(path, data)) {
        Log::Error("Could not open SVG image {}.\n", path);
        return pixels;
    }
    GError* error = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(data.data()), data.size(), &error);
    gdouble svgWidth = 0, svgHeight = 0;
    // The width is truncated to an int here and below, so an image narrower than one pixel is
    // refused before the scale divides by it.
    if (!handle || !rsvg_handle_get_intrinsic_size_in_pixels(handle, &svgWidth, &svgHeight) ||
        int(svgWidth) <= 0) {
        if (error)
            g_error_free(error);
        if (handle)
            g_object_unref(handle);
        Log::Error("Could not open SVG image {}.\n", path);
        return pixels;
    }

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        g_object_unref(handle);
        Log::Error("Couldn't allocate memory for SVG image {}.\n", path);
        return pixels;
    }
    cairo_t* cr = cairo_create(surface);
    // The image keeps its aspect: its width is scaled to the target width.
    const double scale = double(width) / double(int(svgWidth));
    // A 100 x 50 image with a target width of 200 gets scale 2 and a 200 x 100 viewport. The
    // target height plays no part: a smaller one cuts the picture off, a larger one leaves
    // transparent rows below.
    const RsvgRectangle viewport = {0.0, 0.0, double(int(svgWidth)) * scale, svgHeight * scale};
    const bool rendered = rsvg_handle_render_document(handle, cr, &viewport, &error);
    // Cairo must finish pending drawing before its pixel memory is read directly.
    cairo_surface_flush(surface);
    if (rendered) {
        pixels.resize(size_t(width) * height * 4);
        ToStraightRGBA(cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface), width,
                       height, pixels.data());
    } else {
        Log::Error("Could not open SVG image {}.\n", path);
    }
    if (error)
        g_error_free(error);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    return pixels;
}

void RasterizeSVGTask::OnExecute(TaskRange) {
    m_result->pixels = RasterizeSVG(m_result->path, m_result->width, m_result->height);
    // Set after failures too, where pixels stays empty. The release order makes the pixels visible
    // to a thread that reads done with acquire.
    m_result->done.store(true, std::memory_order_release);
}

void RasterizeSVGTextureTask::OnExecute(TaskRange) {
    std::vector<uint8_t> pixels = RasterizeSVG(m_path, m_width, m_height);
    // A failed rasterisation queues nothing, so the texture keeps what it had.
    if (!pixels.empty())
        m_tasks->QueueTaskMainThread(new UpdateImageTask(m_texture, std::move(pixels)));
}

void UpdateImageTask::OnExecute(TaskRange) {
    if (!IsLiveSVGTexture(m_texture))
        return;
    const Graphics::TextureDescriptor& descriptor = m_texture->GetDescriptor();
    m_texture->Update(m_pixels.data(), vector2f(descriptor.dataSize.x, descriptor.dataSize.y),
                      descriptor.format, 0);
    m_pixels = {};
}

// Compares addresses without dereferencing, so a pointer to a deleted texture may be asked about.
bool IsLiveSVGTexture(const Graphics::Texture* texture) {
    std::lock_guard lock(svgTexturesLock);
    return std::find(svgTextures.begin(), svgTextures.end(), texture) != svgTextures.end();
}

// Hands over ownership: DeleteSVGTextures deletes each entry, so a texture must be added once.
void AddSVGTexture(Graphics::Texture* texture) {
    std::lock_guard lock(svgTexturesLock);
    svgTextures.push_back(texture);
}

void DeleteSVGTextures() {
    std::lock_guard lock(svgTexturesLock);
    for (Graphics::Texture* texture : svgTextures)
        delete texture;
    svgTextures.clear();
}

} // namespace CvGui
