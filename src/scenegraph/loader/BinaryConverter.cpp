/*
 * Rebuilds a complete model from a compressed ".sgm" file in one forward pass over the unpacked
 * bytes. The file search hands the raw data to the unpacking step, which turns reading errors into
 * null, and LoadStream then runs the section readers in the order of the file. No section is
 * located by an offset, so each reader must consume exactly what was stored or the next one starts
 * at the wrong byte. The readers share the model and definition through members that LoadStream
 * sets and clears. Node payloads are read by functions registered per type name, which reach the
 * stream, model and loader through the NodeDatabase.
 */
#include "scenegraph/loader/BinaryConverter.h"

#include "collision/CollMesh.h"
#include "core/Compression.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/SceneGraphLoadingError.h"
#include "core/Serializer.h"
#include "scenegraph/CollisionGeometry.h"
#include "scenegraph/LOD.h"
#include "scenegraph/Label3D.h"
#include "scenegraph/MatrixTransform.h"
#include "scenegraph/StaticGeometry.h"
#include "scenegraph/Thruster.h"

#include <memory>
#include <strings.h>

namespace SceneGraph {

namespace {

// Refuses a stored count of items that the bytes left cannot hold.
void CheckCount(const Serializer::Reader& reader, uint64_t count, uint64_t minItemSize) {
    // The 32-bit counts from the file are widened to 64 bits, so the product can't wrap with the
    // small sizes used here. A count of 1000 items of 16 bytes needs 16000 bytes left. The size is
    // a lower bound: the test stops a damaged count from driving a huge loop, but later reads can
    // still run out of data.
    if (count * minItemSize > reader.Remaining())
        throw std::out_of_range("Serializer::Reader encountered truncated stream.");
}

} // namespace

// The keys must equal the type names stored in the files. ReadNode has already taken name, mask
// and flags from the stream when it calls a loader, so the loader reads just the payload of its
// type. Registering a name again replaces its loader.
BinaryConverter::BinaryConverter(Graphics::Renderer* renderer) : BaseLoader(renderer) {
    RegisterLoader("Group", [](NodeDatabase& db) -> Node* { return Group::Load(db); });
    RegisterLoader("MatrixTransform", [](NodeDatabase& db) -> Node* { return MatrixTransform::Load(db); });
    RegisterLoader("LOD", [](NodeDatabase& db) -> Node* { return LOD::Load(db); });
    RegisterLoader("StaticGeometry", [](NodeDatabase& db) -> Node* { return StaticGeometry::Load(db); });
    RegisterLoader("CollisionGeometry",
                   [](NodeDatabase& db) -> Node* { return CollisionGeometry::Load(db); });
    RegisterLoader("Thruster", [](NodeDatabase& db) -> Node* { return Thruster::Load(db); });
    RegisterLoader("Label3D", [](NodeDatabase& db) -> Node* { return Label3D::Load(db); });
    RegisterLoader("Tag", [](NodeDatabase& db) -> Node* { return Tag::Load(db); });
}

Model* BinaryConverter::Load(const std::string& name) {
    return FindAndLoad(name, "models");
}

// The first readable match decides: if its content turns out to be damaged, the result is null and
// no further file is tried. A match that can't be read is passed over.
Model* BinaryConverter::FindAndLoad(const std::string& name, const std::string& basePath) {
    for (FileSystem::FileEnumerator files(FileSystem::gameDataFiles, basePath,
                                          FileSystem::FileEnumerator::Recursive);
         !files.Finished(); files.Next()) {
        const FileSystem::FileInfo& info = files.Current();
        const std::string& path = info.GetPath();
        const std::string fileName = info.GetName();
        // The length test keeps the pointer arithmetic inside the string; the ending is accepted
        // in upper or lower case.
        if (!info.IsFile() || path.size() < 4 || strcasecmp(path.c_str() + path.size() - 4, ".sgm") != 0)
            continue;
        // Case matters here, and only the last four characters are cut off: "kestrel.old.sgm" is
        // found as "kestrel.old", not as "kestrel".
        if (fileName.substr(0, fileName.size() - 4) != name)
            continue;
        const size_t slash = path.find_last_of('/');
        m_curPath = slash == std::string::npos ? std::string() : path.substr(0, slash);
        RefCountedPtr<FileSystem::FileData> data = info.GetSource()->ReadFile(path);
        if (data)
            return LoadCompressed(name, data->AsStringView());
    }
    // Raised outside the handlers of LoadCompressed, so a missing file reaches the caller as an
    // exception while a damaged one gives null.
    throw LoadingError("File not found");
}

Model* BinaryConverter::LoadCompressed(const std::string& name, std::string_view data) {
    try {
        std::string bytes;
        if (lz4::IsLZ4(data.data(), data.size()))
            bytes = lz4::DecompressLZ4(data);
        else {
            // Data not recognised as LZ4 is taken for raw deflate. A failure of this older form is
            // logged as a warning; LZ4 failures go to the outer handler, as do truncated streams.
            try {
                bytes = rawdeflate::Inflate(data);
            } catch (const rawdeflate::DecompressionFailedException&) {
                Log::Warning("BinaryConverter failed to load old-style SGM called: {}\n", name);
                return nullptr;
            }
        }
        Serializer::Reader reader(bytes);
        return LoadStream(name, reader);
    } catch (const std::exception& e) {
        Log::Error("Error loading SGM model: {}\n", e.what());
        return nullptr;
    }
}

Model* BinaryConverter::LoadStream(const std::string& name, Serializer::Reader& reader) {
    const uint32_t magic = reader.Int32();
    if (magic != SGM_MAGIC) {
        Log::Warning("Error whilst loading {}\nSGM versioning ({}) did not match the supported SGM STRING ID "
                     "({})\nSGM file will be ignored\n",
                     name, magic, SGM_MAGIC);
        return nullptr;
    }
    const uint32_t version = reader.Int32();
    // Older and newer versions are both refused. The two header checks precede the allocation of
    // the model, so returning here leaves nothing to undo.
    if (version != SGM_VERSION) {
        Log::Warning("Error whilst loading {}\nSGM versioning ({}) did not match the supported SGM_VERSION "
                     "({})\nSGM file will be ignored\n",
                     name, version, SGM_VERSION);
        return nullptr;
    }

    const std::string modelName = reader.String();
    // Owned here until the release at the end, so an exception from a section reader frees the
    // half-built model. The model takes the name stored in the file; the requested name serves the
    // log messages only.
    std::unique_ptr<Model> model(new Model(m_renderer, modelName));
    ModelDefinition def;
    m_model = model.get();
    m_modelDef = &def;
    m_patternsUsed = false;
    // Declared after the model and the definition, so it is destroyed before them and EndModel
    // drops the pointers while both objects still exist, on success and on error.
    struct EndOnExit {
        BinaryConverter* converter;
        ~EndOnExit() { converter->EndModel(); }
    } endOnExit{this};

    // Materials must be known before the nodes, because node loaders can ask this loader for a
    // material by name and that needs the filled definition.
    ReadMaterials(reader);

    NodeDatabase db;
    db.reader = &reader;
    db.model = m_model;
    db.loader = this;
    const RefCountedPtr<Node> root = ReadNode(db, nullptr, 0);
    auto* group = dynamic_cast<Group*>(root.Get());
    if (!group)
        throw LoadingError("Expected root");
    // Must precede ReadAnimations, which searches for its target nodes from the model's root.
    m_model->SetRoot(group);

    RefCountedPtr<CollMesh> collMesh(new CollMesh());
    collMesh->Load(reader);
    m_model->SetCollisionMesh(collMesh);
    m_model->SetDrawClipRadius(reader.Float());

    ReadAnimations(reader);
    ReadBounds(reader);

    m_model->InitAnimations();
    m_model->ShareStaticThrusters();
    if (m_patternsUsed)
        SetUpPatterns();
    m_model->UpdateTagTransforms();
    return model.release();
}

void BinaryConverter::ReadMaterials(Serializer::Reader& reader) {
    const uint32_t count = reader.Int32();
    // The least size of a record: two empty strings with 4-byte lengths (8), the texture count (4)
    // and 30 bytes of fixed fields, namely four colours (16), four 16-bit numbers (8) and six
    // flags (6).
    CheckCount(reader, count, 8 + 4 + 30);
    for (uint32_t i = 0; i < count; i++) {
        MaterialDefinition mat(reader.String());
        mat.shader = reader.String();
        const uint32_t textures = reader.Int32();
        CheckCount(reader, textures, 8);
        for (uint32_t t = 0; t < textures; t++) {
            std::string slot = reader.String();
            std::string path = reader.String();
            mat.textures.emplace_back(std::move(slot), std::move(path));
        }
        mat.diffuse = reader.Color();
        mat.specular = reader.Color();
        mat.ambient = reader.Color();
        mat.emissive = reader.Color();
        mat.shininess = reader.Int16();
        mat.opacity = reader.Int16();
        mat.alphaTest = reader.Bool();
        mat.unlit = reader.Bool();
        mat.usePatterns = reader.Bool();
        m_patternsUsed = m_patternsUsed || mat.usePatterns;
        mat.renderState.blendMode = Graphics::BlendMode(reader.Int16());
        mat.renderState.cullMode = Graphics::FaceCullMode(reader.Int16());
        mat.renderState.depthTest = reader.Bool();
        mat.renderState.depthWrite = reader.Bool();
        mat.renderState.scissorTest = reader.Bool();
        // Both values were cast from raw 16-bit numbers, so those beyond the known range are
        // refused before the definition is stored.
        if (mat.renderState.blendMode > Graphics::BLEND_ALPHA_PREMULT ||
            mat.renderState.cullMode > Graphics::CULL_NONE)
            throw LoadingError("Unknown render state in material " + mat.name);
        m_modelDef->matDefs.push_back(std::move(mat));
    }
}

// A record is type name, name, mask, flags, the payload of its type and, for groups, a child count
// with the child records. The node is attached to its parent before its children are read, so the
// recursive calls may discard the returned pointer.
RefCountedPtr<Node> BinaryConverter::ReadNode(NodeDatabase& db, Group* parent, unsigned depth) {
    // The root has depth 0, so a node at depth 256 is still read and one at 257 is refused.
    if (depth > MAX_DEPTH)
        throw LoadingError("Node tree is nested too deeply");
    Serializer::Reader& reader = *db.reader;
    const std::string typeName = reader.String();
    const std::string name = reader.String();
    const uint32_t mask = reader.Int32();
    const uint32_t flags = reader.Int32();

    auto loader = m_loaders.find(typeName);
    if (loader == m_loaders.end()) {
        // Without a loader the record's length is unknown: reading on would
        // take its payload for the next record.
        Log::InfoPrintf("No loader for: %s\n", typeName.c_str());
        throw LoadingError("Unknown node type " + typeName);
    }
    RefCountedPtr<Node> node(loader->second(db));
    node->SetName(name);
    node->SetNodeMask(mask);
    node->SetNodeFlags(flags);

    auto* tag = dynamic_cast<Tag*>(node.Get());
    if ((flags & NODEFLAG_TAG) && !tag)
        throw LoadingError("Tag flag on a node of type " + typeName);
    if (parent) {
        // A flagged tag is offered to the model together with its parent; if AddTag declines it,
        // or the node is no flagged tag, it becomes an ordinary child.
        if (!(tag && (flags & NODEFLAG_TAG) && m_model->AddTag(name, parent, tag)))
            parent->AddChild(node.Get());
    }

    // Only groups, including classes derived from Group, have a child count in the stream; reading
    // one for a leaf would eat the start of the next record.
    if (auto* group = dynamic_cast<Group*>(node.Get())) {
        const uint32_t children = reader.Int32();
        CheckCount(reader, children, 16); // each record holds at least two counts, a mask and flags
        for (uint32_t i = 0; i < children; i++)
            ReadNode(db, group, depth + 1);
        // The sizes come with the payload, before the children, so they can be compared only now:
        // three sizes with two children are refused.
        if (auto* lod = dynamic_cast<LOD*>(group);
            lod && lod->GetPixelSizes().size() != lod->GetNumChildren())
            throw LoadingError("LOD sizes do not match its children");
    }
    return node;
}

void BinaryConverter::ReadAnimations(Serializer::Reader& reader) {
    const uint32_t count = reader.Int32();
    CheckCount(reader, count, 16);
    for (uint32_t i = 0; i < count; i++) {
        const std::string name = reader.String();
        const double duration = reader.Double();
        auto animation = std::make_unique<Animation>(name, duration);
        const uint32_t channels = reader.Int32();
        // Four counts of 4 bytes: the length of the target name and the numbers of position,
        // rotation and scale keys. A key is an 8-byte time plus 12 bytes for a vector (20) or 16
        // for a quaternion (24).
        CheckCount(reader, channels, 16);
        for (uint32_t c = 0; c < channels; c++) {
            const std::string target = reader.String();
            auto* node = dynamic_cast<MatrixTransform*>(m_model->GetRoot()->FindNode(target));
            if (!node)
                throw LoadingError("Animation channel target " + target + " is no transform");
            AnimationChannel channel(node);
            uint32_t n = reader.Int32();
            CheckCount(reader, n, 20);
            for (uint32_t k = 0; k < n; k++) {
                const double t = reader.Double();
                channel.positionKeys.push_back({t, reader.Vector3f()});
            }
            n = reader.Int32();
            CheckCount(reader, n, 24);
            for (uint32_t k = 0; k < n; k++) {
                const double t = reader.Double();
                channel.rotationKeys.push_back({t, reader.Quat()});
            }
            n = reader.Int32();
            CheckCount(reader, n, 20);
            for (uint32_t k = 0; k < n; k++) {
                const double t = reader.Double();
                channel.scaleKeys.push_back({t, reader.Vector3f()});
            }
            animation->GetChannels().push_back(std::move(channel));
        }
        // The model receives the animation only when all its channels are read; until then an
        // exception frees it.
        m_model->GetAnimations().push_back(std::move(animation));
    }
}

void BinaryConverter::ReadBounds(Serializer::Reader& reader) {
    const uint32_t count = reader.Int32();
    // A 16-bit kind (2), three empty strings (12) and the radius (4) make 18 bytes.
    CheckCount(reader, count, 18);
    for (uint32_t i = 0; i < count; i++) {
        Model::Bound bound;
        bound.kind = reader.Int16();
        bound.name = reader.String();
        bound.startTagName = reader.String();
        bound.endTagName = reader.String();
        bound.radius = reader.Float();
        // The lookup relies on ReadNode having registered the tags, so bounds must be read after
        // the node tree.
        bound.startTag = m_model->FindTagByName(bound.startTagName);
        bound.endTag = m_model->FindTagByName(bound.endTagName);
        m_model->GetBounds().push_back(bound);
    }
}

} // namespace SceneGraph
