/*
 * Turns font definitions into glyphs in ImGui's atlas and rebuilds that atlas when the set of
 * fonts, characters or icon sheets changes. Asking for a new font, or for a character it lacks,
 * only records the wish and sets the dirty flag; the ImFont appears when BakeFonts next runs,
 * which replaces every earlier ImFont. Icon sheets are rasterised at the needed width by tasks,
 * and CollectRasterisations takes in the results and asks for another bake. Requests from mods are
 * held to a pixel budget for the whole atlas, while the game's own are not.
 */
#include "core/FileSystem.h"
#include "core/JsonUtils.h"
#include "core/Log.h"
#include "core/TaskGraph.h"
#include "ui/ImGuiCompat.h"
#include "ui/ImGuiRenderer.h"
#include "ui/Instance.h"
#include "ui/SvgRasterizer.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace CvGui {

namespace {

// Reads a hexadecimal number with or without 0x: "E000" and "0xE000" both give 0xE000. Text that
// does not start with one gives 0xF000, the same base as a face without the key.
uint16_t ParseRangeBase(const std::string& text) {
    unsigned int value = 0;
    if (std::sscanf(text.c_str(), "%x", &value) != 1)
        return 0xF000;
    return uint16_t(value);
}

// Both ends are allowed. Atlas area grows with the square of the scale, so 4 already means about
// sixteen times the pixels of scale 1.
constexpr float kMinFaceScale = 0.25f;
constexpr float kMaxFaceScale = 4.0f;

// ImGui's default glyph range (Basic Latin and Latin-1 Supplement).
constexpr int kDefaultRangeFirst = 0x20;
// Both ends belong to the range, which makes 224 code points.
constexpr int kDefaultRangeLast = 0xFF;

// The atlas pixels one glyph of the face takes at most at the pixel size: a
// square of its size and a margin. Measured on ImGui 1.86's atlas with its
// default oversampling, the glyphs of DejaVu Sans take 0.9 to 1.5 squares of
// the size (the margin counts at small sizes); (size + 4)^2 bounds both.
double GlyphSquare(const CvFontFace& face, int pixelSize) {
    // At size 16 a face of scale 1 counts 20 x 20 = 400 pixels a glyph and one of scale 2 counts
    // 36 x 36 = 1296. Icon cells are made at the font's size, so the scale does not enter.
    const double side = double(pixelSize) * (face.IsIconFace() ? 1.0 : double(face.scale)) + 4.0;
    return side * side;
}

} // namespace

bool CvFont::AddGlyph(uint16_t codePoint) {
    // There is one mark for each 16-bit value, so no code point needs a range test, and a repeated
    // request costs one lookup.
    if (m_covered[codePoint])
        return false;
    m_covered[codePoint] = true;
    glyphRanges.emplace_back(codePoint, codePoint);
    // Counted as glyphs arrive, so that AtlasPixels need not scan all 65536 marks.
    if (codePoint < kDefaultRangeFirst || codePoint > kDefaultRangeLast)
        ++m_glyphsBeyondDefault;
    return true;
}

// With the default range loaded, a new font holding a space and U+FFFD counts 224 + 1 = 225
// glyphs, the space being in the range already. At size 16 with one face of scale 1 that is 225 x
// 400 = 90000 pixels. Without the default range it is 2 glyphs and 800 pixels.
double CvFont::AtlasPixels() const {
    const int defaultGlyphs = kDefaultRangeLast - kDefaultRangeFirst + 1;
    int inDefault = 0;
    for (int c = kDefaultRangeFirst; c <= kDefaultRangeLast; ++c)
        inDefault += m_covered[size_t(c)] ? 1 : 0;
    const double glyphs = double(m_glyphsBeyondDefault) +
                          (definition->loadDefaultRange ? double(defaultGlyphs) : double(inDefault));
    double pixels = 0;
    for (const CvFontFace& face : definition->faces) {
        // An icon face has a glyph only for its own cells.
        const double count = face.IsIconFace() ? std::min(glyphs, double(face.columns) * face.rows) : glyphs;
        pixels += count * GlyphSquare(face, pixelSize);
    }
    return pixels;
}

// Adds a square for each face, icon faces included, whether or not the face has the code point. It
// can therefore overstate what AtlasPixels grows by, but not understate it.
double CvFont::GlyphPixels() const {
    double pixels = 0;
    for (const CvFontFace& face : definition->faces)
        pixels += GlyphSquare(face, pixelSize);
    return pixels;
}

