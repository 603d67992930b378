/*
 * Builds, places, hit-tests and draws the text labels of the sector map. Stars and faction home
 * worlds are projected to the screen and stored as labels in m_labels; RenderLabels then sorts
 * them by depth, settles which star names have room, finds the one under the mouse and draws them
 * all into a single ImGui list. That order matters: the name placement and the hit test both walk
 * the sorted list from its near end. The labels share m_labelParams through a pointer, so they see
 * the fonts refreshed there and pass their hover boxes from the hit test to the drawing.
 */
#include "game/views/SectorMapLabels.h"

#include "app/InputManager.h"
#include "galaxy/Faction.h"
#include "graphics/Graphics.h"
#include "graphics/Renderer.h"
#include "ui/DrawnText.h"
#include "ui/ImGuiRenderer.h"
#include "ui/Instance.h"

#include <algorithm>
#include <cmath>

namespace {

ImU32 ToImU32(Color4ub c) {
    return IM_COL32(c.r, c.g, c.b, c.a);
}

// The colour of a system of that population under its faction (or none).
Color4ub PopulationColour(const Faction* faction, fixed population, bool shade) {
    if (faction)
        return faction->ColourForPopulation(population, shade);
    Color4ub colour(204, 204, 204, 255);
    if (!(population > fixed()))
        colour.a = 0;
    return colour;
}

// ImGui::GetFont needs a current ImGui context, so a null font may be passed only while there is
// one.
ImFont* OrCurrent(ImFont* font) {
    return font ? font : ImGui::GetFont();
}

// Far stars' names shrink with depth down to this height and no further, so
// that every name shown stays readable.
constexpr float MinStarLabelSize = 12.0f;

} // namespace

SectorMap::StarLabel::StarLabel(float x, float y, float d, Color4ub c, LabelParams* params, std::string name,
                                float radius, const SystemPath& path)
    : Label(x, y, d, c, params), name(std::move(name)), radius(radius), path(path) {
    // RefreshLabelFonts asks for bigFont at five times the label size, so a fifth of it is the
    // nominal size.
    const float baseSize = params->bigFont ? params->bigFont->FontSize / 5.0f : 15.0f;
    // The nominal size applies at depth -0.03 and grows in proportion to depth. With a base of 15,
    // a depth of -0.06 gives 30, while -0.015 would give 7.5 and is raised to 12.
    textSize = std::max(MinStarLabelSize, baseSize / -0.03f * d);
    margin = params->gap / -0.03f * d;
    // Names very close to the viewer fade out: from -0.08 on, alpha falls as the inverse of depth,
    // so -0.16 gives 127.
    int alpha = d > -0.08f ? 255 : int(-0.08f / d * 255.0f);
    alpha = std::max(alpha, 0);
    // Distant names darken towards black: full colour up to depth -0.03, half at -0.0155 and none
    // from -0.001 on.
    const float shade = d < -0.03f ? 1.0f : std::max(0.0f, (-0.001f - d) / 0.029f);
    // Needs radius and margin, so it comes after both are set. The left place cannot be worked out
    // yet, since textWidth is still 0 until SpreadStarNames measures it.
    textPosition = ImVec2(RightNameX(), y - textSize / 2.0f);
    // Alpha comes from depth alone; c.a is not read here.
    colour = Color4ub(uint8_t(float(c.r) * shade), uint8_t(float(c.g) * shade), uint8_t(float(c.b) * shade),
                      uint8_t(std::min(alpha, 255)));
}

NameSpread::Box SectorMap::StarLabel::NameBoxAt(float left) const {
    return {left, textPosition.y, left + textWidth, textPosition.y + textSize};
}

// Hit by the star's dot, or by the name with its margin if the name is shown. A hit also stores
// the name's box in the shared params, where Draw picks it up for the highlight, so it must be the
// last successful test before the highlighted label is drawn.
bool SectorMap::StarLabel::IsHovered(ImVec2 m) {
    const float dx = m.x - x;
    const float dy = m.y - y;
    const bool inCircle = dx * dx + dy * dy < radius * radius;
    const float left = textPosition.x - margin, right = textPosition.x + textWidth + margin;
    const float top = textPosition.y - margin, bottom = textPosition.y + textSize + margin;
    const bool inText = nameShown && left < m.x && m.x < right && top < m.y && m.y < bottom;
    if (!inCircle && !inText)
        return false;
    // Stored even when only the dot was hit, because a highlighted label draws its name whether or
    // not nameShown is set.
    params->starHoverBox = {left, top, right, bottom};
    return true;
}

