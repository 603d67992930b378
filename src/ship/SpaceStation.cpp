// Space stations: set-up, queries, spin, drawing and interior light.

#include "ship/SpaceStation.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "core/Random.h"
#include "galaxy/SystemBody.h"
#include "graphics/Renderer.h"
#include "graphics/Stats.h"
#include "scenegraph/Model.h"
#include "scenegraph/ModelSkin.h"
#include "scenegraph/NavLights.h"
#include "ship/Ship.h"
#include "ship/StationMath.h"
#include "world/Frame.h"
#include "world/Space.h"
#include "world/WorldGame.h"

namespace {

// Sets a station up, answers questions about its bays and nearby traffic, turns it each physics
// step and draws it. Both constructors go through InitStation, which picks the type and prepares
// the bay records and ports that the queries walk. TimeStepUpdate turns the station and remembers
// the angle, which UpdateInterpTransform uses for poses between two steps, while StaticUpdate
// advances the docking stages and the navigation lights. The station types must be loaded before a
// station is built.
matrix3x3d RotationY(double a) {
    const double c = std::cos(a), s = std::sin(a);
    return {{c, 0, s, 0, 1, 0, -s, 0, c}};
}

} // namespace

void SpaceStation::Init() {
    SpaceStationType::Init();
    RegisterRestorer();
}

void SpaceStation::RegisterRestorer() {
    Body::RegisterRestorer(OBJECT_SPACESTATION, [](const nlohmann::json& obj, Space* space) -> Body* {
        return new SpaceStation(obj, space);
    });
}

// Checks for loaded types first because InitStation throws std::logic_error when it can pick none.
SpaceStation* SpaceStation::MakeFor(SystemBody* sbody) {
    return SpaceStationType::loaded ? new SpaceStation(sbody) : nullptr;
}

SpaceStation::SpaceStation(SystemBody* sbody) : m_sbody(sbody) {
    InitStation();
}

SpaceStation::~SpaceStation() = default;

// The generator is seeded from the system body, so the same body gets the same random choices each
// time. The draws share one sequence: adding, dropping or reordering one changes the look of
// existing stations.
void SpaceStation::InitStation() {
    // Slots are not written by SaveToJson, so a loaded station starts with all four free.
    m_staticSlots.fill(false);
    Random rand(m_sbody ? m_sbody->seed : 0u);
    const bool surface = !m_sbody || m_sbody->type != SystemBodyType::STARPORT_ORBITAL;
    m_type = nullptr;
    if (m_sbody && !m_sbody->spaceStationType.empty()) {
        m_type = SpaceStationType::FindByName(m_sbody->spaceStationType);
        if (!m_type)
            Log::InfoPrintf(
                "WARNING: SpaceStation::InitStation wants to initialize a custom station of type %s, "
                "but no station type with that id has been found.\n",
                m_sbody->spaceStationType.c_str());
    }
    // Reached when the body names no type and also when the named type is unknown, so a bad name
    // costs only a warning.
    if (!m_type)
        m_type = SpaceStationType::RandomStationType(rand, surface);
    if (!m_type)
        throw std::logic_error("SpaceStation: no station types are loaded");

    // A loaded station arrives with bay records and door state read from the save. Only an empty
    // list is sized and reset, so those survive.
    if (m_shipDocking.empty()) {
        m_shipDocking.resize(size_t(m_type->numDockingPorts));
        m_doorAnimationStep = m_doorAnimationState = 0;
    }
    // Ports read from a save carry nothing but inUse. With equal counts they are matched by
    // position and the type fills in the rest; with a different count the saved flags are dropped.
    if (m_ports.size() == m_type->ports.size()) {
        for (size_t i = 0; i < m_ports.size(); i++) {
            const bool inUse = m_ports[i].inUse;
            m_ports[i] = m_type->ports[i];
            m_ports[i].inUse = inUse;
        }
    } else {
        m_ports = m_type->ports;
    }
    SetStatic(surface);
    // A loaded station already has its model from the ModelBody constructor.
    if (!GetModel())
        SetModel(m_type->modelName.c_str());
    SceneGraph::Model* model = GetModel();
    m_navLights = std::make_unique<SceneGraph::NavLights>(model, 2.2f);
    m_navLights->SetEnabled(true);
    if (surface)
        SetClipRadius(5000.0);
    m_doorAnimation = model->FindAnimation("doors");

    SceneGraph::ModelSkin skin;
    skin.SetDecal("corvane", 0);
    skin.SetRandomColors(rand);
    // The colours are drawn above even without a renderer, so the pattern chosen below does not
    // depend on whether there is one.
    if (model->GetRenderer())
        skin.Apply(model);
    if (model->SupportsPatterns())
        model->SetPattern(rand.Int32() % model->GetNumPatterns());
}

