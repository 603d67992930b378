// The galaxy map: hyperspace route search from the centre to systems at least
// 30, 60 and 120 light years away with a 60 ly drive (argument 1: the
// corridor's sectors already cached, 0: generated during the search), and one
// frame of the sector map (near zoom; far zoom with its star cloud kept, at
// rest or turning; far zoom rebuilding it), the draws queued and then dropped.
// Needs an X display (xvfb-run).
#include "BenchRenderer.h"
#include "app/InputManager.h"
#include "core/EnumStrings.h"
#include "core/FileSystem.h"
#include "core/IniConfig.h"
#include "galaxy/Galaxy.h"
#include "galaxy/GalaxyGenerator.h"
#include "game/views/HyperspaceRoute.h"
#include "game/views/SectorMap.h"
#include "graphics/TextureBuilder.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace {

RefCountedPtr<Galaxy> BenchGalaxy() {
    static RefCountedPtr<Galaxy> galaxy = [] {
        EnumStrings::Init();
        FileSystem::Init();
        GalaxyGenerator::Init("legacy", -1);
        return GalaxyGenerator::GetGalaxy();
    }();
    return galaxy;
}

Graphics::Renderer* RequireRenderer() {
    static Graphics::Renderer* renderer = []() -> Graphics::Renderer* {
        SDL_Window* window = OpenBenchWindow();
        if (!window)
            return nullptr;
        return MakeBenchRenderer(window);
    }();
    return renderer;
}

// A drive of 60 ly whose jumps cost their length: this galaxy, made without
// the scripts' custom systems, is sparse round the centre, and shorter
// drives find no route there.
class PlainDrive : public HyperdriveQuery {
public:
    bool HasDrive() override { return true; }
    float MaximumRange() override { return 60.0f; }
    float Duration(float distance, float range) override { return distance > range ? -1.0f : distance; }
};

// A system's position in light years.
vector3f Position(const Sector::SystemRecord& record) {
    return vector3f(float(record.sx), float(record.sy), float(record.sz)) * Sector::SIZE + record.pos;
}

// The search's start: the first system of the first non-empty sector along
// +x from the centre (this galaxy, made without the scripts' custom systems,
// may have none at the centre).
const Sector::SystemRecord* Origin(Galaxy& galaxy) {
    for (int s = 0; s < 40; ++s) {
        RefCountedPtr<Sector> sector = galaxy.GetSectorCache().GetOrGenerate(SystemPath(s, 0, 0));
        if (!sector->systems.empty()) {
            static Sector::SystemRecord origin = sector->systems.front();
            return &origin;
        }
    }
    return nullptr;
}

// The first system at least `distance` ly from the origin along -x, -y.
SystemPath TargetAt(Galaxy& galaxy, const Sector::SystemRecord& origin, float distance) {
    for (int s = 1; s < 40; ++s) {
        RefCountedPtr<Sector> sector =
            galaxy.GetSectorCache().GetOrGenerate(SystemPath(origin.sx - s, origin.sy - s, origin.sz));
        for (const Sector::SystemRecord& record : sector->systems)
            if ((Position(record) - Position(origin)).Length() >= distance)
                return record.GetPath();
    }
    return origin.GetPath();
}

} // namespace

static void BM_RouteSearch(benchmark::State& state) {
    RefCountedPtr<Galaxy> galaxy = BenchGalaxy();
    const Sector::SystemRecord* origin = Origin(*galaxy);
    if (!origin) {
        state.SkipWithError("no system near the centre");
        return;
    }
    const SystemPath sol = origin->GetPath();
    const SystemPath target = TargetAt(*galaxy, *origin, float(state.range(0)));
    RefCountedPtr<Galaxy::SectorCache::Slave> kept;
    if (state.range(1)) {
        kept = galaxy->GetSectorCache().CreateSlave();
        for (int x = target.sectorX - 2; x <= sol.sectorX + 2; ++x)
            for (int y = target.sectorY - 2; y <= sol.sectorY + 2; ++y)
                for (int z = std::min(0, target.sectorZ) - 2; z <= std::max(0, target.sectorZ) + 2; ++z)
                    kept->GetOrGenerate(SystemPath(x, y, z));
    }
    PlainDrive drive;
    HyperspaceRoute::Stats stats;
    size_t jumps = 0;
    HyperspaceRoute::Result result = HyperspaceRoute::Result::NoValidRoute;
    for (auto _ : state) {
        std::vector<SystemPath> route;
        result = HyperspaceRoute::Search(*galaxy, sol, target, drive, route, &stats);
        jumps = route.size();
        benchmark::DoNotOptimize(route.data());
    }
    state.counters["nodes"] = double(stats.nodes);
    state.counters["jumps"] = double(jumps);
    if (result != HyperspaceRoute::Result::Okay)
        state.SkipWithError(HyperspaceRoute::ResultName(result));
}
BENCHMARK(BM_RouteSearch)->ArgsProduct({{30, 60, 120}, {0, 1}})->Unit(benchmark::kMillisecond);

// Argument 0: near zoom; 1: far zoom, cloud kept; 2: far zoom, cloud rebuilt;
// 3: far zoom, cloud kept while the view turns (its stars' quads made again).
static void BM_SectorMapFrame(benchmark::State& state) {
    Graphics::Renderer* renderer = RequireRenderer();
    if (!renderer) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    const double zoom = state.range(0) == 0 ? 2.0 : 20.0;
    const nlohmann::json object = {{"sector_map",
                                    {{"pos_x", 0.5},
                                     {"pos_y", 0.5},
                                     {"pos_z", 0.5},
                                     {"rot_x", -60.0},
                                     {"rot_z", 0.0},
                                     {"zoom", zoom},
                                     {"detail_box_visible", 1}}}};
    IniConfig config;
    Input::Manager input(&config, nullptr);
    SectorMap::RegisterInputBindings(&input);
    SectorMapContext context;
    context.galaxy = BenchGalaxy();
    context.renderer = renderer;
    context.input = &input;
    SectorMap map(object, std::move(context));
    map.Update(0.0f);
    map.Draw3D();
    for (auto _ : state) {
        if (state.range(0) == 2)
            map.SetFactionVisible(nullptr, true);
        if (state.range(0) == 3) {
            map.GetInputBinding().yaw->value = 1.0f;
            map.Update(1.0f / 60.0f);
        }
        map.Draw3D();
        static_cast<Graphics::RendererOGL*>(renderer)->GetCommandList()->Reset();
    }
    state.counters["farStars"] = double(map.GetFarStarCount());
}
BENCHMARK(BM_SectorMapFrame)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
