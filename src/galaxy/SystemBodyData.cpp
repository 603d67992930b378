/*
 * Works out a body's star colour and rings and carries its description to and from JSON. The
 * colour comes from averageTemp alone and the rings from seed, type and the force flag, so equal
 * inputs give equal results. Saving and loading share one set of keys, and loading fills in a
 * fallback for a key that is absent. The star colour is not written out: LoadFromJson works it out
 * again once the temperature has been read. Ring and height map keys are written only for a body
 * that has them.
 */
#include "galaxy/SystemBody.h"

#include "core/EnumStrings.h"
#include "core/FileSystem.h"
#include "core/JsonForms.h"
#include "core/Log.h"
#include "core/Random.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {
// CIE 1931 2-degree colour-matching functions x, y, z from 360 to 830 nm in
// steps of 10 nm (the published table).
constexpr double colourMatching[48][3] = {
    {0.000129900, 0.000003917, 0.000606100}, {0.000414900, 0.000012390, 0.001946000},
    {0.001368000, 0.000039000, 0.006450001}, {0.004243000, 0.000120000, 0.020050010},
    {0.014310000, 0.000396000, 0.067850010}, {0.043510000, 0.001210000, 0.207400000},
    {0.134380000, 0.004000000, 0.645600000}, {0.283900000, 0.011600000, 1.385600000},
    {0.348280000, 0.023000000, 1.747060000}, {0.336200000, 0.038000000, 1.772110000},
    {0.290800000, 0.060000000, 1.669200000}, {0.195360000, 0.090980000, 1.287640000},
    {0.095640000, 0.139020000, 0.812950100}, {0.032010000, 0.208020000, 0.465180000},
    {0.004900000, 0.323000000, 0.272000000}, {0.009300000, 0.503000000, 0.158200000},
    {0.063270000, 0.710000000, 0.078249990}, {0.165500000, 0.862000000, 0.042160000},
    {0.290400000, 0.954000000, 0.020300000}, {0.433449900, 0.994950100, 0.008749999},
    {0.594500000, 0.995000000, 0.003900000}, {0.762100000, 0.952000000, 0.002100000},
    {0.916300000, 0.870000000, 0.001650001}, {1.026300000, 0.757000000, 0.001100000},
    {1.062200000, 0.631000000, 0.000800000}, {1.002600000, 0.503000000, 0.000340000},
    {0.854449900, 0.381000000, 0.000190000}, {0.642400000, 0.265000000, 0.000049999},
    {0.447900000, 0.175000000, 0.000020000}, {0.283500000, 0.107000000, 0.000000000},
    {0.164900000, 0.061000000, 0.000000000}, {0.087400000, 0.032000000, 0.000000000},
    {0.046770000, 0.017000000, 0.000000000}, {0.022700000, 0.008210000, 0.000000000},
    {0.011359160, 0.004102000, 0.000000000}, {0.005790346, 0.002091000, 0.000000000},
    {0.002899327, 0.001047000, 0.000000000}, {0.001439971, 0.000520000, 0.000000000},
    {0.000690079, 0.000249200, 0.000000000}, {0.000332301, 0.000120000, 0.000000000},
    {0.000166150, 0.000060000, 0.000000000}, {0.000083075, 0.000030000, 0.000000000},
    {0.000041509, 0.000014990, 0.000000000}, {0.000020743, 0.000007490, 0.000000000},
    {0.000010357, 0.000003740, 0.000000000}, {0.000005174, 0.000001868, 0.000000000},
    {0.000002581, 0.000000932, 0.000000000}, {0.000001290, 0.000000466, 0.000000000},
};

// Red, green, blue and alpha of the base ring colours. DecideRings picks with % 5, so that number
// has to follow the length of this table. The first two entries are equal, which gives that colour
// two chances in five.
constexpr Color4ub ringPresetColours[5] = {
    {156, 122, 98, 217}, {156, 122, 98, 217}, {181, 173, 174, 217}, {130, 122, 98, 217}, {207, 122, 98, 217},
};

// Takes an int because a preset plus its offset can leave the byte range; a bare cast would wrap
// 260 round to 4, where this gives 255.
uint8_t ClampByte(int v) {
    return uint8_t(std::clamp(v, 0, 255));
}

// Indexing with a new key creates the entry, and a null `out` turns into an object on the first
// write.
void WriteFixed(nlohmann::json& out, const char* key, fixed value) {
    FixedToJson(out[key], value);
}

// The fallback stands in only for an absent key. A key that is present goes to JsonToFixed,
// whatever it holds.
fixed ReadFixed(const nlohmann::json& in, const char* key, fixed fallback = fixed()) {
    const auto it = in.find(key);
    if (it == in.end())
        return fallback;
    fixed value;
    JsonToFixed(*it, value);
    return value;
}

Color4ub ReadColor(const nlohmann::json& in, const char* key, Color4ub fallback) {
    const auto it = in.find(key);
    if (it == in.end())
        return fallback;
    Color4ub c;
    JsonToColor(&c, *it);
    return c;
}
} // namespace

