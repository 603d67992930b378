#pragma once

#include "core/Job.h"
#include "graphics/RenderTarget.h"
#include "graphics/Texture.h"
#include "terrain/BaseSphere.h"
#include "terrain/GasGiantConfig.h"
#include "terrain/GasGiantJobs.h"
#include "terrain/GasPatch.h"

#include <memory>
#include <vector>

class JobQueue;

// The sphere of a gas giant: six fixed grid faces textured with a cube map
// made from the body's colour fractal, first a small one sampled at once,
// then a full one from six face jobs on the workers or one job on the
// graphics card. Results find their giant again by the body's path. Owned by
// the terrain body; every live giant is listed class-wide for the per-step
// update and detail changes. Main thread only.
class GasGiant : public BaseSphere {
public:
    explicit GasGiant(const SystemBody* body);
    // Cancels its jobs and frees its texels and textures.
    ~GasGiant() override;

    // "configs/GasGiants.ini", the shared face context and the render target
    // of the graphics-card path. jobs: the workers' queue; gpuJobs: the
    // main-thread queue (null: the workers paint every face).
    static void Init(Graphics::Renderer* renderer, JobQueue* jobs, JobQueue* gpuJobs);
    static void Uninit();
    static void OnChangeDetailLevel(Graphics::Renderer* renderer);
    static void UpdateAllGasGiants(float step);
    static void PrimeAllGasGiants(Graphics::Renderer* renderer);
    // Makes, behind a loading screen, the painted textures the live giants'
    // card jobs are going to take: made in flight, each new one would stop a
    // frame of a software renderer for 100-200 ms. A new or loaded game's
    // first system has no textures of a system left before to take.
    static void PrepareTexturesForLiveGiants();
    // How many painted textures are kept for the next giants.
    static size_t SpareTextureCount();
    // Results by body path; false (and the result freed) when no live giant
    // has that path.
    static bool OnTextureFaceResult(const SystemPath& path,
                                    std::unique_ptr<GasGiantJobs::TextureFaceResult> r);
    static bool OnGPUGenResult(const SystemPath& path, std::unique_ptr<GasGiantJobs::GPUGenResult> r);
    static Graphics::RenderTarget* GetRenderTarget();
    static void SetRenderTargetCubeFaceTexture(uint32_t face, Graphics::Texture* texture);
    static const GasGiantConfig& GetConfig();
    // The ramp of the graphics-card path for a colour fractal name (0..5).
    static uint32_t RampKind(const char* colourFractalName);
    // The hue shift of the graphics-card path: 0 around Sol, else seeded.
    static float HueShift(const SystemBody* body);

    void Update(float step) override;
    void Reset() override;
    void SetUpMaterials() override;
    // With each kind of texture the giant shows in turn (small, painted);
    // leaves the materials as they were.
    void PrimeMaterials(Graphics::Renderer* renderer) override;
    void Render(Graphics::Renderer* renderer, const matrix4x4d& modelView, const vector3d& campos,
                float radius, const std::vector<Shadow>& shadows) override;
    double GetHeight(const vector3d&) const override { return 0.0; }
    double GetMaxFeatureHeight() const override { return 0.0; }

    // Makes the faces (and the context if needed), then the textures.
    void CreateRootPatches();
    // The small texture at once, then the full one's jobs; nothing while
    // jobs are out, except the small texture when a reset dropped it.
    void GenerateTextures();

    bool HasPatches() const { return m_patches[0] != nullptr; }
    const GasPatch* GetPatch(int i) const { return m_patches[i].get(); }
    Graphics::Texture* GetSmallTexture() const { return m_smallTexture.Get(); }
    Graphics::Texture* GetFinalTexture() const { return m_finalTexture.Get(); }
    bool IsFacePending(int face) const { return m_facePending[face]; }
    bool IsGPUPending() const { return m_gpuPending; }
    float GetGenerationDelay() const { return m_generationDelay; }

private:
    void TakeTextureFace(std::unique_ptr<GasGiantJobs::TextureFaceResult> result);
    void TakeGPUResult(std::unique_ptr<GasGiantJobs::GPUGenResult> result);
    void MakeSmallTexture();
    void QueueFaceJobs(int detail);
    void QueueGPUJob(int detail);
    // The painting shader's type for a colour fractal at a detail level.
    static uint32_t PaintType(const char* colourFractalName, int detail);
    void BindFinalTexture();

    SystemPath m_path;
    std::unique_ptr<GasPatch> m_patches[6];
    RefCountedPtr<Graphics::Texture> m_smallTexture;
    RefCountedPtr<Graphics::Texture> m_finalTexture;
    std::unique_ptr<uint32_t[]> m_faceTexels[6];
    Job::Handle m_faceJobs[6];
    bool m_facePending[6] = {};
    Job::Handle m_gpuJob;
    bool m_gpuPending = false;
    float m_generationDelay = 0.0f;
};
