#pragma once

#include "core/Job.h"
#include "core/RefCounted.h"
#include "core/SyncJobQueue.h"
#include "core/Vector3.h"
#include "galaxy/SystemPath.h"
#include "terrain/Terrain.h"

#include "core/Vector2.h"
#include "graphics/Material.h"
#include "graphics/RenderState.h"
#include "graphics/Texture.h"
#include "graphics/VertexBuffer.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Graphics {
class Renderer;
class RenderTarget;
} // namespace Graphics

// Background jobs that paint the six faces of a gas giant's cube texture
// from its colour fractal.
namespace GasGiantJobs {

// The four corners c0..c3 of cube face 0..5 (+x, -x, +y, -y, -z, +z) on the
// unit sphere, in the corner order of the texel formula; a static table, so
// the address stays valid for the program's life.
const vector3d* GetFaceCorners(int face);

// One face to paint on a worker. Made on the main thread; the job owns it.
struct TextureFaceRequest {
    // A request for a size x size face, its pixels opaque black; null when
    // size is below 2 (a face needs its two edges) or the terrain is null.
    // corners: the face's four corners A, B, C, D in the gas giant's static
    // face table (not owned; must outlive the job).
    static std::unique_ptr<TextureFaceRequest> Create(const vector3d* corners, const SystemPath& path,
                                                      int32_t face, int32_t size,
                                                      RefCountedPtr<Terrain> terrain);

    // size x size RGBA pixels (bytes r, g, b, a), row along y.
    std::unique_ptr<uint32_t[]> pixels;
    const vector3d* corners = nullptr;
    SystemPath path;
    int32_t face = 0;
    int32_t size = 0;
    RefCountedPtr<Terrain> terrain;
};

struct TextureFaceResult {
    int32_t face = 0;
    std::unique_ptr<uint32_t[]> pixels;
    int32_t size = 0;
};

// Fills the request's pixels: the pixel (row i, column j) takes the colour
// at the face direction of x = j / (size - 1), y = i / (size - 1), so the
// first and last rows and columns lie exactly on the cube's edges and
// neighbouring faces repeat the edge colours.
void GenerateFaceTexture(TextureFaceRequest& request);

// Receiver of finished faces, installed by the gas giants at start-up and
// called on the main thread with the body's path; it owns the result from
// then on (the default, with nothing installed, frees it).
using TextureFaceReceiver = std::function<void(const SystemPath&, std::unique_ptr<TextureFaceResult>)>;
void SetTextureFaceReceiver(TextureFaceReceiver receiver);

// One face on a worker (OnRun); OnFinish hands the result to the receiver on
// the main thread. A cancelled job frees its pixels with its request. The
// request must come from TextureFaceRequest::Create (not null).
class SingleTextureFaceJob : public Job {
public:
    explicit SingleTextureFaceJob(std::unique_ptr<TextureFaceRequest> request);
    void OnRun() override;
    void OnFinish() override;

private:
    std::unique_ptr<TextureFaceRequest> m_request;
    std::unique_ptr<TextureFaceResult> m_result;
};

// The screen quad that paints one face on the graphics card with the shader
// "gen_gas_giant_colour". type: the ramp kind (0..5, low 16 bits; any other
// kind binds the white texture) | octaves << 16. Main thread only.
class GenFaceQuad {
public:
    GenFaceQuad(Graphics::Renderer* renderer, const vector2f& size, uint32_t type);
    virtual ~GenFaceQuad();
    virtual void Draw(Graphics::Renderer* renderer);
    Graphics::Material* GetMaterial() const { return m_material.Get(); }

