#pragma once

// The background of a radar scope drawn into the current ImGui window: a
// slanted disc, range rings at powers of two, an inner ring with spokes and a
// quarter-arc gauge of the zoom between its limits. Scripts set the geometry
// and zoom, call Draw once a frame and draw their contacts themselves around
// the exposed centre and radius.
//
// Shared through reference counts (Lua holds one). Main thread only, inside an
// ImGui frame and window.

#include "core/RefCounted.h"

#include <imgui.h>

namespace CvGui {

class RadarWidget : public RefCounted {
public:
    // Radius follows the size: the scope is flattened to two thirds of the
    // half-height.
    void SetSize(ImVec2 size);
    ImVec2 GetSize() const { return m_size; }
    ImVec2 GetRadius() const { return m_radius; }
    // The screen centre as of the last Draw.
    ImVec2 GetCenter() const { return m_center; }

    float zoom = 0.0f;
    float maxZoom = 0.0f;
    float minZoom = 0.0f;

    // Draws at the cursor; submits no item, so the caller reserves the space.
    void Draw();

private:
    ImVec2 m_size{0, 0};
    ImVec2 m_radius{0, 0};
    ImVec2 m_center{0, 0};
};

} // namespace CvGui
