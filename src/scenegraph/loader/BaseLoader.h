#pragma once

#include "graphics/VertexFormat.h"
#include "scenegraph/Model.h"
#include "scenegraph/NodeDatabase.h"
#include "scenegraph/loader/ModelDefinition.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace SceneGraph {

// What the model loader and the binary model reader share: the renderer, the
// model and definition being built, the folder of the model's files, the label
// font and the materials, decals and patterns of the model. One loader serves
// one model at a time on the main thread; the model it builds goes to the caller.
class BaseLoader : public LoaderServices {
public:
    explicit BaseLoader(Graphics::Renderer* renderer);
    ~BaseLoader() override;

    // The model's material of that name for meshes of that layout, made once
    // per (name, layout) and listed in the model. Needs model and definition.
    RefCountedPtr<Graphics::Material> GetMaterialForMesh(std::string_view name,
                                                         const Graphics::VertexFormatDesc& format);
    RefCountedPtr<Graphics::Material> ConvertMaterialDefinition(const MaterialDefinition& def,
                                                                const Graphics::VertexFormatDesc& format);
    // The shared decal material of number 1 to 4; raises LoadingError for others.
    RefCountedPtr<Graphics::Material> GetDecalMaterial(unsigned number) override;
    // Appends the pattern files of the definition's folder.
    void FindPatterns(std::vector<Pattern>& into);
    // Patterns, colours and the first pattern of the model.
    void SetUpPatterns();

    // LoaderServices, for the node readers of binary model files.
    Graphics::Renderer* GetRenderer() override { return m_renderer; }
    RefCountedPtr<Text::DistanceFieldFont> GetLabelFont() override;
    RefCountedPtr<Graphics::Material> GetMaterialForMesh(const std::string& name,
                                                         const Graphics::VertexFormatDesc& format) override {
        return GetMaterialForMesh(std::string_view(name), format);
    }

protected:
    // Drops the per-model state: model, definition and material cache.
    void EndModel();

    Graphics::Renderer* m_renderer;
    Model* m_model = nullptr;
    ModelDefinition* m_modelDef = nullptr;
    std::string m_curPath;                              // folder of the model's file, no trailing '/'
    RefCountedPtr<Text::DistanceFieldFont> m_labelFont; // made on first use
    std::map<uint64_t, Graphics::VertexFormatDesc> m_vertexFormats;
    std::map<uint64_t, RefCountedPtr<Graphics::Material>> m_materialCache;
};

// A paint pattern read from a file "pattern*" of a model's folder; the name's
// 11th character 'n' turns its filtering off, its 13th 's' smooths the colours.
Pattern MakePattern(const std::string& fileName, const std::string& folder, Graphics::Renderer* renderer);

} // namespace SceneGraph
