/*
 * Turns the numbers of a body into what a player sees of it: a descriptive sentence and the path
 * of an icon. Both methods settle stars, gas giants and other simple types by a switch, then sort
 * terrestrial planets by mass, liquids, ices, temperature, air and life. They work separately and
 * with limits of their own, so a change in one does not carry over to the other. Most choices are
 * ladders of comparisons where the first match wins, which makes their order part of the result.
 * Neither method changes the body.
 */
#include "core/EnumStrings.h"
#include "core/Lang.h"
#include "core/Log.h"
#include "galaxy/SystemBody.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {
// Null means that the type is not a star, and GetAstroDescription relies on that to go on to its
// own cases. The F and A classes share one text at each of the giant sizes.
const char* StarDescription(int type) {
    switch (type) {
    case SystemBody::BROWN_DWARF:
        return Lang::BROWN_DWARF;
    case SystemBody::WHITE_DWARF:
        return Lang::WHITE_DWARF;
    case SystemBody::STAR_M:
        return Lang::STAR_M;
    case SystemBody::STAR_K:
        return Lang::STAR_K;
    case SystemBody::STAR_G:
        return Lang::STAR_G;
    case SystemBody::STAR_F:
        return Lang::STAR_F;
    case SystemBody::STAR_A:
        return Lang::STAR_A;
    case SystemBody::STAR_B:
        return Lang::STAR_B;
    case SystemBody::STAR_O:
        return Lang::STAR_O;
    case SystemBody::STAR_M_GIANT:
        return Lang::STAR_M_GIANT;
    case SystemBody::STAR_K_GIANT:
        return Lang::STAR_K_GIANT;
    case SystemBody::STAR_G_GIANT:
        return Lang::STAR_G_GIANT;
    case SystemBody::STAR_F_GIANT:
    case SystemBody::STAR_A_GIANT:
        return Lang::STAR_AF_GIANT;
    case SystemBody::STAR_B_GIANT:
        return Lang::STAR_B_GIANT;
    case SystemBody::STAR_O_GIANT:
        return Lang::STAR_O_GIANT;
    case SystemBody::STAR_M_SUPER_GIANT:
        return Lang::STAR_M_SUPER_GIANT;
    case SystemBody::STAR_K_SUPER_GIANT:
        return Lang::STAR_K_SUPER_GIANT;
    case SystemBody::STAR_G_SUPER_GIANT:
        return Lang::STAR_G_SUPER_GIANT;
    case SystemBody::STAR_F_SUPER_GIANT:
    case SystemBody::STAR_A_SUPER_GIANT:
        return Lang::STAR_AF_SUPER_GIANT;
    case SystemBody::STAR_B_SUPER_GIANT:
        return Lang::STAR_B_SUPER_GIANT;
    case SystemBody::STAR_O_SUPER_GIANT:
        return Lang::STAR_O_SUPER_GIANT;
    case SystemBody::STAR_M_HYPER_GIANT:
        return Lang::STAR_M_HYPER_GIANT;
    case SystemBody::STAR_K_HYPER_GIANT:
        return Lang::STAR_K_HYPER_GIANT;
    case SystemBody::STAR_G_HYPER_GIANT:
        return Lang::STAR_G_HYPER_GIANT;
    case SystemBody::STAR_F_HYPER_GIANT:
    case SystemBody::STAR_A_HYPER_GIANT:
        return Lang::STAR_AF_HYPER_GIANT;
    case SystemBody::STAR_B_HYPER_GIANT:
        return Lang::STAR_B_HYPER_GIANT;
    case SystemBody::STAR_O_HYPER_GIANT:
        return Lang::STAR_O_HYPER_GIANT;
    case SystemBody::STAR_M_WF:
        return Lang::STAR_M_WF;
    case SystemBody::STAR_B_WF:
        return Lang::STAR_B_WF;
    case SystemBody::STAR_O_WF:
        return Lang::STAR_O_WF;
    case SystemBody::STAR_S_BH:
        return Lang::STAR_S_BH;
    case SystemBody::STAR_IM_BH:
        return Lang::STAR_IM_BH;
    case SystemBody::STAR_SM_BH:
        return Lang::STAR_SM_BH;
    default:
        return nullptr;
    }
}

