/*
 * Turns ImGui's draw lists into indexed draws of the program's renderer. RenderDrawData sets the
 * transform and projection and passes on to RenderDrawLists, which joins the lists' vertices and
 * indices, issues a draw per visible command, then fills the buffers and flushes. Init needs a
 * current ImGui context and must come before drawing or priming, since it creates the material and
 * buffers both rely on. Shutdown frees them, after which Init may set them up again.
 */
#include "ui/ImGuiRenderer.h"

#include "core/Matrix4x4.h"
#include "graphics/Material.h"
#include "graphics/MaterialPrimer.h"
#include "graphics/NameHash.h"
#include "graphics/Renderer.h"
#include "graphics/Texture.h"
#include "graphics/VertexBuffer.h"
#include "graphics/VertexFormat.h"

#include <imgui.h>

#include <cmath>
#include <vector>

namespace CvGui {

namespace {

// The offsets and the stride in UiVertexFormat are written as numbers, so a changed ImDrawVert
// must stop the build: position takes bytes 0 to 7, uv 8 to 15 and colour 16 to 19.
static_assert(sizeof(ImDrawVert) == 20, "the bridge's vertex format is ImGui's 20-byte vertex");
static_assert(sizeof(ImDrawIdx) == 2, "the bridge draws 16-bit indices");

Graphics::VertexFormatDesc UiVertexFormat() {
    Graphics::VertexFormatDesc format;
    format.attribs[0] = {Graphics::ATTRIB_FORMAT_FLOAT2, 0, 0, 0};  // position
    format.attribs[1] = {Graphics::ATTRIB_FORMAT_FLOAT2, 3, 0, 8};  // uv0
    format.attribs[2] = {Graphics::ATTRIB_FORMAT_UBYTE4, 2, 0, 16}; // colour
    format.bindings[0] = {20, 1, 0};
    return format;
}

} // namespace

// After Shutdown the pointers are null and these deletes do nothing.
ImGuiRenderer::~ImGuiRenderer() {
    delete m_fontTexture;
    delete m_indexBuffer;
    delete m_vertexBuffer;
    delete m_material;
}

void ImGuiRenderer::Init() {
    ImGuiIO& io = ImGui::GetIO();
    io.BackendRendererName = "Corvane Renderer";
    // Lets ImGui put more than 65536 vertices in one list despite 16-bit indices: it then starts a
    // new range and gives its start in the command's VtxOffset, which RenderDrawLists adds to the
    // list's base.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;

    // A repeated Init replaces the earlier objects; on the first call the pointers are null and
    // the deletes do nothing.
    delete m_vertexBuffer;
    m_vertexBuffer = m_renderer->CreateVertexBuffer(Graphics::BUFFER_USAGE_DYNAMIC, 0, sizeof(ImDrawVert));
    delete m_indexBuffer;
    m_indexBuffer = m_renderer->CreateIndexBuffer(0, Graphics::BUFFER_USAGE_DYNAMIC, false);

    Graphics::MaterialDescriptor descriptor;
    descriptor.textures = 1;
    descriptor.alphaTest = true;
    // Drawn over the finished frame: the reversed depth buffer (cleared to 0,
    // passing greater depths) would hide every UI triangle at depth 0.
    Graphics::RenderStateDesc state =
        Graphics::OverlayState(Graphics::BLEND_ALPHA, Graphics::PRIMITIVE_TRIANGLES, Graphics::CULL_NONE);
    // The commands' clip rectangles take effect only through the scissor, which is set before each
    // draw.
    state.scissorTest = true;
    delete m_material;
    m_material = m_renderer->CreateMaterial("ui", descriptor, state, UiVertexFormat());

    UpdateFontTexture();
}

void ImGuiRenderer::UpdateFontTexture() {
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    // Builds the atlas first if that has not happened yet. The pixels belong to the atlas and are
    // not freed here.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);

    const vector3f size(float(width), float(height), 0.0f);
    if (!m_fontTexture || !(m_fontTexture->GetDescriptor().dataSize == size)) {
        delete m_fontTexture;
        m_fontTexture = m_renderer->CreateTexture(
            Graphics::UncompressedRgbaDescriptor(width, height, Graphics::LINEAR_REPEAT));
    }
    m_fontTexture->Update(pixels, vector2f(float(width), float(height)), Graphics::TEXTURE_RGBA_8888, 0);
    // ImGui copies this pointer into the commands that draw text, and RenderDrawLists casts it
    // back to a texture. It has to be set again whenever the texture was re-created, or commands
    // would carry the deleted one.
    io.Fonts->SetTexID(static_cast<ImTextureID>(m_fontTexture));
}

void ImGuiRenderer::RenderDrawData(ImDrawData* data) {
    RenderDrawData(data, m_material, nullptr);
}

void ImGuiRenderer::RenderDrawData(ImDrawData* data, Graphics::Material* material,
                                   const CommandDepths* depths) {
    const float L = data->DisplayPos.x;
    const float T = data->DisplayPos.y;
    const float R = L + data->DisplaySize.x;
    const float B = T + data->DisplaySize.y;
    m_renderer->SetTransform(matrix4x4f::Identity);
    // Maps display coordinates to -1..1 with y turned upwards. For a display at 0,0 of 1920x1080,
    // x = 0 gives -1 and x = 1920 gives 2 - 1 = 1, while y = 0 gives 1 and y = 1080 gives -2 + 1 =
    // -1.
    const matrix4x4f projection = {{
        2.0f / (R - L), 0.0f, 0.0f, 0.0f,                 //
        0.0f, 2.0f / (T - B), 0.0f, 0.0f,                 //
        0.0f, 0.0f, 1.0f, 0.0f,                           //
        (R + L) / (L - R), (T + B) / (B - T), 0.0f, 1.0f, //
    }};
    m_renderer->SetProjection(projection);
    RenderDrawLists(data, material, depths);
}

void ImGuiRenderer::RenderDrawLists(ImDrawData* data, Graphics::Material* material,
                                    const CommandDepths* depths) {
    Graphics::Renderer::StateTicket ticket(m_renderer);

    const ImGuiIO& io = ImGui::GetIO();
    const int width = int(std::fabs(double(data->DisplaySize.x)) * double(io.DisplayFramebufferScale.x));
    const int height = int(std::fabs(double(data->DisplaySize.y)) * double(io.DisplayFramebufferScale.y));
    // A display without area, as with a minimised window, draws nothing.
    if (width <= 0 || height <= 0)
        return;
    // Rewrites the clip rectangles inside the data from display to framebuffer units, so at a
    // scale other than 1 the same draw data must not come through here twice.
    data->ScaleClipRects(io.DisplayFramebufferScale);

    // One frame's lists end to end, in storage kept from frame to frame.
    std::vector<ImDrawVert>& vertices = m_vertices;
    std::vector<ImDrawIdx>& indices = m_indices;
    vertices.clear();
    indices.clear();

    static constexpr uint64_t textureName = Graphics::NameHash("texture0");
    for (int n = 0; n < data->CmdListsCount; n++) {
        const ImDrawList* list = data->CmdLists[n];
        // Indices stay relative to their own list, and the bases shift them at the draw. After a
        // first list of 100 vertices and 300 indices, the second has bases 100 and 300, so its
        // command with IdxOffset 6 starts at index 306.
        const uint32_t vertexBase = uint32_t(vertices.size());
        const uint32_t indexBase = uint32_t(indices.size());
        vertices.insert(vertices.end(), list->VtxBuffer.Data, list->VtxBuffer.Data + list->VtxBuffer.Size);
        indices.insert(indices.end(), list->IdxBuffer.Data, list->IdxBuffer.Data + list->IdxBuffer.Size);

        const std::vector<float>* listDepths = nullptr;
        if (depths) {
            const auto found = depths->find(list);
            if (found != depths->end())
                listDepths = &found->second;
        }
        // The index also counts callbacks and skipped commands, so a list's depths must have their
        // places counted the same way.
        for (int index = 0; index < list->CmdBuffer.Size; index++) {
            const ImDrawCmd& command = list->CmdBuffer[index];
            if (command.UserCallback) {
                // The reset marker is a sentinel, not a function; every draw
                // below sets its whole state anyway.
                if (command.UserCallback != ImDrawCallback_ResetRenderState)
                    command.UserCallback(list, &command);
                continue;
            }
            const float x1 = command.ClipRect.x - data->DisplayPos.x;
            const float y1 = command.ClipRect.y - data->DisplayPos.y;
            const float x2 = command.ClipRect.z - data->DisplayPos.x;
            const float y2 = command.ClipRect.w - data->DisplayPos.y;
            // Written as a negated test so that a NaN coordinate, which fails every comparison, is
            // skipped as well.
            if (!(x1 < width && y1 < height && x2 >= 0.0f && y2 >= 0.0f))
                continue;
            // An empty or inverted clip rectangle shows nothing; it would give a negative scissor.
            if (x2 <= x1 || y2 <= y1 || command.ElemCount == 0)
                continue;
            // The scissor's y counts from the bottom edge while ImGui's counts from the top: at
            // height 1080, a clip from y 100 to 300 becomes y 780 with height 200.
            m_renderer->SetScissor({int32_t(x1), int32_t(height - y2), int32_t(x2 - x1), int32_t(y2 - y1)});
            // One material serves the whole call, so texture and depth are set anew before each
            // draw; otherwise a command would take over those of the one before.
            material->SetTexture(textureName, static_cast<Graphics::Texture*>(command.TextureId));
            const float depth =
                listDepths && size_t(index) < listDepths->size() ? (*listDepths)[size_t(index)] : 0.0f;
            material->SetPushConstant(COMMAND_PARAMETER_NAME, depth);
            m_renderer->DrawBufferDynamic(m_vertexBuffer, vertexBase + command.VtxOffset, m_indexBuffer,
                                          indexBase + command.IdxOffset, command.ElemCount, material);
        }
    }

    // The draws above hold only offsets into these buffers. They are filled once the last list has
    // been added and the sizes are known, and before the flush.
    m_vertexBuffer->Reallocate(vertices.size() * sizeof(ImDrawVert), vertices.data());
    m_indexBuffer->Reallocate(indices.size() * sizeof(ImDrawIdx), indices.data());
    m_renderer->FlushCommandBuffers();
}

// Needs the material from Init. The texture stays set on it afterwards, which does not affect
// later draws, as RenderDrawLists sets its own for each command.
void ImGuiRenderer::PrimeTexture(Graphics::Texture* texture) {
    m_material->SetTexture(Graphics::NameHash("texture0"), texture);
    Graphics::PrimeMaterial(m_renderer, m_material, Graphics::POSITION | Graphics::UV0 | Graphics::DIFFUSE);
}

void ImGuiRenderer::Shutdown() {
    if (m_fontTexture) {
        delete m_fontTexture;
        m_fontTexture = nullptr;
        // The atlas must not keep the address of the deleted texture. Shutdown may come after
        // ImGui's context is gone, and GetIO needs one.
        if (ImGui::GetCurrentContext())
            ImGui::GetIO().Fonts->SetTexID(nullptr);
    }
    delete m_vertexBuffer;
    m_vertexBuffer = nullptr;
    delete m_indexBuffer;
    m_indexBuffer = nullptr;
    delete m_material;
    m_material = nullptr;
}

} // namespace CvGui