vector3d SpaceStation::GetAngVelocity() const {
    return vector3d(0, m_type->angVel, 0);
}

// The model keeps its own copy of the label, so both must be set together.
void SpaceStation::SetLabel(const std::string& label) {
    GetModel()->SetLabel(label);
    Body::SetLabel(label);
}

void SpaceStation::NotifyRemoved(const Body* removed) {
    for (size_t bay = 0; bay < m_shipDocking.size(); bay++) {
        ShipDocking& record = m_shipDocking[bay];
        if (record.ship != removed)
            continue;
        // The pointer is not owned and would dangle once the body is gone. Outside the undocking
        // stages the stage itself is left as it is. The range test below relies on the order of
        // the DockStage values.
        record.ship = nullptr;
        // A ship that leaves while undocking no longer holds its port, and
        // its bay no longer waits for it.
        if (record.stage >= DockStage::UNDOCK_BEGIN && record.stage <= DockStage::LEAVE) {
            SetPortInUse(int(bay), false);
            record.stage = DockStage::NONE;
            record.stagePos = 0;
            record.maxOffset = 0;
        }
    }
}

// Indexing by port number relies on m_shipDocking having numDockingPorts entries, which
// InitStation and the loading constructor see to. Both size limits are exclusive.
int SpaceStation::GetFreeDockingPort(const Ship* ship) const {
    const CollMesh* mesh = ship->GetCollMesh().Get();
    const double radius = mesh ? mesh->GetRadius() : 0.0;
    for (int i = 0; i < m_type->numDockingPorts; i++) {
        if (m_shipDocking[size_t(i)].ship)
            continue;
        const SpaceStationType::SPort* port = m_type->FindPortByBay(i);
        if (port && port->minShipSize < radius && radius < port->maxShipSize)
            return i;
    }
    return -1;
}

// The ship must not be null: a free bay stores null and would match.
int SpaceStation::GetMyDockingPort(const Ship* ship) const {
    for (size_t i = 0; i < m_shipDocking.size(); i++)
        if (m_shipDocking[i].ship == ship)
            return int(i);
    return -1;
}

int SpaceStation::NumShipsDocked() const {
    return int(std::count_if(m_shipDocking.begin(), m_shipDocking.end(),
                             [](const ShipDocking& record) { return record.ship != nullptr; }));
}

int SpaceStation::GetNearbyTraffic(double radius) const {
    Space* space = World::CurrentSpace();
    if (!space)
        return 0;
    int count = 0;
    for (Body* body : space->GetNearFinder().GetBodiesMaybeNear(this, radius)) {
        if (!body->IsType(OBJECT_SHIP) || body->IsDead())
            continue;
        // Ships in a bay, at this station or another, are no traffic.
        const ShipFlightState state = static_cast<const Ship*>(body)->GetFlightState();
        if (state == ShipFlightState::DOCKING || state == ShipFlightState::DOCKED ||
            state == ShipFlightState::UNDOCKING || state == ShipFlightState::HYPERSPACE)
            continue;
        // The finder returns only candidates, so the exact distance still has to be tested.
        if (body->GetPositionRelTo(this).Length() <= radius)
            count++;
    }
    return count;
}

// The slot is written only on success; with all four taken the caller's value stays as it was.
bool SpaceStation::AllocateStaticSlot(int& slot) {
    if (IsGroundStation())
        return false;
    for (int i = 0; i < 4; i++)
        if (!m_staticSlots[size_t(i)]) {
            m_staticSlots[size_t(i)] = true;
            slot = i;
            return true;
        }
    return false;
}

bool SpaceStation::CalcInteriorLighting(const Body* body, Color4ub& colour, double& intensity) const {
    const vector3d p = body->GetPositionRelTo(this);
    const float d =
        GetModel()->DistanceFromPointToBound("interior", vector3f(float(p.x), float(p.y), float(p.z)));
    // Written as a negated comparison so that a NaN distance is refused too.
    if (!(d < 30.0f))
        return false;
    colour = Color4ub(128, 128, 128, 255);
    // Fades linearly with distance: 24 m gives 0.2 and 15 m gives 0.5. The clamp holds a negative
    // distance at full intensity.
    intensity = double(std::clamp((30.0f - d) / 30.0f, 0.0f, 1.0f));
    return true;
}

