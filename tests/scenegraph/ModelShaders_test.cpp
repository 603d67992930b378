/*
 * Creates the model materials in the combinations listed in one table, checks that each shader
 * program loads, and then asks the "multi" and "thruster" materials for their texture slots by
 * name. A row gives the shader, its descriptor and the vertex attributes; the vertex format is
 * derived from these, with a matrix per instance added where the descriptor asks for instancing.
 */
#include "SceneGraphTest.h"

#include "graphics/NameHash.h"

namespace {

using ModelShaders = SceneGraphTest;

// Every variant the model materials can ask for builds, and the texture
// slots the model fills at draw time exist under their names.
TEST_F(ModelShaders, EveryModelVariantBuildsAndNamesItsSlots) {
    const uint32_t plain = Graphics::POSITION | Graphics::NORMAL | Graphics::UV0;
    // Starts from a default descriptor and applies the row's change, so a row names only what
    // differs from the defaults.
    const auto variant = [](auto change) {
        Graphics::MaterialDescriptor d;
        change(d);
        return d;
    };
    const struct {
        const char* what;
        const char* shader;
        Graphics::MaterialDescriptor descriptor;
        uint32_t attribs;
    } cases[] = {
        {"unlit", "multi", variant([](auto&) {}), plain},
        {"lit, two lights", "multi", variant([](auto& d) { d.lighting = true, d.numLights = 2; }), plain},
        {"every map", "multi", variant([](auto& d) {
             // Normal mapping needs a tangent at each vertex, so this row adds TANGENT to the
             // plain attributes.
             d.lighting = true, d.numLights = 1, d.textures = 1, d.specularMap = true, d.emissiveMap = true,
             d.ambientMap = true, d.normalMap = true;
         }),
         plain | Graphics::TANGENT},
        {"patterns, alpha test, heat", "multi",
         variant([](auto& d) { d.colorMap = true, d.alphaTest = true, d.quality = 4, d.textures = 1; }),
         plain},
        {"instanced and lit", "multi",
         variant([](auto& d) { d.instancing = true, d.lighting = true, d.numLights = 4; }), plain},
        {"thruster", "thruster", variant([](auto& d) { d.textures = 1; }), plain},
        {"label", "label", variant([](auto& d) { d.lighting = true, d.alphaTest = true, d.textures = 1; }),
         plain},
        {"label, lit by two", "label",
         variant([](auto& d) { d.lighting = true, d.numLights = 2, d.textures = 1; }), plain},
    };
    for (const auto& c : cases) {
        // Names the row in the message when a check inside the loop fails.
        SCOPED_TRACE(c.what);
        Graphics::VertexFormatDesc format = Graphics::VertexFormatDesc::FromAttribSet(c.attribs);
        if (c.descriptor.instancing) {
            // Appends the instance matrix after the plain attributes, read from a second buffer at
            // binding 1. A matrix is 16 floats of 4 bytes, which gives the stride of 64.
            format.attribs[format.NumAttribs()] = {Graphics::ATTRIB_FORMAT_MAT4, 6, 1, 0};
            format.bindings[1] = {64, 1, 1};
        }
        RefCountedPtr<Graphics::Material> material(
            s_renderer->CreateMaterial(c.shader, c.descriptor, Graphics::RenderStateDesc(), format));
        EXPECT_TRUE(material->IsProgramLoaded());
    }
    RefCountedPtr<Graphics::Material> multi(
        s_renderer->CreateMaterial("multi", Graphics::MaterialDescriptor(), Graphics::RenderStateDesc(),
                                   Graphics::VertexFormatDesc::FromAttribSet(plain)));
    // SetTexture reports whether the slot exists, so a null texture will do. The material has a
    // default descriptor, which means the slots must be there even with the maps switched off.
    for (const char* slot : {"diffuse", "specular", "glow", "ambient", "normal", "pattern", "color"})
        EXPECT_TRUE(multi->SetTexture(Graphics::NameHash(slot), nullptr)) << slot;
    RefCountedPtr<Graphics::Material> thruster(
        s_renderer->CreateMaterial("thruster", Graphics::MaterialDescriptor(), Graphics::RenderStateDesc(),
                                   Graphics::VertexFormatDesc::FromAttribSet(plain)));
    EXPECT_TRUE(thruster->SetTexture(Graphics::NameHash("texture0"), nullptr));
}

} // namespace