// Sums the light of a black body over the 48 wavelengths of the table, turns it into linear sRGB
// and scales it so that the brightest channel is full. Only the hue survives, not the brightness,
// so constant factors such as the 10 nm step can be left out. Alpha is always 255.
void SystemBodyData::CalcStarColor() {
    double r = 0.0, g = 0.0, b = 0.0;
    const double T = averageTemp;
    // Zero or less would break the division by T below; the sums then stay at zero and the colour
    // comes out black.
    if (T > 0.0) {
        constexpr double twoH = 1.32521403e-33, c = 299792458.0, hc = 1.9864458571489286e-25,
                         k = 1.380649e-23;
        for (int i = 0; i < 48; i++) {
            const double lambda = (360.0 + 10.0 * i) * 1e-9;
            // Wien's form of the black-body law, in SI units with T in kelvin. For a very cold
            // body, about 24 K and below, exp overflows to infinity at every wavelength and L
            // becomes 0, which ends in black as well.
            const double L = twoH * c * c / (std::pow(lambda, 5) * std::exp(hc / (lambda * k * T)));
            const double x = colourMatching[i][0], y = colourMatching[i][1], z = colourMatching[i][2];
            // The XYZ to sRGB matrix is applied to each sample rather than to the totals; as it is
            // linear, the sum is the same.
            r += L * (3.2404542 * x - 1.5371385 * y - 0.4985314 * z);
            g += L * (-0.969266 * x + 1.8760108 * y + 0.041556 * z);
            b += L * (0.0556434 * x - 0.2040259 * y + 1.0572252 * z);
        }
    }
    const double m = std::max({r, g, b});
    // A channel can be negative when the hue lies outside what sRGB can show, so it is cut off at
    // 0. The division is skipped when m is 0. A channel at half of m gives 127.5, which is
    // truncated to 127.
    const auto channel = [m](double v) {
        if (m == 0.0)
            return uint8_t(0);
        return uint8_t(int(std::max(0.0, v * (255.0 / m))));
    };
    starColor = Color4ub(channel(r), channel(g), channel(b), 255);
}

// The order and number of the draws decide what a seed produces: adding, dropping or swapping one
// changes the rings of existing bodies.
void SystemBodyData::DecideRings(bool force) {
    // Cleared first, so that the early return leaves a body without rings even if it had some
    // before. A zero outer radius is what SaveToJson takes as no rings.
    ringsMinRadius = ringsMaxRadius = fixed();
    ringsBaseColor = Color4ub(255, 255, 255, 255);
    Random rng(seed + 965467u);
    // Drawn even when `force` is set, so the later draws line up: a body gets the same rings
    // whether they were forced or won by chance.
    const uint32_t chance = rng.Int32();
    if (!force) {
        // Scales the 32-bit draw to 0 up to but not including 1. A gas giant passes for half of
        // the range and a terrestrial planet for a tenth; other types get rings only by force.
        const double x = chance * (1.0 / 4294967296.0);
        const bool hasRings = (type == SystemBodyType::PLANET_GAS_GIANT && x < 0.5) ||
                              (type == SystemBodyType::PLANET_TERRESTRIAL && x < 0.1);
        if (!hasRings)
            return;
    }
    const Color4ub preset = ringPresetColours[rng.Int32() % 5];
    // Offsets run from -20 to 20 for red and green, -20 to 10 for blue and -5 to 5 for alpha. A
    // preset blue of 98 thus ends between 78 and 108. Each draw has its own statement because the
    // order in which call arguments are evaluated is not fixed.
    const int r = int(rng.Int32() % 41) - 20;
    const int g = int(rng.Int32() % 41) - 20;
    const int b = int(rng.Int32() % 31) - 20;
    const int a = int(rng.Int32() % 11) - 5;
    ringsBaseColor = Color4ub(ClampByte(preset.r + r), ClampByte(preset.g + g), ClampByte(preset.b + b),
                              ClampByte(preset.a + a));
    ringsMinRadius = fixed(0x5999999A) * rng.Fixed() + fixed(0x119999999);
    ringsMaxRadius = fixed(0x2FB9389B) * rng.Fixed() + fixed(3, 2);
}

