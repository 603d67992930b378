/*
 * Tracks nearby ships by mark and sweep: Update marks every contact the near-finder returns again,
 * adds newcomers, erases the unmarked ones, then refreshes what remains and clears the marks for
 * the next step. An index maps each body to its position in the contact list, so whatever reorders
 * or shortens the list must rebuild it. FindHostileTarget reads the distances and classifications
 * the last Update left.
 */
#include "ship/Sensors.h"

#include <algorithm>

#include "ship/HudTrail.h"
#include "ship/Ship.h"
#include "world/Space.h"

Sensors::RadarContact::RadarContact(Body* body, std::unique_ptr<HudTrail> trail, IFF iff)
    : body(body), trail(std::move(trail)), iff(iff) {}
Sensors::RadarContact::RadarContact(RadarContact&&) noexcept = default;
Sensors::RadarContact& Sensors::RadarContact::operator=(RadarContact&&) noexcept = default;
// Defaulted here, where HudTrail is a complete type, because unique_ptr needs that to delete the
// trail.
Sensors::RadarContact::~RadarContact() = default;

Sensors::Sensors(Ship* owner) : m_owner(owner) {}
Sensors::~Sensors() = default;

Color4ub Sensors::IFFColor(IFF iff) {
    switch (iff) {
    case IFF_NEUTRAL:
        return Color4ub(0, 0, 255, 255);
    case IFF_ALLY:
        return Color4ub(0, 255, 0, 255);
    case IFF_HOSTILE:
        return Color4ub(255, 0, 0, 255);
    case IFF_UNKNOWN:
        break;
    }
    return Color4ub(128, 128, 128, 255);
}

Sensors::IFF Sensors::ClassifyIFF(const Body* body) const {
    if (!body->IsType(OBJECT_SHIP))
        return IFF_UNKNOWN;
    const uint8_t relations = m_owner->GetRelations(body);
    // An attack on the owner outweighs good relations: a ship at 100 that is attacking counts as
    // hostile, not as an ally.
    if (relations == 0 || static_cast<const Ship*>(body)->AIIsAttacking(m_owner))
        return IFF_HOSTILE;
    return relations == 100 ? IFF_ALLY : IFF_NEUTRAL;
}

void Sensors::Update(const StepContext& step) {
    Space* space = step.space;
    if (!space || !m_owner->IsType(OBJECT_PLAYER))
        return;
    for (Body* b : space->GetNearFinder().GetCraftMaybeNear(m_owner, Range)) {
        if (b == m_owner || !b->IsType(OBJECT_SHIP) || b->IsDead())
            continue;
        if (const int64_t known = m_index.Find(b); known >= 0) {
            m_contacts[size_t(known)].fresh = true;
            continue;
        }
        const IFF iff = ClassifyIFF(b);
        // The index entry is the size before the append, which is the position the new contact
        // takes; its fresh flag starts true, so it survives the sweep below.
        m_index.Insert(b, uint32_t(m_contacts.size()));
        m_contacts.emplace_back(b, std::make_unique<HudTrail>(b, IFFColor(iff)), iff);
    }
    const size_t before = m_contacts.size();
    std::erase_if(m_contacts, [](const RadarContact& c) { return !c.fresh; });
    if (m_contacts.size() != before)
        Reindex();
    for (RadarContact& c : m_contacts) {
        const auto* ship = static_cast<const Ship*>(c.body);
        if (ship->GetFlightState() == ShipFlightState::FLYING) {
            c.distance = m_owner->GetPositionRelTo(c.body).Length();
            c.iff = ClassifyIFF(c.body);
            c.trail->SetColor(IFFColor(c.iff));
            c.trail->Update(step.length);
        } else {
            // A ship that is not flying stays a contact but keeps its last distance and
            // classification.
            c.trail->Reset(FrameId::Invalid);
        }
        c.fresh = false;
    }
}

Body* Sensors::FindHostileTarget(int mode, const Body* current) {
    if (!m_owner->IsType(OBJECT_PLAYER))
        return nullptr;
    std::stable_sort(m_contacts.begin(), m_contacts.end(),
                     [](const RadarContact& a, const RadarContact& b) { return a.distance < b.distance; });
    Reindex();
    for (const RadarContact& c : m_contacts) {
        if (!c.body->IsType(OBJECT_SHIP))
            continue;
        // Skips everything up to and including current, then clears it so that later contacts are
        // tested. With hostiles at 2, 5 and 9 km and current at 5, the answer is the one at 9; a
        // current missing from the list gives null.
        if (mode == 1 && current) {
            if (c.body == current)
                current = nullptr;
            continue;
        }
        if (c.iff == IFF_HOSTILE)
            return c.body;
    }
    return nullptr;
}

void Sensors::ResetTrails() {
    for (RadarContact& c : m_contacts)
        c.trail->Reset(m_owner->GetFrame());
}

void Sensors::Forget(const Body* body) {
    // Erasing shifts the later contacts down, so their indexed positions are stale until rebuilt.
    if (std::erase_if(m_contacts, [body](const RadarContact& c) { return c.body == body; }))
        Reindex();
}

void Sensors::Reindex() {
    m_index.Clear();
    for (size_t i = 0; i < m_contacts.size(); i++)
        m_index.Insert(m_contacts[i].body, uint32_t(i));
}
