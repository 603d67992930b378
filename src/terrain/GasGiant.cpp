#include "terrain/GasGiant.h"

#include "app/CvGlobals.h"
#include "app/GameConfig.h"
#include "core/FileSystem.h"
#include "core/IniConfig.h"
#include "core/Log.h"
#include "core/Random.h"
#include "graphics/Graphics.h"
#include "graphics/NameHash.h"
#include "graphics/Renderer.h"
#include "terrain/GasGiantSmallTexture.h"
#include "terrain/GasGiantSpareTextures.h"

#include <algorithm>
#include <cstring>

namespace {

std::vector<GasGiant*> s_liveGiants;
RefCountedPtr<GasPatchContext> s_context;
std::unique_ptr<Graphics::RenderTarget> s_renderTarget;
GasGiantConfig s_config = GasGiantConfig::BuiltIn();
JobQueue* s_jobs = nullptr;
JobQueue* s_gpuJobs = nullptr;
std::unique_ptr<GasGiantJobs::SpareCubeTextures> s_spareTextures;

constexpr uint32_t kSeedOffset = 4609837;

// Spare painted textures are kept up to 128 MiB of texture memory: the four
// gas giants of Sol at the default detail (1024 texels, 32 MiB each with
// their mip chains), one 2048-texel giant at the highest. A system's giants
// are all textured at once, so the spares never raise the texture memory
// above what the system just left had in use; they only keep it in use
// until the next system's giants take them, an amount any card able to
// paint gas giants (and the main memory behind a software renderer) holds.
constexpr uint64_t kSpareTextureBytes = uint64_t(128) << 20;

GasGiant* FindGiant(const SystemPath& path) {
    for (GasGiant* g : s_liveGiants) {
        const SystemPath& p = g->GetSystemBody()->GetPath();
        if (p.sectorX == path.sectorX && p.sectorY == path.sectorY && p.sectorZ == path.sectorZ &&
            p.systemIndex == path.systemIndex && p.bodyIndex == path.bodyIndex)
            return g;
    }
    return nullptr;
}

int PlanetDetail() {
    return std::clamp(Cv::detail.planets, 0, 4);
}

// The graphics card paints faces when the setting asks for it (exactly 1)
// and there is somewhere to paint them.
bool UseGPU() {
    const int setting = Cv::config ? Cv::config->Int("EnableGPUJobs", 0) : 0;
    return setting == 1 && s_renderTarget && s_gpuJobs && Cv::renderer;
}

void UploadCube(Graphics::Texture* texture, const uint32_t* const faces[6], int size) {
    const Graphics::TextureCubeData data = {faces[0], faces[1], faces[2], faces[3], faces[4], faces[5]};
    texture->Update(data, vector2f(float(size), float(size)), Graphics::TEXTURE_RGBA_8888, 0);
}

// A software renderer compiles the code that makes a cube's mip levels the
// first time it makes one, about 100 ms that would otherwise fall in the
// frame of the first painted texture's first mip band. A 4-texel cube of the
// painted kind, its levels made as the card's job makes them, has it compile
// all that the real ones use; this runs behind the loading screen.
void BuildFirstCubeMipmaps(Graphics::Renderer* renderer) {
    const RefCountedPtr<Graphics::Texture> cube = GasGiantJobs::NewCubeTexture(renderer, 4, true);
    for (uint32_t level = 1; level < 3; ++level)
        for (uint32_t face = 0; face < 6; ++face)
            cube->BuildMipmapRows(face, level, 0, 2);
}

} // namespace

GasGiant::GasGiant(const SystemBody* body) : BaseSphere(body), m_path(body->GetPath()) {
    s_liveGiants.push_back(this);
    m_generationDelay = s_config.cpuDelayTime;
    if (Cv::config && Cv::config->Int("EnableGPUJobs", 0) == 1) {
        Random rand(body->seed + kSeedOffset);
        m_generationDelay = float(s_config.gpuDelayTime * (1.0 + rand.NextUnit() * 0.5));
    }
}

