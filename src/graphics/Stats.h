#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace Graphics {

// Per-frame renderer counters with a history of the last frames.
class Stats {
public:
    enum StatType {
        STAT_DRAWCALL = 0,
        STAT_DRAWCALLINSTANCES,
        STAT_DRAWCALLSINSTANCED,
        STAT_NUM_POINTS,
        STAT_NUM_LINES,
        STAT_NUM_TRIS,
        STAT_CREATE_BUFFER,
        STAT_DESTROY_BUFFER,
        STAT_BUFFER_INUSE,
        STAT_NUM_UNIFORM_BUFFERS,
        STAT_NUM_UNIFORM_SUBALLOCS,
        STAT_DYNAMIC_DRAW_BUFFER_INUSE,
        STAT_DYNAMIC_DRAW_BUFFER_CREATED,
        STAT_NUM_RENDER_STATES,
        STAT_NUM_SHADER_PROGRAMS,
        STAT_NUM_CMDLIST_FLUSHES,
        STAT_BUILDINGS,
        STAT_CITIES,
        STAT_GROUNDSTATIONS,
        STAT_SPACESTATIONS,
        STAT_ATMOSPHERES,
        STAT_PATCHES,
        STAT_PLANETS,
        STAT_GASGIANTS,
        STAT_STARS,
        STAT_SHIPS,
        STAT_BILLBOARD,
        STAT_NUM_TEXTURE2D,
        STAT_MEM_TEXTURE2D,
        STAT_NUM_TEXTURECUBE,
        STAT_MEM_TEXTURECUBE,
        STAT_NUM_TEXTUREARRAY2D,
        STAT_MEM_TEXTUREARRAY2D,
        MAX_STAT
    };

    static constexpr uint32_t MAX_FRAMES_STORE = 30;

    struct TFrameData {
        int32_t m_stats[MAX_STAT];
    };

    Stats();

    // Registers a counter under the hash of its name; an existing counter keeps its value.
    uint64_t RegisterStat(std::string_view name, bool clearEachFrame);

    // Any thread; constant time (called for every draw).
    void AddToStatCount(StatType type, int32_t amount);
    void SetStatCount(StatType type, int32_t value);

    // Closes the current frame: records it in the history and clears the per-frame counters.
    void NextFrame();

    const TFrameData& FrameStatsPrevious() const;

    // Value of a counter now, before the frame is closed.
    int32_t GetStatCount(StatType type) const;

private:
    struct Counter {
        Counter(bool clear) : value(0), clearEachFrame(clear) {}
        std::atomic<int32_t> value;
        bool clearEachFrame;
    };

    void SnapshotFrame();

    std::map<uint64_t, Counter> m_counters;
    std::map<std::string, int32_t> m_previous;
    std::map<uint64_t, std::string> m_names;
    std::mutex m_mutex;
    std::array<TFrameData, MAX_FRAMES_STORE> m_frames{};
    uint32_t m_currentFrame = 0;
    std::array<uint64_t, MAX_STAT> m_statHashes{};
    // The built-in counters by type, so a draw's update is one atomic add. The
    // map's nodes never move, so these stay valid as counters are registered.
    std::array<Counter*, MAX_STAT> m_builtIn{};
};

} // namespace Graphics
