#pragma once

#include "core/RefCounted.h"
#include "ui/CvFont.h"
#include "ui/InputTrickle.h"

#include <imgui.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TaskGraph;
union SDL_Event;
struct SDL_Cursor;

namespace Graphics {
class Renderer;
class Texture;
} // namespace Graphics

namespace CvGui {

class ImGuiRenderer;
struct RasterResult;

// The program's one UI context over Dear ImGui: fonts, the renderer bridge,
// the debug style and the per-frame entry points of the lifecycles.
class Instance : public RefCounted {
public:
    using FontKey = std::pair<std::string, int>;
    // The font every other font falls back to.
    static constexpr const char* DEFAULT_FONT = "corvillium";
    static constexpr int DEFAULT_FONT_SIZE = 14;
    // The atlas pixels (CvFont::AtlasPixels, a bound) up to which mods' font
    // sizes and characters are built: a texture of 4096 by 4096 at most,
    // some 150 MB with ImGui's copies. The game's own fonts are built
    // whatever the atlas holds; the mods' fill what they leave.
    static constexpr double kAtlasBudgetPixels = 4096.0 * 4096.0;

    // Reads the font definitions; needs no ImGui context. Rasterisations of
    // icon sheets run on the task graph's workers.
    explicit Instance(TaskGraph* tasks);
    ~Instance() override;

    // layoutFile: ImGui's window layout file in the user folder, read now and
    // replaced whole when the layout changes and at Uninit; empty for none.
    void Init(Graphics::Renderer* renderer, std::string layoutFile);
    void Uninit();
    void NewFrame();
    void EndFrame();
    void Render();
    bool ProcessEvent(const SDL_Event& event);
    void UseDefaultStyle();
    void RestoreStyle();

    void LoadFontDefinitions(const std::string& path);
    ImFont* AddFont(const std::string& name, int size);
    ImFont* GetFont(const std::string& name, int size);
    // The font of the name at the size for a script that PushFont asked for
    // it: a game script's as GetFont. A mod's size not asked for before is
    // added only while the atlas stays within kAtlasBudgetPixels with it;
    // a size refused is served by the nearest size of the name already
    // built (null when there is none), then and in every later frame.
    ImFont* GetScriptFont(const std::string& name, int size, bool isGame);
    // The atlas pixels of every font added, built or not (a bound).
    double AtlasPixels() const;
    void BakeFonts();

    ImGuiRenderer* GetBridge() const { return m_bridge.get(); }
    Graphics::Renderer* GetRenderer() const { return m_renderer; }
    // The task graph that rasterises SVG files; may be null.
    TaskGraph* GetTasks() const { return m_tasks; }
    const std::map<std::string, CvFontDefinition>& GetFontDefinitions() const { return m_fontDefinitions; }
    bool AreFontsDirty() const { return m_fontsDirty; }
    size_t PendingRasterisations() const { return m_pendingRasterisations.size(); }
    const ImGuiStyle& GetDebugStyle() const { return m_debugStyle; }

private:
    void BakeFont(CvFont& font);
    const SVGImage* GetSVGImage(const CvFontFace& face, int size);
    // Adds the characters text asked the fonts for: the game's all, a mod's
    // while the atlas stays within kAtlasBudgetPixels.
    void AddMissingGlyphs();
    bool FitsBudget(const std::string& name, int size) const;
    ImFont* NearestBakedFont(const std::string& name, int size) const;
    void CollectRasterisations();
    void UpdateMouseCursor(ImGuiMouseCursor cursor);
    // Gives ImGui the pointer and mouse buttons of the input handed on.
    void UsePointerHandedOn();
    void CheckRendererType() const;

    TaskGraph* m_tasks;
    Graphics::Renderer* m_renderer = nullptr;
    std::unique_ptr<ImGuiRenderer> m_bridge;
    std::string m_layoutFile;
    std::map<FontKey, ImFont*> m_bakedFonts;
    std::map<ImFont*, FontKey> m_fontsByImFont;
    std::map<FontKey, CvFont> m_fonts;
    // Sizes a mod asked for beyond the budget: refused for good, as the
    // atlas only grows.
    std::set<FontKey> m_refusedFonts;
    bool m_fontsDirty = true;
    std::map<std::string, CvFontDefinition> m_fontDefinitions;
    std::vector<std::unique_ptr<ImVector<ImWchar>>> m_glyphRanges;
    std::vector<std::shared_ptr<RasterResult>> m_pendingRasterisations;
    // Images by sheet path; a list never shrinks, so pointers stay valid.
    std::map<std::string, std::vector<std::unique_ptr<SVGImage>>> m_rasterisedSheets;
    // Sheet images (path, width) that failed: asked for again, never re-queued.
    std::vector<std::pair<std::string, int>> m_failedRasterisations;
    ImGuiStyle m_debugStyle;
    bool m_debugStyleActive = false;
    SDL_Cursor* m_cursors[ImGuiMouseCursor_COUNT] = {};
    InputTrickle m_input;
};

// Textures filled from SVG files for scripts; the instance deletes them at Uninit.
Graphics::Texture* LoadTextureFromSVG(Graphics::Renderer* renderer, TaskGraph* tasks, const std::string& path,
                                      int width, int height);

// For a texture made for ImGui images a frame or more before one shows it
// (a new window that fits its content is hidden in its first frame): the
// UI's bridge draws it once now, unseen (ImGuiRenderer::PrimeTexture), so
// that the frame that first shows it does not wait for the graphics driver
// to build its code. Notes it in the log as "Image of the <what> drawn
// unseen where it is made" (verbose). Nothing without a UI. Main thread,
// with the render target current that the UI draws into.
void PrimeImage(Graphics::Texture* texture, std::string_view what);

} // namespace CvGui

namespace Cv {
// The UI instance, for every other subsystem; set by the application.
extern CvGui::Instance* gui;
} // namespace Cv
