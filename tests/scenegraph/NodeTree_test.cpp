/*
 * Tests of the node tree in memory, built without a renderer: adding and removing children,
 * searching, visiting, cloning and passing transforms down. Probe leaves record each draw that
 * reaches them, so a test renders from the root and then reads what arrived. Groups hold counted
 * references to their children, which is why tests create nodes with plain new and use the raw
 * pointers for as long as the tree stands. A node may sit in several groups but has one parent
 * pointer, and several tests turn on that difference.
 */
#include "scenegraph/FindNodeVisitor.h"
#include "scenegraph/Group.h"
#include "scenegraph/LOD.h"
#include "scenegraph/MatrixTransform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SceneGraph;

namespace {

// A leaf that notes how it was drawn.
class Probe : public Node {
public:
    explicit Probe(uint32_t mask = MASK_OPAQUE, const std::string& name = "") : Node(nullptr, mask) {
        SetName(name);
    }
    // Only the node's own state is copied. The recorded draws are left behind, so a clone starts
    // with empty lists.
    Probe(const Probe& source, CloneCache* cache) : Node(source, cache) {}
    Node* Clone(CloneCache* cache) override { return new Probe(*this, cache); }
    void Render(const matrix4x4f& transform, const RenderData* rd) override {
        transforms.push_back(transform);
        masks.push_back(rd->nodeMask);
    }
    // Keeps the address and not the contents, to tell whether the very same list was passed on.
    // The list may be gone after the call, so the pointer is only good for comparing.
    void Render(const std::vector<matrix4x4f>& list, const RenderData*) override { lists.push_back(&list); }

