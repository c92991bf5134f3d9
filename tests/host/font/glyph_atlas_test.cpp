/*
 * Adds one small picture to a glyph atlas, then fillers until the atlas grows, and checks that the
 * picture is still there. The grown texture is not readable from the CPU, so a shader fetches each
 * texel and draws its alpha to a one-pixel screen.
 */
#include "host/font/glyph_atlas.h"

#include "support/graphics.h"

namespace skiff::host {
namespace {

/// The alpha of one texel of the atlas, as the device holds it.
int ReadTexel(Texture& atlas, Vector2Int at) {
    static const Ref<Material> reader = test::MakeMaterial(R"(
        @shader Test/Texel
        @pass Only
        @vertex
        void main() { gl_Position = aPosition; }
        @fragment
        uniform sampler2D _Map;
        uniform vec4 _At;
        void main() { fragColor = vec4(texelFetch(_Map, ivec2(_At.xy), 0).a); }
    )");
    reader->SetTexture(PropertyToId("_Map"), &atlas);
    reader->SetVector(PropertyToId("_At"), {static_cast<float>(at.x), static_cast<float>(at.y), 0, 0});
    Graphics::DrawMesh(*test::MakeQuad(), {}, *reader);
    return test::ReadPixel(0, 0).r;
}

TEST(GlyphAtlasTest, GrowsOnTheDeviceKeepingItsPicturesWithoutACopyOfThem) {
    const test::HeadlessGraphics graphics({1, 1});
    GlyphAtlas atlas;
    // Rows from the top, three texels wide.
    constexpr uint8_t kPicture[] = {10, 20, 30, 40, 50, 60};
    const std::optional<Vector2Int> place = atlas.Add(kPicture, 3, 2, 3);
    ASSERT_TRUE(place);
    const int firstSize = atlas.GetSize();
    // Each filler is 255 throughout, a value the picture never uses, so an overwritten texel would
    // show.
    const Bytes filler(60 * 60, 255);
    while (atlas.GetSize() == firstSize) ASSERT_TRUE(atlas.Add(filler.data(), 60, 60, 60));

    Texture2D& texture = *atlas.GetTexture();
    EXPECT_FALSE(texture.IsReadable());
    EXPECT_EQ(texture.GetWidth(), 2 * firstSize);
    for (int y = 0; y < 2; ++y) {
        // The picture's rows run from the top and the atlas's from the bottom, so y = 0 must match
        // the second row: 40, 50, 60.
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(ReadTexel(texture, {place->x + x, place->y + y}), kPicture[(1 - y) * 3 + x]) << x << ", " << y;
    }
    EXPECT_EQ(ReadTexel(texture, {0, 0}), 255);
}

}  // namespace
}  // namespace skiff::host