// Two wordings of the same atmosphere: `plain` follows an adjective, `withArticle` is used when
// there is none.
struct Gas {
    const char* withArticle;
    const char* plain;
};

// Reads atmosOxidizing as a scale cut into bands, each including its upper limit. The tests must
// stay in rising order, since each relies on the ones before having failed: 0.5 fails up to 3/10
// and lands in the H band, while anything above 0.95 is O2.
Gas GasOf(fixed x) {
    if (x <= fixed(1, 10))
        return {Lang::A_N_ATMOSPHERE, Lang::N_ATMOSPHERE};
    if (x <= fixed(15, 100))
        return {Lang::A_S_ATMOSPHERE, Lang::S_ATMOSPHERE};
    if (x <= fixed(2, 10))
        return {Lang::AN_AR_ATMOSPHERE, Lang::AR_ATMOSPHERE};
    if (x <= fixed(3, 10))
        return {Lang::A_HE_ATMOSPHERE, Lang::HE_ATMOSPHERE};
    if (x <= fixed(55, 100))
        return {Lang::A_H_ATMOSPHERE, Lang::H_ATMOSPHERE};
    if (x <= fixed(65, 100))
        return {Lang::A_CH4_ATMOSPHERE, Lang::CH4_ATMOSPHERE};
    if (x <= fixed(7, 10))
        return {Lang::A_CO_ATMOSPHERE, Lang::CO_ATMOSPHERE};
    if (x <= fixed(95, 100))
        return {Lang::A_CO2_ATMOSPHERE, Lang::CO2_ATMOSPHERE};
    return {Lang::AN_O2_ATMOSPHERE, Lang::O2_ATMOSPHERE};
}

// The cast matters because toupper is undefined for negative values, which a plain char can hold
// for bytes outside ASCII. Only the first byte is changed.
std::string Capitalised(std::string s) {
    if (!s.empty())
        s[0] = char(std::toupper(static_cast<unsigned char>(s[0])));
    return s;
}
} // namespace

