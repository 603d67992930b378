// Which of a city's buildings exist at the city detail setting, drawing them
// instanced, and the per-system colours of the building models.
#include "app/CvGlobals.h"
#include "collision/Geom.h"
#include "galaxy/SystemPath.h"
#include "graphics/Renderer.h"
#include "graphics/Stats.h"
#include "scenegraph/Animation.h"
#include "scenegraph/Model.h"
#include "scenegraph/ModelSkin.h"
#include "terrain/CityOnPlanet.h"
#include "terrain/SphereFrustum.h"
#include "world/Body.h"
#include "world/Frame.h"

#include <cmath>

namespace {

// Every 16th building at city detail 0, every 8th at 1 ... all at 4.
uint32_t DetailMask(int detail) {
    // A building is kept when its index has no bit in common with the mask: detail 2 gives 3,
    // which keeps 0, 4, 8 and so on. Values outside 0 to 3 keep everything.
    switch (detail) {
    case 0:
        return 15;
    case 1:
        return 7;
    case 2:
        return 3;
    case 3:
        return 1;
    default:
        return 0;
    }
}

bool Outside(const PatchFrustum& f, const vector3d& p, double radius) {
    // A point is inside where all plane values are positive, so the sphere is out once it lies
    // wholly behind one plane. Near a corner it may pass though nothing of it shows, which costs
    // only some drawing.
    for (const auto& plane : f.planes)
        if (plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3] + radius < 0)
            return true;
    return false;
}

} // namespace

void CityOnPlanet::RemoveVisibleGeoms() {
    // Walks all buildings rather than the selection and deletes nothing: the geoms stay owned by
    // m_buildings and can be added again.
    if (Frame* frame = Frame::GetFrame(m_frame))
        for (CityBuilding& b : m_buildings)
            frame->RemoveStaticGeom(b.geom);
}

// This only adds geoms, so when a selection already exists RemoveVisibleGeoms must run first.
// SetupInstanceTransforms must follow, as its matrices are matched to the selection by index.
void CityOnPlanet::SelectVisibleBuildings() {
    const uint32_t mask = DetailMask(Cv::detail.cities);
    m_visibleBuildings.clear();
    m_visibleCounts.assign(m_flavour >= 0 ? GetFlavours()[size_t(m_flavour)].buildings.size() : 0, 0);
    // Enough for the whole selection: 100 buildings with mask 15 reserve 7, and indices 0, 16 ...
    // 96 are 7 buildings.
    m_visibleBuildings.reserve(m_buildings.size() / (mask + 1) + 1);
    Frame* frame = Frame::GetFrame(m_frame);
    for (size_t k = 0; k < m_buildings.size(); ++k) {
        // Picking by index makes the choice repeatable, and each higher detail keeps all buildings
        // of the lower ones.
        if ((k & mask) != 0)
            continue;
        if (frame)
            frame->AddStaticGeom(m_buildings[k].geom);
        m_visibleBuildings.push_back(m_buildings[k]);
        ++m_visibleCounts[m_buildings[k].defIndex];
    }
    // Render compares this with the setting to notice a change.
    m_detailLevel = Cv::detail.cities;
}

void CityOnPlanet::SetupInstanceTransforms(const matrix3x3d& stationOrientation) {
    matrix3x3f r[4];
    for (int k = 0; k < 4; ++k) {
        const float a = float(k) * float(M_PI) / 2.0f;
        const float c = std::cos(a), s = std::sin(a);
        // The same turn as in QuarterTurns. The two must stay alike, or buildings would be drawn
        // at another angle than their collision geoms.
        const matrix3x3f turn{{c, 0, -s, 0, 1, 0, s, 0, c}};
        matrix3x3f orient;
        for (int i = 0; i < 9; ++i)
            orient[i] = float(stationOrientation[i]);
        r[k] = orient * turn;
    }
    m_instanceTransforms.clear();
    m_instanceTransforms.reserve(m_visibleBuildings.size());
    for (const CityBuilding& b : m_visibleBuildings) {
        matrix4x4f m = matrix4x4f::Identity;
        const matrix3x3f& rot = r[b.rotation & 3];
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                m[col * 4 + row] = rot[row * 3 + col];
        // The station's orientation is already in the rotation and the offset is in the frame's
        // axes, so Render adds only the station's position.
        m.SetTranslate(vector3f(b.x, b.y, b.z));
        m_instanceTransforms.push_back(m);
    }
}

