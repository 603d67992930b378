/*
 * Draws models put together by hand into a small offscreen target, reads it back and judges the
 * picture by single pixels and by counts of pixels that pass a colour test. The fixture owns the
 * target and fixes the lighting; Square and Flat supply geometry and material, Frame runs one
 * complete draw, and Pixel and Count read the result. The limits are loose, so small differences
 * in rasterising between drivers do not matter. The last test joins instancing, skin, animation,
 * both passes and saved state in one model.
 */
#include "ModelTestSupport.h"

#include "collision/CollMesh.h"
#include "graphics/Graphics.h"
#include "graphics/TextureBuilder.h"
#include "scenegraph/CollisionGeometry.h"
#include "scenegraph/Label3D.h"
#include "scenegraph/MatrixTransform.h"
#include "scenegraph/ModelSkin.h"
#include "scenegraph/StaticGeometry.h"
#include "scenegraph/Thruster.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>

using namespace SceneGraph;

namespace {

// The sample positions in the tests are worked out for this size. Half the view is 32 pixels and
// spans d * tan(30°) at distance d, so at distance 5 one unit covers 32 / 2.89, about 11 pixels,
// around the centre at 32.
constexpr int SIZE = 64; // pixels of the square target

// Models drawn through the complete renderer into a target read back: a
// camera at the origin looking down -z, 60 degrees high, depth reversed.
class ModelPixels : public SceneGraphTest {
protected:
    void SetUp() override {
        SceneGraphTest::SetUp();
        target = MakePixelTarget(s_renderer, SIZE, SIZE);
        ASSERT_NE(target, nullptr);
        // Lights and ambient colour are state of the renderer and not of the target, so they are
        // set again for each test.
        s_renderer->SetLights(0, nullptr);
        s_renderer->SetAmbientColor(Color4ub(255, 255, 255, 255));
    }
    // The order matters: the renderer lets go of the target and flushes its pending commands
    // before the target is freed, and the base class is torn down last.
    void TearDown() override {
        s_renderer->SetRenderTarget(nullptr);
        s_renderer->FlushCommandBuffers();
        target.reset();
        SceneGraphTest::TearDown();
    }

    // Clears to opaque black, sets the projection, lets the caller draw and returns the pixels.
    // Each call starts from a cleared target, so a test may call it repeatedly and compare the
    // counts.
    PixelImage Frame(const std::function<void()>& draw) {
        BeginPixelFrame(s_renderer, target.get(), Color4ub(0, 0, 0, 255));
        s_renderer->SetProjection(Graphics::PerspectiveMatrix(float(M_PI / 3), 1.0f, 0.1f, 1000.0f, false));
        draw();
        return ReadPixelFrame(s_renderer, target.get());
    }

    // A flat square of the side in the xy plane facing +z, in the plain
    // model layout, drawn in the given material.
    StaticGeometry* Square(float side, RefCountedPtr<Graphics::Material> material,
                           uint32_t mask = MASK_OPAQUE) {
        Graphics::VertexArray va(Graphics::POSITION | Graphics::NORMAL | Graphics::UV0);
        const float h = side / 2;
        const vector3f corners[4] = {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}};
        // v is 1 along the bottom edge and 0 along the top, so a texture stands upright.
        const vector2f uvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        for (int i = 0; i < 4; i++)
            va.Add(corners[i], vector3f(0, 0, 1), uvs[i]);
        // Four vertices of 32 bytes: 12 for the position, 12 for the normal and 8 for the texture
        // coordinates. A change to the attribute set has to change this size too.
        RefCountedPtr<Graphics::VertexBuffer> vb(
            s_renderer->CreateVertexBuffer(Graphics::BUFFER_USAGE_STATIC, 4, 32));
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns a pointer.
        EXPECT_TRUE(va.FillVertexBuffer(vb.Get()));
        // Both triangles run counter-clockwise seen from +z, the side the normals face.
        const uint32_t indices[6] = {0, 1, 2, 2, 3, 0};
        RefCountedPtr<Graphics::IndexBuffer> ib(
            s_renderer->CreateIndexBuffer(6, Graphics::BUFFER_USAGE_STATIC, true));
        // The copy writes six indices of 32 bits, 24 bytes, so the buffer has to be made for that
        // width.
        std::memcpy(ib->Map(Graphics::BUFFER_MAP_WRITE), indices, sizeof(indices));
        ib->Unmap();
        auto* node = new StaticGeometry(s_renderer);
        node->SetNodeMask(mask);
        node->AddMesh(Graphics::POSITION | Graphics::NORMAL | Graphics::UV0, vb, ib, std::move(material));
        // Two opposite corners are enough to span the box, which has no depth.
        node->GetBoundingBox().Update(vector3d(-h, -h, 0));
        node->GetBoundingBox().Update(vector3d(h, h, 0));
        return node;
    }

