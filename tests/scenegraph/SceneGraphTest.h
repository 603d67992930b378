/*
 * Gives scene graph tests a real OpenGL renderer whose draw calls can be inspected afterwards.
 * WatchingRenderer's overrides note their arguments, then pass the call on to RendererOGL, so a
 * recorded draw is also a real one. TestLoader hands node loaders materials made by that renderer
 * and keeps them in maps, so a test can trace the material of a recorded draw back to the name it
 * was requested under. SceneGraphTest holds the renderer in a static that the first suite set-up
 * fills and later suites reuse, which is why records have to be emptied between tests.
 */
#pragma once

#include "../support/PixelRenderer.h"
#include "../support/TestGLWindow.h"
#include "core/FileSystem.h"
#include "core/Serializer.h"
#include "graphics/Renderer.h"
#include "graphics/TextureBuilder.h"
#include "graphics/VertexArray.h"
#include "graphics/opengl/CommandList.h"
#include "scenegraph/DistanceFieldFont.h"
#include "scenegraph/NodeDatabase.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// The complete OpenGL renderer that also notes each draw as it is queued,
// with the material colours of that moment.
class WatchingRenderer : public Graphics::RendererOGL {
public:
    // A plain draw fills mesh and leaves buffers empty; an instanced draw does the reverse. The
    // pointers are borrowed and keep nothing alive, while the transform and colours are copies and
    // survive a later recolouring of the material.
    struct Draw {
        Graphics::MeshObject* mesh = nullptr;
        Graphics::Material* material = nullptr;
        matrix4x4f transform;
        std::vector<Graphics::VertexBuffer*> buffers; // instanced draws
        uint32_t instances = 0;                       // 0 for a plain draw
        Color4ub diffuse, emissive;
    };

    using RendererOGL::RendererOGL;

    // The material is read before the call is forwarded, so it must not be null here.
    bool DrawMesh(Graphics::MeshObject* mesh, Graphics::Material* material) override {
        draws.push_back({mesh, material, m_transform, {}, 0, material->diffuse, material->emissive});
        return RendererOGL::DrawMesh(mesh, material);
    }
    void DrawMesh2(const std::vector<Graphics::VertexBuffer*>& buffers, Graphics::IndexBuffer* indices,
                   Graphics::Material* material, uint32_t elements, uint32_t instances) override {
        draws.push_back(
            {nullptr, material, m_transform, buffers, instances, material->diffuse, material->emissive});
        RendererOGL::DrawMesh2(buffers, indices, material, elements, instances);
    }
    // A call with a null argument goes unrecorded but is still forwarded, so the base class
    // decides its result. Positions and normals are copied, so the caller may refill its array
    // after the call.
    bool DrawBuffer(const Graphics::VertexArray* vertices, Graphics::Material* material) override {
        if (vertices && material)
            arrays.push_back({material, vertices->position, vertices->normal, material->diffuse});
        return RendererOGL::DrawBuffer(vertices, material);
    }
    Graphics::VertexBuffer* CreateVertexBuffer(Graphics::BufferUsage usage, uint32_t capacity,
                                               uint32_t stride) override {
        // Buffers of other usages are created without a note. Two dynamic buffers of 10 and then
        // 20 leave {10, 20}.
        if (usage == Graphics::BUFFER_USAGE_DYNAMIC)
            dynamicBuffers.push_back(capacity);
        return RendererOGL::CreateVertexBuffer(usage, capacity, stride);
    }

    // A vertex array drawn, with its material's colour of that moment.
    struct ArrayDraw {
        Graphics::Material* material = nullptr;
        std::vector<vector3f> positions, normals;
        Color4ub diffuse;
    };

    std::vector<Draw> draws;
    std::vector<ArrayDraw> arrays;
    std::vector<uint32_t> dynamicBuffers; // capacities, in creation order
};

