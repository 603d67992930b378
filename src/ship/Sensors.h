#pragma once

#include <memory>
#include <vector>

#include "core/Color.h"
#include "core/StepContext.h"
#include "ship/BodyPlaceIndex.h"

class Body;
class Ship;

// The radar of a ship: on the player's ship, each physics step it collects
// the live ships within 100 km as contacts, classifies each (unknown,
// neutral, ally, hostile) and keeps a trail of its recent path; on any other
// it stays empty. Owned by its ship; the contacts' bodies are not owned:
// Forget drops a body before it is deleted. Main thread only.
class HudTrail;

class Sensors {
public:
    enum IFF : int32_t { IFF_UNKNOWN = 0, IFF_NEUTRAL = 1, IFF_ALLY = 2, IFF_HOSTILE = 3 };
    static constexpr double Range = 100000.0;

    struct RadarContact {
        RadarContact(Body* body, std::unique_ptr<HudTrail> trail, IFF iff);
        RadarContact(RadarContact&&) noexcept;
        RadarContact& operator=(RadarContact&&) noexcept;
        ~RadarContact();

        Body* body;
        std::unique_ptr<HudTrail> trail;
        double distance = 0;
        IFF iff;
        bool fresh = true;
    };

    explicit Sensors(Ship* owner);
    ~Sensors();
    Sensors(const Sensors&) = delete;
    Sensors& operator=(const Sensors&) = delete;

    static Color4ub IFFColor(IFF iff);

    // Refreshes the contacts from the near-finder of the step's Space; does
    // nothing unless the owner is the player's ship.
    void Update(const StepContext& step);
    // The nearest hostile contact (mode 0), or the nearest one beyond
    // `current` in order of distance (mode 1); null when there is none.
    // Sorts the contacts by distance.
    Body* FindHostileTarget(int mode, const Body* current);
    // Every trail starts again in the owner's frame.
    void ResetTrails();
    // The body leaves the Space: its contact and trail go now.
    void Forget(const Body* body);
    IFF ClassifyIFF(const Body* body) const;

    // In the order first seen, or by distance after FindHostileTarget.
    const std::vector<RadarContact>& GetContacts() const { return m_contacts; }
    std::vector<RadarContact>& GetContacts() { return m_contacts; }

private:
    // Rebuilds the index after the list changed order or lost entries.
    void Reindex();

    Ship* m_owner;
    std::vector<RadarContact> m_contacts;
    // The position of each contact's body in the list.
    BodyPlaceIndex m_index;
};
