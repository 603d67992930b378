#pragma once

#include <cstdint>

// The stage of a station's docking bay (script enum "DockStage"). The markers
// (..._BEGIN, ..._END, ..._NONE, ..._MAX) are never a bay's stage; APPROACH1
// and APPROACH2 only key a port's approach waypoints.
enum class DockStage : int32_t {
    NONE = 0,
    MANUAL = 1,
    DOCK_STAGES_BEGIN = 2,
    CLEARANCE_GRANTED = 3,
    DOCK_ANIMATION_NONE = 4,
    DOCK_ANIMATION_1 = 5,
    DOCK_ANIMATION_2 = 6,
    DOCK_ANIMATION_3 = 7,
    DOCK_ANIMATION_MAX = 8,
    TOUCHDOWN = 9,
    LEVELING = 10,
    REPOSITION = 11,
    JUST_DOCK = 12,
    DOCK_STAGES_END = 13,
    DOCKED = 14,
    UNDOCK_STAGES_BEGIN = 15,
    UNDOCK_BEGIN = 16,
    UNDOCK_ANIMATION_NONE = 17,
    UNDOCK_ANIMATION_1 = 18,
    UNDOCK_ANIMATION_2 = 19,
    UNDOCK_ANIMATION_3 = 20,
    UNDOCK_ANIMATION_MAX = 21,
    UNDOCK_END = 22,
    LEAVE = 23,
    UNDOCK_STAGES_END = 24,
    APPROACH1 = 25,
    APPROACH2 = 26,
};

// Why a station refused docking clearance (script enum
// "DockingRefusedReason").
enum class DockingRefusedReason : int32_t {
    ClearanceAlreadyGranted = 0,
    TooFarFromStation = 1,
    NoBaysAvailable = 2,
};