GasGiant::~GasGiant() {
    s_liveGiants.erase(std::find(s_liveGiants.begin(), s_liveGiants.end(), this));
    // A job still out gives its texture back as it goes.
    m_gpuJob = Job::Handle();
    if (s_spareTextures && UseGPU())
        s_spareTextures->Give(std::move(m_finalTexture));
    for (auto& job : m_faceJobs)
        job = Job::Handle();
    for (auto& texels : m_faceTexels)
        texels.reset();
    m_finalTexture.Reset();
    m_smallTexture.Reset();
    for (auto& patch : m_patches)
        patch.reset();
}

void GasGiant::Init(Graphics::Renderer* renderer, JobQueue* jobs, JobQueue* gpuJobs) {
    IniConfig ini;
    ini.Read(FileSystem::gameDataFiles, "configs/GasGiants.ini");
    s_config = GasGiantConfig::FromIni(ini);
    s_jobs = jobs;
    s_gpuJobs = gpuJobs;
    s_renderTarget.reset();
    if (renderer) {
        Graphics::RenderTargetDesc desc;
        const int size = s_config.ForDetail(PlanetDetail()).gpuSize;
        desc.width = uint16_t(std::min(size, 4096));
        desc.height = desc.width;
        s_renderTarget.reset(renderer->CreateRenderTarget(desc));
        BuildFirstCubeMipmaps(renderer);
    }
    s_spareTextures = std::make_unique<GasGiantJobs::SpareCubeTextures>(kSpareTextureBytes);
    GasGiantJobs::SetTextureFaceReceiver(
        [](const SystemPath& path, std::unique_ptr<GasGiantJobs::TextureFaceResult> r) {
            OnTextureFaceResult(path, std::move(r));
        });
    GasGiantJobs::SetGPUGenReceiver(
        [](const SystemPath& path, std::unique_ptr<GasGiantJobs::GPUGenResult> r) {
            OnGPUGenResult(path, std::move(r));
        });
    GasGiantJobs::SetGPUTarget(
        {&GetRenderTarget, &SetRenderTargetCubeFaceTexture,
         [](Graphics::Renderer* r, int size) { return s_spareTextures->Take(r, size); },
         [](RefCountedPtr<Graphics::Texture> texture) { s_spareTextures->Give(std::move(texture)); }});
    if (UseGPU())
        GasGiantJobs::PrimeFacePainting(renderer, PaintType("", PlanetDetail()));
}

void GasGiant::Uninit() {
    GasGiantJobs::SetTextureFaceReceiver(nullptr);
    GasGiantJobs::SetGPUGenReceiver(nullptr);
    GasGiantJobs::SetGPUTarget({});
    s_context.Reset();
    s_renderTarget.reset();
    s_spareTextures.reset();
    s_jobs = nullptr;
    s_gpuJobs = nullptr;
}

void GasGiant::OnChangeDetailLevel(Graphics::Renderer* renderer) {
    s_context.Reset(new GasPatchContext(renderer));
    for (GasGiant* g : s_liveGiants) {
        g->Reset();
        g->m_terrain.Reset(Terrain::InstanceTerrain(g->m_body));
    }
    // The new detail may paint another size.
    if (s_spareTextures)
        s_spareTextures->Clear();
}

void GasGiant::UpdateAllGasGiants(float step) {
    for (GasGiant* g : s_liveGiants)
        g->Update(step);
}

void GasGiant::PrimeAllGasGiants(Graphics::Renderer* renderer) {
    for (GasGiant* g : s_liveGiants)
        g->PrimeMaterials(renderer);
}

void GasGiant::PrepareTexturesForLiveGiants() {
    if (!s_spareTextures || !UseGPU())
        return;
    const size_t waiting =
        size_t(std::count_if(s_liveGiants.begin(), s_liveGiants.end(),
                             [](const GasGiant* g) { return !g->m_finalTexture && !g->m_gpuPending; }));
    s_spareTextures->MakeUpTo(Cv::renderer, s_config.ForDetail(PlanetDetail()).gpuSize, waiting);
}

