/*
 * Gives a star-system body its mass, surface and largest radius, and answers height queries from
 * the terrain sphere. Both constructors set the system body before InitTerrainBody, which reads
 * it. A save holds only the system body's index, so loading makes the sphere anew. Without a
 * sphere, heights fall back to the plain radius.
 */
#include "world/TerrainBody.h"

#include "core/SaveReaders.h"
#include "core/SavedGameCorruptException.h"
#include "galaxy/SystemBody.h"
#include "world/Frame.h"
#include "world/Space.h"
#include "world/WorldGame.h"

TerrainBody::TerrainBody(SystemBody* sbody) : m_sbody(sbody) {
    InitTerrainBody();
}

TerrainBody::TerrainBody(const nlohmann::json& obj, Space* space) : Body(obj), m_sbody(nullptr) {
    const uint32_t index = SaveRead::Index(
        SaveRead::Object(obj, "terrain_body").value("index_for_system_body", nlohmann::json()));
    // Index 0 is "no system body", which a terrain body cannot be.
    if (index == 0 || index >= space->GetSystemBodyIndexSize())
        throw SavedGameCorruptException();
    m_sbody = space->GetSystemBodyByIndex(index);
    InitTerrainBody();
}

TerrainBody::~TerrainBody() = default;

void TerrainBody::InitTerrainBody() {
    m_mass = m_sbody->GetMassInKg();
    if (!m_sphere)
        m_sphere.reset(WorldGame::Get().MakeTerrainSphere(m_sbody));
    // Sphere heights are fractions of the radius: 0.008 on a radius of 1000 km gives 1008 km.
    m_maxFeatureRadius = m_sbody->GetRadius() * (1.0 + (m_sphere ? m_sphere->GetMaxFeatureHeight() : 0.0));
}

double TerrainBody::GetTerrainHeight(const vector3d& dir) const {
    const double radius = m_sbody->GetRadius();
    return m_sphere ? radius * (1.0 + m_sphere->GetHeight(dir)) : radius;
}

const char* TerrainBody::GetHeightFractalName() const {
    return m_sphere ? m_sphere->GetHeightFractalName() : nullptr;
}

const char* TerrainBody::GetColorFractalName() const {
    return m_sphere ? m_sphere->GetColorFractalName() : nullptr;
}

void TerrainBody::GetAtmosphericState(double, double& pressure, double& density) const {
    pressure = density = 0;
}

// The old frame must be looked up before Body::SetFrame, after which GetFrame would name the new
// one. Either may be missing, hence the null tests.
void TerrainBody::SetFrame(FrameId f) {
    if (Frame* old = Frame::GetFrame(GetFrame()))
        old->SetPlanetGeom(0, nullptr);
    Body::SetFrame(f);
    if (Frame* nf = Frame::GetFrame(f))
        nf->SetPlanetGeom(0, nullptr);
}

void TerrainBody::SaveToJson(nlohmann::json& obj, Space* space) {
    Body::SaveToJson(obj, space);
    obj["terrain_body"] = {{"index_for_system_body", space->GetIndexForSystemBody(m_sbody)}};
}
