/*
 * A drifting cloud that can carry a ship, move it into the space when it is due, and end its own
 * life after a fixed time. The cloud owns the ship until EvictShip or TimeStepUpdate hands it
 * over, and the destructor deletes one that is still inside. The label depends on both the ship
 * and the direction, so a change of either is followed by UpdateLabel. Clouds are drawn with one
 * shared material and two shared meshes, which the first Render builds and FreeGraphics releases.
 */
#include "world/HyperspaceCloud.h"

#include <cmath>

#include "core/Lang.h"
#include "core/SaveReaders.h"
#include "core/SaveWriters.h"
#include "core/SavedGameCorruptException.h"
#include "graphics/Material.h"
#include "graphics/Renderer.h"
#include "graphics/VertexArray.h"
#include "graphics/VertexBuffer.h"
#include "world/ShotShared.h"
#include "world/Space.h"
#include "world/WorldGame.h"

using Json = nlohmann::json;

Graphics::Material* HyperspaceCloud::s_material = nullptr;
Graphics::MeshObject* HyperspaceCloud::s_arrivalMesh = nullptr;
Graphics::MeshObject* HyperspaceCloud::s_departureMesh = nullptr;

// Takes ownership of ship. With a null ship the cloud stands still and is labelled a remnant.
HyperspaceCloud::HyperspaceCloud(Body* ship, double birth, double due, bool isArrival)
    : m_ship(ship), m_vel(ship ? ship->GetVelocity() : vector3d(0.0)), m_birthDate(birth), m_due(due) {
    SetClipRadius(1200.0);
    SetPhysRadius(0.0);
    SetFlags(GetFlags() | FLAG_CAN_MOVE_FRAME);
    SetIsArrival(isArrival);
}

HyperspaceCloud::HyperspaceCloud(const Json& obj, Space* space) : Body(obj) {
    SetFlags(GetFlags() | FLAG_CAN_MOVE_FRAME);
    try {
        const Json& c = SaveRead::Object(obj, "hyperspace_cloud");
        m_vel = SaveRead::Vector(c.value("vel", Json()));
        m_birthDate = SaveRead::Finite(c, "birth_date");
        m_due = SaveRead::Finite(c, "due");
        if (const auto it = c.find("ship"); it != c.end() && it->is_object()) {
            // Only a ship travels in a cloud; anything else is a corrupt save,
            // refused before it is built (a cloud may be loaded without a Space).
            const int64_t type = Body::SavedType(*it);
            if (type != OBJECT_SHIP && type != OBJECT_PLAYER)
                throw SavedGameCorruptException();
            m_ship = Body::FromJson(*it, space);
            if (!m_ship)
                throw SavedGameCorruptException();
        }
        // Read after the ship, because setting the direction also picks the label, which depends
        // on whether there is a ship.
        SetIsArrival(c.at("is_arrival").get<bool>());
    } catch (const nlohmann::json::exception& e) {
        delete m_ship;
        m_ship = nullptr;
        throw SavedGameCorruptException(e.what());
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the ship has to
        // be deleted here.
        delete m_ship;
        m_ship = nullptr;
        throw;
    }
}

HyperspaceCloud::~HyperspaceCloud() {
    delete m_ship;
}

void HyperspaceCloud::SaveToJson(Json& obj, Space* space) {
    Body::SaveToJson(obj, space);
    Json c = Json::object();
    SaveWrite::Vector(c["vel"], m_vel);
    // A null velocity is left out of the record; the constructor reads a missing key as null, so
    // both load alike.
    if (c["vel"].is_null())
        c.erase("vel");
    c["birth_date"] = m_birthDate;
    c["due"] = m_due;
    c["is_arrival"] = m_isArrival;
    if (m_ship) {
        Json ship = Json::object();
        m_ship->ToJson(ship, space);
        c["ship"] = std::move(ship);
    }
    obj["hyperspace_cloud"] = std::move(c);
}

void HyperspaceCloud::PostLoadFixup(Space* space) {
    if (m_ship)
        m_ship->PostLoadFixup(space);
}

void HyperspaceCloud::SetIsArrival(bool isArrival) {
    m_isArrival = isArrival;
    UpdateLabel();
}

void HyperspaceCloud::UpdateLabel() {
    if (!m_ship)
        SetLabel(Lang::HYPERSPACE_ARRIVAL_CLOUD_REMNANT);
    else
        SetLabel(m_isArrival ? Lang::HYPERSPACE_ARRIVAL_CLOUD : Lang::HYPERSPACE_DEPARTURE_CLOUD);
}

// The caller becomes the owner of the returned ship, or gets null when the cloud is already empty.
Body* HyperspaceCloud::EvictShip() {
    Body* ship = m_ship;
    m_ship = nullptr;
    UpdateLabel();
    return ship;
}

