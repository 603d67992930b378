#pragma once

#include "core/TaskGraph.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Graphics {
class Texture;
}

namespace CvGui {

// Rasterises an SVG file to RGBA pixels (rows top to bottom, straight alpha),
// scaled so that its width becomes the target width. Empty on failure, which
// is logged.
std::vector<uint8_t> RasterizeSVG(const std::string& path, int width, int height);

// The outcome of one background rasterisation, shared between the task and
// the main thread: the main thread reads it only after done is set.
struct RasterResult {
    std::string sheet; // the key it is filed under (the sheet path of a face)
    std::string path;  // the file on disk
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    std::atomic<bool> done{false};
};

// Fills a RasterResult on a worker thread.
class RasterizeSVGTask : public Task, public CompleteNotifier {
public:
    explicit RasterizeSVGTask(std::shared_ptr<RasterResult> result) : m_result(std::move(result)) {}
    void OnExecute(TaskRange) override;

private:
    std::shared_ptr<RasterResult> m_result;
};

// Rasterises for a texture: the pixels reach the texture through a task on
// the main thread.
class RasterizeSVGTextureTask : public Task, public CompleteNotifier {
public:
    RasterizeSVGTextureTask(TaskGraph* tasks, std::string path, int width, int height,
                            Graphics::Texture* texture)
        : m_tasks(tasks), m_path(std::move(path)), m_width(width), m_height(height), m_texture(texture) {}
    void OnExecute(TaskRange) override;

private:
    TaskGraph* m_tasks;
    std::string m_path;
    int m_width;
    int m_height;
    Graphics::Texture* m_texture;
};

// Main thread: copies pixels into a texture made by LoadTextureFromSVG, unless
// that texture has been deleted meanwhile.
class UpdateImageTask : public Task {
public:
    UpdateImageTask(Graphics::Texture* texture, std::vector<uint8_t> pixels)
        : m_texture(texture), m_pixels(std::move(pixels)) {}
    void OnExecute(TaskRange) override;

private:
    Graphics::Texture* m_texture;
    std::vector<uint8_t> m_pixels;
};

// The textures made for scripts, deleted together by the instance's Uninit.
bool IsLiveSVGTexture(const Graphics::Texture* texture);
void AddSVGTexture(Graphics::Texture* texture);
void DeleteSVGTextures();

} // namespace CvGui
