/*
 * Keeps exploration changes in a map from system path to an integer code, lays them over sectors
 * as they are built, and writes and reads the map with the save. A built sector gets a static
 * handler and the stage's number instead of a pointer; the handler finds the stage through a
 * process-wide list and does nothing when it is gone. Locks are taken in one order: the list
 * first, then the stage's slots. Building a sector and saving hold one slot, while changes hold
 * them all.
 */
#include "galaxy/SectorPersistenceGenerator.h"

#include "core/DateTime.h"
#include "core/SavedGameCorruptException.h"
#include "galaxy/Galaxy.h"
#include "galaxy/Sector.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>

namespace {
// The stages alive, by their ids, for the handlers of their sectors.
struct LiveStages {
    std::mutex lock;
    std::map<uint64_t, SectorPersistenceGenerator*> stages;
    uint64_t lastId = 0;
};

// Never destroyed: stages of galaxies held by other statics die after it
// would.
LiveStages& GetLiveStages() {
    static LiveStages* live = new LiveStages;
    return *live;
}

// Numbers start at 1 and are not reused while the program runs, so a sector that outlives its
// stage cannot report to a later one.
uint64_t RegisterStage(SectorPersistenceGenerator* stage) {
    LiveStages& live = GetLiveStages();
    std::lock_guard lock(live.lock);
    const uint64_t id = ++live.lastId;
    live.stages.emplace(id, stage);
    return id;
}

// A thread draws its number on its first call and keeps it. Only distinct numbers matter here, so
// relaxed ordering is enough.
unsigned ThreadSlot() {
    static std::atomic<unsigned> nextSlot{0};
    thread_local const unsigned slot = nextSlot.fetch_add(1, std::memory_order_relaxed);
    return slot;
}
} // namespace

// Thread numbers wrap at 16: threads 0 and 16 share a slot, which can make them wait for each
// other but breaks nothing.
std::mutex& SectorPersistenceGenerator::ReadMostlyLock::ForThisThread() {
    return m_slots[ThreadSlot() % m_slots.size()].mutex;
}

// Taking the slots in index order keeps two writers from deadlocking. A reader holds just one
// slot, so a writer holding all of them has shut out every reader.
void SectorPersistenceGenerator::ReadMostlyLock::lock() {
    for (Slot& slot : m_slots)
        slot.mutex.lock();
}

void SectorPersistenceGenerator::ReadMostlyLock::unlock() {
    for (Slot& slot : m_slots)
        slot.mutex.unlock();
}

SectorPersistenceGenerator::SectorPersistenceGenerator(int32_t version)
    : m_version(version), m_id(RegisterStage(this)) {}

SectorPersistenceGenerator::~SectorPersistenceGenerator() {
    // Once out of the list no handler can reach the stage; one running now
    // holds the list's lock until it is done.
    LiveStages& live = GetLiveStages();
    std::lock_guard lock(live.lock);
    live.stages.erase(m_id);
}

void SectorPersistenceGenerator::Report(uint64_t stageId, const Sector::SystemRecord* record,
                                        ExplorationState state, double time) {
    LiveStages& live = GetLiveStages();
    std::lock_guard liveLock(live.lock);
    auto found = live.stages.find(stageId);
    if (found == live.stages.end())
        return;
    SectorPersistenceGenerator& stage = *found->second;
    std::lock_guard lock(stage.m_lock);
    switch (state) {
    case eUNEXPLORED:
        stage.m_explored.erase(record->GetPath());
        break;
    case eEXPLORED_AT_START:
        stage.m_explored[record->GetPath()] = 0;
        break;
    case eEXPLORED_BY_PLAYER:
        stage.m_explored[record->GetPath()] = DateCode(time);
        break;
    }
}

// The month fits in 4 bits and the day in 5, so the parts never overlap: 17 May 3203 gives (3203 *
// 16 + 5) * 32 + 17 = 1640113. The time of day is dropped.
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
        std::lock_guard lock(m_lock.ForThisThread());
        for (Sector::SystemRecord& record : sector->systems) {
            auto it = m_explored.find(record.GetPath());
            // Without an entry the record keeps what the earlier stages decided.
            if (it == m_explored.end() || it->second < 0)
                continue;
            record.explored = it->second == 0 ? eEXPLORED_AT_START : eEXPLORED_BY_PLAYER;
            record.exploredTime = it->second == 0 ? 0.0 : GameTimeOf(it->second);
        }
    }
    // Attached even when the galaxy is not yet initialised, so later changes in this sector still
    // reach the map.
    sector->SetExplorationReport(&Report, m_id);
    return true;
}

void SectorPersistenceGenerator::ToJson(nlohmann::json& json, RefCountedPtr<Galaxy>) {
    nlohmann::json dict = nlohmann::json::array();
    std::lock_guard lock(m_lock.ForThisThread());
    for (const auto& [path, value] : m_explored) {
        nlohmann::json entry = nlohmann::json::object();
        SystemPath::ToJson(path, entry);
        // The longest 32-bit value takes 11 characters and the terminator. The value goes out as a
        // string because FromJson accepts nothing else.
        char text[16];
        std::snprintf(text, sizeof(text), "%d", int(value));
        entry["value"] = text;
        dict.push_back(std::move(entry));
    }
    json["dict"] = std::move(dict);
}

// Fills a local map first, so a throw leaves the current one untouched. With version 0 or below
// nothing is read and the map ends up empty.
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
            // Negative values are dropped; when a path occurs twice, the later entry wins.
            if (v >= 0)
                explored[path] = v;
        }
    }
    std::lock_guard lock(m_lock);
    m_explored = std::move(explored);
}
