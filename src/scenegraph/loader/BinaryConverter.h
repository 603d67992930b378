#pragma once

#include "scenegraph/loader/BaseLoader.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace Serializer {
class Reader;
}

namespace SceneGraph {

class Group;
class Node;

// Reads binary model files (".sgm" below "models"): LZ4-framed or raw
// deflate, then the stored materials, node tree, collision mesh, animations
// and bounds. One converter per model, main thread only; the model goes to
// the caller. A damaged file yields null (and a log line), never a partly
// built model.
class BinaryConverter : public BaseLoader {
public:
    static constexpr uint32_t SGM_MAGIC = 0x096D6773;
    static constexpr uint32_t SGM_VERSION = 9;
    // Deeper trees than this are refused, so that recursion stays bounded.
    static constexpr unsigned MAX_DEPTH = 256;

    using NodeLoader = std::function<Node*(NodeDatabase&)>;

    explicit BinaryConverter(Graphics::Renderer* renderer);

    // FindAndLoad below "models".
    Model* Load(const std::string& name);
    // Raises LoadingError "File not found" when no readable file matches.
    Model* FindAndLoad(const std::string& name, const std::string& basePath);
    // Null for a file that can't be decompressed or read.
    Model* LoadCompressed(const std::string& name, std::string_view data);

    void RegisterLoader(const std::string& typeName, NodeLoader loader) {
        m_loaders[typeName] = std::move(loader);
    }

private:
    Model* LoadStream(const std::string& name, Serializer::Reader& reader);
    void ReadMaterials(Serializer::Reader& reader);
    // Reads one node record and its children; `parent` is null for the root.
    RefCountedPtr<Node> ReadNode(NodeDatabase& db, Group* parent, unsigned depth);
    void ReadAnimations(Serializer::Reader& reader);
    void ReadBounds(Serializer::Reader& reader);

    std::map<std::string, NodeLoader> m_loaders;
    bool m_patternsUsed = false;
};

} // namespace SceneGraph
