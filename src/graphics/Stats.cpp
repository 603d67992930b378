/*
 * Counts renderer events per frame and keeps a ring of past frames. The constructor registers a
 * counter for each built-in type and stores a direct pointer to it, so adding to one needs neither
 * lock nor lookup. NextFrame closes a frame: SnapshotFrame reads and, where due, clears the
 * counters under the mutex, then the values go into the current slot and the ring moves on.
 * FrameStatsPrevious gives the slot closed last.
 */
#include "graphics/Stats.h"

#include "core/Log.h"
#include "graphics/NameHash.h"

#include <stdexcept>

namespace Graphics {

namespace {
struct StatInfo {
    const char* name;
    // False for totals that carry over from frame to frame, such as texture memory in use.
    bool clearEachFrame;
};

// Indexed by StatType, so the rows must keep the order of that enum.
constexpr StatInfo statInfo[Stats::MAX_STAT] = {
    {"DrawMesh Calls", true},
    {"DrawMesh Instance Calls", true},
    {"DrawMesh Instanced Calls", true},
    {"Num Points Drawn", true},
    {"Num Lines Drawn", true},
    {"Num Tris Drawn", true},
    {"Buffers Created", true},
    {"Buffers Destroyed", true},
    {"Buffers In Use", false},
    {"Num Uniform Draw Buffers", true},
    {"Num Uniform Draw Buffer Suballocs", true},
    {"Dynamic Draw Buffers In Use", true},
    {"Dynamic Draw Buffers Created", false},
    {"Num Cached Render States", true},
    {"Num Cached Shader Programs", true},
    {"Num CommandList Flushes", true},
    {"Num Buildings", true},
    {"Num Cities", true},
    {"Num Ground Stations", true},
    {"Num Space Stations", true},
    {"Num Atmospheres", true},
    {"Num GeoPatches", true},
    {"Num Planets", true},
    {"Num Gas Giants", true},
    {"Num Stars", true},
    {"Num Ships", true},
    {"Num Billboards", true},
    {"Texture2D Count", false},
    {"Texture2D Memory Used", false},
    {"TextureCube Count", false},
    {"TextureCube Memory Used", false},
    {"TextureArray2D Count", false},
    {"TextureArray2D Memory Used", false},
};
} // namespace

Stats::Stats() {
    for (int i = 0; i < MAX_STAT; i++) {
        m_statHashes[i] = RegisterStat(statInfo[i].name, statInfo[i].clearEachFrame);
        m_builtIn[i] = &m_counters.at(m_statHashes[i]);
    }
}

uint64_t Stats::RegisterStat(std::string_view name, bool clearEachFrame) {
    const uint64_t hash = NameHash(name);
    if (hash == 0)
        throw std::runtime_error("Hash of string " + std::string(name) +
                                 " equals zero. This should never happen.");
    std::lock_guard<std::mutex> lock(m_mutex);
    // try_emplace changes nothing for a hash already present, so the first name and clearEachFrame
    // flag stay.
    m_names.try_emplace(hash, name);
    m_counters.try_emplace(hash, clearEachFrame);
    return hash;
}

void Stats::AddToStatCount(StatType type, int32_t amount) {
    m_builtIn.at(type)->value.fetch_add(amount, std::memory_order_relaxed);
}

void Stats::SetStatCount(StatType type, int32_t value) {
    m_builtIn.at(type)->value.store(value, std::memory_order_relaxed);
}

int32_t Stats::GetStatCount(StatType type) const {
    return m_builtIn.at(type)->value.load(std::memory_order_relaxed);
}

void Stats::SnapshotFrame() {
    std::lock_guard<std::mutex> lock(m_mutex);
    try {
        std::map<std::string, int32_t> snapshot;
        for (auto& [hash, counter] : m_counters) {
            // Exchanging (rather than reading, then clearing) loses no concurrent addition.
            const int32_t value = counter.clearEachFrame ? counter.value.exchange(0) : counter.value.load();
            snapshot.try_emplace(m_names[hash], value);
        }
        // Swapped in only when complete, so an exception in the loop leaves the previous snapshot
        // whole.
        m_previous.swap(snapshot);
    } catch (const std::runtime_error& e) {
        Log::Info("Error updating stats for frame: {}", e.what());
    }
}

void Stats::NextFrame() {
    SnapshotFrame();
    TFrameData& frame = m_frames[m_currentFrame];
    for (int i = 0; i < MAX_STAT; i++) {
        auto it = m_previous.find(m_names.at(m_statHashes[i]));
        frame.m_stats[i] = it != m_previous.end() ? it->second : 0;
    }
    // Slots run 0 to 29 and then start again at 0, overwriting the oldest frame.
    m_currentFrame = (m_currentFrame + 1) % MAX_FRAMES_STORE;
    m_frames[m_currentFrame] = {};
}

const Stats::TFrameData& Stats::FrameStatsPrevious() const {
    // With slot 0 open the last closed one is 29, which is still all zeros before the first
    // NextFrame.
    return m_frames[m_currentFrame == 0 ? MAX_FRAMES_STORE - 1 : m_currentFrame - 1];
}

} // namespace Graphics
