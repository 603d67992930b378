// Painting a gas giant's six faces on the graphics card.
#include "terrain/GasGiantJobs.h"

#include "graphics/NameHash.h"
#include "graphics/RenderTarget.h"
#include "graphics/Renderer.h"
#include "graphics/TextureBuilder.h"
#include "graphics/VertexArray.h"

#include <algorithm>
#include <utility>

namespace GasGiantJobs {

namespace {

// Callbacks into the gas giants' shared target and spare textures. GasGiant::Uninit empties them
// while jobs may still exist, so they are tested before a turn or a destructor relies on them.
GPUTarget s_target;
GPUGenReceiver s_gpuReceiver;

// The state the faces are painted in: pixel coordinates of an n x n face,
// into the shared target.
void BeginPainting(Graphics::Renderer* renderer, Graphics::RenderTarget* target, int n) {
    renderer->SetOrthographicProjection(0.0f, float(n), float(n), 0.0f, -1.0f, 1.0f);
    renderer->SetTransform(matrix4x4f::Identity);
    renderer->SetRenderTarget(target);
}

// Paints rows [row, row + rows) of one face of an n x n cube texture. The
// whole face is cleared before its first band; the bands that follow paint
// over their rows only.
void PaintRows(Graphics::Renderer* renderer, GenFaceQuad& quad, Graphics::Texture* cube, int n, int face,
               int row, int rows, const GenFaceData& data) {
    s_target.setCubeFace(uint32_t(face), cube);
    renderer->SetViewport({0, 0, n, n});
    // Clearing at a later band would wipe the rows already painted.
    if (row == 0)
        renderer->ClearScreen(Color4ub(0, 0, 0, 255), true);
    // The quad always spans the whole face and the scissor alone picks the band, so the texture
    // coordinates do not depend on how a face is split.
    renderer->SetScissor({0, row, n, rows});
    quad.GetMaterial()->SetBufferDynamic(Graphics::NameHash("GasGiantFace"), &data, sizeof(data));
    quad.Draw(renderer);
    // The band's commands go out before the next band can attach another face to the shared
    // target.
    renderer->FlushCommandBuffers();
}

Graphics::Texture* NoiseTexture(Graphics::Renderer* renderer, const char* file, const char* type) {
    Graphics::TextureBuilder builder(file, Graphics::NEAREST_REPEAT, false, false, false, false, false);
    return builder.GetOrCreateTexture(renderer, type);
}

} // namespace

Graphics::MaterialDescriptor GenFaceQuad::Descriptor(uint32_t type) {
    Graphics::MaterialDescriptor desc;
    desc.textures = 3;
    // Bits 16 and up carry the octaves, and the ramp kind in the low bits is masked off: 8 octaves
    // with kind 3, 0x00080003, becomes 0x00088000. Giants that differ only in their ramp therefore
    // share a descriptor.
    desc.quality = (type & ~0x7fffu) | 0x8000u;
    return desc;
}

Graphics::RenderStateDesc GenFaceQuad::RenderState() {
    // Scissored: a face is painted a band of rows at a time.
    Graphics::RenderStateDesc state =
        Graphics::OverlayState(Graphics::BLEND_ALPHA, Graphics::PRIMITIVE_TRIANGLE_STRIP);
    state.scissorTest = true;
    return state;
}

// The order must match GasGiant::RampKind, where 0 stands for a name not in its list.
const char* GenFaceQuad::RampFile(uint32_t kind) {
    static const char* const files[6] = {
        "textures/gasgiants/jupiterramp.png",  "textures/gasgiants/saturnramp.png",
        "textures/gasgiants/saturn2ramp.png",  "textures/gasgiants/neptuneramp.png",
        "textures/gasgiants/neptune2ramp.png", "textures/gasgiants/uranusramp.png"};
    return kind < 6 ? files[kind] : nullptr;
}

bool GenFaceQuad::ProgramBuilds(Graphics::Renderer* renderer, uint32_t octaves) {
    const auto format = Graphics::VertexFormatDesc::FromAttribSet(Graphics::POSITION | Graphics::UV0);
    // The ramp kind is left at 0 because Descriptor drops it; only the octaves matter here.
    RefCountedPtr<Graphics::Material> material(
        renderer->CreateMaterial("gen_gas_giant_colour", Descriptor(octaves << 16), RenderState(), format));
    return material && material->IsProgramLoaded();
}

GenFaceQuad::GenFaceQuad(Graphics::Renderer* renderer, const vector2f& size, uint32_t type) {
    // The vertices go down the left edge and then the right, the order a triangle strip needs to
    // cover the face with two triangles.
    Graphics::VertexArray quad(Graphics::POSITION | Graphics::UV0, 4);
    // Texture coordinates in texels, flipped in y.
    quad.Add(vector3f(0.0f, 0.0f, 0.0f), vector2f(0.0f, size.y));
    quad.Add(vector3f(0.0f, size.y, 0.0f), vector2f(0.0f, 0.0f));
    quad.Add(vector3f(size.x, 0.0f, 0.0f), vector2f(size.x, size.y));
    quad.Add(vector3f(size.x, size.y, 0.0f), vector2f(size.x, 0.0f));
    m_mesh.Reset(renderer->CreateMeshObjectFromArray(&quad, nullptr, Graphics::BUFFER_USAGE_STATIC));
    const auto format = Graphics::VertexFormatDesc::FromAttribSet(Graphics::POSITION | Graphics::UV0);
    m_material.Reset(
        renderer->CreateMaterial("gen_gas_giant_colour", Descriptor(type), RenderState(), format));
    m_material->SetTexture(Graphics::NameHash("permTexture"),
                           NoiseTexture(renderer, "textures/permTexture.png", "noise"));
    m_material->SetTexture(Graphics::NameHash("gradTexture"),
                           NoiseTexture(renderer, "textures/gradTexture.png", "noise"));
    // An unknown kind has no ramp: white keeps the sampler bound.
    const char* ramp = RampFile(type & 0xffffu);
    m_material->SetTexture(Graphics::NameHash("rampTexture"),
                           ramp ? NoiseTexture(renderer, ramp, "gasgiant")
                                : Graphics::TextureBuilder::GetWhiteTexture(renderer));
}

GenFaceQuad::~GenFaceQuad() = default;

void GenFaceQuad::Draw(Graphics::Renderer* renderer) {
    renderer->DrawMesh(m_mesh.Get(), m_material.Get());
}

void SetGPUTarget(GPUTarget target) {
    s_target = std::move(target);
}

void SetGPUGenReceiver(GPUGenReceiver receiver) {
    s_gpuReceiver = std::move(receiver);
}

SingleGPUGenJob::SingleGPUGenJob(std::unique_ptr<GPUGenRequest> request, Graphics::Renderer* renderer,
                                 int64_t texelsPerTurn)
    : m_request(std::move(request)), m_renderer(renderer), m_texelsPerTurn(texelsPerTurn) {}

// The texture sits in the request while it is worked on and in the result once complete. A job
// dropped before delivery returns it from whichever holds it, so that another giant can take it.
SingleGPUGenJob::~SingleGPUGenJob() {
    // Jobs may outlive the gas giants' Uninit (the queue deletes the ones it
    // still holds last): then there is nowhere to give the texture back to.
    if (!s_target.giveBack)
        return;
    s_target.giveBack(std::move(m_request->texture));
    if (m_result)
        s_target.giveBack(std::move(m_result->texture));
}

// Each call does one bounded turn: wait, take a texture, paint at level 0, build the mip levels,
// then hand over. The level, face and row members carry the position from one turn to the next.
void SingleGPUGenJob::OnRun() {
    // Fetched anew each turn, since Init replaces the target and Uninit frees it; a pointer kept
    // between turns could dangle.
    Graphics::RenderTarget* target = s_target.get ? s_target.get() : nullptr;
    const int n = m_request->size;
    // The size check also protects the division by n in PaintTurn.
    if (!m_renderer || !target || !m_request->terrain || n < 1) {
        m_done = true;
        return;
    }
    // The first turn falls in the frame that queued the job, for a gas giant
    // the one that made it (often a system's first frame): the texture waits
    // for the next.
    if (!m_request->texture && !m_waited) {
        m_waited = true;
        return;
    }
    if (!m_request->texture) {
        // Taking the texture may mean creating one, so it gets a turn without any painting.
        m_request->texture = s_target.takeTexture(m_renderer, n);
        return;
    }
    // The turn after the last band hands the texture on, complete.
    if (m_level == m_levels) {
        m_done = true;
        m_result = std::make_unique<GPUGenResult>();
        m_result->texture = std::move(m_request->texture);
        m_result->size = n;
        return;
    }
    if (m_level == 0)
        PaintTurn();
    else
        MipTurn();
}

void SingleGPUGenJob::PaintTurn() {
    Graphics::RenderTarget* target = s_target.get();
    const int n = m_request->size;
    // Turns the texel budget into rows: 262144 texels on a 1024 face give 256 rows, four turns a
    // face. At least one row keeps the job moving, and the upper bound is the whole cube.
    const int rowsPerTurn = int(std::clamp<int64_t>(m_texelsPerTurn / n, 1, int64_t(n) * 6));
    {
        Graphics::Renderer::StateTicket ticket(m_renderer);
        BeginPainting(m_renderer, target, n);
        for (int rows = rowsPerTurn; rows > 0 && m_face < 6;) {
            // A turn may run on into the next face: with 1500 rows allowed and n = 1024, it paints
            // all of face 0 and then 476 rows of face 1.
            const int band = std::min(rows, n - m_row);
            PaintBand(band);
            rows -= band;
            m_row += band;
            if (m_row == n) {
                m_row = 0;
                ++m_face;
            }
        }
        // Detaches the cube so that the shared target does not stay tied to this job's texture
        // between turns.
        s_target.setCubeFace(0, nullptr);
    }
    if (m_face < 6)
        return;
    // Painting is over, so the face counter starts again for the mip levels; m_row is already 0.
    m_face = 0;
    m_level = 1;
    // Adds one level per halving: for 1024 the loop runs ten times, for the sides 512 down to 1.
    if (m_request->texture->GetDescriptor().generateMipmaps)
        for (int side = n; side > 1; side /= 2)
            ++m_levels;
}

void SingleGPUGenJob::MipTurn() {
    Graphics::Texture* texture = m_request->texture.Get();
    for (int64_t texels = m_texelsPerTurn * kMipTexelsPerPaintedTexel; texels > 0 && m_level < m_levels;) {
        const int side = std::max(m_request->size >> m_level, 1);
        // At least one row is built even when the budget is below a row, so a turn may overshoot
        // slightly. With side 128 and 1000 texels left, 7 rows leave 104, one more row leaves -24,
        // and the turn ends.
        const int rows = int(std::clamp<int64_t>(texels / side, 1, side - m_row));
        texture->BuildMipmapRows(uint32_t(m_face), uint32_t(m_level), uint32_t(m_row), uint32_t(rows));
        texels -= int64_t(rows) * side;
        m_row += rows;
        if (m_row < side)
            continue;
        m_row = 0;
        // All six faces of a level are finished before the next smaller level is begun.
        if (++m_face == 6) {
            m_face = 0;
            ++m_level;
        }
    }
}

void SingleGPUGenJob::PaintBand(int rows) {
    GenFaceData data{};
    data.frequency = float(m_request->terrain->fracDefs[2].frequency);
    // The quad's coordinates run in texels, and this factor brings them to 0..1: 1/1024 for a 1024
    // face.
    data.invSize = 1.0f / float(m_request->size);
    data.hueAdjust = m_request->hueAdjust;
    const vector3d* corners = GetFaceCorners(m_face);
    for (int k = 0; k < 4; ++k) {
        data.corners[k][0] = float(corners[k].x);
        data.corners[k][1] = float(corners[k].y);
        data.corners[k][2] = float(corners[k].z);
        data.corners[k][3] = 0.0f;
    }
    PaintRows(m_renderer, *m_request->quad, m_request->texture.Get(), m_request->size, m_face, m_row, rows,
              data);
}

// Paints one whole face of a throwaway 4-texel cube through the same steps as a real job, so that
// first-use work for this type is done here. SetGPUTarget must come first, as without a target
// nothing is painted.
void PrimeFacePainting(Graphics::Renderer* renderer, uint32_t type) {
    Graphics::RenderTarget* target = s_target.get ? s_target.get() : nullptr;
    if (!renderer || !target)
        return;
    constexpr int n = 4;
    const RefCountedPtr<Graphics::Texture> cube = NewCubeTexture(renderer, n, true);
    GenFaceQuad quad(renderer, vector2f(float(n), float(n)), type);
    {
        Graphics::Renderer::StateTicket ticket(renderer);
        BeginPainting(renderer, target, n);
        PaintRows(renderer, quad, cube.Get(), n, 0, 0, n, GenFaceData{});
        s_target.setCubeFace(0, nullptr);
    }
}

void SingleGPUGenJob::OnFinish() {
    // The result moves to the receiver, which finds the giant by path. Once Uninit has cleared the
    // receiver, the result is freed below instead.
    if (m_result && s_gpuReceiver)
        s_gpuReceiver(m_request->path, std::move(m_result));
    m_result.reset();
}

} // namespace GasGiantJobs