    // An unlit "multi" material of one colour.
    RefCountedPtr<Graphics::Material> Flat(Color4ub color, bool patterns = false,
                                           Graphics::BlendMode blend = Graphics::BLEND_SOLID) {
        Graphics::MaterialDescriptor descriptor;
        // With patterns on, the visible colour comes from the model's colour ramp, so a skin can
        // change it.
        descriptor.colorMap = patterns;
        Graphics::RenderStateDesc state;
        state.blendMode = blend;
        // A blended surface leaves the depth buffer alone, so it does not hide what is drawn
        // behind it later.
        state.depthWrite = blend == Graphics::BLEND_SOLID;
        // The format names the same attributes as the vertices in Square; the two have to change
        // together.
        RefCountedPtr<Graphics::Material> material(
            s_renderer->CreateMaterial("multi", descriptor, state,
                                       Graphics::VertexFormatDesc::FromAttribSet(
                                           Graphics::POSITION | Graphics::NORMAL | Graphics::UV0)));
        material->diffuse = color;
        return material;
    }

    static Color4ub Pixel(const PixelImage& image, int x, int y) {
        const uint8_t* p = image.At(x, y);
        return Color4ub(p[0], p[1], p[2], p[3]);
    }
    // Visits all 64 * 64 pixels; a bool adds as 0 or 1.
    static int Count(const PixelImage& image, const std::function<bool(Color4ub)>& test) {
        int count = 0;
        for (int y = 0; y < SIZE; y++)
            for (int x = 0; x < SIZE; x++)
                count += test(Pixel(image, x, y));
        return count;
    }

    std::unique_ptr<Graphics::RenderTarget> target;
};

// The gaps to 255 and 0 leave room for rounding, while the black background and blended edges of
// low strength fail the test.
bool IsRed(Color4ub c) {
    return c.r > 200 && c.g < 40 && c.b < 40;
}

TEST_F(ModelPixels, GeometryDrawsOnceOrAtEveryInstance) {
    Model model(s_renderer, "square");
    model.GetRoot()->AddChild(Square(1.0f, Flat(Color4ub(255, 0, 0))));
    const PixelImage single = Frame([&] { model.Render(matrix4x4f::Translation(0, 0, -5)); });
    // The unit square reaches about 5.5 pixels to each side of the centre, so 32 lies inside and 8
    // far outside. Its area is about 11 * 11, or 123 pixels, well above the 50 asked for.
    EXPECT_TRUE(IsRed(Pixel(single, 32, 32)));
    EXPECT_FALSE(IsRed(Pixel(single, 8, 32)));
    const int one = Count(single, IsRed);
    EXPECT_GT(one, 50);

    // Three instances across the view, placed after the draw's transform.
    const PixelImage three = Frame([&] {
        model.Render(matrix4x4f::Translation(0, 0, -5),
                     {matrix4x4f::Translation(-2, 0, 0), matrix4x4f::Translation(0, 0, 0),
                      matrix4x4f::Translation(2, 0, 0)});
    });
    // An offset of 2 units is about 22 pixels, so the outer squares span roughly 17 to 28 pixels
    // from the centre and a sample at 20 falls inside.
    for (int x : {32 - 20, 32, 32 + 20})
        EXPECT_TRUE(IsRed(Pixel(three, x, 32))) << x;
    EXPECT_FALSE(IsRed(Pixel(three, 32, 8)));
    // The squares do not overlap, so three times the single count is expected, give or take a
    // fifth of one square for the edges.
    EXPECT_NEAR(Count(three, IsRed), 3 * one, one / 5);
}

TEST_F(ModelPixels, TransparentNodesWaitForTheTransparentPass) {
    Model model(s_renderer, "glass");
    model.GetRoot()->AddChild(
        Square(1.0f, Flat(Color4ub(0, 255, 0, 255), false, Graphics::BLEND_ALPHA), MASK_TRANSPARENT));
    const auto green = [](Color4ub c) { return c.g > 200 && c.r < 40; };
    // Passing RenderData limits the draw to nodes that share a bit with its mask. The square has
    // MASK_TRANSPARENT alone and stays out; the second draw, without RenderData, shows that the
    // scene is not simply empty.
    RenderData opaqueOnly;
    opaqueOnly.nodeMask = 4 | MASK_OPAQUE;
    EXPECT_EQ(Count(Frame([&] { model.Render(matrix4x4f::Translation(0, 0, -5), &opaqueOnly); }), green), 0);
    EXPECT_GT(Count(Frame([&] { model.Render(matrix4x4f::Translation(0, 0, -5)); }), green), 50);
}

