// Which generator a body gets. The choices, the fixed-point thresholds and
// the one random draw are a contract: the same body must always get the same
// surface, in every save and on every machine.
#include "core/Log.h"
#include "galaxy/SystemBody.h"
#include "terrain/TerrainFractal.h"

#include <iterator>

namespace {

using Maker = Terrain* (*)(const SystemBody*);

// Each height and colour pair becomes a plain function of its own, whose address fits Maker and
// can sit in a constant table.
template <typename H, typename C>
Terrain* Make(const SystemBody* body) {
    // The object is not kept here; ownership passes out through InstanceTerrain to its caller.
    return new TerrainGenerator<H, C>(body);
}

// N is deduced from the array, so a list's length matters as much as its order. For e = 17 a list
// of 8 gives entry 1, a list of 12 entry 5 and a list of 13 entry 4: adding or removing one entry
// changes the surface of most bodies that use the list.
template <size_t N>
Terrain* Pick(const Maker (&list)[N], uint32_t e, const SystemBody* body) {
    return list[e % N](body);
}

// The height lists of the terrestrial rules, joined with one colour class.
template <typename C>
struct Lists {
    // Eight shapes, without the desert and barren ones. The order is not that of the good list:
    // entry 3 is ridged mountains here and normal hills there.
    static constexpr Maker earthLike[] = {
        Make<TerrainHeightHillsRidged, C>,      Make<TerrainHeightHillsRivers, C>,
        Make<TerrainHeightHillsDunes, C>,       Make<TerrainHeightMountainsRidged, C>,
        Make<TerrainHeightMountainsNormal, C>,  Make<TerrainHeightMountainsRivers, C>,
        Make<TerrainHeightMountainsVolcano, C>, Make<TerrainHeightMountainsRiversVolcano, C>,
    };
    static constexpr Maker good[] = {
        Make<TerrainHeightHillsRidged, C>,      Make<TerrainHeightHillsRivers, C>,
        Make<TerrainHeightHillsDunes, C>,       Make<TerrainHeightHillsNormal, C>,
        Make<TerrainHeightMountainsNormal, C>,  Make<TerrainHeightMountainsRidged, C>,
        Make<TerrainHeightMountainsVolcano, C>, Make<TerrainHeightMountainsRiversVolcano, C>,
        Make<TerrainHeightMountainsRivers, C>,  Make<TerrainHeightRuggedDesert, C>,
        Make<TerrainHeightBarrenRock, C>,       Make<TerrainHeightBarrenRock2, C>,
    };
    // The twelve entries of good in the same order plus BarrenRock3. The extra entry still shifts
    // the draw: e = 12 gives entry 0 in good and entry 12 here. The list also serves warm bodies
    // with the TFPoor colours, not just frozen ones.
    static constexpr Maker cold[] = {
        Make<TerrainHeightHillsRidged, C>,      Make<TerrainHeightHillsRivers, C>,
        Make<TerrainHeightHillsDunes, C>,       Make<TerrainHeightHillsNormal, C>,
        Make<TerrainHeightMountainsNormal, C>,  Make<TerrainHeightMountainsRidged, C>,
        Make<TerrainHeightMountainsVolcano, C>, Make<TerrainHeightMountainsRiversVolcano, C>,
        Make<TerrainHeightMountainsRivers, C>,  Make<TerrainHeightRuggedDesert, C>,
        Make<TerrainHeightBarrenRock, C>,       Make<TerrainHeightBarrenRock2, C>,
        Make<TerrainHeightBarrenRock3, C>,
    };
    // The eight entries of earthLike in the same order, followed by two barren ones, so the
    // modulus is 10 instead of 8.
    static constexpr Maker earthLikeCold[] = {
        Make<TerrainHeightHillsRidged, C>,      Make<TerrainHeightHillsRivers, C>,
        Make<TerrainHeightHillsDunes, C>,       Make<TerrainHeightMountainsRidged, C>,
        Make<TerrainHeightMountainsNormal, C>,  Make<TerrainHeightMountainsRivers, C>,
        Make<TerrainHeightMountainsVolcano, C>, Make<TerrainHeightMountainsRiversVolcano, C>,
        Make<TerrainHeightBarrenRock, C>,       Make<TerrainHeightBarrenRock2, C>,
    };
};

// The rules are tried from top to bottom and the first match wins, so each one relies on those
// above it having failed; moving a rule changes which bodies it catches. The comparisons are
// strict: life of exactly 0.7 misses the first rule and can still match the second.
Terrain* Terrestrial(const SystemBody* body, uint32_t e) {
    const fixed L = body->life, A = body->atmosDensity, V = body->volatileLiquid;
    const fixed I = body->volatileIces, C = body->volcanicity;
    const int32_t T = body->averageTemp;
    // Thresholds are built from integer ratios, so no floating-point rounding can move a body
    // across a rule on some machine.
    auto tenths = [](int n) { return fixed(n, 10); };

    if (L > tenths(7) && A > tenths(2)) {
        if (T > 240)
            return Pick(Lists<TerrainColorEarthLike>::earthLike, e, body);
        return Pick(Lists<TerrainColorDesert>::earthLikeCold, e, body);
    }
    if (A > tenths(2) && L > tenths(4)) {
        if (T > 240)
            return Pick(Lists<TerrainColorTFGood>::good, e, body);
        return Pick(Lists<TerrainColorIce>::cold, e, body);
    }
    // This also catches rich life under thin air: life 0.9 with atmosphere 0.15 fails both rules
    // above on air alone and lands here.
    if (A > tenths(1) && L > tenths(1)) {
        if (T > 240)
            return Pick(Lists<TerrainColorTFPoor>::cold, e, body);
        return Pick(Lists<TerrainColorIce>::cold, e, body);
    }
    // Air above 0.2 that got past the previous rule means life is at most 0.1, so these are dry
    // bodies with almost no life.
    if (V < tenths(1) && A > tenths(2)) {
        using C_ = TerrainColorDesert;
        static constexpr Maker list[] = {
            Make<TerrainHeightHillsDunes, C_>,       Make<TerrainHeightWaterSolid, C_>,
            Make<TerrainHeightRuggedDesert, C_>,     Make<TerrainHeightRuggedLava, C_>,
            Make<TerrainHeightMountainsVolcano, C_>, Make<TerrainHeightMountainsRiversVolcano, C_>,
            Make<TerrainHeightBarrenRock, C_>,       Make<TerrainHeightBarrenRock2, C_>,
        };
        return Pick(list, e, body);
    }
    // The limit is 250 here, not the 240 of the rules above. Life is not tested, so an icy body
    // with life but air of at most 0.1 ends here too.
    if (I > tenths(8) && T < 250) {
        using C_ = TerrainColorIce;
        static constexpr Maker list[] = {
            Make<TerrainHeightHillsDunes, C_>,        Make<TerrainHeightHillsCraters, C_>,
            Make<TerrainHeightMountainsCraters, C_>,  Make<TerrainHeightWaterSolid, C_>,
            Make<TerrainHeightWaterSolidCanyons, C_>, Make<TerrainHeightRuggedDesert, C_>,
            Make<TerrainHeightBarrenRock, C_>,        Make<TerrainHeightBarrenRock2, C_>,
            Make<TerrainHeightBarrenRock3, C_>,
        };
        return Pick(list, e, body);
    }
    // The shape is fixed and e goes unused; life alone picks the colours. The higher life limit
    // has to be tested first, since life 0.6 would pass the 0.2 test as well.
    if (C > tenths(7)) {
        if (L > tenths(5))
            return Make<TerrainHeightRuggedLava, TerrainColorTFGood>(body);
        if (L > tenths(2))
            return Make<TerrainHeightRuggedLava, TerrainColorTFPoor>(body);
        return Make<TerrainHeightRuggedLava, TerrainColorVolcanic>(body);
    }
    // Life above 0.1 can only get this far with air of at most 0.1; anything denser was taken by
    // the third rule.
    if (L > tenths(1)) {
        using P = TerrainColorTFPoor;
        using Ic = TerrainColorIce;
        // The three barren shapes take ice colours and the other eleven TFPoor ones. That mix is
        // why the list is written out: Lists joins all its shapes with a single colour class.
        static constexpr Maker list[] = {
            Make<TerrainHeightHillsDunes, P>,
            Make<TerrainHeightHillsRidged, P>,
            Make<TerrainHeightHillsRivers, P>,
            Make<TerrainHeightMountainsNormal, P>,
            Make<TerrainHeightMountainsRidged, P>,
            Make<TerrainHeightMountainsVolcano, P>,
            Make<TerrainHeightMountainsRiversVolcano, P>,
            Make<TerrainHeightMountainsRivers, P>,
            Make<TerrainHeightWaterSolid, P>,
            Make<TerrainHeightRuggedLava, P>,
            Make<TerrainHeightRuggedDesert, P>,
            Make<TerrainHeightBarrenRock, Ic>,
            Make<TerrainHeightBarrenRock2, Ic>,
            Make<TerrainHeightBarrenRock3, Ic>,
        };
        return Pick(list, e, body);
    }
    using R = TerrainColorRock;
    // From here on life is at most 0.1, and air decides: above 0.1 no cratered shape is offered,
    // below it two of the three are.
    if (A > tenths(1)) {
        static constexpr Maker list[] = {
            Make<TerrainHeightHillsNormal, R>,  Make<TerrainHeightMountainsNormal, R>,
            Make<TerrainHeightRuggedDesert, R>, Make<TerrainHeightBarrenRock, R>,
            Make<TerrainHeightBarrenRock2, R>,  Make<TerrainHeightBarrenRock3, R>,
        };
        return Pick(list, e, body);
    }
    // The catch-all for bodies with hardly any air or life; it has no condition, so every
    // terrestrial body gets a generator.
    static constexpr Maker list[] = {
        Make<TerrainHeightHillsCraters2, R>,
        Make<TerrainHeightMountainsCraters2, R>,
        Make<TerrainHeightBarrenRock3, R>,
    };
    return Pick(list, e, body);
}

} // namespace