// Builds the sentence for a terrestrial planet in order: size, volcanism, kind of surface,
// atmosphere, life. The pieces are joined with nothing between them, so spaces and commas have to
// come from the language strings. Other types return a finished text early, without passing
// through Capitalised.
std::string SystemBody::GetAstroDescription() const {
    if (const char* star = StarDescription(type))
        return star;
    switch (type) {
    case PLANET_GAS_GIANT:
        // Mass is in Earth units and the limits are exclusive: Jupiter, at about 318, is large,
        // while exactly 300 would be medium.
        if (mass > fixed::FromInt(800))
            return Lang::VERY_LARGE_GAS_GIANT;
        if (mass > fixed::FromInt(300))
            return Lang::LARGE_GAS_GIANT;
        if (mass > fixed::FromInt(80))
            return Lang::MEDIUM_GAS_GIANT;
        return Lang::SMALL_GAS_GIANT;
    case STARPORT_ORBITAL:
        return Lang::ORBITAL_STARPORT;
    case STARPORT_SURFACE:
        return Lang::STARPORT;
    case PLANET_ASTEROID:
    case PLANET_TERRESTRIAL:
        break;
    // Gravity points end up here, as does any type that neither switch names.
    default:
        Log::InfoPrintf("Warning: Invalid Astro Body Description found.\n");
        return Lang::UNKNOWN;
    }

    // Only a terrestrial planet or gas giant as parent makes a moon; a body that circles a star, a
    // gravity point or an asteroid is not one. The root of the tree has no parent, hence the null
    // test.
    const bool moon = parent && (parent->type == PLANET_TERRESTRIAL || parent->type == PLANET_GAS_GIANT);
    if (type == PLANET_ASTEROID)
        return moon ? std::string(Lang::TINY) + Lang::ROCKY_MOON : std::string(Lang::ASTEROID);

    std::string s;
    bool dwarf = false;
    // Falling limits in Earth masses. Mars, at about 0.107, is small; Pluto, at about 0.002,
    // passes all four limits and is a dwarf. At 1/12000 or less a body is called an asteroid, and
    // the rest of the sentence is dropped. Moons are exempt from both and become tiny instead, so
    // `dwarf` and `moon` are never true together.
    if (mass > fixed::FromInt(2))
        s = Lang::MASSIVE;
    else if (mass > fixed(3, 2))
        s = Lang::LARGE;
    else if (mass > fixed(1, 2))
        s = Lang::MEDIUM;
    else if (mass > fixed(12, 1000))
        s = Lang::SMALL;
    else if (mass <= fixed(1, 12000) && !moon)
        return Lang::ASTEROID;
    else if (moon)
        s = Lang::TINY;
    else
        dwarf = true;

    // Only a dwarf arrives with an empty text, and it takes the wording without the leading comma.
    if (volcanicity > fixed(7, 10))
        s += s.empty() ? Lang::HIGHLY_VOLCANIC : Lang::COMMA_HIGHLY_VOLCANIC;

    const fixed L = volatileLiquid, I = volatileIces;
    const int T = averageTemp;
    // Has no starting value, so every branch below must set it before it is appended.
    const char* kind;
    if (L + I <= fixed(8, 10)) {
        if (L <= fixed(4, 10)) {
            if (L > fixed(2, 10))
                kind = moon    ? Lang::ROCKY_MOON_CONTAINING_SOME_LIQUIDS
                       : dwarf ? Lang::DWARF_PLANET_CONTAINING_SOME_LIQUIDS
                               : Lang::ROCKY_PLANET_CONTAINING_COME_LIQUIDS;
            else
                kind = moon ? Lang::ROCKY_MOON : dwarf ? Lang::DWARF_PLANET_TERRESTRIAL : Lang::ROCKY_PLANET;
        } else if (moon) {
            kind = T > 273 ? Lang::MOON_CONTAINING_LIQUID_WATER : Lang::MOON_WITH_SOME_ICE;
        } else {
            kind = T > 273 ? Lang::PLANET_CONTAINING_LIQUID_WATER : Lang::PLANET_WITH_SOME_ICE;
        }
    } else if (L < I) {
        if (moon)
            kind = T < 273 ? Lang::ICE_MOON : Lang::ROCKY_MOON;
        else if (dwarf)
            kind = T < 273 ? Lang::ICE_DWARF_PLANET : Lang::DWARF_PLANET_TERRESTRIAL;
        else
            kind = T < 273 ? Lang::ICE_WORLD : Lang::ROCKY_PLANET;
    } else {
        if (moon)
            kind = T < 273 ? Lang::ICE_MOON : Lang::OCEANICMOON;
        else if (dwarf)
            kind = T < 273 ? Lang::DWARF_PLANET_MOSTLY_COVERED_IN_ICE
                           : Lang::DWARF_PLANET_CONTAINING_LIQUID_WATER;
        else
            kind = T < 273 ? Lang::ICE_WORLD : Lang::OCEANICWORLD;
    }
    s += kind;

    const fixed D = atmosDensity;
    // Below 0.01 the air is not worth naming, and its gas is left out too.
    if (D < fixed(1, 100)) {
        s += Lang::WITH_NO_SIGNIFICANT_ATMOSPHERE;
    } else {
        // Stays null for densities from 0.2 up to 2, the ordinary range that includes an
        // Earth-like 1; the gas then brings its own article. The test for 20 must come before the
        // one for 2, or very dense air would be called thick.
        const char* adjective = nullptr;
        if (D < fixed(1, 10))
            adjective = Lang::TENUOUS;
        else if (D < fixed(2, 10))
            adjective = Lang::THIN;
        else if (D >= fixed::FromInt(20))
            adjective = Lang::VERY_DENSE;
        else if (D >= fixed::FromInt(2))
            adjective = Lang::THICK;
        const Gas gas = GasOf(atmosOxidizing);
        s += Lang::WITH;
        if (adjective) {
            s += adjective;
            s += gas.plain;
        } else {
            s += gas.withArticle;
        }
    }

    // Any life above zero, however little, counts as microbial. Only the lifeless case adds a full
    // stop here, so the other texts have to end the sentence themselves.
    if (life > fixed(1, 2))
        s += Lang::AND_HIGHLY_COMPLEX_ECOSYSTEM;
    else if (life > fixed(1, 10))
        s += Lang::AND_INDIGENOUS_PLANT_LIFE;
    else if (life.v > 0)
        s += Lang::AND_INDIGENOUS_MICROBIAL_LIFE;
    else
        s += ".";
    // Needed because the sentence may start with any of several pieces: a size, the volcanism or,
    // for a calm dwarf, the surface.
    return Capitalised(s);
}