void CvFont::Dump(bool withFaces) const {
    Log::Info("font {}:{}\n", definition->name, pixelSize);
    if (!withFaces)
        return;
    for (const CvFontFace& face : definition->faces) {
        if (face.IsIconFace())
            Log::Info("  - {} {}x{}\n", face.svgFile, face.columns, face.rows);
        else
            Log::Info("  - {} {}\n", face.fontFile, face.scale);
    }
}

void DumpFontDefinition(const CvFontDefinition& definition) {
    // A throwaway font serves for the listing, so the logged size is 0.
    CvFont(&definition, 0).Dump(true);
}

ImFont* CvFontFace::AddFontFile(float pixelSize, ImFontConfig* config, const ImWchar* ranges) const {
    const std::string path =
        FileSystem::JoinPath(FileSystem::JoinPath(FileSystem::GetDataDir(), "fonts"), fontFile);
    // ImGui aborts on a file it cannot open: look first, and leave the font without this face.
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        Log::Warning("Could not open font file {}\n", path);
        return nullptr;
    }
    std::fclose(file);
    // ImGui keeps the pointer to the ranges and reads it when the atlas is built, so they must
    // outlive this call; BakeFonts holds them until then. The caller's config decides whether this
    // starts a new font or merges into the last one.
    return ImGui::GetIO().Fonts->AddFontFromFileTTF(path.c_str(), pixelSize * scale, config, ranges);
}

ImFont* AddIconGlyphs(const CvFontFace& face, float pixelSize, const ImWchar* ranges, const SVGImage& image,
                      std::vector<int>& rectIds) {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    if (atlas->Fonts.empty())
        return nullptr;
    // Icons join the font last added, so the call has to follow that font's file face before
    // another font is started.
    ImFont* target = atlas->Fonts.back();
    // LoadFontDefinitions drops sheets without columns or rows, so neither division is by zero.
    const int cellWidth = image.width / face.columns;
    const int cellHeight = image.height / face.rows;
    // The ranges are pairs of first and last, both inclusive, ended by a zero.
    for (const ImWchar* range = ranges; range[0] != 0; range += 2) {
        // Only the overlap with the face's own cells is added: a range F000 to F010 on a face
        // covering F004 to F007 gives four rectangles. Counting in int lets the loop end even when
        // the last code point is 0xFFFF.
        const int first = std::max<int>(range[0], face.firstCodePoint);
        const int last = std::min<int>(range[1], face.lastCodePoint);
        for (int c = first; c <= last; c++)
            rectIds.push_back(
                atlas->AddCustomRectFontGlyph(target, ImWchar(c), cellWidth, cellHeight, pixelSize));
    }
    return target;
}

void Instance::LoadFontDefinitions(const std::string& path) {
    const nlohmann::json data = JsonUtils::LoadJsonDataFile(path);
    // A missing name throws from at(), while an empty one is logged and skipped.
    const std::string name = data.at("name").get<std::string>();
    if (name.empty()) {
        Log::Warning("Malformed font definition {}, not loading.", path);
        return;
    }
    const bool loadDefaultRange =
        data.contains("loadDefaultRange") ? data["loadDefaultRange"].get<bool>() : true;

    std::vector<CvFontFace> faces;
    if (data.contains("faces") && data["faces"].is_array()) {
        for (const nlohmann::json& entry : data["faces"]) {
            if (!entry.is_object())
                continue;
            CvFontFace face;
            if (entry.contains("fontFile") && entry["fontFile"].is_string()) {
                face.fontFile = entry["fontFile"].get<std::string>();
                face.scale = entry.contains("scale") ? entry["scale"].get<float>() : 1.0f;
                // A face's glyphs are built at the size times its scale: a
                // definition (a mod's among them) must not multiply the
                // atlas the game's own text needs.
                if (!(face.scale >= kMinFaceScale && face.scale <= kMaxFaceScale)) {
                    Log::Warning("Font definition {} has a face scale {} outside {} to {}, not loading.",
                                 path, face.scale, kMinFaceScale, kMaxFaceScale);
                    return;
                }
            } else if (entry.contains("svgFile") && entry["svgFile"].is_string()) {
                face.svgFile = entry["svgFile"].get<std::string>();
                face.firstCodePoint = entry.contains("rangeBase")
                                          ? ParseRangeBase(entry["rangeBase"].get<std::string>())
                                          : 0xF000;
                // The grid is given as columns, then rows.
                const nlohmann::json& grid = entry.at("grid");
                face.columns = grid.at(0).get<int>();
                face.rows = grid.at(1).get<int>();
                if (face.columns <= 0 || face.rows <= 0)
                    continue; // a sheet without cells has no glyphs to give
                // Cells are numbered along each row: base F000 with 4 columns and 8 rows ends at
                // F01F.
                face.lastCodePoint = uint16_t(face.firstCodePoint + face.columns * face.rows - 1);
            } else {
                continue;
            }
            faces.push_back(std::move(face));
        }
    }
    // Entries of an unknown kind were passed over one by one; the definition fails only when none
    // is left.
    if (faces.empty()) {
        Log::Warning("Font definition {} has no valid faces.", path);
        return;
    }
    // A later definition of the same name takes over the entry. CvFont holds a bare pointer to it,
    // so an entry must stay where it is while fonts use it.
    CvFontDefinition& definition = m_fontDefinitions[name];
    definition.name = name;
    definition.faces = std::move(faces);
    definition.loadDefaultRange = loadDefaultRange;
}

