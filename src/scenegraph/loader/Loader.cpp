/*
 * Finds the files of a model by name and builds the model from the binary file or, failing that,
 * from a text definition and the meshes it lists. LoadModel scans the folder tree, and
 * LoadModelDefinition parses the chosen definition and records its folder. CreateModel then
 * assembles the node tree, first the levels of detail, then thrusters and navigation lights, then
 * collision files, and runs the finishing steps that need the whole tree. While it runs, the model
 * and definition are reachable through members, which are cleared on every way out.
 */
#include "scenegraph/loader/Loader.h"

#include "collision/CollMesh.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/SceneGraphLoadingError.h"
#include "core/StringUtils.h"
#include "graphics/Renderer.h"
#include "scenegraph/LOD.h"
#include "scenegraph/loader/BinaryConverter.h"
#include "scenegraph/loader/ModelDefinitionParser.h"

#include <map>

namespace SceneGraph {

namespace {

// The model of the current load, freed on any error unless it is handed on.
struct ModelGuard {
    // Release leaves null behind, so the destructor then deletes nothing; without a Release it
    // frees the model.
    Model* model;
    ~ModelGuard() { delete model; }
    Model* Release() { return std::exchange(model, nullptr); }
};

} // namespace

Loader::Loader(Graphics::Renderer* renderer, bool logWarnings, bool loadSGMs)
    : BaseLoader(renderer), m_logWarnings(logWarnings), m_loadSGMs(loadSGMs) {}

void Loader::AddLog(const std::string& message) {
    if (m_logWarnings)
        m_logMessages.push_back(message);
}

Model* Loader::LoadModel(const std::string& name) {
    return LoadModel(name, "models");
}

// The whole tree is scanned before anything is loaded, since a binary file may turn up after the
// definition. Of several matching definitions the first one found is used.
Model* Loader::LoadModel(const std::string& name, const std::string& basePath) {
    m_logMessages.clear();
    std::string definitionPath;
    bool haveBinary = false;
    for (FileSystem::FileEnumerator files(FileSystem::gameDataFiles, basePath,
                                          FileSystem::FileEnumerator::Recursive);
         !files.Finished(); files.Next()) {
        const FileSystem::FileInfo& info = files.Current();
        const std::string& path = info.GetPath();
        const std::string fileName = info.GetName();
        // The name ends at the first '.', so "kestrel.v2.model" counts as "kestrel"; a file name
        // without a '.' is compared whole. Case matters here, but not in the endings below.
        if (fileName.substr(0, fileName.find('.')) != name)
            continue;
        if (EndsWithNoCase(path, ".model")) {
            if (definitionPath.empty())
                definitionPath = path;
        } else if (m_loadSGMs && EndsWithNoCase(path, ".sgm"))
            haveBinary = true;
    }

    if (m_loadSGMs && haveBinary) {
        BinaryConverter converter(m_renderer);
        // Null means the binary file was refused or damaged, and loading goes on with the
        // definition if there is one.
        if (Model* model = converter.Load(name))
            return model;
    }
    if (definitionPath.empty())
        throw LoadingError("File not found");

    std::unique_ptr<ModelDefinition> def = LoadModelDefinition(definitionPath);
    if (!def) {
        Log::Warning("LoadModel: {} could not read file.", definitionPath);
        return nullptr;
    }
    return CreateModel(*def);
}

std::unique_ptr<ModelDefinition> Loader::LoadModelDefinition(const std::string& path) {
    RefCountedPtr<FileSystem::FileData> file = FileSystem::gameDataFiles.ReadFile(path);
    if (!file) {
        Log::Warning("LoadModelDefinition: {}: could not read file\n", path);
        return nullptr;
    }
    const size_t slash = path.find_last_of('/');
    // Set before parsing, because the line parser is given this folder:
    // "models/ships/kestrel.model" yields "models/ships".
    m_curPath = slash == std::string::npos ? std::string() : path.substr(0, slash);

    auto def = std::make_unique<ModelDefinition>();
    if (IsVersion2Definition(file->AsStringView())) {
        if (!ParseModelDefinitionV2(*file, *def))
            throw LoadingError("Failed to parse!");
    } else {
        try {
            LineParser parser(FileSystem::gameDataFiles, path, m_curPath);
            parser.Parse(*def);
        } catch (const ParseError& e) {
            Log::InfoPrintf("%s\n", e.what());
            // Rethrown as LoadingError so that callers have one exception type to handle for both
            // definition formats.
            throw LoadingError(e.what());
        }
    }
    const std::string fileName = file->GetInfo().GetName();
    // Assigned after parsing, so the file name decides the model's name whatever the parser
    // stored.
    def->name = fileName.substr(0, fileName.find('.'));
    return def;
}

Model* Loader::CreateModel(ModelDefinition& def) {
    if (def.matDefs.empty()) {
        Log::Warning("Model {} has no material definitions, cannot render any meshes!", def.name);
        return nullptr;
    }
    if (def.lodDefs.empty()) {
        Log::Warning("Model {} has no LOD definitions, no meshes are defined!", def.name);
        return nullptr;
    }

    // Declared before endOnExit, so on an error EndModel clears the members first and the model is
    // deleted afterwards.
    ModelGuard guard{new Model(m_renderer, def.name)};
    m_model = guard.model;
    m_modelDef = &def;
    struct EndOnExit {
        Loader* loader;
        ~EndOnExit() { loader->EndModel(); }
    } endOnExit{this};

    for (const BoundDefinition& bound : def.boundDefs) {
        Model::Bound b;
        b.kind = bound.kind;
        b.startTagName = bound.startTagName;
        b.endTagName = bound.endTagName;
        b.radius = bound.radius;
        b.name = bound.name;
        b.startTag = m_model->FindTagByName(bound.startTagName);
        b.endTag = m_model->FindTagByName(bound.endTagName);
        m_model->GetBounds().push_back(b);
    }

    bool patternsUsed = false;
    for (const MaterialDefinition& mat : def.matDefs)
        patternsUsed = patternsUsed || mat.usePatterns;

    // These two groups gather lights and thrusters from all meshes and are attached to the root
    // further down, outside the LOD node, so they don't belong to a single level.
    m_thrustersRoot.Reset(new Group(m_renderer));
    m_navlightsRoot.Reset(new Group(m_renderer));
    std::map<std::string, RefCountedPtr<Node>> meshCache;

    Group* root = m_model->GetRoot();
    RefCountedPtr<LOD> lodNode;
    // A model with one level needs no switching, so its meshes hang directly from the root.
    if (def.lodDefs.size() > 1) {
        lodNode.Reset(new LOD(m_renderer));
        root->AddChild(lodNode.Get());
    }
    try {
        for (size_t i = 0; i < def.lodDefs.size(); ++i) {
            const LodDefinition& lod = def.lodDefs[i];
            // Levels are listed from least to most detailed, so the last one counts; with a single
            // level that is the first (0 + 1 == 1).
            m_mostDetailedLod = i + 1 == def.lodDefs.size();
            RefCountedPtr<Group> level;
            // AddLevel takes one node per level, so several meshes are wrapped in a group, while a
            // single mesh is added as the level itself.
            if (lodNode && lod.meshNames.size() > 1) {
                level.Reset(new Group(m_renderer));
                lodNode->AddLevel(lod.size, level.Get());
            }
            for (const std::string& path : lod.meshNames) {
                // A mesh file named by several levels is loaded once, and its node is shared
                // between them. The reference points into the cache, so filling it stores the node
                // for later levels.
                RefCountedPtr<Node>& mesh = meshCache[path];
                if (!mesh) {
                    try {
                        mesh = LoadMesh(path, def.animDefs);
                    } catch (const LoadingError& e) {
                        // The file's path is put in front, since the inner message need not tell
                        // which mesh failed.
                        throw LoadingError(path + ":\n" + e.what());
                    }
                }
                if (level)
                    level->AddChild(mesh.Get());
                else if (lodNode)
                    lodNode->AddLevel(lod.size, mesh.Get());
                else
                    root->AddChild(mesh.Get());
            }
        }
    } catch (const LoadingError& e) {
        Log::InfoPrintf("%s\n", e.what());
        throw;
    }

    // Empty groups are left out of the tree and freed with the next load or the loader.
    if (m_thrustersRoot->GetNumChildren() > 0) {
        m_thrustersRoot->SetName("thrusters");
        m_thrustersRoot->SetNodeMask(MASK_TRANSPARENT);
        root->AddChild(m_thrustersRoot.Get());
    }
    if (m_navlightsRoot->GetNumChildren() > 0) {
        m_navlightsRoot->SetName("navlights");
        m_navlightsRoot->SetNodeMask(MASK_TRANSPARENT);
        root->AddChild(m_navlightsRoot.Get());
    }

    for (const std::string& path : def.collisionDefs) {
        try {
            LoadCollision(path);
        } catch (const LoadingError& e) {
            throw LoadingError(path + ":\n" + e.what());
        }
    }

    Log::InfoPrintf("CreateCollisionMesh for : (%s)\n", m_model->GetName().c_str());
    // Has to follow the visible meshes and the collision files, so that the tree is complete when
    // the collision mesh is made.
    m_model->CreateCollisionMesh();
    m_model->InitAnimations();
    m_model->ShareStaticThrusters();
    if (patternsUsed)
        SetUpPatterns();
    m_model->UpdateTagTransforms();
    // The return value is taken before the locals are destroyed, so the guard then holds null and
    // the caller owns the model.
    return guard.Release();
}

} // namespace SceneGraph