// The result points to a string literal, so the caller must not free it. It is null for a type
// without an icon, which includes gravity points and surface starports. Some neighbouring star
// classes share a picture.
const char* SystemBody::IconFile() const {
    switch (type) {
    case BROWN_DWARF:
        return "icons/object_brown_dwarf.png";
    case WHITE_DWARF:
        return "icons/object_white_dwarf.png";
    case STAR_M:
        return "icons/object_star_m.png";
    case STAR_K:
        return "icons/object_star_k.png";
    case STAR_G:
        return "icons/object_star_g.png";
    case STAR_F:
        return "icons/object_star_f.png";
    case STAR_A:
        return "icons/object_star_a.png";
    case STAR_B:
    case STAR_O:
        return "icons/object_star_b.png";
    case STAR_M_GIANT:
        return "icons/object_star_m_giant.png";
    case STAR_K_GIANT:
        return "icons/object_star_k_giant.png";
    case STAR_G_GIANT:
        return "icons/object_star_g_giant.png";
    case STAR_F_GIANT:
        return "icons/object_star_f_giant.png";
    case STAR_A_GIANT:
        return "icons/object_star_a_giant.png";
    case STAR_B_GIANT:
        return "icons/object_star_b_giant.png";
    case STAR_O_GIANT:
        return "icons/object_star_o.png";
    case STAR_M_SUPER_GIANT:
        return "icons/object_star_m_super_giant.png";
    case STAR_K_SUPER_GIANT:
        return "icons/object_star_k_super_giant.png";
    case STAR_G_SUPER_GIANT:
    case STAR_F_SUPER_GIANT:
        return "icons/object_star_g_super_giant.png";
    case STAR_A_SUPER_GIANT:
        return "icons/object_star_a_super_giant.png";
    case STAR_B_SUPER_GIANT:
    case STAR_O_SUPER_GIANT:
        return "icons/object_star_b_super_giant.png";
    case STAR_M_HYPER_GIANT:
        return "icons/object_star_m_hyper_giant.png";
    case STAR_K_HYPER_GIANT:
        return "icons/object_star_k_hyper_giant.png";
    case STAR_G_HYPER_GIANT:
        return "icons/object_star_g_hyper_giant.png";
    case STAR_F_HYPER_GIANT:
        return "icons/object_star_f_hyper_giant.png";
    case STAR_A_HYPER_GIANT:
        return "icons/object_star_a_hyper_giant.png";
    case STAR_B_HYPER_GIANT:
    case STAR_O_HYPER_GIANT:
        return "icons/object_star_b_hyper_giant.png";
    case STAR_M_WF:
        return "icons/object_star_m_wf.png";
    case STAR_B_WF:
        return "icons/object_star_b_wf.png";
    case STAR_O_WF:
        return "icons/object_star_o_wf.png";
    case STAR_S_BH:
        return "icons/object_star_bh.png";
    case STAR_IM_BH:
    case STAR_SM_BH:
        return "icons/object_star_smbh.png";
    case PLANET_GAS_GIANT: {
        // Above 1000 K each size has a hot variant. The size limits of 300 and 80 match the
        // description's, but there is no picture for its largest class, so a mass of 900 uses the
        // large one.
        const bool hot = averageTemp > 1000;
        if (mass > fixed::FromInt(300))
            return hot ? "icons/object_planet_large_gas_giant_hot.png"
                       : "icons/object_planet_large_gas_giant.png";
        if (mass > fixed::FromInt(80))
            return hot ? "icons/object_planet_medium_gas_giant_hot.png"
                       : "icons/object_planet_medium_gas_giant.png";
        return hot ? "icons/object_planet_small_gas_giant_hot.png"
                   : "icons/object_planet_small_gas_giant.png";
    }
    case PLANET_ASTEROID:
        return "icons/object_planet_asteroid.png";
    case PLANET_TERRESTRIAL:
        break;
    case STARPORT_ORBITAL:
        return "icons/object_orbital_starport.png";
    default:
        Log::InfoPrintf("Warning: Invalid body icon.\n");
        return nullptr;
    }

    const fixed L = volatileLiquid, I = volatileIces, D = atmosDensity, X = atmosOxidizing, F = life;
    const int T = averageTemp;
    // Comes before the tests for life, so a world covered in liquid shows water or ice even when
    // it is full of life.
    if (L > fixed(7, 10))
        return T > 250 ? "icons/object_planet_water.png" : "icons/object_planet_ice.png";
    // Each step asks for both life and air, and a body short of air slides down to a later one.
    // With F at 0.95 and D at 0.35 the first four steps fail on air, and the fifth, which needs
    // 0.5 and 0.3, gives life4. The numbers in the file names do not follow the order of the
    // steps.
    if (F > fixed(9, 10) && D > fixed(6, 10))
        return "icons/object_planet_life.png";
    if (F > fixed(8, 10) && D > fixed(1, 2))
        return "icons/object_planet_life6.png";
    if (F > fixed(7, 10) && D > fixed(45, 100))
        return "icons/object_planet_life7.png";
    if (F > fixed(6, 10) && D > fixed(4, 10))
        return "icons/object_planet_life8.png";
    if (F > fixed(1, 2) && D > fixed(3, 10))
        return "icons/object_planet_life4.png";
    if (F > fixed(4, 10) && D > fixed(2, 10))
        return "icons/object_planet_life5.png";
    // Takes whatever life above 0.1 is left, so the tests further down see only nearly lifeless
    // bodies.
    if (F > fixed(1, 10))
        return D > fixed(2, 10) ? "icons/object_planet_life2.png" : "icons/object_planet_life3.png";
    // Small bodies are settled by mass alone; from here on their air, ice and temperature no
    // longer count.
    if (mass < fixed(1, 100))
        return "icons/object_planet_dwarf.png";
    if (mass < fixed(1, 10))
        return "icons/object_planet_small.png";
    // Dry planets with air leave here, so the methane and CO2 pictures below are reached only with
    // liquids of at least 0.1.
    if (L < fixed(1, 10) && D > fixed(2, 10))
        return "icons/object_planet_desert.png";
    // When ice outweighs liquid and it is 250 K or warmer, neither return applies and the planet
    // goes on to be judged by its air.
    if (L + I > fixed(6, 10)) {
        if (I <= L)
            return T > 250 ? "icons/object_planet_water.png" : "icons/object_planet_ice.png";
        if (T < 250)
            return "icons/object_planet_ice.png";
    }
    // Thick air is sorted first by atmosOxidizing and then by temperature, hottest first. With X
    // at 0.7, T at 280 and L at 0.35 the result is co2_4; with L at 0.3 or less it would be co2_3.
    if (D > fixed(1, 2)) {
        if (X < fixed(1, 2)) {
            if (T > 300)
                return "icons/object_planet_methane3.png";
            if (T > 250)
                return "icons/object_planet_methane2.png";
            return "icons/object_planet_methane.png";
        }
        if (T > 300)
            return "icons/object_planet_co2_2.png";
        if (T > 250)
            return L > fixed(3, 10) ? "icons/object_planet_co2_4.png" : "icons/object_planet_co2_3.png";
        return "icons/object_planet_co2.png";
    }
    // Some liquid under almost no air is drawn as ice at any temperature.
    if (L > fixed(1, 10) && D < fixed(1, 10))
        return "icons/object_planet_ice.png";
    // The last resort: a planet that matched nothing above gets the small planet's picture unless
    // it is strongly volcanic.
    return volcanicity > fixed(7, 10) ? "icons/object_planet_volcanic.png" : "icons/object_planet_small.png";
}