ImFont* Instance::AddFont(const std::string& name, int size) {
    auto definition = m_fontDefinitions.find(name);
    // An unknown name ends the program here. GetScriptFont keeps a mod's unknown names from
    // getting this far.
    if (definition == m_fontDefinitions.end())
        Log::FatalPrintf("No font definition with name %s\n", name.c_str());
    const FontKey key(name, size);
    if (m_bakedFonts.count(key))
        Log::FatalPrintf("Font %s already exists at size %i\n", name.c_str(), size);
    CvFont& font = m_fonts.try_emplace(key, &definition->second, size).first->second;
    font.AddGlyph(0x20);
    font.AddGlyph(0xFFFD);
    m_fontsDirty = true;
    // Inserts a null entry: the font has no ImFont until the next bake, and the entry marks it as
    // already added.
    return m_bakedFonts[key];
}

ImFont* Instance::GetFont(const std::string& name, int size) {
    // Tests for the entry, not the pointer. A second request before the bake thus gets null again
    // instead of running into AddFont's fatal error for duplicates.
    auto it = m_bakedFonts.find(FontKey(name, size));
    if (it != m_bakedFonts.end())
        return it->second;
    return AddFont(name, size);
}

// A font that already has an entry is shared by everyone, even while it is still null. Only a new
// one is weighed: the game gets it regardless, a mod only within the budget.
ImFont* Instance::GetScriptFont(const std::string& name, int size, bool isGame) {
    const FontKey key(name, size);
    if (auto it = m_bakedFonts.find(key); it != m_bakedFonts.end())
        return it->second;
    if (isGame || (!m_refusedFonts.count(key) && FitsBudget(name, size)))
        return AddFont(name, size);
    // Remembered so that a script asking every frame does not sum up all fonts each time. For a
    // name without any font the substitute is null.
    m_refusedFonts.insert(key);
    return NearestBakedFont(name, size);
}

// Counts fonts still waiting for their bake too, so several requests in one frame cannot each
// claim the same free space.
double Instance::AtlasPixels() const {
    double pixels = 0;
    for (const auto& [key, font] : m_fonts)
        pixels += font.AtlasPixels();
    return pixels;
}

bool Instance::FitsBudget(const std::string& name, int size) const {
    // An unknown name is answered with false, which makes a mod's request a refusal rather than a
    // fatal error.
    auto definition = m_fontDefinitions.find(name);
    if (definition == m_fontDefinitions.end())
        return false;
    // The font as AddFont would make it.
    CvFont font(&definition->second, size);
    font.AddGlyph(0x20);
    font.AddGlyph(0xFFFD);
    return AtlasPixels() + font.AtlasPixels() <= kAtlasBudgetPixels;
}

ImFont* Instance::NearestBakedFont(const std::string& name, int size) const {
    ImFont* nearest = nullptr;
    int distance = 0;
    // Sizes in ascending order: of two as near, the smaller serves.
    for (auto it = m_bakedFonts.lower_bound(FontKey(name, 0));
         it != m_bakedFonts.end() && it->first.first == name; ++it) {
        // With 12 and 16 baked and 14 asked for, both are 2 away; 12 comes first and the strict
        // comparison keeps it. Entries still null are passed over.
        const int d = std::abs(it->first.second - size);
        if (it->second && (!nearest || d < distance)) {
            nearest = it->second;
            distance = d;
        }
    }
    return nearest;
}