size_t GasGiant::SpareTextureCount() {
    return s_spareTextures ? s_spareTextures->Count() : 0;
}

bool GasGiant::OnTextureFaceResult(const SystemPath& path,
                                   std::unique_ptr<GasGiantJobs::TextureFaceResult> result) {
    GasGiant* giant = FindGiant(path);
    if (!giant || !result)
        return false;
    giant->TakeTextureFace(std::move(result));
    return true;
}

bool GasGiant::OnGPUGenResult(const SystemPath& path, std::unique_ptr<GasGiantJobs::GPUGenResult> result) {
    GasGiant* giant = FindGiant(path);
    if (!giant || !result)
        return false;
    giant->TakeGPUResult(std::move(result));
    return true;
}

Graphics::RenderTarget* GasGiant::GetRenderTarget() {
    return s_renderTarget.get();
}

void GasGiant::SetRenderTargetCubeFaceTexture(uint32_t face, Graphics::Texture* texture) {
    if (s_renderTarget)
        s_renderTarget->SetCubeFaceTexture(face, texture);
}

const GasGiantConfig& GasGiant::GetConfig() {
    return s_config;
}

uint32_t GasGiant::PaintType(const char* name, int detail) {
    int octaves = s_config.ForDetail(detail).octaves;
    if (Cv::config && Cv::config->Int("AMD_MESA_HACKS", 0) != 0)
        octaves = std::min(octaves, 5);
    return RampKind(name) | (uint32_t(octaves) << 16);
}

uint32_t GasGiant::RampKind(const char* name) {
    static const char* const names[5] = {"GGSaturn", "GGSaturn2", "GGNeptune", "GGNeptune2", "GGUranus"};
    for (uint32_t i = 0; i < 5; ++i)
        if (name && std::strcmp(name, names[i]) == 0)
            return i + 1;
    return 0;
}

float GasGiant::HueShift(const SystemBody* body) {
    const SystemBody* parent = body->GetParent();
    if (parent && parent->name == "Sol")
        return 0.0f;
    Random rand(body->seed + kSeedOffset);
    return float((2.0 * rand.NextUnit() - 1.0) * 0.9);
}

void GasGiant::Update(float step) {
    if (m_generationDelay > 0.0f) {
        m_generationDelay -= step;
        if (m_generationDelay <= 0.0001f && !m_finalTexture && !HasPatches())
            CreateRootPatches();
    }
}

void GasGiant::Reset() {
    for (int i = 0; i < 6; ++i) {
        m_faceJobs[i] = Job::Handle();
        m_facePending[i] = false;
        m_faceTexels[i].reset();
    }
    for (auto& patch : m_patches)
        patch.reset();
    m_smallTexture.Reset();
    m_finalTexture.Reset();
    m_surfaceMaterial.Reset();
}

void GasGiant::CreateRootPatches() {
    // The patches' shared triangle order is worked out for the first gas
    // giant that makes its patches rather than at start-up, which many runs
    // end before.
    if (!s_context)
        s_context.Reset(new GasPatchContext(Cv::renderer));
    for (int i = 0; i < 6; ++i) {
        // The faces of the terrain sphere, in its root order.
        static const int roots[6][4] = {{1, 2, 3, 4}, {4, 3, 7, 8}, {1, 4, 8, 5},
                                        {2, 1, 5, 6}, {3, 2, 6, 7}, {8, 7, 6, 5}};
        const double s = 1.0 / std::sqrt(3.0);
        const vector3d p[9] = {{},         {s, s, s},   {-s, s, s},   {-s, -s, s}, {s, -s, s},
                               {s, s, -s}, {-s, s, -s}, {-s, -s, -s}, {s, -s, -s}};
        const vector3d corners[4] = {p[roots[i][0]], p[roots[i][1]], p[roots[i][2]], p[roots[i][3]]};
        m_patches[i] = std::make_unique<GasPatch>(s_context, Cv::renderer, corners);
    }
    GenerateTextures();
}