void SystemBodyData::SaveToJson(nlohmann::json& out) const {
    out["seed"] = seed;
    out["name"] = name;
    // A type without a name gives null, which must not reach the JSON string, so an empty one is
    // written instead.
    const char* typeName = EnumStrings::GetString("BodyType", type);
    out["type"] = typeName ? typeName : "";
    WriteFixed(out, "radius", radius);
    WriteFixed(out, "aspectRatio", aspectRatio);
    WriteFixed(out, "mass", mass);
    WriteFixed(out, "rotationPeriod", rotationPeriod);
    WriteFixed(out, "rotationPhase", rotationPhase);
    WriteFixed(out, "humanActivity", humanActivity);
    WriteFixed(out, "semiMajorAxis", semiMajorAxis);
    WriteFixed(out, "eccentricity", eccentricity);
    WriteFixed(out, "orbitalOffset", orbitalOffset);
    WriteFixed(out, "orbitalPhase", orbitalPhase);
    WriteFixed(out, "axialTilt", axialTilt);
    WriteFixed(out, "inclination", inclination);
    WriteFixed(out, "argOfPeriapsis", argOfPeriapsis);
    out["averageTemp"] = averageTemp;
    WriteFixed(out, "metallicity", metallicity);
    WriteFixed(out, "volcanicity", volcanicity);
    WriteFixed(out, "volatileLiquid", volatileLiquid);
    WriteFixed(out, "volatileIces", volatileIces);
    WriteFixed(out, "atmosDensity", atmosDensity);
    WriteFixed(out, "atmosOxidizing", atmosOxidizing);
    ColorToJson(out["atmosColor"], atmosColor);
    WriteFixed(out, "life", life);
    WriteFixed(out, "population", population);
    WriteFixed(out, "agricultural", agricultural);
    // The outer radius alone decides; hasRings is not a stored field but is derived here.
    const bool hasRings = ringsMaxRadius.v != 0;
    out["hasRings"] = hasRings;
    if (hasRings) {
        WriteFixed(out, "ringsMinRadius", ringsMinRadius);
        WriteFixed(out, "ringsMaxRadius", ringsMaxRadius);
        ColorToJson(out["ringsBaseColor"], ringsBaseColor);
    }
    if (!spaceStationType.empty())
        out["spaceStationType"] = spaceStationType;
    if (!heightMapFilename.empty()) {
        out["heightMapFilename"] = heightMapFilename;
        out["heightMapFractal"] = heightMapFractal;
    }
}

// Missing keys are tolerated, but a value of the wrong kind, such as a number for the name, makes
// the JSON library throw and leaves the body partly filled.
void SystemBodyData::LoadFromJson(const nlohmann::json& in) {
    // Read as an int and cast back: a seed of 4000000000 passes through as -294967296 and returns
    // to 4000000000.
    seed = uint32_t(in.value("seed", 0));
    name = in.value("name", std::string());
    type = SystemBodyType::BodyType(
        EnumStrings::GetValue("BodyType", in.value("type", std::string("GRAVPOINT")).c_str()));
    radius = ReadFixed(in, "radius");
    // Without an aspect ratio a body is round (0 would make its radius infinite).
    aspectRatio = ReadFixed(in, "aspectRatio", fixed::FromInt(1));
    mass = ReadFixed(in, "mass");
    rotationPeriod = ReadFixed(in, "rotationPeriod");
    rotationPhase = ReadFixed(in, "rotationPhase");
    humanActivity = ReadFixed(in, "humanActivity");
    semiMajorAxis = ReadFixed(in, "semiMajorAxis");
    eccentricity = ReadFixed(in, "eccentricity");
    orbitalOffset = ReadFixed(in, "orbitalOffset");
    orbitalPhase = ReadFixed(in, "orbitalPhase");
    axialTilt = ReadFixed(in, "axialTilt");
    inclination = ReadFixed(in, "inclination");
    argOfPeriapsis = ReadFixed(in, "argOfPeriapsis");
    averageTemp = in.value("averageTemp", 0);
    // Has to follow the line that reads averageTemp, its only input.
    CalcStarColor();
    metallicity = ReadFixed(in, "metallicity");
    volcanicity = ReadFixed(in, "volcanicity");
    volatileLiquid = ReadFixed(in, "volatileLiquid");
    volatileIces = ReadFixed(in, "volatileIces");
    atmosDensity = ReadFixed(in, "atmosDensity");
    atmosOxidizing = ReadFixed(in, "atmosOxidizing");
    atmosColor = ReadColor(in, "atmosColor", Color4ub(0, 0, 0, 0));
    life = ReadFixed(in, "life");
    population = ReadFixed(in, "population");
    agricultural = ReadFixed(in, "agricultural");
    // Otherwise the ring fields stay as they are, which in a newly made object means zero radii
    // and no rings.
    if (in.value("hasRings", false)) {
        ringsMinRadius = ReadFixed(in, "ringsMinRadius");
        ringsMaxRadius = ReadFixed(in, "ringsMaxRadius");
        ringsBaseColor = ReadColor(in, "ringsBaseColor", Color4ub(0, 0, 0, 255));
    }
    spaceStationType = in.value("spaceStationType", std::string());
    heightMapFilename = in.value("heightMapFilename", std::string());
    // The height map is game data: a name that points outside the data
    // folder is refused here rather than handed to the terrain.
    if (!heightMapFilename.empty()) {
        try {
            heightMapFilename = FileSystem::JoinPathBelow("", heightMapFilename);
        } catch (const std::invalid_argument&) {
            // The throw came before the assignment, so heightMapFilename still holds the refused
            // name for the message; it is cleared only afterwards.
            Log::InfoPrintf("Warning: height map '%s' of body '%s' is outside the data folder; ignored\n",
                            heightMapFilename.c_str(), name.c_str());
            heightMapFilename.clear();
        }
    }
    const int fractal = in.value("heightMapFractal", 0);
    // Reduced to 0 or 1: a 5 or a -3 in the file both become 1.
    heightMapFractal = fractal == 0 ? 0 : 1;
}
