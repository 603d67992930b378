/*
 * Turns .gltf and .obj files into scene graph nodes through Assimp. LoadMesh imports a file,
 * ConvertNodes walks the node tree and uses node names to tell navlights, thrusters, labels, tags,
 * collision shapes and decals from plain geometry, and ConvertMesh fills the vertex and index
 * buffers and picks a material. LoadCollision is a separate path that flattens a whole file into
 * one collision geometry under the model root. The conversion steps read the mesh name and file
 * type that LoadMesh stores first, and the importer has to stay alive until they end because it
 * owns the scene.
 */
#include "scenegraph/loader/Loader.h"

#include "core/Log.h"
#include "core/SceneGraphLoadingError.h"
#include "graphics/Renderer.h"
#include "scenegraph/CollisionGeometry.h"
#include "scenegraph/Label3D.h"
#include "scenegraph/MatrixTransform.h"
#include "scenegraph/StaticGeometry.h"
#include "scenegraph/Thruster.h"
#include "scenegraph/loader/AssimpFileSystem.h"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/version.h>
#include <fmt/format.h>

#include <cstring>

namespace SceneGraph {

namespace {

// SortByPType matters to ConvertNodes: it splits meshes of mixed primitives, so one test of
// mPrimitiveTypes can accept or skip a whole mesh. CalcTangentSpace supplies the tangents that
// decals insist on.
constexpr unsigned MESH_STEPS =
    aiProcess_CalcTangentSpace | aiProcess_JoinIdenticalVertices | aiProcess_Triangulate |
    aiProcess_RemoveComponent | aiProcess_GenSmoothNormals | aiProcess_LimitBoneWeights |
    aiProcess_ImproveCacheLocality | aiProcess_SortByPType | aiProcess_FindDegenerates |
    aiProcess_FindInvalidData | aiProcess_GenUVCoords | aiProcess_FlipUVs;
static_assert(MESH_STEPS == 0x878A5B);
// PreTransformVertices bakes the node transforms into the vertices, so LoadCollision can read the
// flat mesh list and ignore the node tree.
constexpr unsigned COLLISION_STEPS =
    aiProcess_Triangulate | aiProcess_RemoveComponent | aiProcess_PreTransformVertices;
static_assert(COLLISION_STEPS == 0x118);

// substr cuts the length to what is there, so a text shorter than the prefix compares unequal
// instead of throwing.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The importer's row-major matrix as the renderer's column-major one.
matrix4x4f ToMatrix(const aiMatrix4x4& m) {
    matrix4x4f out;
    const float rows[4][4] = {{m.a1, m.a2, m.a3, m.a4},
                              {m.b1, m.b2, m.b3, m.b4},
                              {m.c1, m.c2, m.c3, m.c4},
                              {m.d1, m.d2, m.d3, m.d4}};
    // Cell 4 * c + r holds row r of column c, so the translation in a4, b4 and c4 lands in cells
    // 12, 13 and 14.
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            out.cell[4 * c + r] = rows[r][c];
    return out;
}

// An importer that reads through the game data only.
void PrepareImporter(Assimp::Importer& importer, int removeComponents) {
    // The importer takes ownership of the handler and deletes it, so each importer needs a fresh
    // heap object.
    importer.SetIOHandler(new AssimpFileSystem(FileSystem::gameDataFiles));
    // The RemoveComponent step reads these flags; both step sets include it.
    importer.SetPropertyInteger("PP_RVC_FLAGS", removeComponents);
}

// Only the formats the game ships are handed to the importer.
void RequireSupportedFile(const std::string& path) {
    // COLLADA has its own enum value but is refused here along with OTHER, before the importer
    // opens anything.
    const Loader::MeshFileType type = Loader::MeshFileTypeOf(path);
    if (type != Loader::GLTF && type != Loader::OBJ)
        throw LoadingError("Mesh file type not supported (only .gltf and .obj): " + path);
}

} // namespace

// Endings are compared in exact case: ".gltf" gives GLTF while ".GLTF" gives OTHER, as does a path
// without a dot.
Loader::MeshFileType Loader::MeshFileTypeOf(std::string_view path) {
    const size_t dot = path.find('.');
    if (dot == std::string_view::npos)
        return OTHER;
    const std::string_view ending = path.substr(dot);
    if (ending == ".dae")
        return COLLADA;
    if (ending == ".gltf")
        return GLTF;
    if (ending == ".obj")
        return OBJ;
    return OTHER;
}

// Reads one digit at index 7, the second character after "decal_": "decal_03" gives 3. A name such
// as "decal_3" has only 7 characters and gives 0, which ConvertNodes treats as no decal.
unsigned Loader::DecalNumberOf(std::string_view name) {
    if (name.size() < 8 || name[7] < '0' || name[7] > '9')
        return 0;
    return unsigned(name[7] - '0');
}

RefCountedPtr<Node> Loader::LoadMesh(const std::string& path,
                                     const std::vector<AnimationDefinition>& animDefs) {
    Log::Verbose("Loading mesh '{}'", path);
    // Both members set here are read during conversion, the name in log messages and the type for
    // the glTF label and OBJ material rules. A path without a slash is its own mesh name.
    const size_t slash = path.find_last_of('/');
    m_curMeshName = slash == std::string::npos ? path : path.substr(slash + 1);
    m_meshFileType = MeshFileTypeOf(path);
    RequireSupportedFile(path);

    Assimp::Importer importer;
    PrepareImporter(importer, aiComponent_COLORS);
    importer.SetPropertyInteger("PP_SLM_VERTEX_LIMIT", 1000000);
    // The scene is freed together with the importer, so whatever the nodes need is copied out
    // before this method returns. A null result means the import failed, and GetErrorString then
    // holds the reason.
    const aiScene* scene = importer.ReadFile(path, MESH_STEPS);
    if (!scene)
        throw LoadingError(fmt::format("Assimp {}.{} importer error: {}\n", aiGetVersionMajor(),
                                       aiGetVersionMinor(), importer.GetErrorString()));
    if (scene->mNumMeshes == 0)
        throw LoadingError("No geometry found");

    RefCountedPtr<Group> meshRoot(new Group(m_renderer));
    ConvertNodes(scene, scene->mRootNode, meshRoot.Get(), matrix4x4f::Identity);
    ConvertAnimations(scene, animDefs, meshRoot.Get());
    return RefCountedPtr<Node>(meshRoot.Get());
}

// Recurses depth first. accumulated is the product of the ancestors' transforms without this
// node's own. Navlights and thrusters need it because they hang under separate roots outside this
// tree; everything else is attached below parent and takes just the local transform.
void Loader::ConvertNodes(const aiScene* scene, const aiNode* node, Group* parent,
                          const matrix4x4f& accumulated) {
    const matrix4x4f local = ToMatrix(node->mTransformation);
    const std::string name(node->mName.C_Str());

    // Helper nodes are normally leaves without meshes. A node named "tag_x" that has a mesh or
    // children is converted as ordinary geometry further down.
    bool empty = node->mNumChildren == 0 && node->mNumMeshes == 0;
    // A glTF leaf named as a label counts as one even when it carries a mesh, and that mesh is
    // dropped.
    if (m_meshFileType == GLTF && node->mNumChildren == 0 && StartsWith(name, "label_"))
        empty = true;
    if (empty) {
        if (StartsWith(name, "navlight_"))
            CreateNavlight(name, accumulated * local);
        else if (StartsWith(name, "thruster_"))
            CreateThruster(name, accumulated * local);
        else if (StartsWith(name, "label_")) {
            if (m_meshFileType == GLTF) {
                // glTF is Y-up: turn the label to lie as in the other formats.
                const float c = std::cos(1.5707964f), s = std::sin(1.5707964f);
                matrix4x4f rotation = matrix4x4f::Identity;
                // A quarter turn about X: with c near 0 and s at 1 it maps (x, y, z) to (x, z,
                // -y). It stands to the right of local, so the label turns in its own space before
                // the node's transform applies.
                rotation.cell[5] = c, rotation.cell[6] = -s, rotation.cell[9] = s, rotation.cell[10] = c;
                CreateLabel(name, parent, local * rotation);
            } else
                CreateLabel(name, parent, local);
        } else if (StartsWith(name, "tag_") || StartsWith(name, "entrance_") || StartsWith(name, "loc_") ||
                   StartsWith(name, "exit_")) {
            RefCountedPtr<Tag> tag(new Tag(m_renderer, local));
            m_model->AddTag(name, parent, tag.Get());
        }
        // An empty node whose name has none of these prefixes ends here too and leaves nothing in
        // the graph.
        return;
    }

    RefCountedPtr<MatrixTransform> transform(new MatrixTransform(m_renderer, local));
    transform->SetName(name);
    parent->AddChild(transform.Get());

    // Needs exactly one mesh; otherwise the node is drawn like any other. Children of a collision
    // node are not visited, because this branch returns before the recursion.
    if (node->mNumMeshes == 1 && StartsWith(name, "collision_")) {
        const std::string_view rest = std::string_view(name).substr(10);
        // "collision_pad1" gives flag 1, "collision_port" gives 2 and other names 0.
        // "collision_door" becomes dynamic because its rest begins with "d"; pads and ports begin
        // with "p" and stay static.
        const uint32_t flag = StartsWith(rest, "pad") ? 1 : StartsWith(rest, "port") ? 2 : 0;
        RefCountedPtr<CollisionGeometry> geometry =
            CreateCollisionGeometry(scene->mMeshes[node->mMeshes[0]], flag);
        geometry->SetName(name + "_cgeom");
        geometry->SetDynamic(StartsWith(rest, "d"));
        transform->AddChild(geometry.Get());
        return;
    }

    if (node->mNumMeshes > 0) {
        // The number lies between 0 and 9: 1 to 4 select a decal material, 0 leaves the meshes
        // ordinary, and 5 or above aborts the load.
        const unsigned decal = StartsWith(name, "decal_") ? DecalNumberOf(name) : 0;
        if (decal > 4)
            throw LoadingError("More than 4 different decals");
        for (unsigned i = 0; i < node->mNumMeshes; i++) {
            const aiMesh* mesh = scene->mMeshes[node->mMeshes[i]];
            if (mesh->mPrimitiveTypes != aiPrimitiveType_TRIANGLE) {
                // Points and lines carry no surface: nothing to draw.
                Log::Warning("{}: mesh {} holds points or lines, skipped", m_curMeshName, name);
                continue;
            }
            RefCountedPtr<StaticGeometry> geometry = ConvertMesh(mesh, scene, name);
            if (decal != 0) {
                // Mirrors the hasTangents test in ConvertMesh, so a decal that gets past this line
                // has TANGENT in its vertex format.
                if (!mesh->mTangents || !mesh->mBitangents || mesh->mNumVertices == 0)
                    throw LoadingError("Decal meshes must include tangent data!");
                geometry->SetNodeMask(MASK_TRANSPARENT);
                // Index 0 is the single mesh that ConvertMesh added; the material it chose is
                // replaced by the decal's.
                geometry->GetMeshAt(0).material = GetDecalMaterial(decal);
                geometry->SetNodeFlags(geometry->GetNodeFlags() | NODEFLAG_DECAL);
            }
            transform->AddChild(geometry.Get());
        }
    }

    for (unsigned i = 0; i < node->mNumChildren; i++)
        ConvertNodes(scene, node->mChildren[i], transform.Get(), accumulated * local);
}

// Builds a StaticGeometry holding one mesh. The material comes last because it is requested for
// the vertex format, which depends on the mesh's attributes. Missing UVs and normals are stored as
// zeros, while missing tangents are left out of the format.
RefCountedPtr<StaticGeometry> Loader::ConvertMesh(const aiMesh* mesh, const aiScene* scene,
                                                  std::string_view nodeName) {
    RefCountedPtr<StaticGeometry> geometry(new StaticGeometry(m_renderer));
    geometry->SetName(std::string(nodeName));
    // For OBJ, more materials than meshes is taken to mean one extra material in front. With 2
    // meshes and 3 materials, imported index 1 then stands for definition 0. The shift touches
    // only the fallback by index, not the match by name.
    const unsigned adjustment = m_meshFileType == OBJ && scene->mNumMeshes < scene->mNumMaterials ? 1 : 0;

    const bool hasUVs = mesh->HasTextureCoords(0) && mesh->mNumVertices > 0;
    const bool hasTangents = mesh->mTangents && mesh->mBitangents && mesh->mNumVertices > 0;
    if (!hasUVs)
        AddLog(fmt::format("{}: mesh {} missing UV coordinates", m_curMeshName, nodeName));
    if (!hasTangents)
        AddLog(
            fmt::format("{}: mesh {} missing Tangents and Bitangents coordinates", m_curMeshName, nodeName));

    std::vector<uint32_t> indices;
    if (mesh->mNumFaces > 0) {
        indices.reserve(size_t(mesh->mNumFaces) * 3);
        for (unsigned f = 0; f < mesh->mNumFaces; f++)
            for (unsigned k = 0; k < mesh->mFaces[f].mNumIndices; k++)
                indices.push_back(mesh->mFaces[f].mIndices[k]);
    } else {
        AddLog(fmt::format("{}: mesh {} has no faces", m_curMeshName, nodeName));
        // Without faces the vertices are used in their stored order, each indexed once: 3 vertices
        // give 0, 1, 2.
        for (unsigned v = 0; v < mesh->mNumVertices; v++)
            indices.push_back(v);
    }
    RefCountedPtr<Graphics::IndexBuffer> indexBuffer(
        m_renderer->CreateIndexBuffer(uint32_t(indices.size()), Graphics::BUFFER_USAGE_STATIC, true));
    if (!indices.empty()) {
        // Copies four bytes per index, the size of the vector's uint32_t elements. The buffer is
        // not mapped at all when there is nothing to copy.
        std::memcpy(indexBuffer->Map(Graphics::BUFFER_MAP_WRITE), indices.data(), indices.size() * 4);
        indexBuffer->Unmap();
    }

    const uint32_t attribs = Graphics::POSITION | Graphics::NORMAL | Graphics::UV0 |
                             (hasTangents ? uint32_t(Graphics::TANGENT) : 0u);
    const Graphics::VertexFormatDesc format = Graphics::VertexFormatDesc::FromAttribSet(attribs);
    const uint32_t stride = format.bindings[0].stride;
    RefCountedPtr<Graphics::VertexBuffer> vertexBuffer(
        m_renderer->CreateVertexBuffer(Graphics::BUFFER_USAGE_STATIC, mesh->mNumVertices, stride));
    Aabb& box = geometry->GetBoundingBox();
    if (mesh->mNumVertices > 0) {
        uint8_t* out = vertexBuffer->Map(Graphics::BUFFER_MAP_WRITE);
        for (unsigned v = 0; v < mesh->mNumVertices; v++, out += stride) {
            const aiVector3D& p = mesh->mVertices[v];
            const aiVector3D n = mesh->mNormals ? mesh->mNormals[v] : aiVector3D(0, 0, 0);
            const aiVector3D uv = hasUVs ? mesh->mTextureCoords[0][v] : aiVector3D(0, 0, 0);
            // The order must match the vertex format: position, normal, UV, then tangent. Without
            // tangents 8 floats or 32 bytes are copied, with them 11 floats or 44 bytes, while out
            // advances by the format's own stride.
            float values[11] = {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y, 0, 0, 0};
            if (hasTangents) {
                values[8] = mesh->mTangents[v].x;
                values[9] = mesh->mTangents[v].y;
                values[10] = mesh->mTangents[v].z;
            }
            std::memcpy(out, values, hasTangents ? 44 : 32);
            // The box is in mesh space; the node's transform sits in the MatrixTransform above the
            // geometry.
            box.Update(vector3d(p.x, p.y, p.z));
        }
        vertexBuffer->Unmap();
    }

    RefCountedPtr<Graphics::Material> material;
    aiString importedName;
    const aiMaterial* imported =
        mesh->mMaterialIndex < scene->mNumMaterials ? scene->mMaterials[mesh->mMaterialIndex] : nullptr;
    const bool named =
        imported && aiGetMaterialString(imported, "?mat.name", 0, 0, &importedName) == AI_SUCCESS;
    // The first definition with the imported name wins, which matters because the line grammar
    // accepts the same name twice.
    if (named)
        for (const MaterialDefinition& def : m_modelDef->matDefs)
            if (def.name == importedName.C_Str()) {
                material = GetMaterialForMesh(std::string_view(def.name), format);
                break;
            }
    if (!material) {
        const size_t count = m_modelDef->matDefs.size();
        // An index below the adjustment would wrap around, being unsigned, so it maps to 0.
        size_t index = mesh->mMaterialIndex >= adjustment ? mesh->mMaterialIndex - adjustment : 0;
        AddLog(fmt::format("{}: no material {}, using material at index {} instead", m_curMeshName,
                           named ? importedName.C_Str() : "", index));
        if (index >= count) {
            AddLog(fmt::format("{}: no material defined at index {}, falling back to material {}",
                               m_curMeshName, index, count - 1));
            // Relies on at least one definition, since count - 1 would wrap at 0; both definition
            // parsers add a "Default" material to a file that has meshes but no materials. With 3
            // definitions, index 5 becomes 2.
            index = count - 1;
        }
        material = GetMaterialForMesh(std::string_view(m_modelDef->matDefs[index].name), format);
    }
    if (material->diffuse.a < 255)
        geometry->SetNodeMask(MASK_TRANSPARENT);
    geometry->AddMesh(attribs, std::move(vertexBuffer), std::move(indexBuffer), std::move(material));
    return geometry;
}

// Vertices stay in mesh space, as ConvertNodes attaches the result below the node's transform. All
// of them are copied, used or not, so the face indices hold without remapping.
RefCountedPtr<CollisionGeometry> Loader::CreateCollisionGeometry(const aiMesh* mesh, uint32_t triFlag) {
    std::vector<vector3f> vertices;
    vertices.reserve(mesh->mNumVertices);
    for (unsigned v = 0; v < mesh->mNumVertices; v++)
        vertices.emplace_back(mesh->mVertices[v].x, mesh->mVertices[v].y, mesh->mVertices[v].z);
    std::vector<uint32_t> indices;
    for (unsigned f = 0; f < mesh->mNumFaces; f++)
        if (mesh->mFaces[f].mNumIndices == 3) // triangles only: the collision trees take nothing else
            indices.insert(indices.end(), mesh->mFaces[f].mIndices, mesh->mFaces[f].mIndices + 3);
    return RefCountedPtr<CollisionGeometry>(new CollisionGeometry(m_renderer, vertices, indices, triFlag));
}

void Loader::CreateLabel(const std::string& name, Group* parent, const matrix4x4f& transform) {
    // The label is given no transform of its own, so this holder places it.
    RefCountedPtr<MatrixTransform> holder(new MatrixTransform(m_renderer, transform));
    RefCountedPtr<Label3D> label(new Label3D(m_renderer, GetLabelFont()));
    label->SetText("Bananas");
    label->SetName(name);
    holder->AddChild(label.Get());
    parent->AddChild(holder.Get());
}

// Takes the accumulated transform because the light goes under m_navlightsRoot, outside the mesh's
// own tree. With only the most detailed level contributing, the other levels cannot add the same
// lights again.
void Loader::CreateNavlight(const std::string& name, const matrix4x4f& modelTransform) {
    if (!m_mostDetailedLod) {
        AddLog("Navlight outside highest LOD, ignored");
        return;
    }
    // Carries over the translation alone; the node's rotation and scale are dropped.
    matrix4x4f position = matrix4x4f::Identity;
    position.SetTranslate(modelTransform.GetTranslate());
    RefCountedPtr<MatrixTransform> light(new MatrixTransform(m_renderer, position));
    light->SetNodeMask(0);
    light->SetName(name);
    m_navlightsRoot->AddChild(light.Get());
}

void Loader::CreateThruster(const std::string& name, const matrix4x4f& modelTransform) {
    if (!m_mostDetailedLod) {
        AddLog("Thruster outside highest LOD, ignored");
        return;
    }
    const bool linear = StartsWith(name, "thruster_linear");
    RefCountedPtr<MatrixTransform> holder(new MatrixTransform(m_renderer, modelTransform));
    const vector3f position = modelTransform.GetTranslate();
    const float* c = modelTransform.cell;
    // Cells 8 to 10 are the third column, the node's Z axis in mesh space, and normalising removes
    // the scale. An identity transform gives (0, 0, 1).
    const vector3f direction = vector3f(c[8], c[9], c[10]).Normalized();
    RefCountedPtr<Thruster> thruster(new Thruster(m_renderer, linear, position, direction));
    thruster->SetName(name);
    holder->AddChild(thruster.Get());
    m_thrustersRoot->AddChild(holder.Get());
}

// Merges all meshes of the file into one geometry with flag 0; node names play no part here, so
// pads, ports and dynamic parts can only come from LoadMesh.
void Loader::LoadCollision(const std::string& path) {
    RequireSupportedFile(path);
    Assimp::Importer importer;
    PrepareImporter(importer, 0x81A);
    const aiScene* scene = importer.ReadFile(path, COLLISION_STEPS);
    if (!scene)
        throw LoadingError("Could not load file");
    if (scene->mNumMeshes == 0)
        throw LoadingError("No geometry found");

    std::vector<vector3f> vertices;
    std::vector<uint32_t> indices;
    for (unsigned m = 0; m < scene->mNumMeshes; m++) {
        const aiMesh* mesh = scene->mMeshes[m];
        // Face indices count from 0 in each mesh, so they are shifted by the vertices gathered so
        // far: after a first mesh of 8 vertices, index 2 of the second becomes 10. base has to be
        // taken before this mesh's own vertices are appended.
        const uint32_t base = uint32_t(vertices.size());
        // Triangulate leaves points and lines alone and COLLISION_STEPS has no sorting by type, so
        // the size is tested face by face.
        for (unsigned f = 0; f < mesh->mNumFaces; f++)
            if (mesh->mFaces[f].mNumIndices == 3)
                for (unsigned k = 0; k < 3; k++)
                    indices.push_back(base + mesh->mFaces[f].mIndices[k]);
        for (unsigned v = 0; v < mesh->mNumVertices; v++)
            vertices.emplace_back(mesh->mVertices[v].x, mesh->mVertices[v].y, mesh->mVertices[v].z);
    }
    RefCountedPtr<CollisionGeometry> geometry(new CollisionGeometry(m_renderer, vertices, indices, 0));
    m_model->GetRoot()->AddChild(geometry.Get());
}

} // namespace SceneGraph
