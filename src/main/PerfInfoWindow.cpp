// The performance window: graphs, the renderer's counters of the last frame,
// ImGui's own figures and a browser of the renderer's texture cache.

#include "main/PerfInfo.h"

#include "app/CvGlobals.h"
#include "graphics/Renderer.h"
#include "ui/CvGuiLua.h"
#include "ui/ImGuiCompat.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace {

// Scale of a graph without given bounds: the powers of two around its range.
float PowerOfTwoBound(float value, bool up) {
    // Zero has no finite logarithm, so it is its own bound.
    if (value == 0.0f)
        return 0.0f;
    // Rounding the exponent rather than the value gives the neighbouring power: 300 going up has
    // exponent 8.23, so 9 and 512; 90 going down has 6.49, so 6 and 64. An exact power such as 256
    // stays as it is either way.
    const float exponent = up ? std::ceil(std::log2(value)) : std::floor(std::log2(value));
    return std::exp2(exponent);
}

// Plots the samples across the full width left in the window, with the figures above them if
// withText is set. Passing 0 for both scale bounds asks for a scale fitted to the graph's own
// minimum and maximum; other bounds stay fixed, so the curve's height can be compared from frame
// to frame.
void DrawGraph(const char* label, const PerfInfo::Graph& g, float scaleMin, float scaleMax, float height,
               bool withText) {
    if (withText) {
        ImGui::TextUnformatted(fmt::format("{}: {:.1f} {}", g.name, g.current, g.unit).c_str());
        ImGui::TextUnformatted(fmt::format("Min: {:.1f} {} | Avg: {:.1f} {} | Max: {:.1f} {}", g.minimum,
                                           g.unit, g.average, g.unit, g.maximum, g.unit)
                                   .c_str());
    }
    // Powers of two keep the fitted scale steady: with values between 90 and 300 it runs from 64
    // to 512, and it moves only when the minimum or maximum crosses a power, not at each new
    // sample.
    if (scaleMin == 0.0f && scaleMax == 0.0f) {
        scaleMin = PowerOfTwoBound(g.minimum, false);
        scaleMax = PowerOfTwoBound(g.maximum, true);
    }
    ImGui::PlotLines(label, g.samples.data(), int(g.samples.size()), 0, nullptr, scaleMin, scaleMax,
                     ImVec2(ImGui::GetContentRegionAvail().x, height));
}

// The tabs' glyphs in the icon sheet (data/icons/icons.svg, from U+F000
// row by row): a screen, a bar chart and a globe.
const char* const RendererTabIcon = "\xef\x80\x88";    // U+F008
const char* const PerformanceTabIcon = "\xef\x80\x89"; // U+F009
const char* const WorldViewTabIcon = "\xef\x80\x8a";   // U+F00A

// Opens a tab that shows only its icon, with the name as tooltip, and a scrolling child region for
// its contents. Call EndIconTab only when this returned true: a tab that is not selected opens
// neither the child nor the item, so there is nothing to close.
bool BeginIconTab(const char* icon, const char* name) {
    // A font bakes only the glyphs asked of it: without this the icons stay
    // the missing-glyph box, though the font's icon sheet has them.
    CvGui::Compat::NoteMissingGlyphs(ImGui::GetFont(), icon);
    // ImGui hides what follows "##" but still counts it in the tab's ID, so the name keeps the
    // tabs apart without being drawn.
    const bool open = ImGui::BeginTabItem(fmt::format("{}##{}", icon, name).c_str());
    // The hover test refers to the last item, the tab itself, so it has to come before the child
    // region begins.
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", name);
    if (open)
        ImGui::BeginChild(name);
    return open;
}

// Closes in the reverse order of BeginIconTab, child first, as ImGui's nesting requires.
void EndIconTab() {
    ImGui::EndChild();
    ImGui::EndTabItem();
}

} // namespace

