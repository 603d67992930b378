/*
 * Checks the colours drawn from a seeded generator against a fixed table, then follows a ModelSkin
 * through its life: setters that refuse bad slots and names, Apply, which carries colours, decals
 * and label into a Model, and saving to and loading from JSON. Loading tells two kinds of bad data
 * apart: some single entries are skipped and the old value stays, while a wrong overall shape
 * throws. Only the test of Apply needs the renderer.
 */
#include "ModelTestSupport.h"

#include "core/Random.h"
#include "core/SavedGameCorruptException.h"
#include "scenegraph/Label3D.h"
#include "scenegraph/ModelSkin.h"
#include "scenegraph/RandomColor.h"

#include <nlohmann/json.hpp>

using namespace SceneGraph;
using Json = nlohmann::json;

namespace {

// From model_tables.py, which redoes the generator and the colour rules:
// three colours per seed, then the generator's next output.
TEST(RandomColor, ColoursFollowTheSeedFamilyAndLuminosity) {
    const struct {
        uint32_t seed;
        // In the rows below, hueId 1 gives greys, such as 224, 224, 224, and luminosity 1 gives
        // dark colours with no channel above 40.
        int32_t hueId, luminosity;
        Color4ub colors[3];
        uint32_t next;
    } cases[] = {
        {1,
         0,
         3,
         {Color4ub(2, 1, 5, 255), Color4ub(12, 30, 160, 255), Color4ub(216, 65, 87, 255)},
         1636774641u},
        {42,
         0,
         3,
         {Color4ub(15, 5, 30, 255), Color4ub(160, 70, 65, 255), Color4ub(216, 206, 17, 255)},
         65656228u},
        {12345,
         0,
         3,
         {Color4ub(27, 26, 91, 255), Color4ub(53, 14, 35, 255), Color4ub(4, 20, 4, 255)},
         1328801092u},
        {7,
         1,
         3,
         {Color4ub(224, 224, 224, 255), Color4ub(175, 175, 175, 255), Color4ub(226, 226, 226, 255)},
         47348725u},
        {7, 5, 1, {Color4ub(0, 0, 0, 255), Color4ub(1, 10, 8, 255), Color4ub(3, 40, 15, 255)}, 3076513181u},
        {99,
         2,
         2,
         {Color4ub(249, 164, 198, 255), Color4ub(165, 106, 94, 255), Color4ub(219, 139, 105, 255)},
         4124336945u},
        {2024,
         0,
         0,
         {Color4ub(155, 146, 163, 255), Color4ub(168, 173, 168, 255), Color4ub(25, 23, 21, 255)},
         882199852u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        Random random(c.seed);
        const std::vector<Color4ub> colors = RandomColor::GetColors(random, c.hueId, c.luminosity, 3);
        ASSERT_EQ(colors.size(), 3u);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(colors[size_t(i)], c.colors[i]) << i;
        // Equal colours are not enough: code that took more or fewer numbers would shift whatever
        // is drawn from the same generator afterwards.
        EXPECT_EQ(random.Int32(), c.next) << "draws taken";
    }
    // Two generators with the same seed must give the same skin.
    Random a(5), b(5);
    ModelSkin one, two;
    one.SetRandomColors(a);
    two.SetRandomColors(b);
    EXPECT_EQ(one.GetColors(), two.GetColors());
}

using ModelSkinTest = SceneGraphTest;

TEST_F(ModelSkinTest, ApplyingPaintsColoursDecalsAndLabels) {
    Model model(s_renderer, "ship");
    model.GetMaterials().emplace_back("hull", MakeModelMaterial(s_renderer, true));
    // Taken by reference, so the model's own slots receive the materials.
    for (auto& decal : model.GetDecalMaterials())
        decal = MakeModelMaterial(s_renderer, false);
    TestLoader loader(s_renderer);
    auto* label = new Label3D(s_renderer, loader.GetLabelFont());
    model.GetRoot()->AddChild(label);

    ModelSkin skin;
    skin.SetColors({Color4ub(10, 20, 30), Color4ub(40, 50, 60), Color4ub(70, 80, 90)});
    EXPECT_TRUE(skin.SetDecal("emblem", 2));
    skin.SetLabel("CV-42");
    skin.Apply(&model);
    // The expected ramp comes from MakeTexels itself, so this checks that the 16 by 1 texture
    // received it, not how the ramp is computed.
    const ColorMap::Texels texels =
        ColorMap::MakeTexels(Color4ub(10, 20, 30), Color4ub(40, 50, 60), Color4ub(70, 80, 90));
    EXPECT_EQ(ReadTextureRGB(model.GetColorMap().GetTexture(), 16, 1),
              std::vector<uint8_t>(texels.begin(), texels.end()));
    // The decal's name is turned into a path below textures/decals. Apply has loaded it by now,
    // and the model must use the very texture in the cache.
    Graphics::Texture* emblem = s_renderer->GetCachedTexture("decal", "textures/decals/emblem.dds");
    ASSERT_NE(emblem, nullptr);
    EXPECT_EQ(emblem->GetDescriptor().format, Graphics::TEXTURE_DXT5);
    EXPECT_EQ(model.GetDecalTexture(2), emblem);
    // Five characters, each two triangles of three vertices, make 30.
    EXPECT_EQ(label->GetGeometry().GetNumVerts(), 30u);

    // A new skin: black, no decals, no label text.
    ModelSkin().Apply(&model);
    const ColorMap::Texels black =
        ColorMap::MakeTexels(Color4ub(0, 0, 0), Color4ub(0, 0, 0), Color4ub(0, 0, 0));
    EXPECT_EQ(ReadTextureRGB(model.GetColorMap().GetTexture(), 16, 1),
              std::vector<uint8_t>(black.begin(), black.end()));
    // A slot without a decal holds the transparent texture and not null.
    EXPECT_EQ(model.GetDecalTexture(2), Graphics::TextureBuilder::GetTransparentTexture(s_renderer));
    EXPECT_FALSE(label->HasMesh());
}

TEST(ModelSkin, SlotsAndNamesOutsideTheRulesAreRefused) {
    ModelSkin skin;
    // There are four slots, 0 to 3, so 4 is the first one refused.
    EXPECT_FALSE(skin.SetDecal("emblem", 4));
    // The name becomes part of a file path, so separators, dots, spaces, letters outside ASCII and
    // an empty name are refused.
    const char* badNames[] = {"", "../../config", "a b", "dir/name", "name.dds", "ünïcode"};
    for (const char* name : badNames)
        EXPECT_FALSE(skin.SetDecal(name, 0)) << name;
    // Letters of both cases, digits, underscore and hyphen are allowed.
    EXPECT_TRUE(skin.SetDecal("Stripe_2-b", 0));
    skin.ClearDecal(7); // nothing
    EXPECT_EQ(skin.GetDecal(0), "Stripe_2-b");
    skin.ClearDecals();
    EXPECT_EQ(skin.GetDecal(0), "");
    skin.SetColors({Color4ub(1, 2, 3, 4)});
    EXPECT_EQ(skin.GetColors(),
              (std::vector<Color4ub>{Color4ub(1, 2, 3, 4), Color4ub(0, 0, 0, 255), Color4ub(0, 0, 0, 255)}))
        << "padded with opaque black";
}

TEST(ModelSkin, SavedSkinsRoundTripAndDamageIsReported) {
    ModelSkin skin;
    skin.SetColors({Color4ub(1, 2, 3, 4), Color4ub(5, 6, 7, 8), Color4ub(9, 10, 11, 12)});
    skin.SetDecal("emblem", 1);
    skin.SetLabel("NCC-1982");
    Json saved = Json::object();
    skin.SaveToJson(saved);
    // All four slots are written in order, the empty ones as empty strings, so the position in the
    // array gives the slot.
    EXPECT_EQ(saved["model_skin"]["decals"], Json::parse(R"(["", "emblem", "", ""])"));
    ModelSkin loaded;
    loaded.LoadFromJson(saved);
    Json again = Json::object();
    loaded.SaveToJson(again);
    EXPECT_EQ(again.dump(), saved.dump());

    ModelSkin partial;
    partial.SetDecal("keep", 2);
    partial.SetDecal("keep3", 3);
    // Slot 0 takes "a" and the 5 is passed over; slots 2 and 3 lie past the end of the array and
    // keep what they had. The colour list still has its three entries, so the string in it is
    // skipped without an error.
    partial.LoadFromJson(Json::parse(
        R"({"model_skin": {"colors": [[1,1,1,1], "skip", [3,3,3,3]], "decals": ["a", 5], "label": ""}})"));
    EXPECT_EQ(partial.GetDecal(0), "a");
    EXPECT_EQ(partial.GetDecal(1), "") << "not a string: kept";
    EXPECT_EQ(partial.GetDecal(2), "keep");
    EXPECT_EQ(partial.GetDecal(3), "keep3");
    EXPECT_EQ(partial.GetColors()[1], Color4ub(0, 0, 0, 255)) << "not an array: kept";

    ModelSkin unsafe;
    unsafe.LoadFromJson(
        Json::parse(R"({"model_skin": {"colors": [0, 0, 0], "decals": ["../../x"], "label": ""}})"));
    EXPECT_EQ(unsafe.GetDecal(0), "") << "a name that is no name leaves the slot empty";

    // Shapes that must throw: a root that is no object or has no "model_skin", two or four
    // colours, a channel that is no number, decals missing or no array, and a label missing or no
    // string. A bad value inside a colour is an error, unlike a colour that is no array at all.
    const char* corrupt[] = {
        R"([])",
        R"({})",
        R"({"model_skin": {"colors": [[0,0,0,255], [0,0,0,255]], "decals": [], "label": ""}})",
        R"({"model_skin": {"colors": [[0,0,0,255], [0,0,0,255], [0,0,0,255], [0,0,0,255]], "decals": [],
            "label": ""}})",
        R"({"model_skin": {"colors": [[0,0,0,255], [0,"x",0,255], [0,0,0,255]], "decals": [], "label": ""}})",
        R"({"model_skin": {"colors": [[0,0,0,255], [0,0,0,255], [0,0,0,255]], "label": ""}})",
        R"({"model_skin": {"colors": [[0,0,0,255], [0,0,0,255], [0,0,0,255]], "decals": "x", "label": ""}})",
        R"({"model_skin": {"colors": [[0,0,0,255], [0,0,0,255], [0,0,0,255]], "decals": []}})",
        R"({"model_skin": {"colors": [[0,0,0,255], [0,0,0,255], [0,0,0,255]], "decals": [], "label": 7}})",
    };
    for (const char* text : corrupt) {
        ModelSkin target;
        target.SetLabel("before");
        EXPECT_THROW(target.LoadFromJson(Json::parse(text)), SavedGameCorruptException) << text;
        // The label set before the load must survive the exception.
        EXPECT_EQ(target.GetLabel(), "before");
    }
}

} // namespace