void GasGiant::MakeSmallTexture() {
    if (!Cv::renderer || !m_terrain)
        return;
    const int n = s_config.textureSizeSmall;
    const std::vector<uint32_t> texels = GasGiantSmallTexture::Sample(*m_terrain, n);
    const uint32_t* faces[6];
    for (int face = 0; face < 6; ++face)
        faces[face] = texels.data() + size_t(face) * n * n;
    RefCountedPtr<Graphics::Texture> texture = GasGiantJobs::NewCubeTexture(Cv::renderer, n, false);
    UploadCube(texture.Get(), faces, n);
    m_smallTexture = texture;
}

void GasGiant::GenerateTextures() {
    const bool pending = m_gpuPending || std::any_of(std::begin(m_facePending), std::end(m_facePending),
                                                     [](bool p) { return p; });
    if (pending) {
        // A reset while the graphics card's job is out dropped every texture:
        // show the small one until the job reports back.
        if (!m_smallTexture && !m_finalTexture)
            MakeSmallTexture();
        return;
    }
    MakeSmallTexture();
    if (UseGPU())
        QueueGPUJob(PlanetDetail());
    else
        QueueFaceJobs(PlanetDetail());
}

void GasGiant::QueueFaceJobs(int detail) {
    if (!s_jobs || !m_terrain)
        return;
    const int size = s_config.ForDetail(detail).cpuSize;
    for (int i = 0; i < 6; ++i) {
        auto request = GasGiantJobs::TextureFaceRequest::Create(GasGiantJobs::GetFaceCorners(i), m_path, i,
                                                                size, m_terrain);
        if (!request)
            continue;
        m_facePending[i] = true;
        m_faceJobs[i] = s_jobs->Queue(new GasGiantJobs::SingleTextureFaceJob(std::move(request)));
    }
}

void GasGiant::QueueGPUJob(int detail) {
    const int size = s_config.ForDetail(detail).gpuSize;
    const char* name = m_terrain ? m_terrain->GetColorFractalName() : "";
    Log::Info("Color Fractal name: {}\n", name);
    const uint32_t type = PaintType(name, detail);
    auto request = std::make_unique<GasGiantJobs::GPUGenRequest>();
    request->path = m_path;
    request->size = size;
    request->terrain = m_terrain;
    request->hueAdjust = HueShift(m_body);
    request->quad =
        std::make_unique<GasGiantJobs::GenFaceQuad>(Cv::renderer, vector2f(float(size), float(size)), type);
    m_gpuJob = s_gpuJobs->Queue(new GasGiantJobs::SingleGPUGenJob(std::move(request), Cv::renderer));
    m_gpuPending = true;
}

void GasGiant::TakeTextureFace(std::unique_ptr<GasGiantJobs::TextureFaceResult> result) {
    const int face = std::clamp(result->face, 0, 5);
    m_faceTexels[face] = std::move(result->pixels);
    m_facePending[face] = false;
    const int size = result->size;
    result.reset();
    if (std::any_of(std::begin(m_facePending), std::end(m_facePending), [](bool p) { return p; }))
        return;
    if (!Cv::renderer)
        return;
    const uint32_t* faces[6];
    for (int i = 0; i < 6; ++i) {
        // A face that never came (its request refused) leaves the small texture.
        if (!m_faceTexels[i])
            return;
        faces[i] = m_faceTexels[i].get();
    }
    m_finalTexture = GasGiantJobs::NewCubeTexture(Cv::renderer, size, true);
    UploadCube(m_finalTexture.Get(), faces, size);
    for (auto& texels : m_faceTexels)
        texels.reset();
    BindFinalTexture();
}

void GasGiant::TakeGPUResult(std::unique_ptr<GasGiantJobs::GPUGenResult> result) {
    m_gpuPending = false;
    if (result->texture)
        m_finalTexture = std::move(result->texture);
    result.reset();
    BindFinalTexture();
}

void GasGiant::BindFinalTexture() {
    if (m_surfaceMaterial && m_finalTexture) {
        m_surfaceMaterial->SetTexture(Graphics::NameHash("texture0"), m_finalTexture.Get());
        m_smallTexture.Reset();
    }
}