    std::vector<matrix4x4f> transforms;
    std::vector<uint32_t> masks;
    std::vector<const std::vector<matrix4x4f>*> lists;
};

matrix4x4f Translation(float x, float y, float z) {
    matrix4x4f m = matrix4x4f::Identity;
    m.SetTranslate(vector3f(x, y, z));
    return m;
}

// A root that owns its tree for the test.
struct Tree {
    // Children added below the root are released with it at the end of the test, unless the test
    // holds its own reference.
    RefCountedPtr<Group> root{new Group(nullptr)};
};

TEST(NodeTree, ChildrenOutsideThePassAreSkippedWithTheirWholeSubtree) {
    Tree tree;
    auto* opaqueOnly = new MatrixTransform(nullptr, matrix4x4f::Identity);
    opaqueOnly->SetNodeMask(MASK_OPAQUE);
    // Matches both passes by its own mask, so its absence from the transparent pass can only come
    // from the parent being skipped.
    auto* hidden = new Probe(MASK_TRANSPARENT | MASK_OPAQUE);
    opaqueOnly->AddChild(hidden);
    auto* transparent = new Probe(MASK_TRANSPARENT);
    auto* both = new Probe(MASK_OPAQUE | MASK_TRANSPARENT);
    tree.root->AddChild(opaqueOnly);
    tree.root->AddChild(transparent);
    tree.root->AddChild(both);

    RenderData rd;
    // The transparent pass runs first, which fixes the order expected of the probe that is drawn
    // in both.
    rd.nodeMask = MASK_TRANSPARENT;
    tree.root->Render(matrix4x4f::Identity, &rd);
    rd.nodeMask = MASK_OPAQUE;
    tree.root->Render(matrix4x4f::Identity, &rd);

    EXPECT_EQ(hidden->masks, std::vector<uint32_t>{MASK_OPAQUE})
        << "its transform's mask hides it in the transparent pass";
    EXPECT_EQ(transparent->masks, std::vector<uint32_t>{MASK_TRANSPARENT});
    EXPECT_EQ(both->masks, (std::vector<uint32_t>{MASK_TRANSPARENT, MASK_OPAQUE}));
}

TEST(NodeTree, RemovingAMissingChildOrABadIndexChangesNothing) {
    Tree tree;
    auto* a = new Probe();
    auto* b = new Probe();
    // No group ever takes this probe, so it needs an owner of its own.
    RefCountedPtr<Probe> stranger(new Probe());
    tree.root->AddChild(a);
    tree.root->AddChild(b);
    RefCountedPtr<Group> empty(new Group(nullptr));

    // With two children the valid indices are 0 and 1, so 2 is the first one outside. Removal
    // answers false for it, while GetChildAt throws.
    EXPECT_FALSE(tree.root->RemoveChildAt(2));
    EXPECT_FALSE(empty->RemoveChildAt(0));
    EXPECT_FALSE(tree.root->RemoveChild(nullptr));
    EXPECT_FALSE(tree.root->RemoveChild(stranger.Get()));
    EXPECT_EQ(tree.root->GetNumChildren(), 2u);
    EXPECT_THROW(tree.root->GetChildAt(2), std::out_of_range);

    // Without this reference, removing b would drop the last one and the checks below would read a
    // deleted node. The count goes from 2 to 1 on removal. Nothing keeps the other probe, so it
    // must not be touched after RemoveChildAt.
    RefCountedPtr<Probe> keep(b);
    EXPECT_TRUE(tree.root->RemoveChild(b));
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_EQ(keep->GetRefCount(), 1) << "the group's reference went with the entry";
    EXPECT_TRUE(tree.root->RemoveChildAt(0));
    EXPECT_EQ(tree.root->GetNumChildren(), 0u);
}

// A tree must stay a tree: a group inside itself would make every walk
// recurse for ever. Sharing a node between two groups stays allowed.
TEST(NodeTree, AddChildRefusesWhatWouldMakeALoop) {
    Tree tree;
    auto* outer = new MatrixTransform(nullptr, matrix4x4f::Identity);
    auto* inner = new Group(nullptr);
    tree.root->AddChild(outer);
    outer->AddChild(inner);
    auto* shared = new Group(nullptr);
    inner->AddChild(shared);
    EXPECT_TRUE(tree.root->AddChild(shared)) << "a node held by two groups";
    // The parent pointer follows the latest group to add the node, although inner still holds it
    // as well.
    EXPECT_EQ(shared->GetParent(), tree.root.Get());

    // In the last case the parent pointers give no warning: shared points to the root, so walking
    // up from it never meets inner. The loop would be shared, inner, shared, and it is found only
    // by looking at what inner holds below itself.
    const struct {
        const char* what;
        Group* parent;
        Node* child;
    } refused[] = {
        {"null", inner, nullptr},
        {"itself", inner, inner},
        {"its parent", inner, outer},
        {"the root", inner, tree.root.Get()},
        {"a group holding it through a shared node", shared, inner},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        const unsigned before = c.parent->GetNumChildren();
        // A refused child must be left as it was found: a reference taken before the check and not
        // given back would show up in this count.
        const int32_t references = c.child ? c.child->GetRefCount() : 0;
        EXPECT_FALSE(c.parent->AddChild(c.child));
        EXPECT_EQ(c.parent->GetNumChildren(), before);
        if (c.child) {
            EXPECT_EQ(c.child->GetRefCount(), references);
        }
    }
    // Every walk still ends.
    RenderData rd;
    tree.root->Render(matrix4x4f::Identity, &rd);
    EXPECT_EQ(tree.root->FindNode("nothing"), nullptr);
    CloneCache cache;
    RefCountedPtr<Node> copy(tree.root->Clone(&cache));
    // The two are outer and shared, the only children the root accepted.
    EXPECT_EQ(static_cast<Group*>(copy.Get())->GetNumChildren(), 2u);
}

TEST(NodeTree, FindNodeAnswersTheFirstMatchDepthFirstGroupsBeforeTheirChildren) {
    Tree tree;
    // The group and its child have the same name, so the answer shows which of them is looked at
    // first.
    auto* first = new Group(nullptr);
    first->SetName("hull");
    auto* deep = new Probe(MASK_OPAQUE, "hull");
    first->AddChild(deep);
    auto* later = new Probe(MASK_OPAQUE, "fin");
    auto* deeperFin = new Probe(MASK_OPAQUE, "fin");
    auto* branch = new Group(nullptr);
    branch->AddChild(deeperFin);
    // The order of adding decides the result. Branch comes before later, so the fin inside it is
    // found first, even though the other one is a direct child of the root; a search level by
    // level would answer the other way round.
    tree.root->AddChild(branch);
    tree.root->AddChild(first);
    tree.root->AddChild(later);

    EXPECT_EQ(tree.root->FindNode("hull"), first);
    EXPECT_EQ(tree.root->FindNode("fin"), deeperFin);
    EXPECT_EQ(tree.root->FindNode("hul"), nullptr);
}

TEST(NodeTree, FindNodeVisitorMatchesByCriteriaAndSearchesBelowMatches) {
    Tree tree;
    // Near misses for each criterion: the text without its underscore, the text in the middle of a
    // longer name, and an empty name that is shorter than any text searched for.
    const char* names[] = {"navlight_", "navlight_red", "navlight", "", "x_navlight_", "tail_light"};
    auto* holder = new Group(nullptr);
    holder->SetName("navlight_group");
    tree.root->AddChild(holder);
    for (const char* name : names)
        holder->AddChild(new Probe(MASK_OPAQUE, name));

    // Results are compared in visiting order. The holder matches the prefix and its children are
    // still searched, so it comes first. The value 7 is none of the named criteria and still finds
    // the node whose full name is given.
    const struct {
        FindNodeVisitor::Criteria criteria;
        const char* text;
        std::vector<std::string> found;
    } cases[] = {
        {FindNodeVisitor::NAME_PREFIX, "navlight_", {"navlight_group", "navlight_", "navlight_red"}},
        {FindNodeVisitor::NAME_SUFFIX, "light", {"navlight", "tail_light"}},
        {FindNodeVisitor::NAME_EXACT, "navlight", {"navlight"}},
        {FindNodeVisitor::Criteria(7), "navlight_red", {"navlight_red"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FindNodeVisitor finder(c.criteria, c.text);
        tree.root->Accept(finder);
        std::vector<std::string> found;
        for (Node* node : finder.GetResults())
            found.push_back(node->GetName());
        EXPECT_EQ(found, c.found);
    }
}

TEST(NodeTree, CopiesShareWhatTheTemplateSharesAndNothingElse) {
    Tree tree;
    auto* left = new Group(nullptr);
    auto* right = new Group(nullptr);
    auto* shared = new MatrixTransform(nullptr, Translation(1, 2, 3));
    shared->SetName("shared");
    shared->SetNodeMask(MASK_TRANSPARENT);
    shared->SetNodeFlags(NODEFLAG_TAG);
    auto* leaf = new Probe(MASK_OPAQUE, "leaf");
    shared->AddChild(leaf);
    left->AddChild(shared);
    right->AddChild(shared);
    tree.root->AddChild(left);
    tree.root->AddChild(right);
    auto* single = new Probe(MASK_OPAQUE, "single");
    left->AddChild(single);

    // The cache remembers which copy belongs to which source node during one Clone call on the
    // tree. It is what lets the second group receive the copy already made for the first.
    CloneCache cache;
    RefCountedPtr<Group> copy(static_cast<Group*>(tree.root->Clone(&cache)));
    auto* copyLeft = static_cast<Group*>(copy->GetChildAt(0));
    auto* copyRight = static_cast<Group*>(copy->GetChildAt(1));
    auto* copyShared = static_cast<MatrixTransform*>(copyLeft->GetChildAt(0));
    EXPECT_EQ(copyRight->GetChildAt(0), copyShared);
    EXPECT_NE(copyShared, shared);
    // One reference from each of the two copied groups. The cache is still alive here and accounts
    // for none.
    EXPECT_EQ(copyShared->GetRefCount(), 2);
    EXPECT_EQ(copyShared->GetTransform(), Translation(1, 2, 3));
    EXPECT_EQ(copyShared->GetName(), "shared");
    EXPECT_EQ(copyShared->GetNodeMask(), uint32_t(MASK_TRANSPARENT));
    EXPECT_EQ(copyShared->GetNodeFlags(), uint32_t(NODEFLAG_TAG));
    EXPECT_NE(copyShared->GetChildAt(0), leaf);
    EXPECT_NE(copyLeft->GetChildAt(1), single);
    EXPECT_EQ(copyLeft->GetChildAt(1)->GetName(), "single");
    EXPECT_EQ(copy->GetParent(), nullptr);
    // Parents are set anew inside the copy and never point back into the template.
    EXPECT_EQ(copyLeft->GetParent(), copy.Get());
}

TEST(NodeTree, TransformsPlaceTheirChildrenOneByOneAndPerInstance) {
    Tree tree;
    auto* identity = new MatrixTransform(nullptr, matrix4x4f::Identity);
    auto* probeA = new Probe();
    identity->AddChild(probeA);
    auto* moved = new MatrixTransform(nullptr, Translation(10, 0, 0));
    auto* probeB = new Probe();
    moved->AddChild(probeB);
    tree.root->AddChild(identity);
    tree.root->AddChild(moved);

    RenderData rd;
    const std::vector<matrix4x4f> instances = {Translation(0, 1, 0), Translation(0, 2, 0)};
    // Drawing with a list reaches the children through the other Render overload, so it adds to
    // lists and leaves transforms empty.
    tree.root->Render(instances, &rd);
    ASSERT_EQ(probeA->lists.size(), 1u);
    EXPECT_EQ(probeA->lists[0], &instances) << "an identity passes the list on as it is";

    // A moved list differs from the one passed in, so its contents have to be copied during the
    // call to be checked later. Only the list overload is replaced; a draw with a single transform
    // still ends up in Probe.
    struct ListProbe : Probe {
        void Render(const std::vector<matrix4x4f>& list, const RenderData*) override {
            copies.push_back(list);
        }
        std::vector<std::vector<matrix4x4f>> copies;
    };
    auto* listProbe = new ListProbe();
    // Added after the first draw, so it sees exactly one list, in which each instance is moved by
    // 10 along x: (0, 1, 0) becomes (10, 1, 0).
    moved->AddChild(listProbe);
    tree.root->Render(instances, &rd);
    ASSERT_EQ(listProbe->copies.size(), 1u);
    EXPECT_EQ(listProbe->copies[0], (std::vector<matrix4x4f>{Translation(10, 1, 0), Translation(10, 2, 0)}));

    tree.root->Render(Translation(0, 0, 5), &rd);
    // The two list draws before this did not count as single ones. The offsets (0, 0, 5) and (10,
    // 0, 0) add up to (10, 0, 5).
    ASSERT_EQ(probeB->transforms.size(), 1u);
    EXPECT_EQ(probeB->transforms[0], Translation(10, 0, 5));
}

TEST(NodeTree, ATagsGlobalTransformIsTheProductOfTheTransformsAboveIt) {
    Tree tree;
    matrix4x4f turn = matrix4x4f::Identity;
    turn.RotateY(float(M_PI / 2));
    auto* a = new MatrixTransform(nullptr, Translation(1, 0, 0));
    auto* b = new MatrixTransform(nullptr, turn);
    auto* tag = new Tag(nullptr, Translation(0, 0, 2));
    tree.root->AddChild(a);
    a->AddChild(b);
    b->AddChild(tag);
    // The value is stored and not worked out on request, so it has to be updated after the tag is
    // placed or anything above it moves.
    EXPECT_EQ(tag->GetGlobalTransform(), matrix4x4f::Identity) << "until updated";
    tag->UpdateGlobalTransform();
    EXPECT_EQ(tag->GetGlobalTransform(), Translation(1, 0, 0) * turn * Translation(0, 0, 2));
    // The tag's offset of 2 along z is turned to -2 along x, and the outer transform adds 1,
    // giving -1. The tolerance is there because the cosine of a float quarter turn is not exactly
    // zero.
    const vector3f at = tag->GetGlobalTransform().GetTranslate();
    EXPECT_NEAR(at.x, -1.0f, 1e-6f) << "z turned onto -x, then moved along x";
    EXPECT_NEAR(at.z, 0.0f, 1e-6f);
}

TEST(NodeTree, VisitorDefaultsPassSpecialNodesToTheGeneralOperations) {
    Tree tree;
    auto* transform = new MatrixTransform(nullptr, matrix4x4f::Identity);
    auto* tag = new Tag(nullptr, matrix4x4f::Identity);
    auto* lod = new LOD(nullptr);
    auto* below = new Probe(MASK_OPAQUE, "below");
    tag->AddChild(below);
    tree.root->AddChild(transform);
    tree.root->AddChild(tag);
    tree.root->AddChild(lod);

    // Overrides just the two general operations. Transforms, tags and LODs arrive in ApplyGroup by
    // default, while the probe, being no group, goes straight to ApplyNode and reports the type
    // name Node. Names are noted before Traverse, hence parents before children.
    struct GroupCounter : NodeVisitor {
        void ApplyGroup(Group& g) override {
            groups.push_back(g.GetTypeName());
            ApplyNode(g);
        }
        void ApplyNode(Node& n) override {
            nodes.push_back(n.GetTypeName());
            n.Traverse(*this);
        }
        std::vector<std::string> groups, nodes;
    } counter;
    tree.root->Accept(counter);
    EXPECT_EQ(counter.groups, (std::vector<std::string>{"Group", "MatrixTransform", "Tag", "LOD"}));
    EXPECT_EQ(counter.nodes, (std::vector<std::string>{"Group", "MatrixTransform", "Tag", "Node", "LOD"}));

    struct Pruner : NodeVisitor {
        // Does not call Traverse, and that alone keeps the visitor out of the tag's children.
        void ApplyTag(Tag&) override { tags++; }
        void ApplyNode(Node& n) override {
            seen++;
            n.Traverse(*this);
        }
        int tags = 0, seen = 0;
    } pruner;
    tree.root->Accept(pruner);
    EXPECT_EQ(pruner.tags, 1);
    EXPECT_EQ(pruner.seen, 3) << "root, transform and LOD; the tag's subtree is pruned";
}

TEST(NodeTree, AGroupGoingAwayForgetsItselfAsItsSharedChildsParent) {
    RefCountedPtr<Probe> child(new Probe());
    RefCountedPtr<Group> keeper(new Group(nullptr));
    keeper->AddChild(child.Get());
    {
        // The second group takes over the parent pointer and clears it when it is destroyed. The
        // pointer does not go back to keeper, so a null parent does not mean that no group holds
        // the node: the count of 2 is the test's own reference and keeper's.
        RefCountedPtr<Group> later(new Group(nullptr));
        later->AddChild(child.Get());
        EXPECT_EQ(child->GetParent(), later.Get());
    }
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(child->GetRefCount(), 2);
}

} // namespace
