/*
 * Prints a star system and its body tree as indented text. StarSystem::Dump writes the system's
 * own facts, then hands the root body to SystemBody::Dump, which calls itself for each child. The
 * caller supplies the open file and the prefix, and the prefix gains a tab at each level down.
 * Both methods return the result of their last fprintf, the one for the closing brace, since
 * earlier results are overwritten.
 */
#include "core/EnumStrings.h"
#include "galaxy/Economy.h"
#include "galaxy/Faction.h"
#include "galaxy/StarSystem.h"

#include <string>

namespace {
// Prefix buffers of the dump hold at most 31 characters.
constexpr size_t MAX_PREFIX = 31;

// Past the limit the added tab is cut off again, so very deep bodies all print at the same indent.
std::string ChildPrefix(const char* prefix) {
    std::string p = std::string(prefix) + "\t";
    if (p.size() > MAX_PREFIX)
        p.resize(MAX_PREFIX);
    return p;
}

// The name of an enum value, or a visible placeholder for a value without one.
const char* EnumName(const char* enumName, int value) {
    // The lookup can give null, and passing null to %s is undefined, so callers get printable text
    // whatever the value.
    const char* name = EnumStrings::GetString(enumName, value);
    return name ? name : "<unknown>";
}

} // namespace

int SystemBody::Dump(FILE* file, const char* prefix) const {
    const char* P = prefix;
    int r = fprintf(file, "%sSystemBody(%d,%d,%d,%u,%u) : %s/%s %s{\n", P, path.sectorX, path.sectorY,
                    path.sectorZ, path.systemIndex, path.bodyIndex, EnumName("BodySuperType", GetSuperType()),
                    EnumName("BodyType", type), isCustom ? "CUSTOM " : "");
    r = fprintf(file, "%s\t\"%s\"\n", P, name.c_str());
    r = fprintf(file, "%s\tmass %.6f\n", P, mass.AsDouble());
    r = fprintf(file, "%s\torbit a=%.6f, e=%.6f, phase=%.6f\n", P, orbit.GetSemiMajorAxis(),
                orbit.GetEccentricity(), orbit.GetMeanAnomalyAtStart());
    // Prints the body's stored elements below those of the orbit object, so the two can be
    // compared. The scales of a differ: the Lua export divides the orbit object's value by
    // SystemBody::AU.
    r = fprintf(file, "%s\torbit a=%.6f, e=%.6f, orbMin=%.6f, orbMax=%.6f\n", P, semiMajorAxis.AsDouble(),
                eccentricity.AsDouble(), orbMin.AsDouble(), orbMax.AsDouble());
    r = fprintf(file, "%s\t\toffset=%.6f, phase=%.6f, inclination=%.6f, argument=%.6f\n", P,
                orbitalOffset.AsDouble(), orbitalPhase.AsDouble(), inclination.AsDouble(),
                argOfPeriapsis.AsDouble());
    // For a gravity point only name, mass and orbit are printed; its children still follow,
    // because the loop over them stands outside this block.
    if (type != GRAVPOINT) {
        r = fprintf(file, "%s\tseed %u\n", P, seed);
        r = fprintf(file, "%s\tradius %.6f, aspect %.6f\n", P, radius.AsDouble(), aspectRatio.AsDouble());
        r = fprintf(file, "%s\taxial tilt %.6f, period %.6f, phase %.6f\n", P, axialTilt.AsDouble(),
                    rotationPeriod.AsDouble(), rotationPhase.AsDouble());
        r = fprintf(file, "%s\ttemperature %d\n", P, averageTemp);
        // Fractions are shown as percentages, so 0.25 prints as 25.00. atmosDensity appears twice:
        // as a percentage under gas and unscaled in the atmosphere line.
        r = fprintf(file, "%s\tmetalicity %.2f, volcanicity %.2f\n", P, metallicity.AsDouble() * 100,
                    volcanicity.AsDouble() * 100);
        r = fprintf(file, "%s\tvolatiles gas=%.2f, liquid=%.2f, ice=%.2f\n", P, atmosDensity.AsDouble() * 100,
                    volatileLiquid.AsDouble() * 100, volatileIces.AsDouble() * 100);
        r = fprintf(file, "%s\tlife %.2f\n", P, life.AsDouble() * 100);
        r = fprintf(file, "%s\tatmosphere oxidizing=%.2f, color=(%hhu,%hhu,%hhu,%hhu), density=%.6f\n", P,
                    atmosOxidizing.AsDouble() * 100, atmosColor.r, atmosColor.g, atmosColor.b, atmosColor.a,
                    atmosDensity.AsDouble());
        r = fprintf(file, "%s\trings minRadius=%.2f, maxRadius=%.2f, color=(%hhu,%hhu,%hhu,%hhu)\n", P,
                    ringsMinRadius.AsDouble() * 100, ringsMaxRadius.AsDouble() * 100, ringsBaseColor.r,
                    ringsBaseColor.g, ringsBaseColor.b, ringsBaseColor.a);
        // Population is held in billions: a stored 0.5 prints as 500000000.
        r = fprintf(file, "%s\thuman activity %.2f, population %.0f, agricultural %.2f\n", P,
                    humanActivity.AsDouble() * 100, population.AsDouble() * 1e9,
                    agricultural.AsDouble() * 100);
        if (!heightMapFilename.empty())
            r = fprintf(file, "%s\theightmap \"%s\", fractal %u\n", P, heightMapFilename.c_str(),
                        heightMapFractal);
    }
    // Kept in a named string because each child receives a pointer into it, which must stay valid
    // for the whole loop.
    const std::string childPrefix = ChildPrefix(P);
    for (const SystemBody* child : children)
        r = child->Dump(file, childPrefix.c_str());
    r = fprintf(file, "%s}\n", P);
    return r;
}