TEST_F(ModelPixels, AThrusterShinesAtFullPowerAndGoesOutBelowAHundredth) {
    Model model(s_renderer, "engine");
    auto* thrusters = new Group(s_renderer);
    thrusters->SetName("thrusters");
    // The thruster hangs below a transform inside a group named "thrusters", the arrangement the
    // loader builds too.
    auto* placement = new MatrixTransform(s_renderer, matrix4x4f::Identity);
    auto* thruster = new Thruster(s_renderer, true, vector3f(), vector3f(0, 0, 1));
    placement->AddChild(thruster);
    thrusters->AddChild(placement);
    model.GetRoot()->AddChild(thrusters);
    const auto lit = [](Color4ub c) { return c.b > 60; };

    model.SetThrust(vector3f(0, 0, -1), vector3f()); // pushes along its direction's opposite: full power
    PixelImage image;
    // Brightness follows the thrust gradually as frames are rendered, so one frame would not reach
    // full power; image keeps the last of the 25.
    for (int frame = 0; frame < 25; frame++)
        image = Frame([&] { model.Render(matrix4x4f::Translation(0, 0, -2)); });
    // The brightness is kept in the model, under the index the thruster node holds.
    EXPECT_GT(model.GetThrusterStates()[thruster->GetIndex()].brightness, 0.99f);
    EXPECT_GT(Count(image, lit), 20);
    // Sums over the whole picture, four bytes to a pixel with green at offset 1 and blue at 2.
    // Blue has to lead by more than a tenth.
    int blueSum = 0, greenSum = 0;
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        greenSum += image.rgba[i + 1];
        blueSum += image.rgba[i + 2];
    }
    EXPECT_GT(blueSum, greenSum + greenSum / 10) << "the default colour is a pale violet";

    model.SetThrust(vector3f(), vector3f());
    // Rendering is what lets the brightness fall, so the loop draws until it is below 0.01; the
    // frame after it must then show nothing lit.
    while (model.GetThrusterStates()[thruster->GetIndex()].brightness >= 0.01f)
        Frame([&] { model.Render(matrix4x4f::Translation(0, 0, -2)); });
    EXPECT_EQ(Count(Frame([&] { model.Render(matrix4x4f::Translation(0, 0, -2)); }), lit), 0);
}

TEST_F(ModelPixels, ALabelShowsItsText) {
    TestLoader loader(s_renderer);
    Model model(s_renderer, "named");
    model.GetRoot()->AddChild(new Label3D(s_renderer, loader.GetLabelFont()));
    const auto bright = [](Color4ub c) { return c.r > 150 && c.g > 150 && c.b > 150; };
    // A label without text draws nothing, which gives the baseline for the count after SetLabel.
    EXPECT_EQ(Count(Frame([&] { model.Render(matrix4x4f::Translation(0, 0, -2)); }), bright), 0);
    model.SetLabel("HI");
    const PixelImage image = Frame([&] { model.Render(matrix4x4f::Translation(0, 0, -2)); });
    EXPECT_GT(Count(image, bright), 60);
    // The gap between the strokes of the H stays dark.
    int darkInMiddle = 0;
    // Counts the unlit pixels along the middle row, the background beside the text included.
    for (int x = 0; x < SIZE; x++)
        darkInMiddle += !bright(Pixel(image, x, 32));
    EXPECT_GT(darkInMiddle, 10);
}

TEST_F(ModelPixels, TheBoxOfTheCollisionMeshIsDrawnInGreenLines) {
    Model model(s_renderer, "boxed");
    // Two triangles that slant from z = -1 to z = 1, so their bounding box is a full cube and not
    // a flat outline.
    model.GetRoot()->AddChild(new CollisionGeometry(
        s_renderer, {{-1, -1, -1}, {1, -1, -1}, {1, 1, 1}, {-1, 1, 1}}, {0, 1, 2, 2, 3, 0}, 0));
    model.CreateCollisionMesh();
    const auto green = [](Color4ub c) { return c.g > 200 && c.r < 40 && c.b < 40; };
    // Collision geometry is not drawn itself, so any green later comes from the debug box, which
    // needs the collision mesh made above.
    EXPECT_EQ(Count(Frame([&] { model.Render(matrix4x4f::Translation(0, 0, -6)); }), green), 0);
    model.SetDebugFlags(DEBUG_BBOX);
    EXPECT_GT(Count(Frame([&] { model.Render(matrix4x4f::Translation(0, 0, -6)); }), green), 40);
}