// What a model loader gives the node loaders: one "multi" material per name
// (per layout), decal materials 1 to 4, the shipped label font.
class TestLoader : public SceneGraph::LoaderServices {
public:
    // The renderer is borrowed and must outlive the loader.
    explicit TestLoader(Graphics::Renderer* renderer) : m_renderer(renderer) {}

    Graphics::Renderer* GetRenderer() override { return m_renderer; }
    // Loaded at the first request and shared from then on. The font files are looked up in the
    // game data, so the suite's set-up has to run first.
    RefCountedPtr<Text::DistanceFieldFont> GetLabelFont() override {
        if (!m_font)
            m_font.Reset(new Text::DistanceFieldFont("fonts/sdf_definition.txt",
                                                     Graphics::TextureBuilder("fonts/label3d.dds",
                                                                              Graphics::LINEAR_CLAMP, true,
                                                                              true, true, true, true)
                                                         .GetOrCreateTexture(m_renderer, "model")));
        return m_font;
    }
    RefCountedPtr<Graphics::Material> GetMaterialForMesh(const std::string& name,
                                                         const Graphics::VertexFormatDesc& format) override {
        // The layout's hash is part of the key: one name asked for with two layouts gives two
        // materials, and asking again with either returns the one already made.
        auto& material = materials[name + "/" + std::to_string(format.Hash())];
        if (!material) {
            material.Reset(MakeMaterial(format));
            // The raw pointer stays valid as a key because the materials map holds a reference to
            // the same object.
            materialNames[material.Get()] = name;
        }
        return material;
    }
    RefCountedPtr<Graphics::Material> GetDecalMaterial(unsigned number) override {
        // The number serves only as a key and isn't checked against a range.
        auto& material = decals[number];
        if (!material)
            material.Reset(MakeMaterial(Graphics::VertexFormatDesc::FromAttribSet(
                Graphics::POSITION | Graphics::NORMAL | Graphics::UV0)));
        return material;
    }

    // Returns a new material that the caller must take charge of; both callers above put it
    // straight into a RefCountedPtr.
    Graphics::Material* MakeMaterial(const Graphics::VertexFormatDesc& format) {
        Graphics::MaterialDescriptor descriptor;
        descriptor.lighting = true;
        return m_renderer->CreateMaterial("multi", descriptor, Graphics::RenderStateDesc(), format);
    }

    std::map<std::string, RefCountedPtr<Graphics::Material>> materials;
    std::map<Graphics::Material*, std::string> materialNames;
    std::map<unsigned, RefCountedPtr<Graphics::Material>> decals;

private:
    Graphics::Renderer* m_renderer;
    RefCountedPtr<Text::DistanceFieldFont> m_font;
};

// One window, one renderer (of a 1920 x 1080 window, as far as sizes on
// screen go) and the game data for the whole test program. Whatever a test
// queued is dropped after it, so no draw outlives the meshes it names.
class SceneGraphTest : public ::testing::Test {
protected:
    static constexpr int WINDOW_WIDTH = 1920, WINDOW_HEIGHT = 1080;

    static void SetUpTestSuite() {
        // Suites derived from this fixture share the static, so only the first one to get this far
        // opens a window.
        if (s_renderer)
            return;
        SDL_Window* window = nullptr;
        SDL_GLContext context = nullptr;
        ASSERT_EQ(OpenTestGLWindow(64, 64, window, context), "");
        FileSystem::gameDataFiles.AppendSource(&FileSystem::installDataSource);
        Graphics::TextureBuilder::Init();
        s_renderer = MakePixelRenderer<WatchingRenderer>(window, WINDOW_WIDTH, WINDOW_HEIGHT);
    }

    void SetUp() override {
        ASSERT_NE(s_renderer, nullptr);
        // Records of an earlier test may point to meshes and materials that no longer exist.
        s_renderer->draws.clear();
        s_renderer->dynamicBuffers.clear();
    }

    void TearDown() override { s_renderer->GetCommandList()->Reset(); }

    static inline WatchingRenderer* s_renderer = nullptr;
};
