/*
 * Sets a star's physical and clip radii once the TerrainBody constructor, for a new or a loaded
 * star, has provided the system body and the feature radius that InitStar reads.
 */
#include "world/Star.h"

#include "galaxy/SystemBody.h"

Star::Star(SystemBody* sbody) : TerrainBody(sbody) {
    InitStar();
}

Star::Star(const nlohmann::json& obj, Space* space) : TerrainBody(obj, space) {
    InitStar();
}

void Star::InitStar() {
    SetPhysRadius(GetMaxFeatureRadius());
    const int type = GetSystemBody()->type;
    // Wolf-Rayet stars have a glow a hundred times larger.
    const bool wolfRayet = type == SystemBodyType::STAR_M_WF || type == SystemBodyType::STAR_B_WF ||
                           type == SystemBodyType::STAR_O_WF;
    SetClipRadius(GetSystemBody()->GetRadius() * 8.0 * (wolfRayet ? 100.0 : 1.0));
}