// Widens the ranges of baked fonts by the characters that text asked for and did not find. The new
// glyphs show after the next BakeFonts, which the dirty flag calls for.
void Instance::AddMissingGlyphs() {
    std::optional<double> pixels; // of the atlas, once a mod's character asks
    for (const auto& [key, imFont] : m_bakedFonts) {
        if (!imFont || !Compat::HasMissingGlyphs(imFont))
            continue;
        // Goes from the ImFont to its key and on to the CvFont. BakeFont records each ImFont it
        // makes, so a miss means the maps no longer agree and the program stops.
        auto owner = m_fontsByImFont.find(imFont);
        if (owner == m_fontsByImFont.end())
            Log::FatalPrintf("Cannot find font instance for ImFont %p\n", static_cast<void*>(imFont));
        auto found = m_fonts.find(owner->second);
        if (found == m_fonts.end())
            Log::FatalPrintf("No registered CvFont for name %s size %i\n", owner->second.first.c_str(),
                             owner->second.second);
        CvFont& font = found->second;
        // The game's characters go first and without a limit. If the atlas sum is already known it
        // is kept up to date, so the mods' share is measured against it.
        for (ImWchar c : Compat::TakeMissingGlyphs(imFont, Compat::GlyphAsker::Game))
            if (font.AddGlyph(c)) {
                m_fontsDirty = true;
                if (pixels)
                    *pixels += font.GlyphPixels();
            }
        for (ImWchar c : Compat::TakeMissingGlyphs(imFont, Compat::GlyphAsker::Mod)) {
            if (!pixels)
                pixels = AtlasPixels();
            // Ends only this font's list. A later font may have smaller glyphs that still fit, so
            // the outer loop goes on.
            if (*pixels + font.GlyphPixels() > kAtlasBudgetPixels)
                break;
            if (font.AddGlyph(c)) {
                m_fontsDirty = true;
                *pixels += font.GlyphPixels();
            }
        }
    }
}

void Instance::CollectRasterisations() {
    for (std::shared_ptr<RasterResult>& result : m_pendingRasterisations) {
        // The acquire load makes the pixels written before the flag was set visible here; until it
        // is set the result belongs to the task.
        if (!result->done.load(std::memory_order_acquire))
            continue;
        if (result->pixels.empty()) {
            // Reported by the rasteriser; remembered so it is not queued again every frame.
            m_failedRasterisations.emplace_back(result->sheet, result->width);
        } else {
            auto image = std::make_unique<SVGImage>();
            // Stored behind its own pointer, so images handed out earlier stay put when the list
            // grows.
            image->pixels = std::move(result->pixels);
            image->width = result->width;
            image->height = result->height;
            m_rasterisedSheets[result->sheet].push_back(std::move(image));
        }
        // Leaves a null in the list, removed after the loop, so that the list does not change
        // while it is walked.
        result.reset();
        // A failure asks for a bake as well: the sheet no longer counts as pending, so BakeFont
        // now reports the icons as missing.
        m_fontsDirty = true;
    }
    m_pendingRasterisations.erase(
        std::remove(m_pendingRasterisations.begin(), m_pendingRasterisations.end(), nullptr),
        m_pendingRasterisations.end());
}