void SectorMap::StarLabel::Draw(ImDrawList* list, bool highlighted) {
    if (highlighted) {
        list->AddCircleFilled(ImVec2(x, y), radius + margin, ToImU32(params->highlightColour));
        const auto& box = params->starHoverBox;
        list->AddRectFilled(ImVec2(box[0], box[1]), ImVec2(box[2], box[3]), ToImU32(params->shadeColour),
                            margin);
    } else if (!nameShown) {
        return;
    }
    ImFont* font = OrCurrent(params->bigFont);
    list->AddText(font, textSize, textPosition, ToImU32(colour), name.c_str());
}

void SectorMap::StarLabel::OnClick() {
    if (params->map->m_context.callbacks)
        params->map->m_context.callbacks->OnClickLabel(path);
}

SectorMap::FactionLabel::FactionLabel(float x, float y, float d, Color4ub c, LabelParams* params,
                                      std::string systemName, std::string factionName, const SystemPath& path)
    : Label(x, y, d, c, params), systemName(std::move(systemName)), factionName(std::move(factionName)),
      path(path) {
    // The system's name sits above the marker's centre line and the faction's below it, each one
    // gap away from that line.
    systemNamePosition = ImVec2(x + markerSize + params->gap, y - float(params->fontSize) - params->gap);
    factionNamePosition = ImVec2(x + markerSize + params->gap, y + params->gap);
}

bool SectorMap::FactionLabel::IsHovered(ImVec2 m) {
    const float s = markerSize;
    const float g = params->gap;
    ImFont* font = OrCurrent(params->font);
    ImFont* small = OrCurrent(params->smallFont);
    // Rejects the pointer by its left and vertical limits first, so that text is measured only for
    // labels it is near.
    if (m.x < x - s || m.y < std::min(systemNamePosition.y - g, y - s) ||
        m.y > std::max(small->FontSize * 0.8f + factionNamePosition.y + g, y + s))
        return false;
    const ImVec2 size1 = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, systemName.c_str());
    const ImVec2 size2 = small->CalcTextSizeA(small->FontSize, FLT_MAX, 0.0f, factionName.c_str());
    const float right1 = systemNamePosition.x + size1.x + g;
    const float right2 = factionNamePosition.x + size2.x + g;
    if (m.x > std::max(right1, right2))
        return false;
    const auto inside = [&m](float x1, float y1, float x2, float y2) {
        return x1 < m.x && m.x < x2 && y1 < m.y && m.y < y2;
    };
    // The sum of the two distances is the diamond's own measure. Moving its slanted edges out by g
    // adds g times the root of 2: with s at 15 and g at 2 the limit is about 17.8, so a point 10
    // across and 7 down is a hit.
    const bool hovered = std::fabs(m.x - x) + std::fabs(m.y - y) < s + g * 1.4142f ||
                         inside(systemNamePosition.x - g, systemNamePosition.y - g, right1,
                                systemNamePosition.y + size1.y + g) ||
                         inside(factionNamePosition.x - g, factionNamePosition.y - g, right2,
                                factionNamePosition.y + size2.y + g);
    if (!hovered)
        return false;
    // Two boxes of four values each, system name first. Draw reads them back by index, so the
    // order must stay the same in both places.
    params->factionHoverBoxes = {
        systemNamePosition.x - g,  systemNamePosition.y - g,  right1, systemNamePosition.y + size1.y + g,
        factionNamePosition.x - g, factionNamePosition.y - g, right2, factionNamePosition.y + size2.y + g};
    return true;
}

void SectorMap::FactionLabel::Draw(ImDrawList* list, bool highlighted) {
    const float s = markerSize;
    const float g = params->gap;
    const ImU32 c = ToImU32(colour);
    const ImVec2 diamond[4] = {ImVec2(x, y - s), ImVec2(x + s, y), ImVec2(x, y + s), ImVec2(x - s, y)};
    list->AddConvexPolyFilled(diamond, 4, c);
    if (highlighted) {
        const auto& b = params->factionHoverBoxes;
        list->AddRectFilled(ImVec2(b[0], b[1]), ImVec2(b[2], b[3]), ToImU32(params->shadeColour), g);
        list->AddRectFilled(ImVec2(b[4], b[5]), ImVec2(b[6], b[7]), ToImU32(params->shadeColour), g);
        const float m = g * 1.4142f;
        // The highlight has five corners instead of four: its right side is cut flat at x + s,
        // which is just where the shaded boxes of the names begin.
        const ImVec2 outline[5] = {ImVec2(x, y - s - m), ImVec2(x + s, y - m), ImVec2(x + s, y + m),
                                   ImVec2(x, y + s + m), ImVec2(x - s - m, y)};
        list->AddConvexPolyFilled(outline, 5, ToImU32(params->highlightColour));
    }
    ImFont* font = OrCurrent(params->font);
    ImFont* small = OrCurrent(params->smallFont);
    list->AddText(font, font->FontSize, systemNamePosition, c, systemName.c_str());
    list->AddText(small, small->FontSize, factionNamePosition, c, factionName.c_str());
}

