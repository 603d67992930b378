#include "game/views/Background.h"

#include "app/CvGlobals.h"
#include "core/FileSystem.h"
#include "core/IniConfig.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/TaskGraph.h"
#include "game/views/BackgroundHyperspace.h"
#include "game/views/BackgroundStarTasks.h"
#include "graphics/MaterialPrimer.h"
#include "graphics/NameHash.h"
#include "graphics/Renderer.h"
#include "graphics/TextureBuilder.h"
#include "graphics/VertexArray.h"

#include <algorithm>
#include <cmath>

namespace Background {

namespace {
TaskGraph* s_taskGraph = nullptr;

float ClampColour(float v) {
    return std::clamp(v, 0.2f, 1.0f);
}

StarFillSettings FillSettingsOf(const Starfield& field) {
    StarFillSettings settings;
    settings.count = Starfield::StarCount(Cv::amountOfBackgroundStars);
    settings.rMin = field.rMin, settings.rMax = field.rMax;
    settings.gMin = field.gMin, settings.gMax = field.gMax;
    settings.bMin = field.bMin, settings.bMax = field.bMax;
    settings.sizeScale = Cv::starFieldStarSizeFactor / 7.0f;
    settings.samplers = s_taskGraph ? s_taskGraph->GetNumWorkerThreads() + 1 : 1;
    return settings;
}
} // namespace

// Makes the stars on a worker, sampling one slab after another, and hands
// them to its starfield on the main thread. Holds the galaxy until the
// queue deletes it on the main thread.
class Starfield::FillJob : public Job {
public:
    FillJob(Starfield* target, const StarFillSettings& settings, const Random& rand, const SystemPath* path,
            RefCountedPtr<Galaxy> galaxy)
        : m_target(target), m_settings(settings), m_rand(rand), m_hasPath(path != nullptr),
          m_path(path ? *path : SystemPath()), m_galaxy(std::move(galaxy)) {}