// Answers with the sheet at the exact width or, until that exists, the nearest width at hand,
// which may be none. The exact width is requested on the side. Four columns at size 16 need a
// sheet 64 pixels wide.
const SVGImage* Instance::GetSVGImage(const CvFontFace& face, int size) {
    const int targetWidth = face.columns * size;
    const int targetHeight = face.rows * size;
    auto& images = m_rasterisedSheets[face.svgFile];
    const SVGImage* best = nullptr;
    // Starting from 0, an image has to be nearer to the target than 0 is: for 64 wanted, a width
    // of 127 can serve, 128 cannot.
    int bestWidth = 0;
    for (const auto& image : images) {
        if (std::abs(image->width - targetWidth) < std::abs(bestWidth - targetWidth)) {
            best = image.get();
            bestWidth = image->width;
        }
    }
    if (best && best->width == targetWidth)
        return best;

    const auto sameSheet = [&](const auto& entry) {
        return entry.first == face.svgFile && entry.second == targetWidth;
    };
    const bool failed = std::any_of(m_failedRasterisations.begin(), m_failedRasterisations.end(), sameSheet);
    const bool pending =
        std::any_of(m_pendingRasterisations.begin(), m_pendingRasterisations.end(),
                    [&](const auto& r) { return r->sheet == face.svgFile && r->width == targetWidth; });
    // One request for each sheet and width: neither a running one nor a failed one is started
    // again.
    if (!failed && !pending) {
        auto result = std::make_shared<RasterResult>();
        result->sheet = face.svgFile;
        try {
            result->path = FileSystem::JoinPathBelow(FileSystem::GetDataDir(), face.svgFile);
        } catch (const std::invalid_argument&) {
            Log::Error("Could not open SVG image {}.\n", face.svgFile);
            // Recorded as failed, so later bakes neither try the path again nor repeat the error.
            m_failedRasterisations.emplace_back(face.svgFile, targetWidth);
            return best;
        }
        result->width = targetWidth;
        result->height = targetHeight;
        // The list and the task share the result, so either may let go of it first.
        m_pendingRasterisations.push_back(result);
        if (m_tasks) {
            m_tasks->QueueTask(new RasterizeSVGTask(result));
        } else {
            // Without a task graph the work is done on the spot, but the result still waits in the
            // pending list for CollectRasterisations, and this call returns what was there before.
            RasterizeSVGTask task(result);
            task.OnExecute({});
        }
    }
    return best;
}

void Instance::BakeFonts() {
    // Cleared first, so that a change noted during the bake leads to another one.
    m_fontsDirty = false;
    if (m_fonts.empty())
        return;
    // Clearing the atlas destroys its ImFonts, so everything that refers to them goes first. An
    // ImFont obtained before a bake must not be used after it; ask GetFont again.
    m_bakedFonts.clear();
    m_fontsByImFont.clear();
    Compat::ForgetMissingGlyphs();
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    atlas->Clear();

    // The default font is baked first because ImGui falls back on the atlas's first font when no
    // other is set.
    const FontKey defaultKey(DEFAULT_FONT, DEFAULT_FONT_SIZE);
    if (auto it = m_fonts.find(defaultKey); it != m_fonts.end())
        BakeFont(it->second);
    for (auto& [key, font] : m_fonts)
        if (key != defaultKey)
            BakeFont(font);
    // Packs the atlas and settles where each icon rectangle lies, so icon pixels can only be
    // copied in afterwards.
    atlas->Build();

    for (auto& [key, font] : m_fonts) {
        for (CvFont::IconGlyphSet& set : font.iconGlyphSets) {
            unsigned char* pixels = nullptr;
            int atlasWidth = 0, atlasHeight = 0;
            // The first call turns the atlas into RGBA and later ones return the same buffer, so
            // icons written here are still there when the texture is uploaded.
            atlas->GetTexDataAsRGBA32(&pixels, &atlasWidth, &atlasHeight);
            const CvFontFace& face = *set.face;
            const SVGImage& image = *set.image;
            const int cellWidth = image.width / face.columns;
            const int cellHeight = image.height / face.rows;
            for (int id : set.rectIds) {
                const ImFontAtlasCustomRect* rect = atlas->GetCustomRectByIndex(id);
                if (rect->Height == 0)
                    continue;
                // With base F000 and 4 columns, F006 is index 6: column 2, row 1. In a sheet 64
                // pixels wide with cells of 16, its pixels start at x 32, y 16.
                const int index = int(rect->GlyphID) - face.firstCodePoint;
                const int column = index % face.columns;
                const int row = index / face.columns;
                for (int i = 0; i < rect->Height; i++) {
                    const uint8_t* from =
                        image.pixels.data() +
                        (size_t(cellHeight * row + i) * image.width + cellWidth * column) * 4;
                    uint8_t* to = pixels + (size_t(rect->Y + i) * atlasWidth + rect->X) * 4;
                    // Copied line by line because the sheet and the atlas differ in width.
                    std::memcpy(to, from, size_t(std::min<int>(cellWidth, rect->Width)) * 4);
                }
                if (ImFontGlyph* glyph =
                        const_cast<ImFontGlyph*>(set.font->FindGlyphNoFallback(rect->GlyphID))) {
                    // Draws the icon at the font's size whatever the cell measures, so a sheet of
                    // another width standing in for the exact one still fills the right square.
                    glyph->X1 = float(font.pixelSize);
                    glyph->Y1 = float(font.pixelSize);
                }
            }
        }
        font.iconGlyphSets.clear();
    }
    // The atlas has read the ranges by now, so they can be freed.
    m_glyphRanges.clear();
    if (m_bridge)
        m_bridge->UpdateFontTexture();
}

