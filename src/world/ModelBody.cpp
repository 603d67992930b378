/*
 * Keeps a body's model instance and the geoms that stand for it in its frame's collision space in
 * step. LoadModel makes the instance and passes its collision mesh on to RebuildCollisionMesh,
 * which builds the geoms, ties the moving ones to their model nodes and enters them into the
 * frame. After that, changes of place, orientation, frame and flags are carried over to the geoms.
 * The main geom stands for the others: while it is null, the body counts as having none. Geoms
 * must leave a frame before they are deleted or the body's frame id changes.
 */
#include "world/ModelBody.h"

#include <cmath>

#include "app/CvGlobals.h"
#include "collision/Geom.h"
#include "core/SaveReaders.h"
#include "core/SavedGameCorruptException.h"
#include "scenegraph/Animation.h"
#include "scenegraph/CollisionGeometry.h"
#include "scenegraph/FindModel.h"
#include "scenegraph/Group.h"
#include "scenegraph/MatrixTransform.h"
#include "scenegraph/Model.h"
#include "scenegraph/ModelCache.h"
#include "scenegraph/NodeVisitor.h"
#include "world/Frame.h"

namespace {

// Collision groups shared by all model bodies; 0 is never handed out.
int32_t s_nextGroup = 1;

int32_t NextGroup() {
    // The step goes through unsigned arithmetic because signed overflow is undefined: 2147483647
    // is followed by -2147483648, and when the count has climbed back to 0, 1 is handed out in its
    // place.
    const int32_t g = s_nextGroup == 0 ? 1 : s_nextGroup;
    s_nextGroup = int32_t(uint32_t(g) + 1u);
    return g;
}

matrix4x4d OrientTransform(const matrix3x3d& m) {
    matrix4x4d t = matrix4x4d::Identity;
    // The 3x3 matrix is stored by rows and the 4x4 by columns, so row 0, column 1 goes from m[1]
    // to t[4]. The translation stays zero.
    for (int row = 0; row < 3; row++)
        for (int col = 0; col < 3; col++)
            t[col * 4 + row] = m[row * 3 + col];
    return t;
}

// Collects the model's moving collision parts in tree order.
class DynGeomFinder : public SceneGraph::NodeVisitor {
public:
    void ApplyCollisionGeometry(SceneGraph::CollisionGeometry& g) override {
        if (g.IsDynamic())
            found.push_back(&g);
    }
    std::vector<SceneGraph::CollisionGeometry*> found;
};

// Gives each moving part's geom the part's current transform in model space.
class DynCollUpdateVisitor : public SceneGraph::NodeVisitor {
public:
    // The top of the stack is the product of the transforms from the root down to the current
    // node. Popping after the traversal gives the node's siblings their parent's transform again.
    void ApplyMatrixTransform(SceneGraph::MatrixTransform& m) override {
        const matrix4x4f top = m_stack.empty() ? matrix4x4f::Identity : m_stack.back();
        m_stack.push_back(top * m.GetTransform());
        m.Traverse(*this);
        m_stack.pop_back();
    }
    void ApplyCollisionGeometry(SceneGraph::CollisionGeometry& g) override {
        if (Geom* geom = g.GetGeom())
            geom->SetAnimTransform(
                matrix4x4d::FromMatrix4x4f(m_stack.empty() ? matrix4x4f::Identity : m_stack.back()));
    }

private:
    std::vector<matrix4x4f> m_stack;
};

} // namespace

ModelBody::ModelBody(const nlohmann::json& obj, Space*) : Body(obj) {
    try {
        const nlohmann::json& m = SaveRead::Object(obj, "model_body");
        // Read before the model, because LoadModel may already enter the main geom into a frame,
        // and this flag picks the list it goes to.
        m_isStatic = m.at("is_static").get<bool>();
        LoadModel(m.at("model_name").get<std::string>());
        // Comes after LoadModel so that the geoms just built are switched too.
        SetColliding(m.at("is_colliding").get<bool>());
        if (m_model)
            m_model->LoadFromJson(m);
    } catch (...) {
        // No destructor runs for a constructor that throws: the model and
        // geoms loaded so far go here.
        Release();
        // Rethrows to sort by type: JSON errors turn into SavedGameCorruptException, anything else
        // passes through unchanged.
        try {
            throw;
        } catch (const nlohmann::json::exception& e) {
            throw SavedGameCorruptException(e.what());
        }
    }
}

