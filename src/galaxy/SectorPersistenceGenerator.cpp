#include "galaxy/SectorPersistenceGenerator.h"

#include "core/DateTime.h"
#include "core/SavedGameCorruptException.h"
#include "galaxy/Galaxy.h"
#include "galaxy/Sector.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <mutex>

SectorPersistenceGenerator::SectorPersistenceGenerator(int32_t version)
    : m_version(version), m_state(std::make_shared<State>()) {}

int32_t SectorPersistenceGenerator::DateCode(double gameTime) {
    int year, month, day;
    Time::DateTime::FromGameTime(gameTime).GetDate(&year, &month, &day);
    return (year * 16 + month) * 32 + day;
}

double SectorPersistenceGenerator::GameTimeOf(int32_t code) {
    return Time::DateTime(code >> 9, (code >> 5) % 16, code % 32).ToGameTime();
}

bool SectorPersistenceGenerator::Run(Random&, const RefCountedPtr<Galaxy>& galaxy,
                                     const RefCountedPtr<Sector>& sector, SectorGenerationFlags*) {
    if (galaxy->IsInitialised()) {
        std::shared_lock lock(m_state->lock);
        for (Sector::SystemRecord& record : sector->systems) {
            auto it = m_state->explored.find(record.GetPath());
            if (it == m_state->explored.end() || it->second < 0)
                continue;
            record.explored = it->second == 0 ? eEXPLORED_AT_START : eEXPLORED_BY_PLAYER;
            record.exploredTime = it->second == 0 ? 0.0 : GameTimeOf(it->second);
        }
    }
    std::weak_ptr<State> weak = m_state;
    sector->onExplorationChange.connect(
        [weak](const Sector::SystemRecord* record, ExplorationState state, double time) {
            std::shared_ptr<State> s = weak.lock();
            if (!s)
                return;
            std::unique_lock lock(s->lock);
            switch (state) {
            case eUNEXPLORED:
                s->explored.erase(record->GetPath());
                break;
            case eEXPLORED_AT_START:
                s->explored[record->GetPath()] = 0;
                break;
            case eEXPLORED_BY_PLAYER:
                s->explored[record->GetPath()] = DateCode(time);
                break;
            }
        });
    return true;
}

void SectorPersistenceGenerator::ToJson(nlohmann::json& json, RefCountedPtr<Galaxy>) {
    nlohmann::json dict = nlohmann::json::array();
    std::shared_lock lock(m_state->lock);
    for (const auto& [path, value] : m_state->explored) {
        nlohmann::json entry = nlohmann::json::object();
        SystemPath::ToJson(path, entry);
        char text[16];
        std::snprintf(text, sizeof(text), "%d", int(value));
        entry["value"] = text;
        dict.push_back(std::move(entry));
    }
    json["dict"] = std::move(dict);
}

void SectorPersistenceGenerator::FromJson(const nlohmann::json& json, RefCountedPtr<Galaxy>) {
    std::map<SystemPath, int32_t> explored;
    if (m_version > 0) {
        if (!json.is_object())
            throw SavedGameCorruptException();
        auto dict = json.find("dict");
        if (dict == json.end() || !dict->is_array())
            throw SavedGameCorruptException();
        for (const nlohmann::json& entry : *dict) {
            if (!entry.is_object())
                throw SavedGameCorruptException();
            const SystemPath path = SystemPath::FromJson(entry);
            auto value = entry.find("value");
            if (value == entry.end() || !value->is_string())
                throw SavedGameCorruptException();
            int v = 0;
            if (std::sscanf(value->get_ref<const std::string&>().c_str(), "%d", &v) != 1)
                throw SavedGameCorruptException();
            // A positive value must be a real day of the calendar.
            if (v > 0 && !Time::IsValidDateTime(v >> 9, (v >> 5) % 16, v % 32, 0, 0, 0, 0))
                throw SavedGameCorruptException();
            if (v >= 0)
                explored[path] = v;
        }
    }
    std::unique_lock lock(m_state->lock);
    m_state->explored = std::move(explored);
}