// Draws the main window, then the separate tool windows, each behind its own flag. The tool
// windows are outside the windowOpen test, so they stay up when the main window is closed. Without
// a renderer the two texture windows are skipped and the renderer tab shows only ImGui's figures.
void PerfInfo::Draw(Graphics::Renderer* renderer) {
    if (windowOpen) {
        const Graph& frame = m_graphs[FrameTime];
        // ImGui takes the window's ID from "###" onwards only. The figures before it change all
        // the time; without the fixed part each new title would count as a new window and lose its
        // position and size.
        const std::string title =
            fmt::format("Debug Tools | {:.1f} fps ({:.1f} ms)###Performance", framesPerSecond, frame.current);
        // Opens first in the screen's middle, large enough for its graphs and
        // tables (ImGui's own first size fits only the title).
        const ImVec2 screen = ImGui::GetIO().DisplaySize;
        // The last argument is the pivot: 0.5, 0.5 puts the window's centre, not its top left
        // corner, on the screen's middle.
        ImGui::SetNextWindowPos(ImVec2(screen.x * 0.5f, screen.y * 0.5f), ImGuiCond_FirstUseEver,
                                ImVec2(0.5f, 0.5f));
        // A screen of 1920 by 1080 gives 600 by 480; one of 640 by 480 gives 576 by 384, so the
        // window still fits. The condition leaves a size the user has chosen alone.
        ImGui::SetNextWindowSize(ImVec2(std::min(600.0f, screen.x * 0.9f), std::min(480.0f, screen.y * 0.8f)),
                                 ImGuiCond_FirstUseEver);
        // Begin returns false when the window is collapsed or hidden, and the contents are then
        // skipped; End must be called in both cases.
        if (ImGui::Begin(title.c_str(), nullptr, ImGuiWindowFlags_NoNav)) {
            // Red above 33.4 ms, which is just under 30 frames per second, orange above 16.8 ms,
            // just under 60, and white otherwise: 20 ms shows orange. The larger limit has to be
            // tested first, or the orange case would take its frames too.
            const ImVec4 colour = frame.current > 33.4f   ? ImVec4(1.0f, 0.4f, 0.4f, 1.0f)
                                  : frame.current > 16.8f ? ImVec4(1.0f, 0.6f, 0.4f, 1.0f)
                                                          : ImVec4(1.0f, 1.0f, 1.0f, 1.0f);
            ImGui::TextColored(colour, "frame: %.1f ms | physics: %.1f ms | gui: %.1f ms", frame.current,
                               m_graphs[UpdateTime].current, m_graphs[GuiTime].current);
            DrawGraph("#ft1", frame, 8.0f, 33.3f, 30.0f, false);
            ImGui::Separator();
            if (ImGui::BeginTabBar("PerfInfoTabs")) {
                if (BeginIconTab(RendererTabIcon, "Renderer Stats")) {
                    DrawRendererStats(renderer);
                    EndIconTab();
                }
                if (BeginIconTab(PerformanceTabIcon, "Performance")) {
                    DrawPerformance();
                    EndIconTab();
                }
                // The test comes first because DrawWorldViewStats uses the game, its space and the
                // player without checking them again.
                if (ShowsWorldViewTab() && BeginIconTab(WorldViewTabIcon, "WorldView Stats")) {
                    DrawWorldViewStats();
                    DrawTerrainDebug();
                    EndIconTab();
                }
                // The scripts add their own tabs here.
                CvGui::RunHandler(Cv::frameTime, "debug-tabs");
                ImGui::EndTabBar();
            }
        }
        ImGui::End();
    }
    // The viewer is drawn before the inspector, so a texture clicked in the viewer is shown by the
    // inspector in the same frame.
    if (textureViewerOpen && renderer)
        DrawTextureCache(renderer);
    if (textureInspectorOpen && renderer)
        DrawTextureInspector(renderer);
    // ImGui clears the flag itself when the user closes the window, so the toggle button and the
    // close button share one state. The stack tool works the same way.
    if (metricsShown)
        ImGui::ShowMetricsWindow(&metricsShown);
    if (stackToolShown)
        ImGui::ShowStackToolWindow(&stackToolShown);
}

