#pragma once

#include <array>
#include <memory>
#include <vector>

#include "core/Color.h"
#include "core/Quaternion.h"
#include "ship/DockStage.h"
#include "ship/SpaceStationType.h"
#include "world/ModelBody.h"
#include "world/StationCity.h"

class Ship;
namespace SceneGraph {
class Animation;
class NavLights;
} // namespace SceneGraph

// The body of a starport: an orbital station spinning in space or a surface
// port on a planet, with the model of its SpaceStationType. It hands out
// docking clearance, turns a touch of a ship holding clearance into docking,
// runs each bay's DockStage machine (carrying the ship along the bay's path,
// levelling it on the pad, holding it docked, launching it), spins, and
// keeps four parking slots. Made by the world for each starport SystemBody
// (through WorldGame::MakeStation) or from
// a save; owned by the Space. It holds raw pointers to the ships in its bays,
// dropped in NotifyRemoved. Main thread only, inside the physics step, the
// drawing of a frame and script calls.
class SpaceStation : public ModelBody {
public:
    // The state of one docking bay.
    struct ShipDocking {
        Ship* ship = nullptr;   // from clearance until it has left; not owned
        uint32_t shipIndex = 0; // save index, only until PostLoadFixup
        DockStage stage = DockStage::NONE;
        double stagePos = 0; // progress through the stage, 0..1
        // The ship's pose at the stage's start: relative to the station while
        // at clearance, an animation or an undocking stage; relative to the
        // bay's docked pose from touchdown on.
        vector3d fromPos;
        Quaterniond fromRot;
        double maxOffset = 0; // m², how far off the pad centre the ship may dock
    };

    // Loads the station types (the start-up step "SpaceStation::Init").
    static void Init();
    // Lets Body::FromJson rebuild stations; once at start-up.
    static void RegisterRestorer();
    // The station of a starport system body, owned by the caller; null while
    // no station types are loaded.
    static SpaceStation* MakeFor(SystemBody* sbody);

    explicit SpaceStation(SystemBody* sbody);
    // From a save; SavedGameCorruptException for a malformed entry.
    SpaceStation(const nlohmann::json& obj, Space* space);
    ~SpaceStation() override;

    PhysicsObjectType GetType() const override { return OBJECT_SPACESTATION; }
    bool IsType(PhysicsObjectType t) const override {
        return t == OBJECT_SPACESTATION || t == OBJECT_MODELBODY;
    }
    void PostLoadFixup(Space* space) override;
    vector3d GetAngVelocity() const override;
    // The docking trigger: contacts of ships with pads and port entrances.
    bool OnCollision(Body* other, uint32_t flags, double relVel) override;
    void NotifyRemoved(const Body* removed) override;
    void StaticUpdate(const StepContext& step) override;
    // Turns the station and runs its city's idle animations on.
    void TimeStepUpdate(const StepContext& step) override;
    void Render(Graphics::Renderer* renderer, const Camera* camera, const vector3d& viewCoords,
                const matrix4x4d& viewTransform) override;
    SystemBody* GetSystemBody() const override { return m_sbody; }
    void SetLabel(const std::string& label) override;
    void UpdateInterpTransform(double alpha) override;
    vector3d GetTargetIndicatorPosition() const override;
    void SaveToJson(nlohmann::json& obj, Space* space) override;

    // Clearance: a free bay that fits the ship ("onDockingClearanceGranted"),
    // or a refusal ("onDockingClearanceDenied" with the reason).
    bool GetDockingClearance(Ship* ship);
    // The first free bay that fits the ship, or -1.
    int GetFreeDockingPort(const Ship* ship) const;
    // The bay holding the ship, or -1.
    int GetMyDockingPort(const Ship* ship) const;
    // Bays holding a ship, whatever their stage.
    int NumShipsDocked() const;
    // Undocked ships within radius of the station.
    int GetNearbyTraffic(double radius) const;
    bool IsGroundStation() const { return m_type->dockMethod == SpaceStationType::SURFACE; }
    // Orbital stations only: takes the first free parking slot (0..3).
    bool AllocateStaticSlot(int& slot);
    // Light for a body within 30 m of the "interior" bound; false otherwise
    // (outputs unchanged).
    bool CalcInteriorLighting(const Body* body, Color4ub& colour, double& intensity) const;
    void SetPortInUse(int bayIndex, bool inUse);
    // The pose of a bay's docking point in the station's frame.
    matrix4x4d GetDockedBayTransform(int bayIndex) const;

    // The stage machine (bay: 0-based index).
    void SwitchToStage(int bay, DockStage stage);
    void DockingUpdate(double dt);
    bool LevelShip(Ship* ship, int bay, float dt);
    void PositionDockedShip(Ship* ship, int bay) const;
    void PositionDockingShip(Ship* ship, int bay) const;
    // Starts undocking; false when no port serves the bay or it is in use.
    bool LaunchShip(Ship* ship, int bay);
    // Puts a ship straight into a bay as docked, centred on its pad.
    void SetDocked(Ship* ship, int bay);

    const SpaceStationType* GetStationType() const { return m_type; }
    const std::vector<ShipDocking>& GetShipDocking() const { return m_shipDocking; }
    const std::vector<SpaceStationType::SPort>& GetPorts() const { return m_ports; }
    double GetDoorAnimationState() const { return m_doorAnimationState; }
    double GetDoorAnimationStep() const { return m_doorAnimationStep; }
    SceneGraph::NavLights* GetNavLights() const { return m_navLights.get(); }

private:
    void InitStation();
    // The ship's docked pose in the bay (its landing point on the locator).
    matrix4x4d DockedPose(const Ship* ship, int bay) const;
    // The ship's size for the ports: the horizontal reach of its collision box.
    static float ShipSize(const Ship* ship);
    static double MaxOffsetFor(const SpaceStationType::SPort& port, float shipSize);
    void StartDocking(ShipDocking& record, int bay, bool padContact);
    void UpdateBayLights();
    void PlaceShips();
    // Whether the doors must stay open: a bay between clearance and docked
    // or undocking, or a ship in flight within the station's radius (one
    // launched by hand still on its way out).
    bool DoorsWanted() const;

    std::vector<ShipDocking> m_shipDocking;
    std::vector<SpaceStationType::SPort> m_ports;
    double m_lastRotation = 0;
    const SpaceStationType* m_type = nullptr;
    SystemBody* m_sbody = nullptr;
    std::array<bool, 4> m_staticSlots{};
    SceneGraph::Animation* m_doorAnimation = nullptr;
    double m_doorAnimationStep = 0;
    double m_doorAnimationState = 0;
    std::unique_ptr<SceneGraph::NavLights> m_navLights;
    // The city round a surface port, made on its first drawing within range.
    std::unique_ptr<StationCity> m_adjacentCity;
};