ModelBody::~ModelBody() {
    Release();
}

void ModelBody::Release() {
    // The geoms leave while GetFrame still names their frame and before they are deleted;
    // otherwise the frame would keep dangling pointers.
    RemoveGeomsFromFrame(Frame::GetFrame(GetFrame()));
    Body::SetFrame(FrameId::Invalid);
    DeleteGeoms();
    delete m_model;
    m_model = nullptr;
}

void ModelBody::SetModel(const char* name) {
    LoadModel(name ? name : "");
}

void ModelBody::LoadModel(const std::string& name) {
    delete m_model;
    m_model = nullptr;
    // The animation belongs to the instance just deleted; TimeStepUpdate takes null to mean there
    // is nothing to animate.
    m_idleAnimation = nullptr;
    m_modelName = name;
    // Without a model cache (tools, tests of the physics) a body has no model.
    SceneGraph::Model* model = Cv::modelCache ? Cv::FindModel(m_modelName, true) : nullptr;
    if (!model)
        return;
    m_model = model->MakeInstance();
    m_idleAnimation = m_model->FindAnimation("idle");
    if (m_idleAnimation)
        m_model->SetAnimationActive(m_model->GetAnimationIndex(m_idleAnimation), true);
    SetClipRadius(double(m_model->GetDrawClipRadius()));
    m_collMesh.Reset(m_model->GetCollisionMesh());
    RebuildCollisionMesh();
}

void ModelBody::TimeStepUpdate(const StepContext& step) {
    if (!m_idleAnimation)
        return;
    const double duration = m_idleAnimation->GetDuration();
    // Progress runs from 0 to 1 and wraps: at 0.9, a step of 1 in a duration of 4 gives 1.15, so
    // 0.15. A duration of 0 skips the division.
    if (duration > 0)
        m_idleAnimation->SetProgress(std::fmod(m_idleAnimation->GetProgress() + step.length / duration, 1.0));
    m_model->UpdateAnimations();
}

void ModelBody::RenderModel(Graphics::Renderer*, const Camera*, const vector3d&,
                            const matrix4x4d& viewTransform) {
    if (!m_model)
        return;
    m_model->GetRenderData().time = Cv::elapsedTime;
    m_model->Render(ModelViewTransform(viewTransform));
}

matrix4x4f ModelBody::ModelViewTransform(const matrix4x4d& viewTransform) const {
    matrix4x4d b = OrientTransform(GetInterpOrient());
    b.SetTranslate(GetInterpPosition());
    // Multiplied in double and narrowed last, since rounding large positions to float before the
    // view transform is applied would lose precision.
    return matrix4x4f::FromMatrix4x4d(viewTransform * b);
}

void ModelBody::SaveToJson(nlohmann::json& obj, Space* space) {
    Body::SaveToJson(obj, space);
    nlohmann::json m = nlohmann::json::object();
    m["is_static"] = m_isStatic;
    m["is_colliding"] = m_colliding;
    m["model_name"] = m_modelName;
    if (m_model)
        m_model->SaveToJson(m);
    obj["model_body"] = std::move(m);
}

void ModelBody::RebuildCollisionMesh() {
    Frame* f = Frame::GetFrame(GetFrame());
    if (m_geom) {
        // Must run before DeleteGeoms, as it does nothing once m_geom is null.
        RemoveGeomsFromFrame(f);
        DeleteGeoms();
    }
    if (!m_collMesh || !m_collMesh->GetGeomTree())
        return;
    SetPhysRadius(m_collMesh->GetAabb().radius);
    const matrix4x4d orient = OrientTransform(GetOrient());
    m_geom = new Geom(m_collMesh->GetGeomTree(), orient, GetPosition(), this);
    if (!m_colliding)
        m_geom->Disable();
    for (const auto& tree : m_collMesh->GetDynGeomTrees()) {
        Geom* g = new Geom(tree.get(), orient, GetPosition(), this);
        // A placeholder until UpdateGeomTransforms lets DynCollUpdateVisitor store the part's real
        // transform.
        g->SetAnimTransform(matrix4x4d::Identity);
        if (!m_colliding)
            g->Disable();
        m_dynGeoms.push_back(g);
    }
    if (!m_dynGeoms.empty() && m_model) {
        // Each moving part places its own geom tree.
        DynGeomFinder finder;
        m_model->GetRoot()->Accept(finder);
        for (Geom* g : m_dynGeoms)
            for (SceneGraph::CollisionGeometry* node : finder.found)
                if (node->GetGeomTree() == g->GetGeomTree()) {
                    // Node and geom are matched by the address of the tree they share.
                    // DynCollUpdateVisitor later reaches the geom through this pointer.
                    node->SetGeom(g);
                    break;
                }
    }
    if (f)
        AddGeomsToFrame(f);
}

