#pragma once

#include "scenegraph/Group.h"

#include <cstdint>
#include <vector>

namespace SceneGraph {

// A group that draws one of its children, chosen by the model's size on
// screen: child i while the size in pixels is below pixel size i, the last
// (most detailed) child beyond every size. Loaders keep one pixel size per
// child; a damaged tree with fewer children than sizes draws only the
// children it has.
class LOD : public Group {
public:
    explicit LOD(Graphics::Renderer* renderer);
    LOD(const LOD& source, CloneCache* cache);
    ~LOD() override;

    Node* Clone(CloneCache* cache) override;
    const char* GetTypeName() const override { return "LOD"; }
    // The header, then the count and the pixel sizes.
    void Save(NodeDatabase& db) override;
    void Accept(NodeVisitor& visitor) override;
    void Render(const matrix4x4f& transform, const RenderData* rd) override;
    // Sorts the instances by level and draws each level's child once with its own.
    void Render(const std::vector<matrix4x4f>& transforms, const RenderData* rd) override;

    // Appends the pixel size, truncated toward zero through a signed integer,
    // names an unnamed child after the size ("%0{f.0}") and adds it. A child
    // the group refuses adds no level.
    void AddLevel(float pixelSize, Node* child);
    const std::vector<uint32_t>& GetPixelSizes() const { return m_pixelSizes; }

    // The level for a size on screen in pixels: the first whose pixel size
    // is greater, else the last.
    static unsigned ChooseLevel(const std::vector<uint32_t>& pixelSizes, float screenSize);
    // The size in pixels of a model of that radius at the transform's distance.
    float ScreenSize(const matrix4x4f& transform, const RenderData* rd) const;

    // The binary loader: a count and that many pixel sizes.
    static LOD* Load(NodeDatabase& db);

private:
    // The chosen level, or the last child's when the level has no child of
    // its own; only for an LOD with sizes and children.
    unsigned DrawnLevel(const matrix4x4f& transform, const RenderData* rd) const;

    std::vector<uint32_t> m_pixelSizes;
};

} // namespace SceneGraph
