/*
 * Copies the firer's label and ship type into plain strings at construction, so that saving and
 * the hit event read these and never the firer itself.
 */
#include "world/FiredBy.h"

#include "lua/LuaEvent.h"
#include "world/Body.h"

FiredBy::FiredBy(const Body& firer) : label(firer.GetLabel()) {
    // Any value that is not a StringName leaves shipId empty, which ToJson and QueueHit take as no
    // ship type.
    const Property& id = firer.properties.GetEntry(StringName::Hash("shipId")).value;
    if (const StringName* name = std::get_if<StringName>(&id))
        shipId = std::string(name->sv());
}

FiredBy FiredBy::FromJson(const nlohmann::json& record) {
    FiredBy firedBy;
    firedBy.label = record.value("fired_by", std::string());
    firedBy.shipId = record.value("fired_by_ship_id", std::string());
    return firedBy;
}

void FiredBy::ToJson(nlohmann::json& record) const {
    record["fired_by"] = label;
    if (!shipId.empty())
        record["fired_by_ship_id"] = shipId;
}

void FiredBy::QueueHit(Body* ship, Body* firer) const {
    LuaEvent::Queue("onShipHit", ship, firer, label, shipId.empty() ? nullptr : shipId.c_str());
}