// A height map takes precedence over the body type and is settled before the random draw, so the
// seed has no part in choosing its generator. Other bodies go by type, and only terrestrial ones
// look at their physical properties.
Terrain* Terrain::InstanceTerrain(const SystemBody* body) {
    if (!body->heightMapFilename.empty()) {
        if (body->heightMapFractal == 0)
            return Make<TerrainHeightMapped, TerrainColorEarthLikeHeightmapped>(body);
        if (body->heightMapFractal == 1)
            return Make<TerrainHeightMapped2, TerrainColorRock2>(body);
        Log::FatalPrintf("Error: height map '%s' has unknown type %u\n", body->heightMapFilename,
                         body->heightMapFractal);
    }

    // A fresh generator seeded from the body alone makes e independent of which bodies were built
    // before. It is drawn once, even for types that ignore it.
    const uint32_t e = Random(body->seed).Int32();
    using E = TerrainHeightEllipsoid;
    switch (body->type) {
    case SystemBody::BROWN_DWARF:
        return Make<E, TerrainColorStarBrownDwarf>(body);
    case SystemBody::WHITE_DWARF:
        return Make<E, TerrainColorStarWhiteDwarf>(body);
    case SystemBody::STAR_M:
    case SystemBody::STAR_M_GIANT:
    case SystemBody::STAR_M_SUPER_GIANT:
    case SystemBody::STAR_M_HYPER_GIANT: {
        // Repeated entries act as weights: e % 4 of 0 or 1 gives the M colours, so half of the
        // draws do, with a quarter each for K and G.
        static constexpr Maker list[] = {Make<E, TerrainColorStarM>, Make<E, TerrainColorStarM>,
                                         Make<E, TerrainColorStarK>, Make<E, TerrainColorStarG>};
        return Pick(list, e, body);
    }
    case SystemBody::STAR_K:
    case SystemBody::STAR_K_GIANT:
    case SystemBody::STAR_K_SUPER_GIANT:
    case SystemBody::STAR_K_HYPER_GIANT: {
        // Here K holds two of the four places, with M and G one each.
        static constexpr Maker list[] = {Make<E, TerrainColorStarM>, Make<E, TerrainColorStarK>,
                                         Make<E, TerrainColorStarK>, Make<E, TerrainColorStarG>};
        return Pick(list, e, body);
    }
    case SystemBody::STAR_G:
    case SystemBody::STAR_G_GIANT:
    case SystemBody::STAR_G_SUPER_GIANT:
    case SystemBody::STAR_G_HYPER_GIANT: {
        // An even e gives the white dwarf colours, an odd one the G colours.
        static constexpr Maker list[] = {Make<E, TerrainColorStarWhiteDwarf>, Make<E, TerrainColorStarG>};
        return Pick(list, e, body);
    }
    case SystemBody::STAR_F:
    case SystemBody::STAR_A:
    case SystemBody::STAR_B:
    case SystemBody::STAR_O:
    case SystemBody::STAR_F_GIANT:
    case SystemBody::STAR_A_GIANT:
    case SystemBody::STAR_B_GIANT:
    case SystemBody::STAR_O_GIANT:
    case SystemBody::STAR_F_SUPER_GIANT:
    case SystemBody::STAR_A_SUPER_GIANT:
    case SystemBody::STAR_B_SUPER_GIANT:
    case SystemBody::STAR_O_SUPER_GIANT:
    case SystemBody::STAR_F_HYPER_GIANT:
    case SystemBody::STAR_A_HYPER_GIANT:
    case SystemBody::STAR_O_HYPER_GIANT:
    case SystemBody::STAR_B_WF:
    case SystemBody::STAR_O_WF:
        return Make<E, TerrainColorWhite>(body);
    case SystemBody::STAR_S_BH:
    case SystemBody::STAR_IM_BH:
    case SystemBody::STAR_SM_BH:
        return Make<E, TerrainColorBlack>(body);
    case SystemBody::PLANET_GAS_GIANT: {
        using F = TerrainHeightFlat;
        // The height is flat throughout and only the colours vary. Saturn stands at entries 1 and
        // 6, so it gets two of seven draws; removing the repeat would also change the modulus for
        // the rest.
        static constexpr Maker list[] = {
            Make<F, TerrainColorGGJupiter>, Make<F, TerrainColorGGSaturn>,   Make<F, TerrainColorGGSaturn2>,
            Make<F, TerrainColorGGNeptune>, Make<F, TerrainColorGGNeptune2>, Make<F, TerrainColorGGUranus>,
            Make<F, TerrainColorGGSaturn>,
        };
        return Pick(list, e, body);
    }
    case SystemBody::PLANET_ASTEROID: {
        using A = TerrainColorAsteroid;
        // The four shapes repeat in the same order with other colours, so e % 4 fixes the shape
        // and the half of the list the colours: entries 1 and 5 are both Asteroid2, the second
        // with banded rock.
        static constexpr Maker list[] = {
            Make<TerrainHeightAsteroid, A>,
            Make<TerrainHeightAsteroid2, A>,
            Make<TerrainHeightAsteroid3, A>,
            Make<TerrainHeightAsteroid4, A>,
            Make<TerrainHeightAsteroid, TerrainColorRock>,
            Make<TerrainHeightAsteroid2, TerrainColorBandedRock>,
            Make<TerrainHeightAsteroid3, TerrainColorRock>,
            Make<TerrainHeightAsteroid4, TerrainColorBandedRock>,
        };
        return Pick(list, e, body);
    }
    case SystemBody::PLANET_TERRESTRIAL:
        return Terrestrial(body, e);
    default:
        // Gravity points and starports; also the B hypergiant and the M
        // Wolf-Rayet star, which keep a flat (not ellipsoid) surface.
        return Make<TerrainHeightFlat, TerrainColorWhite>(body);
    }
}
