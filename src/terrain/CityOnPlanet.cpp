// Generating a city: its flavour and size, the grid layout and the
// buildings' collision geoms.
#include "terrain/CityOnPlanet.h"

#include "collision/CollMesh.h"
#include "collision/Geom.h"
#include "core/Log.h"
#include "galaxy/SystemBody.h"
#include "scenegraph/Model.h"
#include "world/Frame.h"
#include "world/ModelBody.h"
#include "world/TerrainBody.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// A city never reaches beyond this, whatever its definition says.
constexpr double kMaxCityRadius = 10000.0;

// The four quarter-turned orientations of the station's orientation.
void QuarterTurns(const matrix3x3d& orient, matrix4x4d out[4]) {
    // Step k turns by k * 90 degrees about the model's own y axis. For k = 1, c is 0 and s is 1,
    // so local x ends up along local z.
    for (int k = 0; k < 4; ++k) {
        const double a = k * M_PI / 2.0;
        const double c = std::cos(a), s = std::sin(a);
        // Columns x (c, 0, s), y (0, 1, 0), z (-s, 0, c).
        const matrix3x3d turn{{c, 0, -s, 0, 1, 0, s, 0, c}};
        // The turn comes first and the station's orientation second, so every building stays
        // square to the grid however the station is turned.
        const matrix3x3d r = orient * turn;
        matrix4x4d m = matrix4x4d::Identity;
        // The 3x3 matrix is stored by rows and the 4x4 by columns, hence the swapped index order.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                m[col * 4 + row] = r[row * 3 + col];
        out[k] = m;
    }
}

uint8_t FootprintCells(double length) {
    // Rounds up, so a partly covered cell counts as a whole one: 120 m is 2.4 cells and gives 3.
    const double cells = std::ceil(length / CityOnPlanet::kCellSize);
    // The clamp has to come before the cast, because converting an out-of-range double to uint8_t
    // is undefined. Infinite and NaN lengths give 0.
    return std::isfinite(cells) ? uint8_t(std::clamp(cells, 0.0, 255.0)) : 0;
}

