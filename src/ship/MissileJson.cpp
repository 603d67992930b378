// The missile's save object, its load and the links made after a whole save
// is loaded.

#include <cmath>

#include <nlohmann/json.hpp>

#include "core/SaveReaders.h"
#include "core/SavedGameCorruptException.h"
#include "ship/AICommand.h"
#include "ship/Missile.h"
#include "ship/Propulsion.h"
#include "world/Space.h"

using nlohmann::json;

namespace {

// A definition's figure: finite in single precision and not negative.
float SavedFigure(const json& m, const char* key) {
    const float v = SaveRead::FiniteFloat(m, key);
    if (v < 0)
        throw SavedGameCorruptException();
    return v;
}

} // namespace

void Missile::SaveToJson(json& obj, Space* space) {
    DynamicBody::SaveToJson(obj, space);
    m_propulsion->SaveToJson(obj);
    json m = json::object();
    // Guidance writes its keys into m beside the missile's own, and loading hands the same object
    // to AICommand::LoadFromJson.
    if (m_guidance)
        m_guidance->SaveToJson(m, space);
    m["ai_message"] = GetAIError();
    // The owner is saved as a body index because a pointer means nothing after a reload;
    // PostLoadFixup reads 0 as no owner.
    m["index_for_body"] = space ? space->GetIndexForBody(m_owner) : 0u;
    m["ship_type_id"] = m_def.shipType;
    m["fuze_radius"] = m_def.fuzeRadius;
    m["warhead_size"] = m_def.warheadSize;
    m["effective_radius"] = m_def.effectiveRadius;
    m["shaped_charge"] = m_def.chargeEffectiveness;
    m["power"] = m_def.ecmResist;
    m["armed"] = m_armed;
    m_firedBy.ToJson(m);
    obj["missile"] = std::move(m);
}

Missile::Missile(const json& obj, Space* space) : DynamicBody(obj, space) {
    m_propulsion = AddComponent<Propulsion>();
    try {
        m_propulsion->LoadFromJson(obj);
        const json& m = obj.at("missile");
        if (!m.is_object())
            throw SavedGameCorruptException();
        m_def.shipType = m.at("ship_type_id").get<std::string>();
        m_def.fuzeRadius = SavedFigure(m, "fuze_radius");
        m_def.warheadSize = SavedFigure(m, "warhead_size");
        m_def.effectiveRadius = SavedFigure(m, "effective_radius");
        m_def.chargeEffectiveness = SavedFigure(m, "shaped_charge");
        m_def.ecmResist = SavedFigure(m, "power");
        // Has to come before FindDefinition below, whose result is used without a null check.
        if (CheckDefinition(m_def))
            throw SavedGameCorruptException();
        m_type = ShipType::FindDefinition(m_def.shipType);
        SetModel(m_type->modelName.c_str());
        m_guidance.reset(AICommand::LoadFromJson(m));
        SetAIError(int(SaveRead::Enum(m.at("ai_message"), ShipAIError::ORBIT_IMPOSSIBLE)));
        // Only the index is kept here, since the owner may not have been loaded yet; PostLoadFixup
        // turns it into m_owner.
        m_ownerIndex = SaveRead::Index(m.at("index_for_body"));
        m_armed = m.at("armed").get<bool>();
        m_firedBy = FiredBy::FromJson(m);
        // Needs m_type and the model, which are both set above.
        InitPropulsion();
        // The saved levels again, now that the thrusts they are judged
        // against are set.
        m_propulsion->LoadFromJson(obj);
    } catch (const json::exception& e) {
        // A missing key or a value of the wrong JSON type throws json::exception, which is passed
        // on as a corrupt save. It does not derive from std::domain_error, so that type needs its
        // own handler.
        throw SavedGameCorruptException(e.what());
    } catch (const std::domain_error&) {
        throw SavedGameCorruptException();
    }
}

void Missile::PostLoadFixup(Space* space) {
    DynamicBody::PostLoadFixup(space);
    // With index 0 the owner stays null, and the next TimeStepUpdate of the living missile
    // detonates it.
    m_owner = m_ownerIndex == 0 ? nullptr : space->GetBodyByIndex(m_ownerIndex);
    // Saved guidance steers the missile that holds it.
    if (m_guidance)
        m_guidance->PostLoadFixupFor(space, this);
}

void Missile::RegisterRestorer() {
    // Ties the saved object type to the loading constructor, so the restorer never runs Init or
    // resets what was saved.
    Body::RegisterRestorer(OBJECT_MISSILE,
                           [](const json& obj, Space* space) -> Body* { return new Missile(obj, space); });
}