void PerfInfo::DrawRendererStats(Graphics::Renderer* renderer) {
    if (renderer) {
        // The previous frame's counters are complete, while those of the frame being drawn are
        // still growing, this window's own drawing included.
        const auto& s = renderer->GetStats().FrameStatsPrevious().m_stats;
        using S = Graphics::Stats;
        ImGui::TextUnformatted("Renderer");
        ImGui::Text("%u Draw calls, %u Instances (%u Draw calls), %u CommandList flushes",
                    unsigned(s[S::STAT_DRAWCALL]), unsigned(s[S::STAT_DRAWCALLINSTANCES]),
                    unsigned(s[S::STAT_DRAWCALLSINSTANCED]), unsigned(s[S::STAT_NUM_CMDLIST_FLUSHES]));
        ImGui::Indent();
        ImGui::Text("%u points", unsigned(s[S::STAT_NUM_POINTS]));
        ImGui::Text("%u lines", unsigned(s[S::STAT_NUM_LINES]));
        // The rate is the last frame's count times the average frame rate: 500000 triangles at 60
        // fps show as 30.00M.
        ImGui::Text("%u tris (%.2fM tris/sec)", unsigned(s[S::STAT_NUM_TRIS]),
                    double(s[S::STAT_NUM_TRIS]) * framesPerSecond * 1e-6);
        ImGui::Unindent();
        ImGui::Separator();
        ImGui::Text("%u Buildings, %u Cities, %u Gd.Stations, %u Sp.Stations", unsigned(s[S::STAT_BUILDINGS]),
                    unsigned(s[S::STAT_CITIES]), unsigned(s[S::STAT_GROUNDSTATIONS]),
                    unsigned(s[S::STAT_SPACESTATIONS]));
        ImGui::Text("%u Atmospheres, %u Planets, %u Gas Giants, %u Stars, %u Ships",
                    unsigned(s[S::STAT_ATMOSPHERES]), unsigned(s[S::STAT_PLANETS]),
                    unsigned(s[S::STAT_GASGIANTS]), unsigned(s[S::STAT_STARS]), unsigned(s[S::STAT_SHIPS]));
        ImGui::Text("%u Buffers Created (%u in use)", unsigned(s[S::STAT_CREATE_BUFFER]),
                    unsigned(s[S::STAT_BUFFER_INUSE]));
        ImGui::Text("%u Dynamic Draw Buffers Created (%u in use)",
                    unsigned(s[S::STAT_DYNAMIC_DRAW_BUFFER_CREATED]),
                    unsigned(s[S::STAT_DYNAMIC_DRAW_BUFFER_INUSE]));
        ImGui::Text("%u Draw Uniform Buffers (%u allocations)", unsigned(s[S::STAT_NUM_UNIFORM_BUFFERS]),
                    unsigned(s[S::STAT_NUM_UNIFORM_SUBALLOCS]));
        ImGui::Separator();
        ImGui::Text("%u cached shader programs", unsigned(s[S::STAT_NUM_SHADER_PROGRAMS]));
        ImGui::Text("%u cached render states", unsigned(s[S::STAT_NUM_RENDER_STATES]));
        const double megabyte = double(1 << 20);
        const unsigned textures =
            unsigned(s[S::STAT_NUM_TEXTURE2D] + s[S::STAT_NUM_TEXTURECUBE] + s[S::STAT_NUM_TEXTUREARRAY2D]);
        // The first term is made a double, so the whole sum is done in floating point and cannot
        // overflow an integer type.
        const double textureBytes =
            double(s[S::STAT_MEM_TEXTURE2D]) + s[S::STAT_MEM_TEXTURECUBE] + s[S::STAT_MEM_TEXTUREARRAY2D];
        ImGui::Text("%u cached textures, using %.3f MB VRAM", textures, textureBytes / megabyte);
        // Only sets the flag; Draw opens the viewer later in the same frame.
        if (ImGui::Button("Open Texture Cache Viewer"))
            textureViewerOpen = true;
        ImGui::SameLine();
        if (ImGui::Button("Reload Shaders"))
            renderer->ReloadShaders();
        ImGui::Text("%u Texture2D in cache (%.3f MB)", unsigned(s[S::STAT_NUM_TEXTURE2D]),
                    s[S::STAT_MEM_TEXTURE2D] / megabyte);
        ImGui::Text("%u Cubemaps in cache (%.3f MB)", unsigned(s[S::STAT_NUM_TEXTURECUBE]),
                    s[S::STAT_MEM_TEXTURECUBE] / megabyte);
        ImGui::Text("%u TextureArray2D in cache (%.3f MB)", unsigned(s[S::STAT_NUM_TEXTUREARRAY2D]),
                    s[S::STAT_MEM_TEXTUREARRAY2D] / megabyte);
        ImGui::Separator();
    }
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::TextUnformatted("ImGui Stats");
    // Indices are counted in threes, one triangle each: 3000 indices are 1000 triangles.
    ImGui::Text("%d verts, %d tris", io.MetricsRenderVertices, io.MetricsRenderIndices / 3);
    ImGui::Text("%d active windows (%d visible)", io.MetricsActiveWindows, io.MetricsRenderWindows);
    if (ImGui::Button("Toggle Metrics Window"))
        metricsShown = !metricsShown;
    ImGui::SameLine();
    if (ImGui::Button("Toggle Stack Tool"))
        stackToolShown = !stackToolShown;
}

