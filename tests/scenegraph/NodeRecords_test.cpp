/*
 * Round-trip tests for single scene graph nodes. Record saves one node to a byte string, and
 * ReadRecord takes the header off that string, hands the payload to the loader of the named type
 * and puts the header back on the new node. The first three tests compare the node read with the
 * node saved, including which state is left out of a record. The last one feeds in shortened and
 * hand-written records and expects exceptions. Meshes and materials come from the fixture, whose
 * loader has to serve both the saving and the reading side so that material pointers can be
 * compared.
 */
#include "SceneGraphTest.h"

#include "core/SceneGraphLoadingError.h"
#include "scenegraph/CollisionGeometry.h"
#include "scenegraph/LOD.h"
#include "scenegraph/Label3D.h"
#include "scenegraph/MatrixTransform.h"
#include "scenegraph/Model.h"
#include "scenegraph/StaticGeometry.h"
#include "scenegraph/Thruster.h"

#include <cstring>
#include <functional>
#include <map>
#include <memory>

using namespace SceneGraph;

namespace {

// The attribute sets double as the layout numbers stored in a mesh record. The stride follows from
// the set: position 12, normal 12 and UV 8 bytes make 32, and a tangent adds another 12 for 44.
constexpr uint32_t PLAIN = Graphics::POSITION | Graphics::NORMAL | Graphics::UV0; // 11: 32-byte vertices
constexpr uint32_t TANGENT = PLAIN | Graphics::TANGENT;                           // 43: 44-byte vertices

// One node record as a model file holds it: what Save writes.
std::string Record(Node& node, Model* model = nullptr) {
    // The database only points at the writer, so both live here until the bytes are taken. The
    // model is needed for geometry, whose materials are saved by name; the other node types are
    // saved with it null.
    Serializer::Writer writer;
    NodeDatabase db;
    db.writer = &writer;
    db.model = model;
    node.Save(db);
    return writer.GetData();
}

// Reads one record the way the model file reader frames it: the header, the
// payload through the type's loader, the header applied. Throws what the
// reading throws.
RefCountedPtr<Node> ReadRecord(const std::string& bytes, LoaderServices& loader, size_t* left = nullptr) {
    // Keyed by the type name that opens each record. The at() lookup below throws
    // std::out_of_range for a name not in the table instead of calling an empty function.
    static const std::map<std::string, std::function<Node*(NodeDatabase&)>> loaders = {
        {"Group", Group::Load},
        {"MatrixTransform", MatrixTransform::Load},
        {"Tag", Tag::Load},
        {"LOD", LOD::Load},
        {"StaticGeometry", StaticGeometry::Load},
        {"CollisionGeometry", CollisionGeometry::Load},
        {"Thruster", Thruster::Load},
        {"Label3D", Label3D::Load},
    };
    Serializer::Reader reader(bytes);
    NodeDatabase db;
    db.reader = &reader;
    db.loader = &loader;
    // The header fields must be read in exactly this order, since the format has no field tags:
    // type, name, mask, flags. Only then does the reader stand at the payload the type's loader
    // expects.
    const std::string type = reader.String();
    const std::string name = reader.String();
    const uint32_t mask = reader.Int32();
    const uint32_t flags = reader.Int32();
    // Held by a counted pointer at once, so the node is released if a later step throws. The
    // header goes on after loading and so overrides whatever mask or flags the node's constructor
    // chose.
    RefCountedPtr<Node> node(loaders.at(type)(db));
    node->SetName(name);
    node->SetNodeMask(mask);
    node->SetNodeFlags(flags);
    // Set only after a complete read; when reading throws, the caller's value stays as it was.
    if (left)
        *left = reader.Remaining();
    return node;
}

template <typename T>
std::vector<uint8_t> Bytes(const std::vector<T>& values) {
    std::vector<uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// The first `size` bytes of a static buffer, read back from the driver.
template <typename Buffer>
std::vector<uint8_t> Contents(Buffer* buffer, size_t size) {
    std::vector<uint8_t> bytes(size);
    // A size of zero never maps the buffer. Otherwise the bytes are copied out before Unmap,
    // because the mapped pointer must not be used after it.
    if (size) {
        const auto* data = reinterpret_cast<const uint8_t*>(buffer->Map(Graphics::BUFFER_MAP_READ));
        std::memcpy(bytes.data(), data, size);
        buffer->Unmap();
    }
    return bytes;
}

// Gives each test a fresh loader on the shared renderer, and a way to build meshes whose contents
// are known.
class NodeRecords : public SceneGraphTest {
protected:
    void SetUp() override {
        SceneGraphTest::SetUp();
        loader = std::make_unique<TestLoader>(s_renderer);
    }

    // A mesh of the layout with `vertices` vertices of counting floats and the given indices.
    void AddMesh(StaticGeometry& node, uint32_t attribs, uint32_t vertices,
                 const std::vector<uint32_t>& indices, RefCountedPtr<Graphics::Material> material) {
        // The stride comes from the same description the layout number stands for, so buffer and
        // record agree. Three PLAIN vertices give 3 * 32 / 4 = 24 floats, running from 0 to 11.5;
        // as no two are equal, a shifted or swapped copy shows up in the byte comparison.
        const uint32_t stride = Graphics::VertexFormatDesc::FromAttribSet(attribs).bindings[0].stride;
        std::vector<float> data(vertices * stride / 4);
        for (size_t i = 0; i < data.size(); i++)
            data[i] = float(i) * 0.5f;
        RefCountedPtr<Graphics::VertexBuffer> vb(
            s_renderer->CreateVertexBuffer(Graphics::BUFFER_USAGE_STATIC, vertices, stride));
        std::memcpy(vb->Map(Graphics::BUFFER_MAP_WRITE), data.data(), data.size() * 4);
        vb->Unmap();
        RefCountedPtr<Graphics::IndexBuffer> ib(
            s_renderer->CreateIndexBuffer(uint32_t(indices.size()), Graphics::BUFFER_USAGE_STATIC, true));
        // Four bytes are copied per index, so the index buffer has to hold 32-bit indices.
        std::memcpy(ib->Map(Graphics::BUFFER_MAP_WRITE), indices.data(), indices.size() * 4);
        ib->Unmap();
        node.AddMesh(attribs, vb, ib, material);
    }

    // Supplies the materials and the label font, and is what ReadRecord passes to the type
    // loaders.
    std::unique_ptr<TestLoader> loader;
};

TEST_F(NodeRecords, InteriorNodesReadBackAsWritten) {
    // Rotation and translation together fill the matrix with distinct values, so a transposed or
    // misplaced element would break the equality.
    matrix4x4f m = matrix4x4f::Identity;
    m.RotateX(0.3f);
    m.SetTranslate(vector3f(1.5f, -2.0f, 7.25f));

    RefCountedPtr<Group> group(new Group(s_renderer));
    group->SetName("root");
    group->SetNodeMask(MASK_TRANSPARENT);
    RefCountedPtr<Node> readGroup = ReadRecord(Record(*group), *loader);
    EXPECT_STREQ(readGroup->GetTypeName(), "Group");
    EXPECT_EQ(readGroup->GetName(), "root");
    EXPECT_EQ(readGroup->GetNodeMask(), uint32_t(MASK_TRANSPARENT));

    RefCountedPtr<MatrixTransform> transform(new MatrixTransform(s_renderer, m));
    RefCountedPtr<Node> readTransformNode = ReadRecord(Record(*transform), *loader);
    auto* readTransform = dynamic_cast<MatrixTransform*>(readTransformNode.Get());
    ASSERT_NE(readTransform, nullptr);
    EXPECT_EQ(readTransform->GetTransform(), m);

    RefCountedPtr<Tag> tag(new Tag(s_renderer, m));
    tag->SetName("tag_gun");
    tag->SetNodeFlags(NODEFLAG_TAG);
    // With no parent, this makes the global transform equal to m. The identity found after reading
    // therefore shows that the value was not in the record, rather than that it had never been
    // set.
    tag->UpdateGlobalTransform();
    RefCountedPtr<Node> readTagNode = ReadRecord(Record(*tag), *loader);
    auto* readTag = dynamic_cast<Tag*>(readTagNode.Get());
    ASSERT_NE(readTag, nullptr);
    EXPECT_EQ(readTag->GetTransform(), m);
    EXPECT_EQ(readTag->GetGlobalTransform(), matrix4x4f::Identity) << "the global transform is not stored";
    EXPECT_EQ(readTag->GetNodeFlags(), uint32_t(NODEFLAG_TAG));

    RefCountedPtr<LOD> lod(new LOD(s_renderer));
    lod->AddLevel(100.0f, new Group(s_renderer));
    // Pixel sizes are kept as whole numbers with the fraction cut off: 500.9 becomes 500, not 501.
    lod->AddLevel(500.9f, new Group(s_renderer));
    RefCountedPtr<Node> readLodNode = ReadRecord(Record(*lod), *loader);
    auto* readLod = dynamic_cast<LOD*>(readLodNode.Get());
    ASSERT_NE(readLod, nullptr);
    EXPECT_EQ(readLod->GetPixelSizes(), (std::vector<uint32_t>{100, 500}));
    EXPECT_EQ(readLod->GetNumChildren(), 0u) << "children are the file reader's";
}

TEST_F(NodeRecords, LeavesReadBackAsWritten) {
    RefCountedPtr<Thruster> thruster(new Thruster(s_renderer, false, vector3f(1, 2, 3), vector3f(0, 0, -1)));
    RefCountedPtr<Node> readThrusterNode = ReadRecord(Record(*thruster), *loader);
    auto* readThruster = dynamic_cast<Thruster*>(readThrusterNode.Get());
    ASSERT_NE(readThruster, nullptr);
    EXPECT_FALSE(readThruster->IsLinear());
    EXPECT_EQ(readThruster->GetPosition(), vector3f(1, 2, 3));
    EXPECT_EQ(readThruster->GetDirection(), vector3f(0, 0, -1));
    // The test sets no mask, so this is the one the thruster gave itself, carried through the
    // record header.
    EXPECT_EQ(readThruster->GetNodeMask(), uint32_t(MASK_TRANSPARENT));

    const std::vector<vector3f> vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const std::vector<uint32_t> indices = {0, 1, 2, 0, 2, 3};
    RefCountedPtr<CollisionGeometry> collision(new CollisionGeometry(s_renderer, vertices, indices, 0x10));
    // Two triangles over four shared vertices, with a flag and a dynamic state that both differ
    // from zero and false, so that fields left at such values on reading would be noticed.
    collision->SetDynamic(true);
    RefCountedPtr<Node> readCollisionNode = ReadRecord(Record(*collision), *loader);
    auto* readCollision = dynamic_cast<CollisionGeometry*>(readCollisionNode.Get());
    ASSERT_NE(readCollision, nullptr);
    EXPECT_EQ(readCollision->GetVertices(), vertices);
    EXPECT_EQ(readCollision->GetIndices(), indices);
    EXPECT_EQ(readCollision->GetTriFlag(), 0x10u);
    EXPECT_TRUE(readCollision->IsDynamic());

    RefCountedPtr<Label3D> label(new Label3D(s_renderer, loader->GetLabelFont()));
    label->SetName("label_0");
    const std::string labelRecord = Record(*label);
    RefCountedPtr<Node> readLabelNode = ReadRecord(labelRecord, *loader);
    auto* readLabel = dynamic_cast<Label3D*>(readLabelNode.Get());
    ASSERT_NE(readLabel, nullptr);
    EXPECT_EQ(readLabel->GetName(), "label_0");
    // The text itself does not come from the record: the label read back already has a mesh for
    // eight characters, with two triangles, or six vertices, for each.
    EXPECT_EQ(readLabel->GetGeometry().GetNumVerts(), 8u * 6u) << "the placeholder NCC-1982";
    EXPECT_TRUE(readLabel->HasMesh());
}

TEST_F(NodeRecords, StaticGeometryKeepsItsBoxMeshesBytesAndMaterialNames) {
    Model model(s_renderer, "ship");
    // The comparison of material pointers further down relies on the loader answering the same
    // object whenever it is asked for the same mesh material or decal number.
    const auto hull = loader->GetMaterialForMesh("hull", Graphics::VertexFormatDesc::FromAttribSet(TANGENT));
    model.GetMaterials().emplace_back("hull", hull);
    // Slots count from 0 and decal numbers from 1, so slot 1 holds decal 2. A mix-up of the two
    // would bring back a different decal material.
    model.GetDecalMaterials()[1] = loader->GetDecalMaterial(2);

    RefCountedPtr<StaticGeometry> geometry(new StaticGeometry(s_renderer));
    geometry->GetBoundingBox().Update(vector3d(-1, -2, -3));
    geometry->GetBoundingBox().Update(vector3d(4, 5, 6));
    AddMesh(*geometry, TANGENT, 4, {0, 1, 2, 2, 3, 0}, hull);
    AddMesh(*geometry, PLAIN, 3, {2, 1, 0}, model.GetDecalMaterials()[1]);

    // Starts at a value other than zero, so the check below passes only if ReadRecord stored the
    // count and the payload was used up to its last byte.
    size_t left = 99;
    RefCountedPtr<Node> readNode = ReadRecord(Record(*geometry, &model), *loader, &left);
    EXPECT_EQ(left, 0u);
    auto* read = dynamic_cast<StaticGeometry*>(readNode.Get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetBoundingBox().min, vector3d(-1, -2, -3));
    EXPECT_EQ(read->GetBoundingBox().max, vector3d(4, 5, 6));
    EXPECT_EQ(read->GetBoundingBox().radius, 0.1) << "the radius is not stored";
    ASSERT_EQ(read->GetNumMeshes(), 2u);
    // The two meshes differ in layout, vertex count and material, so reading them in the wrong
    // order or with one shared stride fails.
    const struct {
        uint32_t attribs, vertices, stride;
        Graphics::Material* material;
    } expected[] = {{TANGENT, 4, 44, hull.Get()}, {PLAIN, 3, 32, loader->GetDecalMaterial(2).Get()}};
    for (unsigned i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        StaticGeometry::Mesh& original = geometry->GetMeshAt(i);
        StaticGeometry::Mesh& copy = read->GetMeshAt(i);
        EXPECT_EQ(uint32_t(copy.vertexAttribs), expected[i].attribs);
        EXPECT_EQ(copy.material.Get(), expected[i].material);
        EXPECT_EQ(copy.vertexBuffer->GetStride(), expected[i].stride);
        // The first mesh has 4 * 44 = 176 bytes of vertices and the second 3 * 32 = 96.
        const size_t vertexBytes = expected[i].vertices * expected[i].stride;
        EXPECT_EQ(Contents(copy.vertexBuffer.Get(), vertexBytes),
                  Contents(original.vertexBuffer.Get(), vertexBytes));
        const size_t indexBytes = original.indexBuffer->GetIndexCount() * 4;
        EXPECT_EQ(copy.indexBuffer->GetIndexCount(), original.indexBuffer->GetIndexCount());
        EXPECT_EQ(Contents(copy.indexBuffer.Get(), indexBytes),
                  Contents(original.indexBuffer.Get(), indexBytes));
        EXPECT_NE(copy.meshObject, nullptr);
    }
    EXPECT_THROW(read->GetMeshAt(2), std::out_of_range);
}

// Payloads cut short anywhere, and counts or numbers a file cannot mean,
// fail the read with an error; none reads past its data.
TEST_F(NodeRecords, DamagedRecordsAreRefused) {
    Model model(s_renderer, "ship");
    const auto hull = loader->GetMaterialForMesh("hull", Graphics::VertexFormatDesc::FromAttribSet(PLAIN));
    model.GetMaterials().emplace_back("hull", hull);
    RefCountedPtr<StaticGeometry> geometry(new StaticGeometry(s_renderer));
    AddMesh(*geometry, PLAIN, 3, {0, 1, 2}, hull);
    // The geometry is held here and by its own pointer above. That works because the reference
    // count lives in the node, so both pointers share it.
    RefCountedPtr<Node> nodes[] = {
        RefCountedPtr<Node>(geometry.Get()),
        RefCountedPtr<Node>(new MatrixTransform(s_renderer, matrix4x4f::Identity)),
        RefCountedPtr<Node>(new LOD(s_renderer)),
        RefCountedPtr<Node>(new Thruster(s_renderer, true, vector3f(), vector3f(0, 0, 1))),
        RefCountedPtr<Node>(
            new CollisionGeometry(s_renderer, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, 0)),
    };
    // Relies on the LOD being third in the array. The level gives its record a pixel size to cut
    // through.
    static_cast<LOD*>(nodes[2].Get())->AddLevel(10.0f, new Group(s_renderer));
    for (auto& node : nodes) {
        // Every proper prefix must throw, from the empty string to the record less its last byte.
        // The kind of exception is left open, and the full record is read at the end to show that
        // the cuts alone caused the failures.
        const std::string record = Record(*node, &model);
        SCOPED_TRACE(node->GetTypeName());
        for (size_t length = 0; length < record.size(); length++)
            EXPECT_THROW(ReadRecord(record.substr(0, length), *loader), std::exception) << length;
        EXPECT_NO_THROW(ReadRecord(record, *loader));
    }

    // A StaticGeometry record with one mesh, its fields written by hand.
    const auto meshRecord = [](const std::string& material, uint32_t attribs, uint32_t vertices,
                               uint32_t vertexBytes, std::vector<uint32_t> indices, uint32_t indexCount) {
        // The header comes first with mask 1 and no flags, then six doubles for the corners of the
        // box and a mesh count of 1. The index count is passed apart from the indices so that a
        // record can claim more than it holds.
        Serializer::Writer w;
        w.String("StaticGeometry");
        w.String("");
        w.Int32(1);
        w.Int32(0);
        for (int i = 0; i < 6; i++)
            w.Double(0.0);
        w.Int32(1);
        w.String(material);
        w.Int32(attribs);
        w.Int32(vertices);
        w.Blob(std::string(vertexBytes, '\0').data(), vertexBytes);
        w.Int32(indexCount);
        for (uint32_t index : indices)
            w.Int32(index);
        return w.GetData();
    };
    // The large counts are chosen to wrap in 32 bits: 0x08000001 vertices of 32 bytes come to 32,
    // and 0x40000001 indices of 4 bytes to 4, both of which would seem to fit the data. Likewise
    // 4294967297 wraps to 1, a plausible decal number. A null message means that only the
    // exception type matters.
    const struct {
        const char* what;
        std::string record;
        const char* message;
    } bad[] = {
        {"layout 15", meshRecord("hull", 15, 3, 3 * 32, {0, 1, 2}, 3), "Unsupported vertex format"},
        {"a vertex count past the data", meshRecord("hull", PLAIN, 0x08000001, 96, {0, 1, 2}, 3), nullptr},
        {"an index count past the data", meshRecord("hull", PLAIN, 3, 96, {0, 1, 2}, 0x40000001), nullptr},
        {"an index past the vertices", meshRecord("hull", PLAIN, 3, 96, {0, 1, 3}, 3), nullptr},
        {"decal 0", meshRecord("decal_0", PLAIN, 3, 96, {0, 1, 2}, 3), nullptr},
        {"decal 5", meshRecord("decal_5", PLAIN, 3, 96, {0, 1, 2}, 3), nullptr},
        {"decal without a number", meshRecord("decal_", PLAIN, 3, 96, {0, 1, 2}, 3), nullptr},
        {"a huge decal number", meshRecord("decal_4294967297", PLAIN, 3, 96, {0, 1, 2}, 3), nullptr},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.what);
        // Only LoadingError is caught. Any other exception leaves the loop and fails the test, so
        // a standard library error is not accepted as a refusal here.
        try {
            ReadRecord(c.record, *loader);
            ADD_FAILURE() << "read";
        } catch (const LoadingError& e) {
            if (c.message) {
                EXPECT_STREQ(e.what(), c.message);
            }
        }
    }
    EXPECT_NO_THROW(ReadRecord(meshRecord("decal_4x", PLAIN, 3, 96, {0, 1, 2}, 3), *loader))
        << "the leading digits count";
    // Without the underscore the name is not taken for a decal, so no number is required.
    EXPECT_NO_THROW(ReadRecord(meshRecord("decal", PLAIN, 3, 96, {0, 1, 2}, 3), *loader)) << "a plain name";

    const auto collisionRecord = [](uint32_t vertices, std::vector<uint32_t> indices, uint32_t indexCount) {
        Serializer::Writer w;
        w.String("CollisionGeometry");
        w.String("");
        w.Int32(1);
        w.Int32(0);
        w.Int32(vertices);
        // At most eight vertices are written, whatever the count says, so a huge count gives a
        // short record rather than gigabytes of data.
        for (uint32_t i = 0; i < vertices && i < 8; i++)
            w.Vector3f(vector3f(float(i), 0, 0));
        w.Int32(indexCount);
        for (uint32_t index : indices)
            w.Int32(index);
        w.Int32(0);
        w.Byte(0);
        return w.GetData();
    };
    // Indices must come in threes, so four are refused although each is in range. The count
    // 0x40000002 is divisible by three and, at 4 bytes each, wraps to 8 in 32 bits; it passes both
    // a divisibility check and a careless size check, and only a comparison with the data left
    // refuses it.
    const struct {
        const char* what;
        std::string record;
    } badCollision[] = {
        {"four indices", collisionRecord(3, {0, 1, 2, 0}, 4)},
        {"an index past the vertices", collisionRecord(3, {0, 1, 3}, 3)},
        {"a vertex count past the data", collisionRecord(0x20000000, {}, 0)},
        {"an index count past the data", collisionRecord(3, {0, 1, 2}, 0x40000002)},
    };
    for (const auto& c : badCollision) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(ReadRecord(c.record, *loader), LoadingError);
    }
}

} // namespace