void SectorMap::FactionLabel::OnClick() {
    if (params->map->m_context.callbacks)
        params->map->m_context.callbacks->OnClickLabel(path);
}

// Projects the origin of the renderer's current transform, so the star's own transform must be in
// place before the call. Gives nothing for a star that is not in front of the viewer.
std::optional<SectorMap::StarOnScreen> SectorMap::ProjectStar() const {
    Graphics::Renderer* r = m_context.renderer;
    const vector3d p0 = Graphics::ProjectToScreen(r, vector3d(0.0, 0.0, 0.0));
    // Written as a negation so that a depth that is not a number is rejected too.
    if (!(p0.z < 0.0))
        return std::nullopt;
    // Half the billboard's size in its own scaled frame: the dot's radius.
    const vector3d p1 = Graphics::ProjectToScreen(r, vector3d(0.25, 0.0, 0.0));
    // The projection counts y from the bottom, while labels count it from the top, hence the flip.
    return StarOnScreen{float(p0.x), m_height - float(p0.y), float(p0.z), float(p1.x - p0.x)};
}

void SectorMap::AddStarLabel(Sector::SystemRecord& system, const StarOnScreen& star, bool shade) {
    if (!(system.population > fixed() || m_drawUninhabitedLabels))
        return;
    const Color4ub colour = PopulationColour(system.faction, system.population, shade);
    // Names come from the galaxy's data and custom systems of scripts.
    m_labels.push_back(std::make_unique<StarLabel>(star.x, star.y, star.depth, colour, &m_labelParams,
                                                   std::string(CvGui::DrawnText(system.name)), star.radius,
                                                   SystemPath(system.sx, system.sy, system.sz, system.idx)));
}

void SectorMap::AddFactionLabels(const vector3f& origin) {
    Graphics::Renderer* r = m_context.renderer;
    // Home worlds are labelled within a distance that follows the zoom: at half of FarZoom the
    // reach is 20, in the same unit as Sector::SIZE.
    const float reach = (m_zoomClamped / FarZoom) * 40.0f;
    for (Faction* faction : m_visibleFactions) {
        if (!faction || !faction->hasHomeworld || m_hiddenFactions.count(faction))
            continue;
        const Sector::SystemRecord* home = FindRecord(faction->homeworld);
        if (!home)
            continue;
        const vector3f homeLy = GetSystemPosition(faction->homeworld);
        // m_pos is in sectors, the home world's position is not, so m_pos is scaled before the two
        // are compared.
        if ((m_pos * Sector::SIZE - homeLy).Length() > reach)
            continue;
        // Taken relative to the origin passed in, which has to be the one the renderer's current
        // transform is built around.
        const vector3f local = homeLy - origin;
        const vector3d p = Graphics::ProjectToScreen(r, vector3d(local.x, local.y, local.z));
        if (!(p.z < 0.0))
            continue;
        m_labels.push_back(std::make_unique<FactionLabel>(
            float(p.x), m_height - float(p.y), float(p.z), faction->colour, &m_labelParams,
            std::string(CvGui::DrawnText(home->name)), std::string(CvGui::DrawnText(faction->name)),
            faction->homeworld.SystemOnly()));
    }
}

// The UI rebuilds its fonts between frames when a new size is asked for,
// which frees the old ones: the label fonts are looked up afresh before each
// use, never kept from an earlier frame. Without a UI there are none.
void SectorMap::RefreshLabelFonts() {
    const auto font = [](const std::string& name, int size) {
        ImFont* f = Cv::gui ? Cv::gui->GetFont(name, size) : nullptr;
        // A null font comes back only when there is no ImGui context either; otherwise ImGui's
        // current font stands in.
        return f || !ImGui::GetCurrentContext() ? f : ImGui::GetFont();
    };
    // With a fontSize of 15 these are 75, 15 and 12. Star names are scaled by depth, and the large
    // font keeps them sharp when they grow.
    m_labelParams.bigFont = font(m_labelParams.fontName, int(float(m_labelParams.fontSize) * 5.0f));
    m_labelParams.font = font(m_labelParams.fontName, m_labelParams.fontSize);
    m_labelParams.smallFont = font(m_labelParams.fontName, int(float(m_labelParams.fontSize) * 0.8f));
}

void SectorMap::DrawLabels(bool handleMouse, const ImVec2& origin) {
    if (m_hideLabels)
        return;
    RenderLabels(handleMouse, origin);
}

