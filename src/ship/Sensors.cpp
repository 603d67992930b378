#include "ship/Sensors.h"

#include <algorithm>

#include "ship/HudTrail.h"
#include "ship/Ship.h"
#include "world/Space.h"
#include "world/WorldHooks.h"

Sensors::RadarContact::RadarContact(Body* body, std::unique_ptr<HudTrail> trail, IFF iff)
    : body(body), trail(std::move(trail)), iff(iff) {}
Sensors::RadarContact::RadarContact(RadarContact&&) noexcept = default;
Sensors::RadarContact& Sensors::RadarContact::operator=(RadarContact&&) noexcept = default;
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
    if (relations == 0 || static_cast<const Ship*>(body)->AIIsAttacking(m_owner))
        return IFF_HOSTILE;
    return relations == 100 ? IFF_ALLY : IFF_NEUTRAL;
}

void Sensors::Update(float timeStep) {
    Space* space = World::CurrentSpace();
    if (!space || !m_owner->IsType(OBJECT_PLAYER))
        return;
    for (Body* b : space->GetNearFinder().GetBodiesMaybeNear(m_owner, Range)) {
        if (b == m_owner || !b->IsType(OBJECT_SHIP) || b->IsDead())
            continue;
        auto it = std::find_if(m_contacts.begin(), m_contacts.end(),
                               [b](const RadarContact& c) { return c.body == b; });
        if (it != m_contacts.end()) {
            it->fresh = true;
            continue;
        }
        const IFF iff = ClassifyIFF(b);
        m_contacts.emplace_back(b, std::make_unique<HudTrail>(b, IFFColor(iff)), iff);
    }
    for (auto it = m_contacts.begin(); it != m_contacts.end();) {
        if (!it->fresh) {
            it = m_contacts.erase(it);
            continue;
        }
        const auto* ship = static_cast<const Ship*>(it->body);
        if (ship->GetFlightState() == ShipFlightState::FLYING) {
            it->distance = m_owner->GetPositionRelTo(it->body).Length();
            it->iff = ClassifyIFF(it->body);
            it->trail->SetColor(IFFColor(it->iff));
            it->trail->Update(timeStep);
        } else {
            it->trail->Reset(FrameId::Invalid);
        }
        it->fresh = false;
        ++it;
    }
}

Body* Sensors::FindHostileTarget(int mode, const Body* current) {
    if (!m_owner->IsType(OBJECT_PLAYER))
        return nullptr;
    std::stable_sort(m_contacts.begin(), m_contacts.end(),
                     [](const RadarContact& a, const RadarContact& b) { return a.distance < b.distance; });
    for (const RadarContact& c : m_contacts) {
        if (!c.body->IsType(OBJECT_SHIP))
            continue;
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
    std::erase_if(m_contacts, [body](const RadarContact& c) { return c.body == body; });
}