// A model assembled from nodes: instanced, skinned, animated and drawn in
// both passes; its saved state comes back.
TEST_F(ModelPixels, AnAssembledModelIsSkinnedAnimatedAndDrawn) {
    Model templ(s_renderer, "courier");
    RefCountedPtr<Graphics::Material> hull = Flat(Color4ub(255, 255, 255), true);
    // The list and the square share one material.
    templ.GetMaterials().emplace_back("hull", hull);
    Pattern plain;
    plain.name = "plain";
    plain.texture.Reset(Graphics::TextureBuilder::GetWhiteTexture(s_renderer)); // the ramp's far end: trim
    templ.GetPatterns().push_back(plain);
    auto* arm = new MatrixTransform(s_renderer, matrix4x4f::Identity);
    arm->SetName("arm");
    arm->AddChild(Square(1.0f, hull));
    templ.GetRoot()->AddChild(arm);
    templ.GetRoot()->AddChild(
        Square(0.5f, Flat(Color4ub(0, 255, 0, 128), false, Graphics::BLEND_ALPHA), MASK_TRANSPARENT));
    auto animation = std::make_unique<Animation>("slide", 1.0);
    // The channel points at a node of the template; the instance made below has to move its own
    // arm.
    AnimationChannel channel(arm);
    channel.positionKeys = {{0.0, {0, 0, 0}}, {1.0, {1.5f, 0, 0}}};
    animation->GetChannels().push_back(channel);
    templ.GetAnimations().push_back(std::move(animation));

    // Skin and animation are applied to the instance, and the template stays as built for the
    // second instance further down.
    std::unique_ptr<Model> ship(templ.MakeInstance());
    ModelSkin skin;
    skin.SetColors({Color4ub(255, 0, 0), Color4ub(0, 255, 0), Color4ub(0, 0, 255)});
    skin.Apply(ship.get());
    // SetProgress only states the position in the animation; the node moves in UpdateAnimations,
    // after the animation is made active.
    ship->GetAnimations()[0]->SetProgress(1.0);
    ship->SetAnimationActive(0, true);
    ship->UpdateAnimations();

    const auto blue = [](Color4ub c) { return c.b > 200 && c.r < 40 && c.g < 40; };
    // Green at alpha 128 over black comes out near 128, hence the low limit of 80.
    const auto greenish = [](Color4ub c) { return c.g > 80 && c.b < 40; };
    const PixelImage image = Frame([&] { ship->Render(matrix4x4f::Translation(0, 0, -5)); });
    // The last key moves the hull 1.5 units, about 17 pixels, so it spans roughly 11 to 22 pixels
    // right of the centre and 14 lies inside. That also leaves the centre free for the transparent
    // square.
    EXPECT_TRUE(blue(Pixel(image, 32 + 14, 32))) << "the hull in the trim colour, moved by the animation";
    EXPECT_TRUE(greenish(Pixel(image, 32, 32))) << "the transparent square over the black";
    // Two instances, above and below, each with the hull moved by the animation.
    const PixelImage instanced = Frame([&] {
        // The -1.5 cancels the animation's +1.5, so both hulls stand in the middle column, one
        // unit or 11 pixels above and below the centre.
        ship->Render(matrix4x4f::Translation(0, 0, -5),
                     {matrix4x4f::Translation(-1.5f, 1, 0), matrix4x4f::Translation(-1.5f, -1, 0)});
    });
    const int one = Count(image, blue);
    EXPECT_NEAR(Count(instanced, blue), 2 * one, one / 5);
    EXPECT_TRUE(blue(Pixel(instanced, 32, 32 - 11)));
    EXPECT_TRUE(blue(Pixel(instanced, 32, 32 + 11)));

    nlohmann::json saved = nlohmann::json::object();
    // Model and skin write into the same object, so neither may overwrite what the other saved.
    ship->SaveToJson(saved);
    skin.SaveToJson(saved);
    std::unique_ptr<Model> restored(templ.MakeInstance());
    restored->LoadFromJson(saved);
    ModelSkin restoredSkin;
    restoredSkin.LoadFromJson(saved);
    nlohmann::json again = nlohmann::json::object();
    restored->SaveToJson(again);
    restoredSkin.SaveToJson(again);
    // The default json object sorts its keys, so equal content gives equal text.
    EXPECT_EQ(again.dump(), saved.dump());
}

} // namespace