// Time graphs have fixed scales in the graph's unit, so a slow spell looks slow whatever came
// before; the memory graphs pass 0 and 0 and are fitted to their own range. The "##" labels give
// each plot an ID without drawing a caption beside it.
void PerfInfo::DrawPerformance() {
    ImGui::TextUnformatted("Frame Stats");
    ImGui::Text("Average FPS: %.1f", framesPerSecond);
    DrawGraph("##framet", m_graphs[FrameTime], 2.0f, 33.0f, 45.0f, true);
    ImGui::Text("Average UPS: %.1f", updatesPerSecond);
    DrawGraph("##physt", m_graphs[UpdateTime], 0.0f, 10.0f, 45.0f, true);
    DrawGraph("##guit", m_graphs[GuiTime], 0.0f, 5.0f, 45.0f, true);
    if (ImGui::Button(paused ? "Unpause" : "Pause"))
        paused = !paused;
    ImGui::TextUnformatted("Memory Usage");
    // Zero means there is no peak figure to show, and the line is left out. The value counts
    // kilobytes, a thousand to the megabyte here: 512000 shows as 512.0 MB.
    if (peakWorkingSetKB > 0)
        ImGui::Text("Peak memory allocation: %.1f MB", double(peakWorkingSetKB) * 0.001);
    DrawGraph("##procmem", m_graphs[ProcessMemory], 0.0f, 0.0f, 45.0f, true);
    DrawGraph("##luamem", m_graphs[LuaMemory], 0.0f, 0.0f, 25.0f, true);
}