void HyperspaceCloud::TimeStepUpdate(const StepContext& step) {
    if (m_isBeingKilled)
        return;
    // Kept for UpdateInterpTransform, which works out the previous position from it.
    m_lastStep = step.length;
    SetPosition(GetPosition() + m_vel * double(step.length));
    const double now = step.time;
    Space* space = step.space;
    // Only an arrival cloud lets its ship out by itself; a departure cloud holds it until
    // EvictShip or its own end.
    if (m_isArrival && m_ship && now > m_due) {
        Body* ship = m_ship;
        // The ship takes over the cloud's place, motion and frame before it joins the space, so it
        // appears where the cloud is now.
        ship->SetPosition(GetPosition());
        ship->SetVelocity(m_vel);
        ship->SetOrient(matrix3x3d::Identity);
        ship->SetFrame(GetFrame());
        if (space)
            space->AddBody(ship);
        // Cleared before the game is told, so the cloud no longer counts the ship as its own and
        // its destructor cannot delete it.
        m_ship = nullptr;
        UpdateLabel();
        // The game retargets the player and lets the ship enter the system.
        WorldGame::Get().CloudReleasedShip(this, ship);
    }
    if (now >= m_birthDate + LIFETIME) {
        WorldGame::Get().CloudExpired(this);
        if (space)
            space->KillBody(this);
        // Stops further steps and drawing, also for a cloud that has no space to remove it.
        m_isBeingKilled = true;
    }
}

void HyperspaceCloud::UpdateInterpTransform(double alpha) {
    const vector3d& pos = GetPosition();
    // The previous position is found by stepping back: at 100 with velocity 20 and a step of 0.5
    // it was 90, and alpha 0.25 gives 92.5.
    SetInterpTransform((pos - m_vel * double(m_lastStep)) * (1.0 - alpha) + pos * alpha,
                       matrix3x3d::Identity);
}

void HyperspaceCloud::Render(Graphics::Renderer* r, const Camera*, const vector3d& viewCoords,
                             const matrix4x4d&) {
    if (m_isBeingKilled)
        return;
    if (!s_material)
        InitGraphics(r);
    // The disc's pulsation comes with the terrain's noise, which the world
    // does not reach: the disc keeps its full size.
    const float s = 1.0f;
    // Used when the cloud is practically at the camera, where there is no direction to normalize.
    vector3d d(1, 0, 0);
    if (viewCoords.LengthSqr() >= 1e-18)
        d = viewCoords.Normalized();
    // Builds three perpendicular axes with the third along the line of sight, so the flat disc,
    // which lies in the mesh's z = 0 plane, always faces the camera.
    vector3d side = vector3d(0, 1, 0).Cross(d);
    // Straight above or below the camera any side will do.
    if (side.LengthSqr() < 1e-24)
        side = vector3d(1, 0, 0);
    side = side.Normalized();
    const vector3d up = d.Cross(side);
    matrix4x4f m = matrix4x4f::Identity;
    const vector3d columns[3] = {side * s, up * s, d * s};
    for (int i = 0; i < 3; i++) {
        // Each axis fills one column of the matrix, which is stored by columns.
        m[4 * i] = float(columns[i].x);
        m[4 * i + 1] = float(columns[i].y);
        m[4 * i + 2] = float(columns[i].z);
    }
    m.SetTranslate(vector3f(viewCoords));
    r->SetTransform(m);
    r->DrawMesh(m_isArrival ? s_arrivalMesh : s_departureMesh, s_material);
}

void HyperspaceCloud::InitGraphics(Graphics::Renderer* r) {
    // Gives up the earlier material and meshes first, so that a repeated call does not leave them
    // behind.
    FreeGraphics();
    Graphics::MaterialDescriptor desc;
    desc.vertexColors = true;
    const Graphics::RenderStateDesc state =
        Graphics::DepthTestedState(Graphics::BLEND_ALPHA_ONE, Graphics::PRIMITIVE_TRIANGLE_FAN);
    s_material =
        r->CreateMaterial("unlit", desc, state,
                          Graphics::VertexFormatDesc::FromAttribSet(Graphics::POSITION | Graphics::DIFFUSE));
    // The static pointers hold references of their own, here and for the meshes below;
    // FreeGraphics gives them up.
    s_material->IncRefCount();
    // Room for the centre, 63 rim points (angles 0 to 6.2 in steps of 0.1) and the closing point.
    Graphics::VertexArray va(Graphics::POSITION | Graphics::DIFFUSE, 65);
    for (int arrival = 1; arrival >= 0; arrival--) {
        const Color4ub rim = arrival ? Color4ub(0, 0, 255, 0) : Color4ub(255, 0, 0, 0);
        va.Clear();
        va.Add(vector3f(0.0f), Color4ub(255, 255, 255, 255));
        for (float a = 0; a < float(2 * M_PI); a += 0.1f)
            va.Add(vector3f(1000.0f * std::sin(a), 1000.0f * std::cos(a), 0.0f), rim);
        // The last step ends at 6.2, short of a full circle, so the first rim point is repeated to
        // close the fan.
        va.Add(vector3f(0.0f, 1000.0f, 0.0f), rim);
        Graphics::MeshObject* mesh =
            r->CreateMeshObjectFromArray(&va, nullptr, Graphics::BUFFER_USAGE_STATIC);
        mesh->IncRefCount();
        (arrival ? s_arrivalMesh : s_departureMesh) = mesh;
    }
}

void HyperspaceCloud::FreeGraphics() {
    Shot::Release(s_material);
    Shot::Release(s_arrivalMesh);
    Shot::Release(s_departureMesh);
}