int StarSystem::Dump(FILE* file, const char* prefix, bool headerOnly) const {
    const char* P = prefix;
    int r;
    // The flag swaps only the opening section; totals, trade levels and the body tree follow in
    // both cases. Each branch opens one brace, which the last line of the method closes.
    if (headerOnly) {
        r = fprintf(file, "%sStarSystem {%s\n", P,
                    hasCustomBodies ? " CUSTOM-ONLY"
                    : isCustom      ? " CUSTOM"
                                    : "");
    } else {
        r = fprintf(file, "%sStarSystem(%d,%d,%d,%u) {\n", P, path.sectorX, path.sectorY, path.sectorZ,
                    path.systemIndex);
        r = fprintf(file, "%s\t\"%s\"\n", P, name.c_str());
        r = fprintf(file, "%s\t%sEXPLORED%s\n", P, explored == eUNEXPLORED ? "UN" : "",
                    hasCustomBodies ? ", CUSTOM-ONLY"
                    : isCustom      ? ", CUSTOM"
                                    : "");
        if (faction)
            r = fprintf(file, "%s\tfaction %s%s%s\n", P, "\"", faction->name.c_str(), "\"");
        else
            r = fprintf(file, "%s\tfaction %s%s%s\n", P, "NONE", "", "");
        r = fprintf(file, "%s\tseed %u\n", P, seed);
        r = fprintf(file, "%s\t%u stars%s\n", P, numStars, numStars ? " {" : "");
        // Stops at the shorter of the recorded count and the actual list, so a count of 3 with 2
        // stars prints two lines.
        for (size_t i = 0; i < numStars && i < stars.size(); i++)
            r = fprintf(file, "%s\t\t%s\n", P, EnumName("BodyType", stars[i]->type));
        if (numStars)
            r = fprintf(file, "%s\t}\n", P);
    }
    r = fprintf(file, "%s\t%zu bodies, %zu spaceports \n", P, bodies.size(), spaceStations.size());
    r = fprintf(file, "%s\tpopulation %.0f\n", P, totalPop.AsDouble() * 1e9);
    r = fprintf(file, "%s\tgovernment %s/%s, lawlessness %.2f\n", P, Polit::GovernmentDescOf(polit),
                Polit::EconomyNameOf(polit), polit.lawlessness.AsDouble() * 100);
    // Type 0 stands for no economy and is answered here without a lookup.
    r = fprintf(file, "%s\teconomy type %s\n", P,
                econType == 0 ? "NONE" : Economy::GetEconomyById(uint32_t(econType)).name);
    r = fprintf(file, "%s\thumanProx %.2f\n", P, humanProx.AsDouble() * 100);
    r = fprintf(file, "%s\tmetallicity %.2f, industrial %.2f, agricultural %.2f\n", P,
                metallicity.AsDouble() * 100, industrial.AsDouble() * 100, agricultural.AsDouble() * 100);
    r = fprintf(file, "%s\ttrade levels {\n", P);
    // Walks the known commodities, not tradeLevel; a commodity whose id lies past the end of
    // tradeLevel prints 0.
    for (const auto& commodity : Economy::GetCommodities())
        r = fprintf(file, "%s\t\t%s = %d\n", P, commodity.name,
                    commodity.id < tradeLevel.size() ? tradeLevel[commodity.id] : 0);
    r = fprintf(file, "%s\t}\n", P);
    if (rootBody)
        r = rootBody->Dump(file, ChildPrefix(P).c_str());
    r = fprintf(file, "%s}\n", P);
    return r;
}