// Chooses for each star name the place to its right, the place to its left, or none. Expects
// m_labels sorted far to near: walking it backwards offers the nearest stars first. Faction labels
// take no part.
void SectorMap::SpreadStarNames() {
    std::vector<StarLabel*> stars;
    std::vector<std::vector<NameSpread::Box>> places;
    ImFont* font = OrCurrent(m_labelParams.bigFont);
    for (auto it = m_labels.rbegin(); it != m_labels.rend(); ++it) {
        if (auto* star = dynamic_cast<StarLabel*>(it->get())) {
            // Measured before the boxes are made, because both the boxes and LeftNameX depend on
            // the width.
            star->textWidth = font->CalcTextSizeA(star->textSize, FLT_MAX, 0.0f, star->name.c_str()).x;
            stars.push_back(star);
            places.push_back({star->NameBoxAt(star->RightNameX()), star->NameBoxAt(star->LeftNameX())});
        }
    }
    const std::vector<int> chosen = NameSpread::Spread(places, m_starDots);
    for (size_t i = 0; i < stars.size(); ++i) {
        StarLabel* star = stars[i];
        // The chosen value is an index into the pair pushed above, 0 for right and 1 for left; a
        // negative one means that neither place was free.
        star->nameShown = chosen[i] >= 0;
        // A name that shows nowhere shows right of its star while hovered.
        star->textPosition.x = chosen[i] == 1 ? star->LeftNameX() : star->RightNameX();
    }
}

void SectorMap::RenderLabels(bool handleMouse, const ImVec2& origin) {
    // Far labels come first, so nearer ones are painted over them. The sort is stable so that
    // labels of equal depth keep the order in which they were added.
    std::stable_sort(
        m_labels.begin(), m_labels.end(),
        [](const std::unique_ptr<Label>& a, const std::unique_ptr<Label>& b) { return a->depth > b->depth; });

    ImDrawList* list = m_labelDrawList.get();
    list->_ResetForNewFrame();
    RefreshLabelFonts();
    SpreadStarNames();
    list->PushTextureID(m_labelParams.bigFont->ContainerAtlas->TexID);
    list->PushClipRect(ImVec2(0.0f, 0.0f), ImVec2(m_width, m_height));

    Label* hovered = nullptr;
    if (handleMouse && !m_rotateDrag) {
        // Labels are placed relative to the map, the mouse is not: a mouse at (500, 300) over a
        // map at (100, 50) is tested as (400, 250).
        const ImVec2 mouse(ImGui::GetIO().MousePos.x - origin.x, ImGui::GetIO().MousePos.y - origin.y);
        // Nearest first, stopping at the first hit, so a click reaches only the front label and
        // the shared hover boxes belong to it.
        for (auto it = m_labels.rbegin(); it != m_labels.rend(); ++it) {
            if (!(*it)->IsHovered(mouse))
                continue;
            hovered = it->get();
            // The callback must not rebuild m_labels, since hovered and the labels are still used
            // below.
            if (m_context.input && (m_context.input->mouseButton[SDL_BUTTON_LEFT] & Input::Manager::Released))
                hovered->OnClick();
            break;
        }
    }

    // Each label in its own command, at a depth just in front of its star;
    // the hovered one last and in front of everything.
    std::vector<float>& depths = m_commandDepths[list];
    // One depth for each draw command, matched by index. The list is resized after each AddDrawCmd
    // so that its last entry is the new command's.
    depths.assign(size_t(list->CmdBuffer.Size), 0.0f);
    for (const auto& label : m_labels) {
        if (label.get() == hovered)
            continue;
        list->AddDrawCmd();
        depths.resize(size_t(list->CmdBuffer.Size), 0.0f);
        // Turned positive and made 1% larger: a label at depth -0.5 is drawn at 0.505.
        depths.back() = -label->depth * 1.01f;
        label->Draw(list, false);
    }
    if (hovered) {
        list->AddDrawCmd();
        depths.resize(size_t(list->CmdBuffer.Size), 0.0f);
        depths.back() = 1.0f;
        hovered->Draw(list, true);
    }
    list->PopClipRect();
    list->PopTextureID();

    ImDrawData data;
    ImDrawList* lists[1] = {list};
    data.Valid = true;
    data.CmdLists = lists;
    data.CmdListsCount = 1;
    data.TotalVtxCount = list->VtxBuffer.Size;
    data.TotalIdxCount = list->IdxBuffer.Size;
    // Starts at zero because label positions are already relative to the map.
    data.DisplayPos = ImVec2(0.0f, 0.0f);
    data.DisplaySize = ImVec2(m_width, m_height);
    data.FramebufferScale = ImVec2(1.0f, 1.0f);
    // Drawn by the UI's renderer; without a UI the labels stay undrawn.
    if (Cv::gui && Cv::gui->GetBridge() && m_labelMaterial)
        Cv::gui->GetBridge()->RenderDrawData(&data, m_labelMaterial.Get(), &m_commandDepths);
}
