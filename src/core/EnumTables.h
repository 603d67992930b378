/*
 * Holds the enum names and values as constant arrays, so the same data serves compile-time checks
 * and run-time lookups. Each enum has a list of items closed by a null name, and the array at the
 * end pairs each list with the enum's name as text. EnumStrings::Init walks that array to fill its
 * maps, while ValueOf searches a single list directly. A new enum therefore needs both a list and
 * a row in the array: without the row ValueOf still works, but the EnumStrings lookups do not find
 * it. No item may have the value -1, which both lookups by name return for a missing entry.
 */
#pragma once

#include <string_view>

// The names and values of every enum that scripts, dumps and messages see.
// The values are contracts: scripts and saved data use the names, and the
// engine's enum declarations must give the same values. A subsystem that
// declares one of these enums checks it at compile time, for example
//   static_assert(EnumTables::ValueOf(EnumTables::ShipFlightState, "DOCKED") == int(Ship::DOCKED));

struct EnumItem {
    const char* name; // null ends a list
    // The closing item's value is not read, because the loops test the name first; its 0 does not
    // clash with a real 0.
    int value;
};

// Ties the enum name used in lookups to its list. The text is written by hand beside the array, so
// renaming one does not rename the other.
struct EnumTable {
    const char* name; // null ends the list of tables
    // Points at the first item. The array's length is lost here, so a list without its null item
    // would be read past its end.
    const EnumItem* items;
};

