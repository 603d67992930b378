#pragma once

#include "core/Matrix4x4.h"
#include "scenegraph/Group.h"
#include "scenegraph/loader/BaseLoader.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct aiMesh;
struct aiNode;
struct aiNodeAnim;
struct aiScene;

namespace SceneGraph {

class CollisionGeometry;
class StaticGeometry;

// Turns a model name into a model template: the binary model file when there
// is one (and binary files are wanted), else the model definition file and
// the mesh files it names. One loader serves one LoadModel; the model cache
// is its client. Main thread only.
class Loader : public BaseLoader {
public:
    enum MeshFileType { OTHER = 0, GLTF = 1, COLLADA = 2, OBJ = 3 };

    Loader(Graphics::Renderer* renderer, bool logWarnings, bool loadSGMs);

    // The new template, owned by the caller. Null when the definition can't
    // be read or has no material or no level of detail. Raises LoadingError
    // when no file of the model exists and for every error of reading or
    // importing; a failed model is freed.
    Model* LoadModel(const std::string& name);
    Model* LoadModel(const std::string& name, const std::string& basePath);
    // Null when the file can't be read. Raises LoadingError for a parse failure.
    std::unique_ptr<ModelDefinition> LoadModelDefinition(const std::string& path);
    // Null without materials or levels of detail. Raises LoadingError.
    Model* CreateModel(ModelDefinition& def);

    void AddLog(const std::string& message);
    const std::vector<std::string>& GetLogMessages() const { return m_logMessages; }

    // The type of a mesh file from its ending (first '.' of the path on).
    static MeshFileType MeshFileTypeOf(std::string_view path);
    // The decal number of a node named "decal_": the eighth character's digit, else 0.
    static unsigned DecalNumberOf(std::string_view name);

private:
    RefCountedPtr<Node> LoadMesh(const std::string& path, const std::vector<AnimationDefinition>& animDefs);
    void LoadCollision(const std::string& path);
    void ConvertNodes(const aiScene* scene, const aiNode* node, Group* parent, const matrix4x4f& accumulated);
    RefCountedPtr<StaticGeometry> ConvertMesh(const aiMesh* mesh, const aiScene* scene,
                                              std::string_view nodeName);
    RefCountedPtr<CollisionGeometry> CreateCollisionGeometry(const aiMesh* mesh, uint32_t triFlag);
    void CreateLabel(const std::string& name, Group* parent, const matrix4x4f& transform);
    void CreateNavlight(const std::string& name, const matrix4x4f& modelTransform);
    void CreateThruster(const std::string& name, const matrix4x4f& modelTransform);
    void ConvertAnimations(const aiScene* scene, const std::vector<AnimationDefinition>& animDefs,
                           Node* meshRoot);

    bool m_logWarnings;
    bool m_loadSGMs;
    bool m_mostDetailedLod = false;
    MeshFileType m_meshFileType = OTHER;
    std::vector<std::string> m_logMessages;
    std::string m_curMeshName;
    RefCountedPtr<Group> m_thrustersRoot;
    RefCountedPtr<Group> m_navlightsRoot;
};

} // namespace SceneGraph