// Needs a frame and a main geom, which the callers check. Moving parts go in as movable geoms even
// for a static body, and RemoveGeomsFromFrame mirrors that split.
void ModelBody::AddGeomsToFrame(Frame* f) {
    const int32_t group = NextGroup();
    m_geom->SetGroup(group);
    if (m_isStatic)
        f->AddStaticGeom(m_geom);
    else
        f->AddGeom(m_geom);
    for (Geom* g : m_dynGeoms) {
        g->SetGroup(group);
        f->AddGeom(g);
    }
}

void ModelBody::RemoveGeomsFromFrame(Frame* f) {
    if (!f || !m_geom)
        return;
    // The flag must still be the one the geom was added under, so SetStatic moves the geom between
    // the lists itself.
    if (m_isStatic)
        f->RemoveStaticGeom(m_geom);
    else
        f->RemoveGeom(m_geom);
    for (Geom* g : m_dynGeoms)
        f->RemoveGeom(g);
}

void ModelBody::DeleteGeoms() {
    delete m_geom;
    m_geom = nullptr;
    for (Geom* g : m_dynGeoms)
        delete g;
    m_dynGeoms.clear();
}

void ModelBody::SetStatic(bool isStatic) {
    if (isStatic == m_isStatic)
        return;
    m_isStatic = isStatic;
    Frame* f = Frame::GetFrame(GetFrame());
    if (!m_geom || !f)
        return;
    if (isStatic) {
        f->RemoveGeom(m_geom);
        f->AddStaticGeom(m_geom);
    } else {
        f->RemoveStaticGeom(m_geom);
        f->AddGeom(m_geom);
    }
}

void ModelBody::SetColliding(bool colliding) {
    // Kept even without geoms, because RebuildCollisionMesh reads it to disable those it makes
    // later.
    m_colliding = colliding;
    auto apply = [colliding](Geom* g) { colliding ? g->Enable() : g->Disable(); };
    if (m_geom)
        apply(m_geom);
    for (Geom* g : m_dynGeoms)
        apply(g);
}

void ModelBody::SetPosition(const vector3d& p) {
    Body::SetPosition(p);
    // A main geom alone only moves; moving parts are placed anew.
    if (m_geom && m_dynGeoms.empty())
        m_geom->MoveTo(p);
    else
        UpdateGeomTransforms();
}

void ModelBody::MoveAndTurn(const vector3d& p, const matrix3x3d& m) {
    Body::SetOrient(m);
    Body::SetPosition(p);
    UpdateGeomTransforms();
}

void ModelBody::SetOrient(const matrix3x3d& m) {
    Body::SetOrient(m);
    UpdateGeomTransforms();
}

void ModelBody::UpdateGeomTransforms() {
    if (!m_geom)
        return;
    const matrix4x4d orient = OrientTransform(GetOrient());
    m_geom->MoveTo(orient, GetPosition());
    if (m_dynGeoms.empty())
        return;
    if (m_model) {
        // Stores the current transform of each part in its geom, which the loop below reads back,
        // so it has to run first.
        DynCollUpdateVisitor update;
        m_model->GetRoot()->Accept(update);
    }
    matrix4x4d body = orient;
    body.SetTranslate(GetPosition());
    // The part's transform in the model applies first, then the body's: a part at (0, 0, 5) in an
    // unturned body at (100, 0, 0) lands at (100, 0, 5).
    for (Geom* g : m_dynGeoms)
        g->MoveTo(body * g->GetAnimTransform());
}

void ModelBody::SetFrame(FrameId f) {
    // Without this return the geoms would leave and re-enter the same frame under a new group.
    if (f == GetFrame())
        return;
    RemoveGeomsFromFrame(Frame::GetFrame(GetFrame()));
    Body::SetFrame(f);
    // If the id names no frame, the geoms are kept outside any frame and enter the next valid one.
    if (Frame* nf = Frame::GetFrame(f); nf && m_geom)
        AddGeomsToFrame(nf);
}
