#pragma once

#include <string>

#include <nlohmann/json.hpp>

class Body;

// What a shot or a missile keeps of the body that fired it, as that body was
// when it fired: its label and its "shipId" property (empty for a body that
// is no ship). A hit after the firer is gone still names it. Main thread only.
struct FiredBy {
    std::string label, shipId;

    FiredBy() = default;
    explicit FiredBy(const Body& firer);

    // From a saved record's "fired_by" and "fired_by_ship_id", each empty
    // when missing (saves from before firers were kept); a key of the wrong
    // type throws the JSON library's type_error.
    static FiredBy FromJson(const nlohmann::json& record);
    // Writes "fired_by", and "fired_by_ship_id" when there is a ship type.
    void ToJson(nlohmann::json& record) const;

    // Raises "onShipHit" for ship: the ship, the firer (nil when gone), the
    // label, and the ship type (nil for none).
    void QueueHit(Body* ship, Body* firer) const;
};