void CityOnPlanet::AdvanceAnimations(float step) {
    if (m_flavour < 0)
        return;
    for (const BuildingDef& def : GetFlavours()[size_t(m_flavour)].buildings) {
        SceneGraph::Animation* idle = def.idleAnimation;
        // Progress is a fraction of the duration and wraps at 1: 0.95 plus a step of 0.2 over a
        // duration of 2 gives 1.05, which becomes 0.05. The duration test also prevents a division
        // by zero.
        if (idle && idle->GetDuration() > 0.0)
            idle->SetProgress(std::fmod(idle->GetProgress() + step / idle->GetDuration(), 1.0));
    }
}

void CityOnPlanet::Render(Graphics::Renderer* renderer, const Body* station,
                          const matrix4x4d& viewTransform) {
    if (m_flavour < 0)
        return;
    const CityFlavour& flavour = GetFlavours()[size_t(m_flavour)];
    const PatchFrustum camera = SphereFrustum(renderer->GetProjection());
    // A coarse test of the whole city in camera space, done before any work per building.
    if (Outside(camera, viewTransform * (station->GetPosition() + m_boundingCentre), m_clipRadius))
        return;
    matrix4x4d toStation = matrix4x4d::Identity;
    toStation.SetTranslate(station->GetInterpPosition());
    const matrix4x4f modelView = matrix4x4f::FromMatrix4x4d(viewTransform * toStation);
    // Including modelView puts these planes in station-relative coordinates, so buildings can be
    // tested by their stored x, y and z without transforming each one.
    const PatchFrustum local = SphereFrustum(renderer->GetProjection() * modelView);

    // Reached only when the city passes the coarse test, so a city out of view keeps its old
    // selection, collision geoms included, until it is next drawn.
    if (Cv::detail.cities != m_detailLevel) {
        RemoveVisibleGeoms();
        SelectVisibleBuildings();
        SetupInstanceTransforms(station->GetOrient());
    }

    // AdvanceAnimations only moves the progress on; the interpolation is left to cities that are
    // about to be drawn.
    for (const BuildingDef& def : flavour.buildings)
        if (def.idleAnimation && def.idleAnimation->GetDuration() > 0.0)
            def.idleAnimation->Interpolate();

    // Grouped by building definition, so that each model is drawn with one call for all its
    // instances.
    std::vector<std::vector<matrix4x4f>> instances(flavour.buildings.size());
    for (size_t d = 0; d < instances.size(); ++d)
        instances[d].reserve(d < m_visibleCounts.size() ? m_visibleCounts[d] : 0);
    uint32_t drawn = 0;
    for (size_t i = 0; i < m_visibleBuildings.size(); ++i) {
        const CityBuilding& b = m_visibleBuildings[i];
        bool inside = true;
        for (const auto& p : local.planes)
            inside = inside &&
                     float(p[0]) * b.x + float(p[1]) * b.y + float(p[2]) * b.z + float(p[3]) + b.clipRadius >=
                         0.0f;
        if (!inside)
            continue;
        // Index i refers to the same building in m_visibleBuildings and m_instanceTransforms.
        instances[b.defIndex].push_back(m_instanceTransforms[i]);
        ++drawn;
    }
    for (size_t d = 0; d < instances.size(); ++d)
        if (!instances[d].empty())
            flavour.buildings[d].model->Render(modelView, instances[d]);
    renderer->GetStats().AddToStatCount(Graphics::Stats::STAT_BUILDINGS, drawn);
    renderer->GetStats().AddToStatCount(Graphics::Stats::STAT_CITIES, 1);
}

void CityOnPlanet::SetCityModelPatterns(const SystemPath& path) {
    // Seeding from the system's coordinates gives a system the same colours each time. Negative
    // sector numbers wrap to large unsigned values, which is well defined.
    const uint32_t words[5] = {uint32_t(path.systemIndex), uint32_t(path.sectorX), uint32_t(path.sectorY),
                               uint32_t(path.sectorZ), 0xABCD1234u};
    Random rand(words, 5);
    SceneGraph::ModelSkin skin;
    for (const CityFlavour& flavour : GetFlavours()) {
        for (const BuildingDef& def : flavour.buildings) {
            SceneGraph::Model* model = def.model;
            // Skipped models use no random numbers, so the colours of the others depend on the
            // order and pattern support of the definitions before them.
            if (!model || !model->SupportsPatterns())
                continue;
            skin.SetRandomColors(rand);
            skin.Apply(model);
            // The count test keeps the modulo from dividing by zero.
            if (model->GetNumPatterns() > 0)
                model->SetPattern(rand.Int32() % model->GetNumPatterns());
        }
    }
}
