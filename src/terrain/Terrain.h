#pragma once

#include "core/Random.h"
#include "core/RefCounted.h"
#include "core/Vector3.h"
#include "galaxy/SystemPath.h"

#include <cstdint>
#include <memory>
#include <string>

class SystemBody;

// Bits of Terrain::surfaceEffects: the surface material a sphere draws with.
namespace TerrainEffect {
constexpr uint32_t Lava = 1;
constexpr uint32_t Water = 2;
} // namespace TerrainEffect

// The surface function of one body: height above the radius (a fraction of
// it) and colour, for unit directions from the body's centre. Made only by
// InstanceTerrain, which picks one height and one colour fractal for the body
// (TerrainGenerator<H,C>, TerrainFractal.h); shared through
// RefCountedPtr<Terrain> by the spheres and their jobs.
// Built on the main thread; afterwards nothing writes it, so the height and
// colour functions run on any number of worker threads at once without locks.
class Terrain : public RefCounted {
public:
    // One octave-noise definition, written by SetFracDef.
    struct FracDef {
        double amplitude = 0.0;
        double frequency = 0.0;
        double lacunarity = 0.0;
        int32_t octaves = 0;
    };

    // Copies of the body's values, so the fractals never read the SystemBody.
    struct BodyData {
        double radius = 0.0;
        double aspectRatio = 1.0;
        SystemPath path;
        std::string name;
    };

    // A new generator for the body (reference count 0). An unreadable or
    // malformed height map is fatal (Log::Fatal), as without it the body has
    // no surface at all.
    static Terrain* InstanceTerrain(const SystemBody* body);

    ~Terrain() override;

    // heights[i] = surface height at the unit direction positions[i], as a
    // fraction of planetRadius.
    virtual void GetHeights(const vector3d* positions, double* heights, size_t count) const = 0;
    // Surface colour, components nominally 0..1 (callers clamp), at a unit
    // direction with its height and unit surface normal.
    virtual vector3d GetColor(const vector3d& position, double height, const vector3d& normal) const = 0;
    virtual const char* GetHeightFractalName() const = 0;
    virtual const char* GetColorFractalName() const = 0;

    // Writes fracDefs[index] (index 0..9) from lengths in metres; for the
    // fractal constructors only.
    void SetFracDef(unsigned index, double featureHeightMetres, double featureWidthMetres,
                    double smallestOctaveMetres);
    // The height map's bicubic sample at a unit direction, in metres.
    double SampleHeightMap(const vector3d& unitPosition) const;

    uint32_t seed = 0;
    // Drawn from only while the generator is being constructed.
    Random rand;
    double seaLevel = 0.0;
    double iceCover = 0.0;
    double volcanism = 0.0;
    uint32_t surfaceEffects = 0;
    std::unique_ptr<double[]> heightMap;
    double heightMapScale = 0.0;
    double heightMapOffset = 0.0;
    int32_t heightMapWidth = 0;
    int32_t heightMapHeight = 0;
    double maxHeightRatio = 0.0;
    double maxHeight = 0.0;
    double invMaxHeightRatio = 0.0;
    double planetRadius = 0.0;
    double invPlanetRadius = 0.0;
    double planetEarthRadii = 0.0;
    double firstDraw = 0.0;

    vector3d tintMetal[8];
    vector3d tintMetalDark[8];
    vector3d tintGrey[8];
    vector3d tintLife[8];
    vector3d tintLifeDark[8];
    vector3d tintYellow[8];
    vector3d tintYellowDark[8];
    vector3d tintOlive[8];
    vector3d tintOliveDark[8];
    vector3d tintDim[8];
    vector3d tintDimDark[8];

    FracDef fracDefs[10];
    BodyData bodyData;

protected:
    // Every generator runs this first; it takes 233 values from rand.
    explicit Terrain(const SystemBody* body);

private:
    void ReadHeightMap(const std::string& path, uint32_t type);
};
