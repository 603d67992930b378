/*
 * Draws one child out of several, chosen by how large the model appears on screen. Entry i of
 * m_pixelSizes is the upper size limit for child i, and the last entry also serves anything
 * larger. Single and batched drawing both go through DrawnLevel, which keeps the choice within the
 * sizes and the children. The sizes need ascending order, as the first limit above the screen size
 * wins.
 */
#include "scenegraph/LOD.h"

#include "core/FormatString.h"
#include "core/SceneGraphLoadingError.h"
#include "core/Serializer.h"
#include "graphics/Graphics.h"
#include "graphics/Renderer.h"
#include "scenegraph/NodeDatabase.h"
#include "scenegraph/NodeVisitor.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace SceneGraph {

LOD::LOD(Graphics::Renderer* renderer) : Group(renderer) {}

LOD::LOD(const LOD& source, CloneCache* cache) : Group(source, cache), m_pixelSizes(source.m_pixelSizes) {}

LOD::~LOD() = default;

Node* LOD::Clone(CloneCache* cache) {
    return CloneShared(*this, cache);
}

void LOD::Accept(NodeVisitor& visitor) {
    visitor.ApplyLOD(*this);
}

void LOD::AddLevel(float pixelSize, Node* child) {
    if (!child)
        return;
    if (child->GetName().empty()) {
        FormatArgT<float> size(nullptr, pixelSize);
        FormatArg* args[] = {&size};
        child->SetName(FormatString("%0{f.0}", 1, args));
    }
    // Checked before the size is stored, so that a refused child leaves no size behind and the two
    // lists stay in step.
    if (!AddChild(child))
        return;
    // Truncated toward zero within the signed range; a negative size wraps
    // as the signed integer does.
    const float clamped =
        std::isnan(pixelSize) ? 0.0f : std::fmax(std::fmin(pixelSize, 2147483520.0f), -2147483648.0f);
    // The upper bound is the largest float below 2^31, from where conversion to int32_t would be
    // undefined. 99.7 is stored as 99, and NaN as 0.
    m_pixelSizes.push_back(uint32_t(int32_t(clamped)));
}

// With sizes 100, 300 and 800, a screen size of 50 gives level 0, exactly 100 gives 1 and 900
// gives 2. An empty list would wrap to a huge index, so the Render methods test for it first.
unsigned LOD::ChooseLevel(const std::vector<uint32_t>& pixelSizes, float screenSize) {
    for (unsigned i = 0; i < pixelSizes.size(); i++)
        if (float(pixelSizes[i]) > screenSize)
            return i;
    return unsigned(pixelSizes.size()) - 1;
}

float LOD::ScreenSize(const matrix4x4f& transform, const RenderData* rd) const {
    // Window height 1000, radius 10, field-of-view factor 0.5 and distance 100 give 10000 / 50 =
    // 200. At distance 0 a positive radius gives infinity and hence the last level.
    const float distance = transform.GetTranslate().Length();
    return (float(GetRenderer()->GetWindowHeight()) * rd->modelRadius) /
           (Graphics::GetFovFactor() * distance);
}

unsigned LOD::DrawnLevel(const matrix4x4f& transform, const RenderData* rd) const {
    const unsigned level = ChooseLevel(m_pixelSizes, ScreenSize(transform, rd));
    return std::min(level, GetNumChildren() - 1);
}

void LOD::Render(const matrix4x4f& transform, const RenderData* rd) {
    if (m_pixelSizes.empty() || GetNumChildren() == 0)
        return;
    GetChildAt(DrawnLevel(transform, rd))->Render(transform, rd);
}

void LOD::Render(const std::vector<matrix4x4f>& transforms, const RenderData* rd) {
    if (m_pixelSizes.empty() || GetNumChildren() == 0 || !GetRenderer())
        return;
    // DrawnLevel stays below both counts, so each index it returns has a bucket.
    std::vector<std::vector<matrix4x4f>> buckets(std::min<size_t>(m_pixelSizes.size(), GetNumChildren()));
    for (auto& bucket : buckets)
        bucket.reserve(transforms.size());
    for (const matrix4x4f& transform : transforms)
        buckets[DrawnLevel(transform, rd)].push_back(transform);
    for (unsigned level = 0; level < buckets.size(); level++)
        if (!buckets[level].empty())
            GetChildAt(level)->Render(buckets[level], rd);
}

void LOD::Save(NodeDatabase& db) {
    Group::Save(db);
    db.writer->Int32(uint32_t(m_pixelSizes.size()));
    for (uint32_t size : m_pixelSizes)
        db.writer->Int32(size);
}

LOD* LOD::Load(NodeDatabase& db) {
    Serializer::Reader& reader = *db.reader;
    const uint32_t count = reader.Int32();
    // Widened to 64 bits, since a count of 1073741824 times 4 would wrap to 0 in 32 bits. Testing
    // before the reserve keeps a bad count from claiming memory.
    if (uint64_t(count) * 4 > reader.Remaining())
        throw LoadingError("LOD sizes run past the end of the file");
    // Held by a unique_ptr so that the node is freed if the reserve or a read throws.
    std::unique_ptr<LOD> lod(new LOD(db.loader->GetRenderer()));
    lod->m_pixelSizes.reserve(count);
    for (uint32_t i = 0; i < count; i++)
        lod->m_pixelSizes.push_back(reader.Int32());
    return lod.release();
}

} // namespace SceneGraph
