#include "game/views/Background.h"

#include "core/FileSystem.h"
#include "core/Random.h"
#include "graphics/NameHash.h"
#include "graphics/Renderer.h"
#include "graphics/TextureBuilder.h"
#include "graphics/VertexArray.h"

#include <fmt/format.h>

namespace Background {

namespace {
constexpr const char* kDefaultCube = "textures/skybox/skybox.dds";

RefCountedPtr<Graphics::Texture>& DefaultCube() {
    static RefCountedPtr<Graphics::Texture> texture;
    return texture;
}

Graphics::Texture* LoadCube(Graphics::Renderer* renderer, const std::string& name) {
    Graphics::TextureBuilder builder(name, Graphics::LINEAR_CLAMP, true, true, false, true, false,
                                     Graphics::TEXTURE_CUBE_MAP);
    return builder.GetOrCreateTexture(renderer, "cube");
}

// The six faces, each as corners A, B, C, D (uv 00, 01, 10, 11); signs of x, y, z.
constexpr int kFaces[6][4][3] = {
    {{-1, 1, 1}, {-1, 1, -1}, {1, 1, 1}, {1, 1, -1}},
    {{-1, -1, -1}, {-1, -1, 1}, {1, -1, -1}, {1, -1, 1}},
    {{-1, 1, -1}, {-1, -1, -1}, {1, 1, -1}, {1, -1, -1}},
    {{1, 1, 1}, {1, -1, 1}, {-1, 1, 1}, {-1, -1, 1}},
    {{1, 1, -1}, {1, -1, -1}, {1, 1, 1}, {1, -1, 1}},
    {{-1, 1, 1}, {-1, -1, 1}, {-1, 1, -1}, {-1, -1, -1}},
};
} // namespace

void UniverseBox::Init() {
    using namespace Graphics;
    if (!DefaultCube())
        DefaultCube().Reset(LoadCube(m_renderer, kDefaultCube));

    VertexArray box(POSITION | UV0, 36);
    const vector2f uv[4] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (const auto& face : kFaces) {
        auto corner = [&](int i) {
            return vector3f(face[i][0] * 1000.0f, face[i][1] * 1000.0f, face[i][2] * 1000.0f);
        };
        for (int i : {0, 1, 2, 2, 1, 3})
            box.Add(corner(i), uv[i]);
    }
    m_mesh.Reset(m_renderer->CreateMeshObjectFromArray(&box, nullptr, BUFFER_USAGE_STATIC));

    const RenderStateDesc rsd = OverlayState(BLEND_SOLID, PRIMITIVE_TRIANGLES);
    m_material.Reset(m_renderer->CreateMaterial("skybox", MaterialDescriptor(), rsd,
                                                VertexFormatDesc::FromAttribSet(POSITION | UV0)));
    if (m_material) {
        m_material->diffuse = Color4ub(204, 204, 204, 255);
        m_material->emissive = Color4ub(255, 255, 255, 255);
    }
    m_numFiles = CountSkyboxFiles();
}

int UniverseBox::CountSkyboxFiles() {
    int n = 0;
    while (FileSystem::gameDataFiles.Lookup(fmt::format("textures/skybox/ub{}.dds", n)).IsFile())
        n++;
    return n;
}

std::string UniverseBox::ChooseFile(uint32_t r, int count) {
    if (count <= 0)
        return kDefaultCube;
    return fmt::format("textures/skybox/ub{}.dds", r % uint32_t(count));
}

void UniverseBox::LoadCubeMap(Random& rand) {
    if (m_numFiles > 0) {
        m_textureName = ChooseFile(rand.Int32(), m_numFiles);
        m_texture.Reset(LoadCube(m_renderer, m_textureName));
    } else {
        m_textureName = kDefaultCube;
        m_texture = DefaultCube();
    }
    if (m_material && m_texture)
        m_material->SetTexture(Graphics::NameHash("texture0"), m_texture.Get());
}

void UniverseBox::ReleaseDefault() {
    DefaultCube().Reset();
}

void UniverseBox::Draw() {
    if (m_mesh && m_material && m_texture)
        m_renderer->DrawMesh(m_mesh.Get(), m_material.Get());
}

} // namespace Background