double Elapsed(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

// From centre to edge, kind 1 rises from 0.5 to 1 times r, kind 2 from 0.3 to 1, and kind 5 from 0
// to 1.5. Kind 3 falls from 0.5 to 0 and kind 4 from 1 to 0.2. Results of 1 or more are accepted
// by Generate without a random draw.
float CityOnPlanet::KindWeight(int32_t kind, float t, float r) {
    switch (kind) {
    case 1:
        return (t * 0.5f + 0.5f) * r;
    case 2:
        return (t * 0.7f + 0.3f) * r;
    case 3:
        return (1.0f - t) * 0.5f * r;
    case 4:
        return (1.0f - t * 0.8f) * r;
    case 5:
        return t * t * 1.5f * r;
    default:
        return r;
    }
}

CityOnPlanet::CityOnPlanet(TerrainBody* planet, ModelBody* station, uint32_t seed)
    : m_planet(planet), m_sbody(planet->GetSystemBody()), m_frame(planet->GetFrame()), m_rand(seed) {
    // Without flavours m_flavour stays -1 and the city stays empty. Render and AdvanceAnimations
    // test for that before they index the flavour list.
    const std::vector<CityFlavour>& flavours = GetFlavours();
    if (flavours.empty())
        return;
    // Every later choice comes from the same random sequence, so an added, removed or reordered
    // draw changes all cities grown from existing seeds.
    m_flavour = int(m_rand.Int32() % uint32_t(flavours.size()));
    const CityFlavour& flavour = flavours[size_t(m_flavour)];
    // With no sizes the radius and density stay 0, and a density of 0 makes Generate discard every
    // free cell.
    if (!flavour.sizes.empty()) {
        const double population = m_sbody->population.AsDouble();
        const CitySizeDef* size = &flavour.sizes.front();
        // Walks from the smallest size upwards and takes the first whose population covers the
        // body's. With sizes 10, 5 and 1 and a population of 3, the size for 5 is used. A body
        // above them all keeps the front entry, the largest.
        for (auto it = flavour.sizes.rbegin(); it != flavour.sizes.rend(); ++it) {
            if (it->population >= population) {
                size = &*it;
                break;
            }
        }
        const double radius = m_rand.NextUnit() * size->randomSize +
                              (size->atmoSize * m_sbody->atmosOxidizing.AsDouble() + size->baseSize);
        // Huge or negative sizes from a definition file would allocate a
        // vast grid or wrap it.
        m_radius = std::isfinite(radius) ? std::clamp(radius, 0.0, kMaxCityRadius) : 0.0;
        m_density = size->density * 0.8;
    }
    // The order matters: Generate fills m_buildings, the selection copies from it, and the
    // transforms are built one per selected building.
    Generate(station);
    SelectVisibleBuildings();
    SetupInstanceTransforms(station->GetOrient());
}

CityOnPlanet::~CityOnPlanet() {
    Frame* frame = Frame::GetFrame(m_frame);
    // m_visibleBuildings holds copies of the same geom pointers, so only m_buildings is walked and
    // each geom is deleted once, after it has left the frame.
    for (CityBuilding& b : m_buildings) {
        if (frame)
            frame->RemoveStaticGeom(b.geom);
        delete b.geom;
    }
}

void CityOnPlanet::Generate(ModelBody* station) {
    const auto start = std::chrono::steady_clock::now();
    const CityFlavour& flavour = GetFlavours()[size_t(m_flavour)];
    // A station without a collision mesh takes up a single cell.
    uint8_t cellsX = 1, cellsZ = 1;
    if (const CollMesh* mesh = station->GetCollMesh().Get()) {
        const Aabb& box = mesh->GetAabb();
        cellsX = FootprintCells(box.max.x - box.min.x);
        cellsZ = FootprintCells(box.max.z - box.min.z);
    }
    // Widens the city by half the station's footprint, in whole cells: a footprint 5 cells wide
    // adds 2 cells, or 100 m.
    m_radius += kCellSize * std::max(cellsX / 2, cellsZ / 2);
    const int half = int(m_radius / kCellSize);
    m_gridSize = uint32_t(2 * half);
    const int grid = int(m_gridSize);
    // One flag per cell, row after row. The two lambdas below do no range checks, so their callers
    // must keep i and j inside the grid.
    std::vector<bool> taken(size_t(grid) * grid, false);
    auto cell = [&](int i, int j) { return taken[size_t(j) * grid + i]; };
    auto mark = [&](int i0, int j0, int w, int h) {
        for (int j = j0; j < j0 + h; ++j)
            for (int i = i0; i < i0 + w; ++i)
                taken[size_t(j) * grid + i] = true;
    };

    const matrix3x3d& orient = station->GetOrient();
    // Elements 0, 3 and 6 form the first column, the station's x axis. Scaled to one cell, it
    // turns a grid index into an offset in metres.
    const vector3d X = vector3d(orient[0], orient[3], orient[6]) * kCellSize;
    const vector3d Z = vector3d(orient[2], orient[5], orient[8]) * kCellSize;
    const vector3d stationPos = station->GetPosition();
    // Places the station in the middle of cell (half, half): a one-cell building there has its
    // centre at half + 0.5, which cancels the offset here.
    const vector3d origin = stationPos - X * (half + 0.5) - Z * (half + 0.5);

    Log::Verbose("Generating City for spacestation {}",
                 station->GetSystemBody() ? station->GetSystemBody()->name : "");
    Log::Verbose("\tpopulation: {0} size {1}x{1}c (radius {2})", m_sbody->population.AsDouble(), m_gridSize,
                 m_radius);

    // Centres the footprint on the station's cell: 3 cells start at half - 1 and end at half + 1.
    // It is marked only if it lies wholly inside the grid, since mark would otherwise write past
    // the vector.
    const int fx = half - cellsX / 2, fz = half - cellsZ / 2;
    if (fx >= 0 && fz >= 0 && fx + cellsX <= grid && fz + cellsZ <= grid)
        mark(fx, fz, cellsX, cellsZ);
    Log::Verbose("\tCityOnPlanet: Station {} placed at grid {}:{} with extents {}x{}",
                 station->GetModelName(), fx, fz, cellsX, cellsZ);

    matrix4x4d turns[4];
    QuarterTurns(orient, turns);
    m_buildings.clear();
    m_buildings.reserve(size_t(half) * half);
    const bool atmosphere = m_sbody->IsAtmospheric();
    const bool wet = m_sbody->volatileLiquid.AsDouble() > 0.1;
    const double planetRadius = m_sbody->GetRadius();
    // These counts feed only the log line at the end.
    int skipped = 0, discarded = 0, occupied = 0, underwater = 0, rejectedRolls = 0;

    for (int j = 0; j < grid; ++j) {
        for (int i = 0; i < grid; ++i) {
            const double dx = ((half - i) + 0.5) * kCellSize, dy = ((half - j) + 0.5) * kCellSize;
            const double d2 = dx * dx + dy * dy;
            // Cuts the square grid to a circle before any random draw is made for the cell.
            if (d2 >= m_radius * m_radius) {
                ++skipped;
                continue;
            }
            if (cell(i, j)) {
                ++occupied;
                continue;
            }
            const double t = std::sqrt(d2) / m_radius;
            // A cell is kept while t is at most |n| * m_density, so buildings thin out towards the
            // edge. With a density of 0.8 and n = 0.5, only cells up to t = 0.4 are kept.
            const double n = m_rand.Normal(0.0, 1.0);
            // An empty building list has nothing to roll.
            if (t > std::fabs(n) * m_density || flavour.buildings.empty()) {
                ++discarded;
                continue;
            }
            const BuildingDef* def = nullptr;
            // Up to eight candidates are tried. One that does not fit or loses its rarity roll
            // uses up a try, and after eight failures the cell stays empty.
            for (int roll = 0; roll < 8 && !def; ++roll) {
                const BuildingDef& candidate =
                    flavour.buildings[m_rand.Int32() % uint32_t(flavour.buildings.size())];
                // The building extends from (i, j) towards higher indices. The range test comes
                // first, and the loops below read no cell once fits is false.
                bool fits = i + candidate.sizeX <= grid && j + candidate.sizeY <= grid;
                for (int v = j; fits && v < j + candidate.sizeY; ++v)
                    for (int u = i; fits && u < i + candidate.sizeX; ++u)
                        fits = !cell(u, v);
                if (!fits) {
                    ++rejectedRolls;
                    continue;
                }
                const float r = KindWeight(candidate.kind, float(t),
                                           atmosphere ? candidate.atmoRarity : candidate.airlessRarity);
                // Below 1, r is the chance of acceptance: kind 3 at t = 0.5 with rarity 1 gives
                // 0.25, so about one roll in four passes.
                if (r < 1.0f && r < m_rand.NextUnit()) {
                    ++rejectedRolls;
                    continue;
                }
                def = &candidate;
            }
            if (!def) {
                ++discarded;
                continue;
            }
            // Marked before the water test, so a site found to be underwater still keeps its cells
            // from later buildings.
            mark(i, j, def->sizeX, def->sizeY);
            const uint32_t rotation = m_rand.Int32() & 3;
            // The grid is a flat plane through the station. Normalizing the centre gives the
            // direction from the planet's centre, and scaling by the terrain height puts the
            // building on the curved ground.
            const vector3d centre = origin + X * (i + def->sizeX / 2.0) + Z * (j + def->sizeY / 2.0);
            const vector3d dir = centre.Normalized();
            const double h = m_planet->GetTerrainHeight(dir);
            if (wet && planetRadius > h) {
                ++underwater;
                continue;
            }
            const vector3d position = dir * h;
            CollMesh* mesh = def->model->GetCollisionMesh();
            Geom* geom = new Geom(mesh->GetGeomTree(), turns[rotation], position, m_planet);
            // Offsets from the station are small enough for floats. At 6,000 km from the planet's
            // centre neighbouring floats are already 0.5 m apart.
            const vector3d rel = position - stationPos;
            m_buildings.push_back({float(rel.x), float(rel.y), float(rel.z), float(mesh->GetRadius()),
                                   uint32_t(def - flavour.buildings.data()), rotation, geom});
        }
    }
    const size_t built = m_buildings.size();
    Log::Verbose("\tCityOnPlanet: generated {} buildings in {}ms ( {} skipped, {} discarded, {} occupied, {} "
                 "underwater, {} avg rolls / building )",
                 built, Elapsed(start), skipped, discarded, occupied, underwater,
                 built ? double(rejectedRolls) / double(built) : 0.0);

    const auto boxStart = std::chrono::steady_clock::now();
    Aabb box;
    // The starting value keeps the clip radius above zero for a city without buildings.
    double farthest = 0.1;
    for (const CityBuilding& b : m_buildings) {
        const vector3d p(b.x, b.y, b.z);
        box.Update(p);
        farthest = std::max(farthest, p.Length());
    }
    // A box that was never updated has no usable corners, so an empty city is centred on the
    // station.
    m_boundingCentre = built ? (box.min + box.max) * 0.5 : vector3d(0.0);
    m_clipRadius = float(farthest);
    Log::Verbose("\tCityOnPlanet: generated AABB for city in {}ms", Elapsed(boxStart));
}