// Lists the cached 2D textures as thumbnails, one tab for each bucket, the first half of the cache
// key. The name lists are rebuilt from the renderer's cache on each call, so textures added or
// dropped since the last frame are followed.
void PerfInfo::DrawTextureCache(Graphics::Renderer* renderer) {
    // Empties the lists but keeps the map's entries, so a bucket once seen keeps its tab even when
    // it has no textures left.
    for (auto& [bucket, names] : m_textureLists)
        names.clear();
    // Cube maps and texture arrays are left out, as the thumbnails are drawn as plain 2D images.
    for (const auto& [key, texture] : renderer->GetTextureCache())
        if (texture && texture->GetDescriptor().type == Graphics::TEXTURE_2D)
            m_textureLists[key.first].push_back(key.second);

    if (ImGui::Begin("Texture Cache Viewer", &textureViewerOpen, ImGuiWindowFlags_NoNav)) {
        if (ImGui::BeginTabBar("Texture List")) {
            for (const auto& [bucket, names] : m_textureLists) {
                // True only for the selected tab, so just one bucket's thumbnails are drawn;
                // EndTabItem belongs to that case alone.
                if (!ImGui::BeginTabItem(bucket.c_str()))
                    continue;
                ImGui::BeginChild("##Texture List Scroll");
                const float cell = 128.0f + ImGui::GetStyle().ItemSpacing.x;
                // As many cells as fit, and at least one, since a very narrow window would
                // otherwise give zero columns. With a spacing of 8 a cell is 136 wide, so 700 of
                // width gives 5 columns.
                const int columns = std::max(1, int(ImGui::GetContentRegionAvail().x / cell));
                ImGui::Columns(columns, nullptr, false);
                // Fixed widths stop ImGui from spreading the columns over the whole window, which
                // would move the thumbnails apart.
                for (int c = 0; c < columns; ++c)
                    ImGui::SetColumnWidth(c, cell);
                for (const std::string& name : names) {
                    // Bucket and name together are the cache key, so this finds the entry that the
                    // loop above has just listed.
                    Graphics::Texture* texture = renderer->GetCachedTexture(bucket, name);
                    const auto& d = texture->GetDescriptor();
                    // texSize is the fraction of the texture that the picture fills, so using it
                    // as the lower right coordinate leaves the padding out of the thumbnail.
                    ImGui::Image(static_cast<ImTextureID>(texture), ImVec2(128, 128), ImVec2(0, 0),
                                 ImVec2(d.texSize.x, d.texSize.y));
                    if (ImGui::IsItemHovered())
                        ImGui::SetTooltip("%s", name.c_str());
                    // The choice is kept as bucket and name, not as a pointer, so the inspector
                    // can look the texture up afresh and notice when it has left the cache.
                    if (ImGui::IsItemClicked()) {
                        selectedBucket = bucket;
                        selectedTexture = name;
                        textureInspectorOpen = true;
                    }
                    ImGui::Text("%ux%u", unsigned(d.dataSize.x), unsigned(d.dataSize.y));
                    ImGui::Text("%.1f KB", texture->GetTextureMemSize() / 1024.0);
                    ImGui::NextColumn();
                }
                // Back to a single column before the child ends, closing the column layout opened
                // in it.
                ImGui::Columns(1);
                ImGui::EndChild();
                ImGui::EndTabItem();
            }
            ImGui::EndTabBar();
        }
    }
    ImGui::End();
}

// Shows the texture chosen in the cache viewer, found by its key on each call. When it is no
// longer cached nothing is drawn, but the flag stays set, so the window returns if the texture
// does.
void PerfInfo::DrawTextureInspector(Graphics::Renderer* renderer) {
    Graphics::Texture* texture = renderer->GetCachedTexture(selectedBucket, selectedTexture);
    // Leaves before Begin, so no End is owed.
    if (!texture)
        return;
    const auto& d = texture->GetDescriptor();
    ImGui::SetNextWindowSize(ImVec2(300, 400), ImGuiCond_FirstUseEver);
    // The title follows the texture while the ID after "###" stays fixed, so choosing another
    // texture reuses the same window and its place.
    if (ImGui::Begin((selectedTexture + "###Texture Inspector").c_str(), &textureInspectorOpen)) {
        ImGui::Image(static_cast<ImTextureID>(texture), ImVec2(256, 256), ImVec2(0, 0),
                     ImVec2(d.texSize.x, d.texSize.y));
        ImGui::Text("Dimensions: %ux%u", unsigned(d.dataSize.x), unsigned(d.dataSize.y));
        ImGui::Text("Mipmap Count: %u", d.numberOfMipMaps);
        ImGui::Text("VRAM Size: %.1f KB", texture->GetTextureMemSize() / 1024.0);
        // Shown only for a padded texture. The stored size times the filled fraction gives the
        // picture's size: 1024 wide at 0.75 is 768.
        if (d.texSize.x < 1.0f || d.texSize.y < 1.0f)
            ImGui::Text("Original Size: %ux%u", unsigned(d.dataSize.x * d.texSize.x),
                        unsigned(d.dataSize.y * d.texSize.y));
        ImGui::Separator();
        ImGui::Text("%s: %s", "Cache Bucket", selectedBucket.c_str());
        ImGui::Text("%s: %s", "Cache ID", selectedTexture.c_str());
        ImGui::Text("TextureID: %u", texture->GetTextureID());
        // Includes any reference the cache itself holds, so it is not a count of outside users
        // alone.
        ImGui::Text("RefCount: %d", int(texture->GetRefCount()));
    }
    ImGui::End();
}