// Adds one font with its faces to the atlas being assembled, without building it. Whatever the
// faces yield, the result is recorded under the font's key, except for a font without glyphs.
void Instance::BakeFont(CvFont& font) {
    const std::string& name = font.definition->name;
    if (font.glyphRanges.empty()) {
        Log::Warning("CvGui font {}:{} has no glyphs, not baking!", name, font.pixelSize);
        return;
    }
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    // The builder keeps one bit for each character, so single glyphs that overlap the default
    // range do no harm, and neighbours come out as one range.
    ImFontGlyphRangesBuilder builder;
    if (font.definition->loadDefaultRange)
        builder.AddRanges(atlas->GetGlyphRangesDefault());
    // The counter is wider than the code points, so a range ending at 0xFFFF does not wrap round
    // for ever.
    for (const auto& [first, last] : font.glyphRanges)
        for (unsigned c = first; c <= last; c++)
            builder.AddChar(ImWchar(c));
    // Each list has its own allocation, so its address holds while more fonts are added; ImGui
    // needs it until the build.
    m_glyphRanges.push_back(std::make_unique<ImVector<ImWchar>>());
    ImVector<ImWchar>& ranges = *m_glyphRanges.back();
    builder.BuildRanges(&ranges);

    ImFontConfig config;
    // ImGui's name field has 40 bytes: 39 for text and one for the terminator.
    const std::string configName = fmt::format("{}:{}", name, font.pixelSize).substr(0, 39);
    std::snprintf(config.Name, sizeof(config.Name), "%s", configName.c_str());

    ImFont* imFont = nullptr;
    for (const CvFontFace& face : font.definition->faces) {
        // The first face that loads starts the font and later ones merge into it. If a file cannot
        // be opened, the next file face starts the font instead.
        config.MergeMode = imFont != nullptr;
        if (!face.IsIconFace()) {
            if (ImFont* added = face.AddFontFile(float(font.pixelSize), &config, ranges.Data))
                imFont = added;
            continue;
        }
        // Icons go into a font-file face of this font; without one there is nothing to carry them.
        const SVGImage* image = GetSVGImage(face, font.pixelSize);
        if (!image) {
            // A sheet still being rasterised brings the icons with the bake
            // that follows its arrival; only a sheet that failed is missing.
            const int width = face.columns * font.pixelSize;
            const bool pending =
                std::any_of(m_pendingRasterisations.begin(), m_pendingRasterisations.end(),
                            [&](const auto& r) { return r->sheet == face.svgFile && r->width == width; });
            if (!pending)
                Log::Warning("No SVG data available to rasterize icon font {}", face.svgFile);
            continue;
        }
        if (!imFont)
            continue;
        CvFont::IconGlyphSet set;
        set.face = &face;
        set.image = image;
        set.font = AddIconGlyphs(face, float(font.pixelSize), ranges.Data, *image, set.rectIds);
        // No rectangles means that none of this sheet's characters has been asked for yet.
        if (!set.rectIds.empty())
            font.iconGlyphSets.push_back(std::move(set));
    }
    const FontKey key(name, font.pixelSize);
    if (imFont)
        m_fontsByImFont[imFont] = key;
    // Stored even when null, so that GetFont finds the entry and does not add the font a second
    // time.
    m_bakedFonts[key] = imFont;
    if (imFont && Compat::HasMissingGlyphs(imFont)) {
        Log::Warning("CvGui: newly-built font {}:{} has glyphs missing", name, font.pixelSize);
        // Taken and dropped, so that AddMissingGlyphs later sees only what drawn text asks of this
        // font.
        Compat::TakeMissingGlyphs(imFont, Compat::GlyphAsker::Game);
        Compat::TakeMissingGlyphs(imFont, Compat::GlyphAsker::Mod);
    }
}

} // namespace CvGui
