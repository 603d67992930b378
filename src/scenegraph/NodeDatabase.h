#pragma once

#include "core/RefCounted.h"

#include <string>

namespace Graphics {
class Material;
class Renderer;
struct VertexFormatDesc;
} // namespace Graphics

namespace Serializer {
class Reader;
class Writer;
} // namespace Serializer

namespace Text {
class DistanceFieldFont;
}

namespace SceneGraph {

class Model;

// What the node loaders take from the model loader that reads a binary model
// file: its renderer, its label font and its materials. The model loader
// implements it and outlives every load it serves.
class LoaderServices {
public:
    virtual ~LoaderServices() = default;
    virtual Graphics::Renderer* GetRenderer() = 0;
    virtual RefCountedPtr<Text::DistanceFieldFont> GetLabelFont() = 0;
    // The model's material of that name for meshes of that vertex layout.
    virtual RefCountedPtr<Graphics::Material>
    GetMaterialForMesh(const std::string& name, const Graphics::VertexFormatDesc& format) = 0;
    // The model's decal material of number 1 to 4.
    virtual RefCountedPtr<Graphics::Material> GetDecalMaterial(unsigned number) = 0;
};

// The context of reading and writing node records: Save writes through the
// writer (StaticGeometry names its materials through the model); the binary
// loaders read through the reader and make nodes with the loader's services.
// Nothing is owned.
struct NodeDatabase {
    Serializer::Reader* reader = nullptr;
    Serializer::Writer* writer = nullptr;
    Model* model = nullptr;
    LoaderServices* loader = nullptr;
};

} // namespace SceneGraph