// The flag belongs to the port, so setting it for one bay also affects the other bays that port
// serves. A bay without a port changes nothing.
void SpaceStation::SetPortInUse(int bayIndex, bool inUse) {
    for (SpaceStationType::SPort& port : m_ports)
        for (const auto& bay : port.bayIDs)
            if (bay.first == bayIndex) {
                port.inUse = inUse;
                return;
            }
}

matrix4x4d SpaceStation::GetDockedBayTransform(int bayIndex) const {
    const matrix4x4d station = StationMath::Compose(GetOrient(), GetPosition());
    // Read right to left: the locator's pose within the station, then the station's pose in its
    // frame.
    return station * matrix4x4d::FromMatrix4x4f(m_type->GetStageTransform(bayIndex, DockStage::DOCKED));
}

// The turn comes first, so that the ship placement after it sees the new orientation. The angle is
// stored even when zero, or interpolation would go on using an old one.
void SpaceStation::TimeStepUpdate(const StepContext& step) {
    const double a = double(step.length * m_type->angVel);
    if (a != 0)
        SetOrient(RotationY(a) * GetOrient());
    m_lastRotation = a;
    UpdateBayLights();
    PlaceShips();
    if (m_adjacentCity)
        m_adjacentCity->AdvanceAnimations(step.length);
    ModelBody::TimeStepUpdate(step);
}

void SpaceStation::StaticUpdate(const StepContext& step) {
    DockingUpdate(step.length);
    m_navLights->Update(step.length);
}

void SpaceStation::UpdateInterpTransform(double alpha) {
    // Turns back the part of the last step not yet shown. After a turn of 0.1 rad, alpha 0.25
    // gives b = 0.075; alpha 1 gives 0, the current orientation. Only the rotation is
    // interpolated.
    const double b = (1.0 - alpha) * m_lastRotation;
    SetInterpTransform(GetPosition(), b == 0 ? GetOrient() : RotationY(-b) * GetOrient());
}

vector3d SpaceStation::GetTargetIndicatorPosition() const {
    for (size_t bay = 0; bay < m_shipDocking.size(); bay++) {
        const ShipDocking& record = m_shipDocking[bay];
        if (record.ship && record.ship->IsType(OBJECT_PLAYER) &&
            record.stage == DockStage::CLEARANCE_GRANTED) {
            // While the player holds clearance the indicator marks the bay's docked point, in the
            // station's own coordinates. In other stages the base position is used.
            const vector3f p = m_type->GetStageTransform(int(bay), DockStage::DOCKED).GetTranslate();
            return vector3d(p.x, p.y, p.z);
        }
    }
    return Body::GetTargetIndicatorPosition();
}

void SpaceStation::Render(Graphics::Renderer* renderer, const Camera* camera, const vector3d& viewCoords,
                          const matrix4x4d& viewTransform) {
    const Frame* frame = Frame::GetFrame(GetFrame());
    const Body* frameBody = frame ? frame->GetBody() : nullptr;
    const bool ground = frameBody && frameBody->IsType(OBJECT_PLANET);
    // A surface port (and its city) is not drawn from farther than 100 km.
    if (ground && viewCoords.LengthSqr() >= 1e10)
        return;
    if (ground) {
        // The city is made from the same seed as the station. If MakeCity returns null, the next
        // drawing within range tries again.
        if (!m_adjacentCity && m_sbody) {
            m_adjacentCity = WorldGame::Get().MakeCity(const_cast<Body*>(frameBody), this, m_sbody->seed);
            // Replaces the radius set in InitStation with that of the city, which is drawn as part
            // of this body.
            if (m_adjacentCity)
                SetClipRadius(m_adjacentCity->GetClipRadius());
        }
        if (m_adjacentCity)
            m_adjacentCity->Render(renderer, this, viewTransform);
    }
    RenderModel(renderer, camera, viewCoords, viewTransform);
    m_navLights->Render(renderer);
    renderer->GetStats().AddToStatCount(
        ground ? Graphics::Stats::STAT_GROUNDSTATIONS : Graphics::Stats::STAT_SPACESTATIONS, 1);
}