    void OnRun() override {
        m_stars = MakeStars(m_settings, m_rand, m_hasPath ? &m_path : nullptr, m_galaxy, nullptr);
        m_sprites = SpritesOf(m_stars);
    }
    void OnFinish() override { m_target->TakeStars(std::move(m_stars), std::move(m_sprites)); }

private:
    Starfield* m_target;
    const StarFillSettings m_settings;
    Random m_rand;
    const bool m_hasPath;
    const SystemPath m_path;
    const RefCountedPtr<Galaxy> m_galaxy;
    StarSet m_stars;
    Graphics::VertexArray m_sprites{0};
};

void Starfield::SetTaskGraph(TaskGraph* graph) {
    s_taskGraph = graph;
}

int64_t Starfield::StarCount(float a) {
    return int64_t(double(a) * kMaxStars + (1.0 - double(a)));
}

Starfield::~Starfield() = default;

void Starfield::Init() {
    using namespace Graphics;
    m_points = std::make_unique<Drawables::Points>();

    MaterialDescriptor desc;
    desc.textures = 1;
    m_material.Reset(m_renderer->CreateMaterial(
        "starfield", desc, OverlayState(BLEND_ALPHA, PRIMITIVE_POINTS), m_points->GetVertexFormat()));
    if (m_material) {
        TextureBuilder builder("textures/star_point.png", LINEAR_CLAMP, true, false, false, true, false);
        m_material->SetTexture(NameHash("texture0"), builder.GetOrCreateTexture(m_renderer, "billboard"));
        m_material->emissive = Color4ub(255, 255, 255, 255);
    }
    m_hyperMaterial.Reset(m_renderer->CreateMaterial("vtxColor", MaterialDescriptor(),
                                                     OverlayState(BLEND_ALPHA, PRIMITIVE_LINES),
                                                     VertexFormatDesc::FromAttribSet(POSITION | DIFFUSE)));
    if (m_hyperMaterial)
        m_hyperMaterial->emissive = Color4ub(255, 255, 255, 255);

    IniConfig cfg;
    cfg.Read(FileSystem::gameDataFiles, "configs/Starfield.ini");
    rMin = ClampColour(cfg.Float("rMin", 0.6f));
    rMax = ClampColour(cfg.Float("rMax", 1.0f));
    gMin = ClampColour(cfg.Float("gMin", 0.6f));
    gMax = ClampColour(cfg.Float("gMax", 1.0f));
    bMin = ClampColour(cfg.Float("bMin", 0.6f));
    bMax = ClampColour(cfg.Float("bMax", 1.0f));
}

void Starfield::Fill(Random& rand, const SystemPath* path, RefCountedPtr<Galaxy> galaxy) {
    m_filling = Job::Handle();
    const StarFillSettings settings = FillSettingsOf(*this);
    m_streaks.Reset();
    if (settings.count <= 1)
        return;
    StarSet stars = MakeStars(settings, rand, path, galaxy, s_taskGraph);
    galaxy.Reset();
    Graphics::VertexArray sprites = SpritesOf(stars);
    TakeStars(std::move(stars), std::move(sprites));
}

void Starfield::FillInBackground(const Random& rand, const SystemPath* path, RefCountedPtr<Galaxy> galaxy) {
    const StarFillSettings settings = FillSettingsOf(*this);
    if (!s_taskGraph || settings.count <= 1) {
        Random own(rand);
        Fill(own, path, std::move(galaxy));
        return;
    }
    m_filling = s_taskGraph->GetJobQueue()->Queue(new FillJob(this, settings, rand, path, std::move(galaxy)));
}

Graphics::VertexArray Starfield::SpritesOf(StarSet& stars) {
    return Graphics::Drawables::Points::SpriteVertices(uint32_t(stars.positions.size()),
                                                       std::move(stars.positions), std::move(stars.colours),
                                                       stars.sizes.data());
}

void Starfield::TakeStars(StarSet&& stars, Graphics::VertexArray&& sprites) {
    using namespace Graphics;
    m_hyperPositions = std::move(stars.hyperPositions);
    m_hyperColours = std::move(stars.hyperColours);
    // Every streak vertex is written before each hyperspace frame's draw, so
    // one mesh serves every fill.
    if (!m_streaks) {
        VertexArray streaks(POSITION | DIFFUSE);
        streaks.position.assign(2 * kHyperspaceStars, vector3f(0.0f));
        streaks.diffuse.assign(2 * kHyperspaceStars, Color4ub(0, 0, 0, 255));
        m_streaks.Reset(m_renderer->CreateMeshObjectFromArray(&streaks, nullptr, BUFFER_USAGE_DYNAMIC));
    }
    m_starCount = sprites.GetNumVerts();
    m_picked = stars.picked;
    m_tasks = stars.samplingTasks;
    m_points->SetData(std::move(sprites));
    // Uploaded as the stars arrive, in the frame that finishes their job,
    // instead of in the next drawn scene: that may be a system's first, or
    // the first of a flight after the station screen, which are slow enough.
    m_points->Upload(m_renderer);
}

void Starfield::PrimeStreaks() {
    if (m_hyperMaterial)
        Graphics::PrimeMaterial(m_renderer, m_hyperMaterial.Get(), Graphics::POSITION | Graphics::DIFFUSE);
}

void Starfield::Draw() {
    HyperspaceView hv;
    if (PlayerHyperspaceView(hv)) {
        if (!m_streaks || !m_hyperMaterial)
            return;
        Graphics::VertexBuffer* vb = m_streaks->GetVertexBuffer();
        const int n = int(vb->GetCapacity() / 2);
        // A jump of no duration would divide by zero: no streak offset then.
        const double scale = hv.jumpDuration > 0 ? hv.progress * 0.001 / (hv.jumpDuration / 604800.0) : 0.0;
        const vector3f offset = vector3f(hv.forward * scale);
        struct Vertex {
            vector3f pos;
            Color4ub colour;
        };
        auto* out = reinterpret_cast<Vertex*>(vb->Map(Graphics::BUFFER_MAP_WRITE));
        if (!out)
            return;
        for (int j = 0; j < n && j < kHyperspaceStars; j++) {
            const vector3f p = m_hyperPositions[2 * n + j];
            const Color4ub c = m_hyperColours[2 * n + j];
            m_hyperPositions[2 * j] = p * 2.0f + offset;
            m_hyperPositions[2 * j + 1] = p + offset;
            m_hyperColours[2 * j] = m_hyperColours[2 * j + 1] = c;
            out[2 * j] = {m_hyperPositions[2 * j], c};
            out[2 * j + 1] = {m_hyperPositions[2 * j + 1], c};
        }
        vb->Unmap();
        m_renderer->DrawMesh(m_streaks.Get(), m_hyperMaterial.Get());
        return;
    }
    if (m_material && m_starCount > 0)
        m_points->Draw(m_renderer, m_material.Get());
}

} // namespace Background
