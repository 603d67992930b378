#pragma once

#include <cstdint>

// The index of a frame in Frame::s_frames. Code keeps ids, never Frame
// pointers, across the creation of frames (the array may move).
struct FrameId {
    static constexpr uint32_t kInvalid = ~uint32_t(0);

    constexpr FrameId() = default;
    constexpr FrameId(uint32_t id) : m_id(id) {}
    constexpr operator uint32_t() const { return m_id; }
    constexpr bool valid() const { return m_id != kInvalid; }

    static const FrameId Invalid;

private:
    uint32_t m_id = kInvalid;
};

inline constexpr FrameId FrameId::Invalid{};
