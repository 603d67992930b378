/*
 * Numbers the kinds of bodies so that a kind can be classed by where its value lies. Stars and
 * black holes fill one unbroken run, with GRAVPOINT below it and planets and starports above, and
 * IsStarType tests only the two ends of that run.
 */
#pragma once

#include <cstdint>

// The kinds of bodies a star system is made of; sector records name their
// stars with these values.
class SystemBodyType {
public:
    // Sector records hold these numbers, so a renumbered entry would change what they name.
    // IsStarType accepts 1 to 36: 0 and 37 fail, and a star kind appended after 41 would fail too.
    enum BodyType : int32_t {
        GRAVPOINT = 0,
        BROWN_DWARF = 1,
        WHITE_DWARF = 2,
        STAR_M = 3,
        STAR_K = 4,
        STAR_G = 5,
        STAR_F = 6,
        STAR_A = 7,
        STAR_B = 8,
        STAR_O = 9,
        STAR_M_GIANT = 10,
        STAR_K_GIANT = 11,
        STAR_G_GIANT = 12,
        STAR_F_GIANT = 13,
        STAR_A_GIANT = 14,
        STAR_B_GIANT = 15,
        STAR_O_GIANT = 16,
        STAR_M_SUPER_GIANT = 17,
        STAR_K_SUPER_GIANT = 18,
        STAR_G_SUPER_GIANT = 19,
        STAR_F_SUPER_GIANT = 20,
        STAR_A_SUPER_GIANT = 21,
        STAR_B_SUPER_GIANT = 22,
        STAR_O_SUPER_GIANT = 23,
        STAR_M_HYPER_GIANT = 24,
        STAR_K_HYPER_GIANT = 25,
        STAR_G_HYPER_GIANT = 26,
        STAR_F_HYPER_GIANT = 27,
        STAR_A_HYPER_GIANT = 28,
        STAR_B_HYPER_GIANT = 29,
        STAR_O_HYPER_GIANT = 30,
        STAR_M_WF = 31,
        STAR_B_WF = 32,
        STAR_O_WF = 33,
        STAR_S_BH = 34,
        STAR_IM_BH = 35,
        STAR_SM_BH = 36,
        PLANET_GAS_GIANT = 37,
        PLANET_ASTEROID = 38,
        PLANET_TERRESTRIAL = 39,
        STARPORT_ORBITAL = 40,
        STARPORT_SURFACE = 41,
    };

    // Brown dwarfs, white dwarfs, stars and black holes.
    static constexpr bool IsStarType(int32_t type) { return type >= BROWN_DWARF && type <= STAR_SM_BH; }
};