    // The material the quad and the start-up probe ask for.
    static Graphics::MaterialDescriptor Descriptor(uint32_t type);
    static Graphics::RenderStateDesc RenderState();
    // The ramp file of a kind; null above 5.
    static const char* RampFile(uint32_t kind);
    // Whether the driver builds the quad's program with this many octaves
    // (the start-up check of the graphics-card path).
    static bool ProgramBuilds(Graphics::Renderer* renderer, uint32_t octaves);

private:
    RefCountedPtr<Graphics::Material> m_material;
    RefCountedPtr<Graphics::MeshObject> m_mesh;
};

// The data block of one face, as the shader declares it (80 bytes).
struct GenFaceData {
    float corners[4][4];
    float frequency;
    float invSize;
    float hueAdjust;
    float unused;
};
static_assert(sizeof(GenFaceData) == 80, "the shader's face block is 80 bytes");

// A cube texture of size x size RGBA texels, linear and clamped, with room
// for mipmaps when asked: a gas giant's small, final and painted textures.
Graphics::TextureDescriptor CubeTextureDescriptor(int size, bool mipmaps);
RefCountedPtr<Graphics::Texture> NewCubeTexture(Graphics::Renderer* renderer, int size, bool mipmaps);

// All six faces of a cube texture, painted on the main thread. Made by the
// gas giant; the job owns it. The terrain is held by a counted reference.
struct GPUGenRequest {
    // The texture to paint; when null, the job takes one in a turn of its own.
    RefCountedPtr<Graphics::Texture> texture;
    SystemPath path;
    int32_t size = 0;
    RefCountedPtr<Terrain> terrain;
    float hueAdjust = 0.0f;
    std::unique_ptr<GenFaceQuad> quad;
};

struct GPUGenResult {
    RefCountedPtr<Graphics::Texture> texture;
    int32_t size = 0;
};

// Where the faces are drawn: the shared render target, how one face of a
// cube texture becomes its colour target, where a job's texture comes from
// (a spare one when there is one) and where the texture of a job dropped
// before its handover goes back. Installed by the gas giants.
struct GPUTarget {
    std::function<Graphics::RenderTarget*()> get;
    std::function<void(uint32_t face, Graphics::Texture*)> setCubeFace;
    std::function<RefCountedPtr<Graphics::Texture>(Graphics::Renderer*, int size)> takeTexture;
    std::function<void(RefCountedPtr<Graphics::Texture>)> giveBack;
};
void SetGPUTarget(GPUTarget target);

// Receiver of finished cube textures, as for faces.
using GPUGenReceiver = std::function<void(const SystemPath&, std::unique_ptr<GPUGenResult>)>;
void SetGPUGenReceiver(GPUGenReceiver receiver);

// Paints a few texels of a small cube with the painting shader of that type
// (GenFaceQuad), as the jobs paint: a software renderer compiles the shader's
// code for the target's texture in its first draw, about 0.4 s without its
// disk cache, here rather than in a game's frame. Needs the target.
void PrimeFacePainting(Graphics::Renderer* renderer, uint32_t type);

// Paints the six faces on the main-thread queue, a band of rows per turn so
// that no frame draws more than texelsPerTurn texels (at least one row),
// then, for a mipmapped texture, makes its mip chain level by level and face
// by face in bands of kMipTexelsPerPaintedTexel times as many texels a turn,
// and hands the texture to the receiver in OnFinish once it is complete. A
// software renderer makes a 1024-texel cube's whole chain in 100-200 ms, too
// long for one frame. A texture it takes from the target takes a turn of
// its own, not the first: on a software renderer a new one's storage alone
// costs a good part of a frame. Deleted before its handover, it gives its
// texture back. Without a render target nothing is drawn and no result is
// handed on.
class SingleGPUGenJob : public SteppedJob {
public:
    // A sixteenth of a 1024-texel face: a software renderer paints it in a
    // fraction of a frame's usual time (a quarter of a face, in the frames of
    // a jump's countdown in the system of the game's start, took once or
    // twice a usual frame's time more).
    static constexpr int64_t kTexelsPerTurn = 64 * 1024;
    // A mip texel is the mean of four above it, far cheaper than a painted
    // one's noise.
    static constexpr int64_t kMipTexelsPerPaintedTexel = 4;

    SingleGPUGenJob(std::unique_ptr<GPUGenRequest> request, Graphics::Renderer* renderer,
                    int64_t texelsPerTurn = kTexelsPerTurn);
    ~SingleGPUGenJob() override;
    void OnRun() override;
    void OnFinish() override;
    bool IsDone() const override { return m_done; }

private:
    // Paints rows [m_row, m_row + rows) of face m_face.
    void PaintBand(int rows);
    // Paints a turn's bands; after the last one, goes on to the mip levels.
    void PaintTurn();
    // Makes a turn's bands of the mip levels.
    void MipTurn();

    std::unique_ptr<GPUGenRequest> m_request;
    std::unique_ptr<GPUGenResult> m_result;
    Graphics::Renderer* m_renderer;
    int64_t m_texelsPerTurn;
    // Level 0 is painted, the levels below it made from it, up to m_levels.
    int m_levels = 1;
    int m_level = 0;
    int m_face = 0;
    int m_row = 0;
    bool m_waited = false;
    bool m_done = false;
};

} // namespace GasGiantJobs
