#include "game/views/Background.h"

#include "app/CvGlobals.h"
#include "core/FileSystem.h"
#include "core/IniConfig.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/TaskGraph.h"
#include "game/views/BackgroundHyperspace.h"
#include "game/views/BackgroundStarTasks.h"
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

// Runs a set on the task graph and waits, or runs its tasks here.
void RunTasks(std::vector<Task*>& tasks) {
    if (s_taskGraph) {
        TaskSet* set = new TaskSet;
        for (Task* t : tasks)
            set->AddTask(t);
        TaskSet* handle = s_taskGraph->QueueTaskSet(set);
        s_taskGraph->WaitForTaskSet(handle);
    } else {
        for (Task* t : tasks) {
            t->OnExecute(t->GetRange());
            delete t;
        }
    }
    tasks.clear();
}
} // namespace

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
    using namespace Graphics;
    const int64_t count = StarCount(Cv::amountOfBackgroundStars);
    m_streaks.Reset();
    if (count <= 1)
        return;

    m_hyperPositions = std::make_unique<vector3f[]>(3 * kHyperspaceStars);
    m_hyperColours = std::make_unique<Color4ub[]>(3 * kHyperspaceStars);
    std::fill_n(m_hyperColours.get(), 3 * kHyperspaceStars, Color4ub(0, 0, 0, 255));
    VertexArray streaks(POSITION | DIFFUSE, 2 * kHyperspaceStars);
    for (int i = 0; i < 2 * kHyperspaceStars; i++)
        streaks.Add(vector3f(0.0f), Color4ub(0, 0, 0, 255));
    m_streaks.Reset(m_renderer->CreateMeshObjectFromArray(&streaks, nullptr, BUFFER_USAGE_DYNAMIC));

    std::vector<vector3f> positions;
    std::vector<Color4ub> colours;
    std::vector<float> sizes;
    positions.reserve(size_t(count));
    colours.reserve(size_t(count));
    sizes.reserve(size_t(count));
    m_tasks = 0;
    if (path && galaxy)
        PickFromGalaxy(count, *path, galaxy, positions, colours, sizes);
    galaxy.Reset();
    const int64_t picked = std::min<int64_t>(int64_t(positions.size()), count);
    Log::Info("Stars picked from galaxy: {}\n", picked);
    positions.resize(size_t(count), vector3f(0.0f));
    colours.resize(size_t(count), Color4ub(0, 0, 0, 255));
    sizes.resize(size_t(count), 0.0f);

    Log::Info("Generating {} random stars\n", count - picked);
    for (int64_t i = picked; i < count; i++) {
        const double u0 = rand.NextUnit(), u1 = rand.NextUnit(), u2 = rand.NextUnit();
        const double u3 = rand.NextUnit(), u4 = rand.NextUnit(), u5 = rand.NextUnit();
        const float brightness = float(0.2 + 0.7 * u0);
        const uint8_t F = uint8_t(int(brightness * 255));
        auto channel = [F](float lo, float hi, double u) { return uint8_t(int((lo + u * (hi - lo)) * F)); };
        const uint8_t b = channel(bMin, bMax, u1), g = channel(gMin, gMax, u2), r = channel(rMin, rMax, u3);
        colours[size_t(i)] = Color4ub(r, g, b, 255);
        const double theta = 2 * M_PI * u4, z = 2 * u5 - 1, s = std::sqrt(1 - z * z);
        positions[size_t(i)] =
            vector3f(float(1000 * std::cos(theta) * s), float(1000 * z), float(400 * std::sin(theta) * s));
        sizes[size_t(i)] = brightness;
    }

    for (int i = 0; i < kHyperspaceStars; i++) {
        const double theta = 2 * M_PI * rand.NextUnit(), z = 2 * rand.NextUnit() - 1,
                     s = std::sqrt(1 - z * z);
        m_hyperPositions[2 * kHyperspaceStars + i] =
            vector3f(float(1000 * std::cos(theta) * s), float(400 * z), float(1000 * std::sin(theta) * s));
        m_hyperColours[2 * kHyperspaceStars + i] = Color4ub(204, 204, 204, 204);
    }

    Log::Info("Final stars number: {}\n", count);
    m_starCount = uint32_t(count);
    m_picked = uint32_t(picked);
    m_points->SetData(uint32_t(count), std::move(positions), std::move(colours), sizes.data());
}

void Starfield::PickFromGalaxy(int64_t count, const SystemPath& path, RefCountedPtr<Galaxy> galaxy,
                               std::vector<vector3f>& positions, std::vector<Color4ub>& colours,
                               std::vector<float>& sizes) {
    SampleLimits limits;
    limits.path = path;
    const double r = std::cbrt(double(count) * 3.0 / (4.0 * M_PI) / 6.0);
    const int R = std::min(int(r * 8.0), 500);
    const float w = float(R) / 8.0f;
    limits.lowest = int(-w);
    limits.highest = int(w);
    limits.radiusSqr = R * R;
    auto byte = [](float v) { return uint8_t(int(v * 255)); };
    limits.lowColour = Color4ub(byte(rMin), byte(gMin), byte(bMin), 255);
    limits.highColour = Color4ub(byte(rMax), byte(gMax), byte(bMax), 255);
    limits.sizeScale = Cv::starFieldStarSizeFactor / 7.0f;

    const int H = limits.highest;
    const unsigned span = unsigned(H - limits.lowest);
    const unsigned workers = s_taskGraph ? s_taskGraph->GetNumWorkerThreads() + 1 : 1;
    const unsigned T = std::min({workers, 8u, span});
    // A radius under one sector leaves no slab to sample.
    if (T == 0 || H <= 0)
        return;
    m_tasks = int(T);
    const double density = double(count) / (4.0 / 3.0 * M_PI * double(H) * H * H);

    std::vector<StarSample> samples(T);
    std::vector<double> brightness(T, 0.0);
    std::vector<Task*> tasks;
    const float width = float(span) / float(T);
    int64_t left = count;
    int J = 0;
    for (unsigned j = 1; j <= T; j++) {
        int b = std::max(int(float(j) * width), J + 1);
        int64_t quota;
        if (j == T) {
            b = int(span);
            quota = left;
        } else {
            const double h = b - J;
            quota = int64_t(M_PI * h / 6.0 *
                            (3.0 * (double(H) * H - double(H - b) * (H - b)) +
                             3.0 * (double(H) * H - double(H - J) * (H - J)) + h * h) *
                            density);
            left -= quota;
        }
        samples[j - 1].positions.reserve(size_t(std::max<int64_t>(quota, 0)));
        tasks.push_back(new SampleStarsTask(uint32_t(J), uint32_t(b - 1), galaxy, limits, quota,
                                            &samples[j - 1], &brightness[j - 1]));
        J = b;
    }
    RunTasks(tasks);

    double M = 0;
    for (double v : brightness)
        M += v;
    M /= double(T);
    for (StarSample& s : samples)
        tasks.push_back(new SortStarsTask(limits, &s, M));
    RunTasks(tasks);

    for (StarSample& s : samples) {
        positions.insert(positions.end(), s.positions.begin(), s.positions.end());
        colours.insert(colours.end(), s.colours.begin(), s.colours.end());
        sizes.insert(sizes.end(), s.sizes.begin(), s.sizes.end());
    }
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
