#pragma once

#include "core/Color.h"
#include "game/views/NameSpread.h"
#include "game/views/SectorMap.h"

#include <imgui.h>

#include <string>

// A label over the map: made by a drawing pass, hit-tested and drawn by the
// label pass, destroyed by the next drawing pass. Positions are pixels from
// the map's top-left; depth is the screen projection's (negative in front).
class SectorMap::Label {
public:
    Label(float x, float y, float depth, Color4ub colour, LabelParams* params)
        : x(x), y(y), depth(depth), colour(colour), params(params) {}
    virtual ~Label() = default;
    virtual bool IsHovered(ImVec2 mouse) = 0;
    virtual void Draw(ImDrawList* list, bool highlighted) = 0;
    virtual void OnClick() = 0;

    float x, y, depth;
    Color4ub colour;
    LabelParams* params;
};

// A star system's name, sized and faded by its depth, right of its star or
// else left of it; where a star's dot or a nearer star's name takes both
// places, the name shows only while the star is hovered.
class SectorMap::StarLabel : public SectorMap::Label {
public:
    StarLabel(float x, float y, float depth, Color4ub colour, LabelParams* params, std::string name,
              float radius, const SystemPath& path);
    bool IsHovered(ImVec2 mouse) override;
    void Draw(ImDrawList* list, bool highlighted) override;
    void OnClick() override;

    // The name's box, for a name of `textWidth` pixels: where it is, and
    // with its left edge at `left`.
    NameSpread::Box NameBox() const { return NameBoxAt(textPosition.x); }
    NameSpread::Box NameBoxAt(float left) const;
    // The left edge of the name right of the star (where it goes first) and
    // left of it, twice the margin away from the star's dot.
    float RightNameX() const { return x + radius + 2.0f * margin; }
    float LeftNameX() const { return x - radius - 2.0f * margin - textWidth; }

    std::string name;
    ImVec2 textPosition;
    float radius;
    float textSize;
    float textWidth = 0.0f;
    float margin;
    bool nameShown = true;
    SystemPath path;
};

// A faction's home world with a diamond marker, its name and the faction's.
class SectorMap::FactionLabel : public SectorMap::Label {
public:
    FactionLabel(float x, float y, float depth, Color4ub colour, LabelParams* params, std::string systemName,
                 std::string factionName, const SystemPath& path);
    bool IsHovered(ImVec2 mouse) override;
    void Draw(ImDrawList* list, bool highlighted) override;
    void OnClick() override;

    std::string systemName;
    ImVec2 systemNamePosition;
    std::string factionName;
    ImVec2 factionNamePosition;
    float markerSize = 15.0f;
    SystemPath path;
};
