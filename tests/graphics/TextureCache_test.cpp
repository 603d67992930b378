/*
 * Checks that a texture is made once for each pair of cache type and file name, so that repeated
 * requests give back the same pointer, and that an unreadable file yields the fallback image
 * instead of null.
 */
#include "TestRenderer.h"

#include "graphics/TextureBuilder.h"

using namespace Graphics;

namespace {

using TextureCache = RendererTest;

TEST_F(TextureCache, ATextureIsMadeOncePerTypeAndFileName) {
    TextureBuilder::Init();
    Texture* first = TextureBuilder("textures/white.png").GetOrCreateTexture(s_renderer, "model");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TextureBuilder("textures/white.png").GetOrCreateTexture(s_renderer, "model"), first);
    // The helper's request has to match the type "model" and the file name used above, since it
    // must find the same entry.
    EXPECT_EQ(TextureBuilder::GetWhiteTexture(s_renderer), first);
    EXPECT_EQ(s_renderer->GetCachedTexture("model", "textures/white.png"), first);
    Texture* other = TextureBuilder("textures/white.png").GetOrCreateTexture(s_renderer, "decal");
    EXPECT_NE(other, first) << "each cache type keeps its own";

    // A file that cannot be read is the fallback image, cached under its own name.
    Texture* missing = TextureBuilder("textures/decals/none.dds").GetOrCreateTexture(s_renderer, "decal");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->GetDescriptor().dataSize.x, 64.0f) << "textures/unknown.png";
    EXPECT_EQ(s_renderer->GetCachedTexture("decal", "textures/decals/none.dds"), missing);
    Texture* clear = TextureBuilder::GetTransparentTexture(s_renderer);
    EXPECT_EQ(clear->GetDescriptor().format, TEXTURE_RGBA_8888);
}

} // namespace