namespace EnumTables {

// The values have gaps: 2, 6 and 10 have no name, so EnumStrings::GetString returns null for them.
// Names are unique only within one list: SHIP is 3 here, 1 in ShipTypeTag and 2 in
// ProjectableBases.
inline constexpr EnumItem PhysicsObjectType[] = {
    {"BODY", 0},   {"MODELBODY", 1}, {"SHIP", 3},      {"PLAYER", 4},   {"SPACESTATION", 5},
    {"PLANET", 7}, {"STAR", 8},      {"CARGOBODY", 9}, {"MISSILE", 11}, {nullptr, 0},
};
inline constexpr EnumItem AltitudeType[] = {
    {"DEFAULT", 0},
    {"SEA_LEVEL", 1},
    {"ABOVE_TERRAIN", 2},
    {nullptr, 0},
};
inline constexpr EnumItem ShipAIError[] = {
    {"NONE", 0},           {"GRAV_TOO_HIGH", 1},    {"REFUSED_PERM", 2},
    {"PRESS_TOO_HIGH", 3}, {"ORBIT_IMPOSSIBLE", 4}, {nullptr, 0},
};
// DOCKED is 3 here but 14 in DockStage, so a value means nothing without its enum name.
inline constexpr EnumItem ShipFlightState[] = {
    {"FLYING", 0}, {"DOCKING", 1}, {"UNDOCKING", 2},  {"DOCKED", 3},
    {"LANDED", 4}, {"JUMPING", 5}, {"HYPERSPACE", 6}, {nullptr, 0},
};
inline constexpr EnumItem ShipJumpStatus[] = {
    {"OK", 0},           {"CURRENT_SYSTEM", 1}, {"NO_DRIVE", 2},          {"INITIATED", 3},
    {"DRIVE_ACTIVE", 4}, {"OUT_OF_RANGE", 5},   {"INSUFFICIENT_FUEL", 6}, {"SAFETY_LOCKOUT", 7},
    {nullptr, 0},
};
inline constexpr EnumItem ShipAlertStatus[] = {
    {"NONE", 0}, {"SHIP_NEARBY", 1}, {"SHIP_FIRING", 2}, {"MISSILE_DETECTED", 3}, {nullptr, 0},
};
inline constexpr EnumItem ShipAICmdName[] = {
    {"CMD_NONE", 0},     {"CMD_DOCK", 1},         {"CMD_FLYTO", 2},     {"CMD_FLYAROUND", 3}, {"CMD_KILL", 4},
    {"CMD_KAMIKAZE", 5}, {"CMD_HOLDPOSITION", 6}, {"CMD_FORMATION", 7}, {nullptr, 0},
};
inline constexpr EnumItem DualLaserOrientation[] = {
    {"HORIZONTAL", 0},
    {"VERTICAL", 1},
    {nullptr, 0},
};
inline constexpr EnumItem ShipTypeTag[] = {
    {"NONE", 0}, {"SHIP", 1}, {"STATIC_SHIP", 2}, {"MISSILE", 3}, {nullptr, 0},
};
// These names are in mixed case and lookups are case-sensitive, so an upper-case spelling gives
// -1.
inline constexpr EnumItem DockingRefusedReason[] = {
    {"ClearanceAlreadyGranted", 0},
    {"TooFarFromStation", 1},
    {"NoBaysAvailable", 2},
    {nullptr, 0},
};
// The BEGIN and END items take up values of their own: docking stages lie between 2 and 13,
// undocking stages between 15 and 24, and DOCKED (14) is in neither range. The numbered animations
// follow their NONE item, so DOCK_ANIMATION_2 is 4 + 2 = 6 and UNDOCK_ANIMATION_2 is 17 + 2 = 19.
// Inserting a stage shifts the later values and must be matched in the engine's enum.
inline constexpr EnumItem DockStage[] = {
    {"NONE", 0},
    {"MANUAL", 1},
    {"DOCK_STAGES_BEGIN", 2},
    {"CLEARANCE_GRANTED", 3},
    {"DOCK_ANIMATION_NONE", 4},
    {"DOCK_ANIMATION_1", 5},
    {"DOCK_ANIMATION_2", 6},
    {"DOCK_ANIMATION_3", 7},
    {"DOCK_ANIMATION_MAX", 8},
    {"TOUCHDOWN", 9},
    {"LEVELING", 10},
    {"REPOSITION", 11},
    {"JUST_DOCK", 12},
    {"DOCK_STAGES_END", 13},
    {"DOCKED", 14},
    {"UNDOCK_STAGES_BEGIN", 15},
    {"UNDOCK_BEGIN", 16},
    {"UNDOCK_ANIMATION_NONE", 17},
    {"UNDOCK_ANIMATION_1", 18},
    {"UNDOCK_ANIMATION_2", 19},
    {"UNDOCK_ANIMATION_3", 20},
    {"UNDOCK_ANIMATION_MAX", 21},
    {"UNDOCK_END", 22},
    {"LEAVE", 23},
    {"UNDOCK_STAGES_END", 24},
    {"APPROACH1", 25},
    {"APPROACH2", 26},
    {nullptr, 0},
};
inline constexpr EnumItem ProjectableTypes[] = {
    {"NONE", 0}, {"OBJECT", 1}, {"L4", 2}, {"L5", 3}, {"APOAPSIS", 4}, {"PERIAPSIS", 5}, {nullptr, 0},
};
inline constexpr EnumItem ProjectableBases[] = {
    {"SYSTEMBODY", 0}, {"BODY", 1}, {"SHIP", 2}, {"PLAYER", 3}, {"PLANNER", 4}, {nullptr, 0},
};
inline constexpr EnumItem SystemViewMode[] = {
    {"Orrery", 0},
    {"Atlas", 1},
    {nullptr, 0},
};
inline constexpr EnumItem SystemSelectionMode[] = {
    {"CURRENT_SYSTEM", 0},
    {"SELECTED_SYSTEM", 1},
    {nullptr, 0},
};
inline constexpr EnumItem SystemViewColorIndex[] = {
    {"GRID", 0},         {"GRID_LEG", 1},      {"SYSTEMBODY", 2},          {"SYSTEMBODY_ORBIT", 3},
    {"PLAYER_ORBIT", 4}, {"PLANNER_ORBIT", 5}, {"SELECTED_SHIP_ORBIT", 6}, {"SHIP_ORBIT", 7},
    {nullptr, 0},
};
inline constexpr EnumItem PolitEcon[] = {
    {"NONE", 0}, {"VERY_CAPITALIST", 1}, {"CAPITALIST", 2}, {"MIXED", 3}, {"PLANNED", 4}, {nullptr, 0},
};
// The values start at 1, and this is the one list where NONE is not 0. The value 0 has no name
// here, so a zeroed field gives null rather than "NONE".
inline constexpr EnumItem PolitGovType[] = {
    {"NONE", 1},      {"EARTHCOLONIAL", 2}, {"EARTHDEMOC", 3},     {"EMPIRERULE", 4}, {"CISLIBDEM", 5},
    {"CISSOCDEM", 6}, {"LIBDEM", 7},        {"CORPORATE", 8},      {"SOCDEM", 9},     {"EARTHMILDICT", 10},
    {"MILDICT1", 11}, {"MILDICT2", 12},     {"EMPIREMILDICT", 13}, {"COMMUNIST", 14}, {"PLUTOCRATIC", 15},
    {"DISORDER", 16}, {nullptr, 0},
};
// From STAR_M (3) to STAR_O_HYPER_GIANT (30) the stars form four runs of seven in the order M, K,
// G, F, A, B, O. Adding 7 moves to the next size: STAR_G is 5, STAR_G_GIANT 12, STAR_G_SUPER_GIANT
// 19 and STAR_G_HYPER_GIANT 26. The WF items break the pattern, with M, B and O only.
inline constexpr EnumItem BodyType[] = {
    {"GRAVPOINT", 0},
    {"BROWN_DWARF", 1},
    {"WHITE_DWARF", 2},
    {"STAR_M", 3},
    {"STAR_K", 4},
    {"STAR_G", 5},
    {"STAR_F", 6},
    {"STAR_A", 7},
    {"STAR_B", 8},
    {"STAR_O", 9},
    {"STAR_M_GIANT", 10},
    {"STAR_K_GIANT", 11},
    {"STAR_G_GIANT", 12},
    {"STAR_F_GIANT", 13},
    {"STAR_A_GIANT", 14},
    {"STAR_B_GIANT", 15},
    {"STAR_O_GIANT", 16},
    {"STAR_M_SUPER_GIANT", 17},
    {"STAR_K_SUPER_GIANT", 18},
    {"STAR_G_SUPER_GIANT", 19},
    {"STAR_F_SUPER_GIANT", 20},
    {"STAR_A_SUPER_GIANT", 21},
    {"STAR_B_SUPER_GIANT", 22},
    {"STAR_O_SUPER_GIANT", 23},
    {"STAR_M_HYPER_GIANT", 24},
    {"STAR_K_HYPER_GIANT", 25},
    {"STAR_G_HYPER_GIANT", 26},
    {"STAR_F_HYPER_GIANT", 27},
    {"STAR_A_HYPER_GIANT", 28},
    {"STAR_B_HYPER_GIANT", 29},
    {"STAR_O_HYPER_GIANT", 30},
    {"STAR_M_WF", 31},
    {"STAR_B_WF", 32},
    {"STAR_O_WF", 33},
    {"STAR_S_BH", 34},
    {"STAR_IM_BH", 35},
    {"STAR_SM_BH", 36},
    {"PLANET_GAS_GIANT", 37},
    {"PLANET_ASTEROID", 38},
    {"PLANET_TERRESTRIAL", 39},
    {"STARPORT_ORBITAL", 40},
    {"STARPORT_SURFACE", 41},
    {nullptr, 0},
};
inline constexpr EnumItem BodySuperType[] = {
    {"NONE", 0}, {"STAR", 1}, {"ROCKY_PLANET", 2}, {"GAS_GIANT", 3}, {"STARPORT", 4}, {nullptr, 0},
};
inline constexpr EnumItem DetailLevel[] = {
    {"VERY_LOW", 0}, {"LOW", 1}, {"MEDIUM", 2}, {"HIGH", 3}, {"VERY_HIGH", 4}, {nullptr, 0},
};
// Values above 0 are single bits. A combination has no entry of its own: MALE with ARMOUR is 5,
// for which GetString returns null.
inline constexpr EnumItem CvGuiFaceFlags[] = {
    {"RAND", 0}, {"MALE", 1}, {"FEMALE", 2}, {"ARMOUR", 4}, {nullptr, 0},
};
// Single bits again, so a combined value such as 3 (BBOX with COLLMESH) has to be split before its
// names are looked up.
inline constexpr EnumItem ModelDebugFlags[] = {
    {"NONE", 0}, {"BBOX", 1},     {"COLLMESH", 2},  {"WIREFRAME", 4},
    {"TAGS", 8}, {"DOCKING", 16}, {"GEOMBBOX", 32}, {nullptr, 0},
};
inline constexpr EnumItem CruiseDirection[] = {
    {"CRUISE_FWD", 0},
    {"CRUISE_UP", 1},
    {nullptr, 0},
};
inline constexpr EnumItem FollowMode[] = {
    {"FOLLOW_POS", 0},
    {"FOLLOW_ORI", 1},
    {nullptr, 0},
};
// The opposite directions are neighbours that differ in the lowest bit: 0 and 1, 2 and 3, 4 and 5.
inline constexpr EnumItem ShipTypeThruster[] = {
    {"REVERSE", 0}, {"FORWARD", 1}, {"UP", 2}, {"DOWN", 3}, {"LEFT", 4}, {"RIGHT", 5}, {nullptr, 0},
};
inline constexpr EnumItem PropulsionFuelStatus[] = {
    {"OK", 0},
    {"WARNING", 1},
    {"EMPTY", 2},
    {nullptr, 0},
};
// The fixed-heading states are the unbroken range 2 to 8.
inline constexpr EnumItem ShipControllerFlightControlState[] = {
    {"CONTROL_MANUAL", 0},
    {"CONTROL_FIXSPEED", 1},
    {"CONTROL_FIXHEADING_FORWARD", 2},
    {"CONTROL_FIXHEADING_BACKWARD", 3},
    {"CONTROL_FIXHEADING_NORMAL", 4},
    {"CONTROL_FIXHEADING_ANTINORMAL", 5},
    {"CONTROL_FIXHEADING_RADIALLY_INWARD", 6},
    {"CONTROL_FIXHEADING_RADIALLY_OUTWARD", 7},
    {"CONTROL_FIXHEADING_KILLROT", 8},
    {"CONTROL_AUTOPILOT", 9},
    {nullptr, 0},
};

// The tables in their fixed order: EnumStrings::Init builds its lookups from
// them and the script constants publish them.
inline constexpr EnumTable all[] = {
    {"PhysicsObjectType", PhysicsObjectType},
    {"AltitudeType", AltitudeType},
    {"ShipAIError", ShipAIError},
    {"ShipFlightState", ShipFlightState},
    {"ShipJumpStatus", ShipJumpStatus},
    {"ShipAlertStatus", ShipAlertStatus},
    {"ShipAICmdName", ShipAICmdName},
    {"DualLaserOrientation", DualLaserOrientation},
    {"ShipTypeTag", ShipTypeTag},
    {"DockingRefusedReason", DockingRefusedReason},
    {"DockStage", DockStage},
    {"ProjectableTypes", ProjectableTypes},
    {"ProjectableBases", ProjectableBases},
    {"SystemViewMode", SystemViewMode},
    {"SystemSelectionMode", SystemSelectionMode},
    {"SystemViewColorIndex", SystemViewColorIndex},
    {"PolitEcon", PolitEcon},
    {"PolitGovType", PolitGovType},
    {"BodyType", BodyType},
    {"BodySuperType", BodySuperType},
    {"DetailLevel", DetailLevel},
    {"CvGuiFaceFlags", CvGuiFaceFlags},
    {"ModelDebugFlags", ModelDebugFlags},
    {"CruiseDirection", CruiseDirection},
    {"FollowMode", FollowMode},
    {"ShipTypeThruster", ShipTypeThruster},
    {"PropulsionFuelStatus", PropulsionFuelStatus},
    {"ShipControllerFlightControlState", ShipControllerFlightControlState},
    {nullptr, nullptr},
};

// The value of `name` in a list, or -1: usable in constant expressions.
constexpr int ValueOf(const EnumItem* items, std::string_view name) {
    // Compares the text, not the pointers, and the first match wins, as in EnumStrings::Init. The
    // list itself must not be null. In a constant expression a list without its null item fails to
    // compile, since reading past an array is not allowed there.
    for (; items->name; ++items)
        if (name == items->name)
            return items->value;
    // In a static_assert against an engine value of 0 or more, a misspelt name yields -1 and so
    // stops the build.
    return -1;
}

} // namespace EnumTables
