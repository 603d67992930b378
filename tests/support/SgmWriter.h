/*
 * Turns a model in memory into one flat run of bytes, and can compress bytes into a raw deflate
 * stream. WriteModel drives the rest: it writes the header, the material records, the node tree,
 * the collision data, the animations and the bounds through a single Serializer::Writer. Lists are
 * preceded by their length and fields carry no tags, so the order of the calls is itself the
 * format.
 */
#pragma once

// Writes a loaded model as a binary model file (".sgm" contents before
// compression), the layout the binary converter reads: the program itself
// never writes these, tests and benchmarks do. Needs the model's renderer
// current (mesh buffers are read back).

#include "StoredGeomTree.h"
#include "collision/CollMesh.h"
#include "core/Serializer.h"
#include "scenegraph/Group.h"
#include "scenegraph/MatrixTransform.h"
#include "scenegraph/Model.h"
#include "scenegraph/NodeDatabase.h"

#include <cmath>
#include <set>
#include <string>
#include <zlib.h>

namespace sgm {

using stored::WriteBox;
using stored::WriteGeomTree;

// Writes depth first, a parent before its children. A Group with two plain nodes gives its own
// record, the count 2, then the two records; a node that is not a Group gets no count at all.
inline void WriteNode(SceneGraph::NodeDatabase& db, SceneGraph::Node* node) {
    node->Save(db);
    if (auto* group = dynamic_cast<SceneGraph::Group*>(node)) {
        db.writer->Int32(group->GetNumChildren());
        for (unsigned i = 0; i < group->GetNumChildren(); i++)
            WriteNode(db, group->GetChildAt(i));
    }
}

// A material record of the defaults with that name.
inline void WriteMaterial(Serializer::Writer& w, const std::string& name) {
    w.String(name);
    w.String("multi");
    w.Int32(0);
    for (int i = 0; i < 4; i++)
        w.Color(Color4ub(255, 255, 255, 255));
    w.Int16(100);
    w.Int16(100);
    // The comma operator runs its operands from left to right, so the bytes keep this order.
    w.Byte(0), w.Byte(0), w.Byte(0);
    w.Int16(0), w.Int16(0);
    w.Byte(1), w.Byte(1), w.Byte(0);
}

inline std::string WriteModel(SceneGraph::Model& model) {
    Serializer::Writer w;
    w.Int32(0x096D6773);
    w.Int32(9);
    w.String(model.GetName());
    // The set sorts the names and drops repeats, and the count below is taken from it, so the
    // count matches the records written.
    std::set<std::string> names;
    for (const auto& [name, material] : model.GetMaterials())
        names.insert(name);
    w.Int32(uint32_t(names.size()));
    for (const std::string& name : names)
        WriteMaterial(w, name);
    SceneGraph::NodeDatabase db;
    // Must be set before WriteNode, which writes the child counts through it.
    db.writer = &w;
    db.model = &model;
    WriteNode(db, model.GetRoot());
    // The model needs a collision mesh with a tree: both pointers are followed unchecked.
    const CollMesh& mesh = *model.GetCollisionMesh();
    WriteBox(w, mesh.GetAabb());
    WriteGeomTree(w, *mesh.GetGeomTree());
    w.Int32(uint32_t(mesh.GetDynGeomTrees().size()));
    for (const auto& tree : mesh.GetDynGeomTrees())
        WriteGeomTree(w, *tree);
    w.SInt32(mesh.GetNumTriangles());
    w.Float(model.GetDrawClipRadius());
    w.Int32(uint32_t(model.GetAnimations().size()));
    for (const auto& anim : model.GetAnimations()) {
        w.String(anim->GetName());
        w.Double(anim->GetDuration());
        w.Int32(uint32_t(anim->GetChannels().size()));
        for (const SceneGraph::AnimationChannel& c : anim->GetChannels()) {
            // A channel refers to its node by name, since a pointer would mean nothing in a file.
            w.String(c.node->GetName());
            // Each kind of key has its own count, so the three lists may differ in length, or be
            // empty.
            w.Int32(uint32_t(c.positionKeys.size()));
            for (const auto& k : c.positionKeys)
                w.Double(k.time), w.Vector3f(k.position);
            w.Int32(uint32_t(c.rotationKeys.size()));
            for (const auto& k : c.rotationKeys)
                w.Double(k.time), w.Quat(k.rotation);
            w.Int32(uint32_t(c.scaleKeys.size()));
            for (const auto& k : c.scaleKeys)
                w.Double(k.time), w.Vector3f(k.scale);
        }
    }
    w.Int32(uint32_t(model.GetBounds().size()));
    for (const auto& b : model.GetBounds()) {
        w.Int16(uint16_t(b.kind));
        w.String(b.name);
        w.String(b.startTagName);
        w.String(b.endTagName);
        w.Float(float(b.radius));
    }
    return w.GetData();
}

// A raw deflate stream (no header) of the bytes: the old file form.
inline std::string RawDeflate(const std::string& bytes) {
    z_stream s{};
    // The negative window size, -15, is how zlib is asked for a 32 KB window without header or
    // checksum.
    deflateInit2(&s, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // Room for the worst case, so that the single deflate call with Z_FINISH can complete; the
    // string is cut to the real length afterwards.
    std::string out(deflateBound(&s, bytes.size()), '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    s.avail_in = uInt(bytes.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

} // namespace sgm
