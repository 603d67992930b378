/*
 * Loads the fixture ships by name through Loader and checks what the finished Model holds: typed
 * nodes made from node names, materials, patterns, animation keys and collision triangles, besides
 * the rules for file and decal names. Each test makes its own Loader, which finds its files
 * through the global gameDataFiles, so a bare model name is enough once the suite has put the
 * fixtures folder in front. A load that fails prints the log text gathered by the base fixture.
 * The archive test also changes gameDataFiles for the length of one load and has to put it back.
 */
#include "ModelLoaderSupport.h"

#include "../support/TempFolder.h"

#include "collision/CollMesh.h"
#include "core/FileSourceZip.h"
#include "core/SceneGraphLoadingError.h"
#include "scenegraph/CollisionGeometry.h"
#include "scenegraph/Label3D.h"
#include "scenegraph/MatrixTransform.h"
#include "scenegraph/StaticGeometry.h"
#include "scenegraph/Thruster.h"
#include "scenegraph/loader/Loader.h"

#include <cstdlib>
#include <filesystem>

namespace {

using SceneGraph::FindNodeVisitor;
using SceneGraph::Loader;

class LoaderTest : public ModelLoaderTest {};

TEST_F(LoaderTest, GltfNamesBecomeLightsThrustersLabelsTagsAndCollision) {
    Loader loader(s_renderer, true, false);
    std::unique_ptr<SceneGraph::Model> model(loader.LoadModel("testship"));
    ASSERT_TRUE(model) << log;

    // Lights: position-only transforms under "navlights", drawn by no pass.
    auto lights = Find(model.get(), "navlight_");
    ASSERT_EQ(lights.size(), 4u);
    EXPECT_EQ(lights[0]->GetParent()->GetName(), "navlights");
    EXPECT_EQ(lights[0]->GetNodeMask(), 0u);
    // The cast is unchecked, so it holds only while the loader makes a light as a MatrixTransform.
    EXPECT_EQ(static_cast<SceneGraph::MatrixTransform*>(lights[0])->GetTransform().GetTranslate(),
              vector3f(-3, 0, 0));

    // dynamic_cast gives null for a node of another type, and the assertion on both pointers stops
    // the test before either is used.
    auto linear = dynamic_cast<SceneGraph::Thruster*>(Find(model.get(), "thruster_linear_back")[0]);
    auto angular = dynamic_cast<SceneGraph::Thruster*>(Find(model.get(), "thruster_top")[0]);
    ASSERT_TRUE(linear && angular);
    EXPECT_TRUE(linear->IsLinear());
    EXPECT_FALSE(angular->IsLinear());
    EXPECT_EQ(linear->GetPosition(), vector3f(0, 0, -3));
    EXPECT_EQ(linear->GetDirection(), vector3f(0, 0, 1));
    // The mask is read from the group that holds the thrusters; it is the same 2 that the decal
    // and the glass carry for the transparent pass.
    EXPECT_EQ(model->GetRoot()->FindNode("thrusters")->GetNodeMask(), 2u);

    // A childless glTF node "label_*" is a label even with a mesh.
    EXPECT_NE(dynamic_cast<SceneGraph::Label3D*>(Find(model.get(), "label_name")[0]), nullptr);

    // Tags are listed once per name.
    EXPECT_EQ(Find(model.get(), "tag_gun").size(), 1u);
    EXPECT_NE(model->FindTagByName("entrance_1"), nullptr);

    // The geometry is looked up under the name of its glTF node with "_cgeom" added. The pad
    // carries triangle flag 1, while the door, which is no pad, carries 0.
    auto pad =
        dynamic_cast<SceneGraph::CollisionGeometry*>(model->GetRoot()->FindNode("collision_pad1_cgeom"));
    auto door =
        dynamic_cast<SceneGraph::CollisionGeometry*>(model->GetRoot()->FindNode("collision_door_cgeom"));
    ASSERT_TRUE(pad && door);
    EXPECT_EQ(pad->GetTriFlag(), 1u);
    EXPECT_FALSE(pad->IsDynamic());
    EXPECT_EQ(door->GetTriFlag(), 0u);
    EXPECT_TRUE(door->IsDynamic()); // "collision_d..." counts as dynamic

    // The decal: transparent, flagged, the shared decal material 1.
    auto decalHolder = static_cast<SceneGraph::Group*>(model->GetRoot()->FindNode("decal_01"));
    // The named node is a group, and the geometry that carries mask, flags and mesh is its first
    // child.
    auto decal = dynamic_cast<SceneGraph::StaticGeometry*>(decalHolder->GetChildAt(0));
    ASSERT_NE(decal, nullptr);
    EXPECT_EQ(decal->GetNodeMask(), 2u);
    // Masked before the comparison, so other flags on the node do not matter.
    EXPECT_EQ(decal->GetNodeFlags() & SceneGraph::NODEFLAG_DECAL, SceneGraph::NODEFLAG_DECAL);
    // Decal names count from 1 and the material array from 0, so "decal_01" shares element 0.
    EXPECT_EQ(decal->GetMeshAt(0).material, model->GetDecalMaterials()[0]);

    // Collision: the two-mesh file and the collision nodes make the mesh.
    ASSERT_NE(model->GetCollisionMesh(), nullptr);
    // 48 in all: twelve triangles from each of the two meshes and twelve from each of the two
    // collision nodes.
    EXPECT_EQ(model->GetCollisionMesh()->GetNumTriangles(), 12 * 2 + 12 * 2);
}

TEST_F(LoaderTest, MaterialsByNameThenByIndexAndPatternsFromTheFolder) {
    Loader loader(s_renderer, true, false);
    std::unique_ptr<SceneGraph::Model> model(loader.LoadModel("testship"));
    ASSERT_TRUE(model) << log;
    // "glass" at opacity 50 has diffuse alpha 127 and makes its node transparent.
    auto canopy = static_cast<SceneGraph::Group*>(model->GetRoot()->FindNode("canopy"));
    auto glass = dynamic_cast<SceneGraph::StaticGeometry*>(canopy->GetChildAt(0));
    // 50 percent of 255 is 127.5, which is cut to 127 and not rounded up.
    EXPECT_EQ(glass->GetMeshAt(0).material->diffuse.a, 127);
    EXPECT_EQ(glass->GetNodeMask(), 2u);
    // A material the definition lacks takes the one at its index, past the end the last.
    bool warned = false;
    // The whole text is compared, so a change to the wording of the loader's message fails here.
    // Two materials are defined, 0 and 1, so index 2 lies past the end and takes 1.
    for (const std::string& m : loader.GetLogMessages())
        warned = warned || m == "testship.gltf: no material defined at index 2, falling back to material 1";
    EXPECT_TRUE(warned);

    // Two pattern files of the right case; the third is not a pattern.
    ASSERT_EQ(model->GetNumPatterns(), 2u);
    EXPECT_EQ(model->GetPatterns()[0].name, "pattern01.png");
    // Smoothing of the pattern and of the colour are separate settings: the first file has the
    // former, the second has the latter without it.
    EXPECT_TRUE(model->GetPatterns()[0].smoothPattern);
    EXPECT_FALSE(model->GetPatterns()[1].smoothPattern);
    EXPECT_TRUE(model->GetPatterns()[1].smoothColor);
}

// A mod's archive: the fixture ship's folder zipped as "zipship", found
// before the plain files and read through the archive alone.
TEST_F(LoaderTest, AModelLoadsFromAZipArchive) {
    TempFolder folder;
    const std::filesystem::path from =
        std::filesystem::path(CORVANE_TEST_DIR) / "scenegraph/data/models/ships/testship";
    // The path below src repeats the layout of the game data, because the archive is searched with
    // the same "models/..." paths as a plain folder.
    const std::filesystem::path to = folder.Path() / "src/models/zipped/zipship";
    std::filesystem::create_directories(to);
    for (const auto& entry : std::filesystem::directory_iterator(from)) {
        const std::string name = entry.path().filename().string();
        // The definition takes the new stem, as LoadModel looks for "zipship" by file name; the
        // other files keep theirs. The copy is flat, and copy_file throws on a subfolder, so the
        // fixture folder may hold files only.
        std::filesystem::copy_file(entry.path(), to / (name == "testship.model" ? "zipship.model" : name));
    }
    // Running zip inside src makes the entries begin with "models/". The archive lands one level
    // up, outside the folder that is deleted next. The test needs a shell and the zip program.
    const std::string zip = "cd '" + folder.Path().string() + "/src' && zip -q -r ../mod.zip models";
    ASSERT_EQ(std::system(zip.c_str()), 0);
    // With the unpacked copy gone, "zipship" can come from the archive alone.
    std::filesystem::remove_all(folder.Path() / "src");

    FileSystem::FileSourceFS host(folder.Path().string());
    FileSystem::FileSourceZip archive(host, "mod.zip");
    FileSystem::gameDataFiles.PrependSource(&archive);
    Loader loader(s_renderer, true, false);
    std::unique_ptr<SceneGraph::Model> zipped(loader.LoadModel("zipship"));
    // The archive is a local object and gameDataFiles holds its address, so it is taken out before
    // the first assertion: a failing ASSERT returns at once and would leave the address behind for
    // later tests.
    FileSystem::gameDataFiles.RemoveSource(&archive);
    ASSERT_TRUE(zipped) << log;
    std::unique_ptr<SceneGraph::Model> plain(loader.LoadModel("testship"));
    ASSERT_TRUE(plain) << log;
    EXPECT_EQ(Find(zipped.get(), "").size(), Find(plain.get(), "").size());
    EXPECT_EQ(zipped->GetNumPatterns(), 2u);
    ASSERT_NE(zipped->GetCollisionMesh(), nullptr);
    EXPECT_EQ(zipped->GetCollisionMesh()->GetNumTriangles(), plain->GetCollisionMesh()->GetNumTriangles());
}

TEST_F(LoaderTest, AnimationKeysAreCutToTheDefinitionsWindow) {
    Loader loader(s_renderer, false, false);
    std::unique_ptr<SceneGraph::Model> model(loader.LoadModel("testship"));
    ASSERT_TRUE(model) << log;
    SceneGraph::Animation* anim = model->FindAnimation("door_open");
    ASSERT_NE(anim, nullptr);
    // Frames 24 to 48 are seconds 1 to 2: keys at 1, 1.5 and 2 s, moved to start at 0.
    EXPECT_DOUBLE_EQ(anim->GetDuration(), 1.0);
    ASSERT_EQ(anim->GetChannels().size(), 1u);
    const auto& keys = anim->GetChannels()[0].positionKeys;
    ASSERT_EQ(keys.size(), 3u);
    // The middle key lay at 1.5 s; less the window's start of 1 s that is 0.5.
    EXPECT_NEAR(keys[1].time, 0.5, 1e-6);
    EXPECT_EQ(keys[1].position, vector3f(5, 2, 0));
}

TEST_F(LoaderTest, ObjMaterialIndicesAreShiftedWhenTheFileHasMoreMaterialsThanMeshes) {
    // Unshifted, m_two at index 2 would lie past the two definitions.
    Loader loader(s_renderer, true, false);
    std::unique_ptr<SceneGraph::Model> model(loader.LoadModel("objship"));
    ASSERT_TRUE(model) << log;
    std::vector<std::string> names;
    for (const auto& [name, material] : model->GetMaterials())
        names.push_back(name);
    // m_one (index 1) and m_two (index 2) take definitions 0 and 1.
    EXPECT_EQ(names, (std::vector<std::string>{"first", "second"}));
}

TEST_F(LoaderTest, FindsFilesByExactStemAndRefusesOtherFormats) {
    Loader loader(s_renderer, false, false);
    // The stem differs in case only, which is enough for no match, and a missing model is an
    // exception and not a null result.
    EXPECT_THROW(loader.LoadModel("TestShip"), SceneGraph::LoadingError);
    EXPECT_EQ(Loader::MeshFileTypeOf("models/ships.old/hull.gltf"), Loader::OTHER);
    // A path without an extension has no known type.
    EXPECT_EQ(Loader::MeshFileTypeOf("models/hull"), Loader::OTHER);
    EXPECT_EQ(Loader::MeshFileTypeOf("a/hull.dae"), Loader::COLLADA);
    // The number needs two digits, so "02" gives 2 while "2" and nothing at all give 0, which
    // stands for no decal.
    EXPECT_EQ(Loader::DecalNumberOf("decal_02"), 2u);
    EXPECT_EQ(Loader::DecalNumberOf("decal_2"), 0u);
    EXPECT_EQ(Loader::DecalNumberOf("decal_"), 0u);
}

} // namespace
