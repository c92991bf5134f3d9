/*
 * Checks textures by drawing with them and reading pixels back, so that one comparison covers the
 * upload, the binding and the sampling. Tests hand a texture to the fixture's Sample with a GLSL
 * sampler type and lookup; those about pictures and render targets also draw and read by
 * themselves. Calls that have to fail are checked for an exception or a false result. The headless
 * graphics live as long as one test, but the texture limit and the pool of temporaries sit behind
 * static calls, so tests put the one back and age out the other.
 */
#include "host/base/format.h"
#include "support/graphics.h"

namespace skiff::host {
namespace {

using namespace test;
using testing::HasSubstr;
using testing::ThrowsMessage;

/// One block of each compressed format, all of one colour.
const Bytes kRedDxt5 = {255, 255, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
const Bytes kWhiteBc7 = {0xC0, 255, 255, 255, 255, 255, 255, 255, 1, 0, 0, 0, 0, 0, 0, 0};
const Bytes kGreenAstc = {0xFC, 0xFD, 255, 255, 255, 255, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};

// Appends whole units until the size is reached, so the result is longer than asked when the size
// is no multiple of the unit: 4 bytes asked of a 3-byte unit give 6. The unit must not be empty,
// or the loop would never end.
Bytes Repeat(const Bytes& unit, std::size_t size) {
    Bytes bytes;
    while (bytes.size() < size) bytes.insert(bytes.end(), unit.begin(), unit.end());
    return bytes;
}

class TextureTest : public testing::Test {
protected:
    // Builds a shader around the sampler and the lookup, draws a quad with it and returns the
    // bottom-left pixel. One pixel is enough because the lookups use constant coordinates. The
    // doubled braces are Format's escape for the braces of GLSL, while {0} and {1} take the
    // arguments.
    Color32 Sample(Texture* texture, std::string_view sampler = "sampler2D",
                   std::string_view lookup = "texture(_Map, vec2(0.5))") {
        const Ref<Material> material =
            MakeMaterial(Format("@shader Sample\n@pass P\n@vertex\nvoid main() {{ gl_Position = aPosition; "
                                "}}\n@fragment\nuniform {0} _Map;\nvoid main() {{ fragColor = {1}; }}",
                                sampler, lookup));
        material->SetTexture(PropertyToId("_Map"), texture);
        Graphics::DrawMesh(*MakeQuad(), {}, *material);
        return ReadPixel(0, 0);
    }

    HeadlessGraphics graphics{{8, 8}};
};

TEST_F(TextureTest, EveryFormatSamplesItsColourAloneAndInAnArraySlice) {
    using enum TextureFormat;
    // A unit is the smallest piece the format stores, one pixel or one 16-byte block, so repeating
    // it fills a texture of any size with a single colour.
    const struct {
        TextureFormat format;
        Bytes unit;
        Color32 expected;
    } cases[] = {
        {Alpha8, {200}, {0, 0, 0, 200}},
        {R8, {200}, {200, 0, 0}},
        {RGB24, {10, 20, 30}, {10, 20, 30}},
        {RGBA32, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {ARGB32, {40, 10, 20, 30}, {10, 20, 30, 40}},
        {RGBAHalf, {0, 0, 0, 0x3C, 0, 0, 0, 0x3C}, kGreen},
        {RGBAFloat, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F}, kBlue},
        {DXT5, kRedDxt5, kRed},
        {BC7, kWhiteBc7, kWhite},
        {ASTC_4x4, kGreenAstc, kGreen},
        {ASTC_6x6, kGreenAstc, kGreen},
        {ASTC_12x12, kGreenAstc, kGreen},
    };
    for (const auto& [format, unit, expected] : cases) {
        SCOPED_TRACE(EnumName(format));
        const auto texture = MakeRef<Texture2D>(0, 0, format, kFullMipChain);
        // The texture starts without a size, and the wish for a full chain has to survive until it
        // gets one: 20x12, 10x6, 5x3, 2x1 and 1x1 make the five levels.
        texture->Reinitialize(20, 12);
        ASSERT_EQ(texture->GetMipmapCount(), 5);
        // One array holds all levels back to back. A level that ends inside a block still takes
        // the whole block, so with 4x4 blocks this is 15 + 6 + 2 + 1 + 1 = 25 blocks, or 400
        // bytes.
        texture->Upload(Repeat(unit, GetTextureByteSize(format, 20, 12, 5)), false, false);
        EXPECT_EQ(Sample(texture.Get()), expected);

        const auto array = MakeRef<Texture2DArray>(20, 12, 3, format, 5);
        for (int mip = 0; mip < 5; ++mip) EXPECT_TRUE(Texture::Copy(*texture, 0, mip, *array, 2, mip));
        // Slice 2 is the only one written, and level 3 is sampled explicitly, so the colour can
        // only come from the copies made just above.
        EXPECT_EQ(Sample(array.Get(), "sampler2DArray", "textureLod(_Map, vec3(0.5, 0.5, 2.0), 3.0)"), expected);
    }
}

TEST_F(TextureTest, BadDataIsRefusedBeforeItReachesGl) {
    const auto load = [](int size, TextureFormat format, std::size_t bytes) {
        // The upload is wrapped in a callable because ThrowsMessage has to make the call itself to
        // catch the exception.
        return [=] { MakeRef<Texture2D>(size, size, format, kFullMipChain)->Upload(Bytes(bytes)); };
    };
    // A full chain of 4x4 pixels at 4 bytes each is 64 + 16 + 4 = 84 bytes, so data for the first
    // level alone is refused.
    EXPECT_THAT(load(4, TextureFormat::RGBA32, 64),
                ThrowsMessage<GraphicsError>(HasSubstr("needs 84 bytes and was given 64")));
    EXPECT_THAT(load(4, TextureFormat::DXT5Crunched, 999),
                ThrowsMessage<GraphicsError>(HasSubstr("no decoder for texture format DXT5Crunched")));
    EXPECT_THAT(load(4, TextureFormat{99}, 999),
                ThrowsMessage<GraphicsError>(HasSubstr("cannot sample texture format 99")));
    EXPECT_THAT(load(0, TextureFormat::RGBA32, 64), ThrowsMessage<GraphicsError>(HasSubstr("no size")));
    EXPECT_THROW(load(65535, TextureFormat::RGBA32, 64)(), GraphicsError);

    const auto texture = MakeRef<Texture2D>(4, 4);
    const auto array = MakeRef<Texture2DArray>(4, 4, 2, TextureFormat::RGBA32);
    // The data has the right length for 2x1 pixels; it is the region that fails, as columns 3 and
    // 4 pass the right edge of a texture 4 wide.
    EXPECT_THROW(texture->UploadRegion(3, 0, 2, 1, Bytes(8)), GraphicsError);
    EXPECT_THROW(array->UploadSlice(2, Bytes(64)), GraphicsError);
    // Copy answers false where the uploads throw. The three cases are a slice past the end, a
    // different size and a different format.
    EXPECT_FALSE(Texture::Copy(*texture, 0, 0, *array, 2, 0));
    EXPECT_FALSE(Texture::Copy(*MakeRef<Texture2D>(8, 8), 0, 0, *array, 0, 0));
    EXPECT_FALSE(Texture::Copy(*MakeRef<Texture2D>(4, 4, TextureFormat::R8), 0, 0, *array, 0, 0));
}

TEST_F(TextureTest, AnUploadKeepsACopyOnlyWhenAskedToAndReadabilityAsAsked) {
    const Bytes red{255, 0, 0, 255};
    const std::tuple<std::string_view, std::function<void(Texture2D&)>, bool, Bytes> uploads[] = {
        // name, upload, readable after it, the copy then
        {"kept", [&](Texture2D& texture) { texture.Upload(red, false, false); }, true, red},
        {"dropped", [&](Texture2D& texture) { texture.Upload(red); }, false, {}},
        {"readable, not kept", [&](Texture2D& texture) { texture.UploadKeepingReadable(red); }, true, Bytes(4)},
    };
    for (const auto& [name, upload, isReadable, copy] : uploads) {
        const auto texture = MakeRef<Texture2D>(1, 1);
        upload(*texture);
        EXPECT_EQ(Sample(texture.Get()), kRed) << name;
        EXPECT_EQ(texture->IsReadable(), isReadable) << name;
        // The bytes held in memory are checked apart from what was drawn. After
        // UploadKeepingReadable the texture samples red, yet the held bytes are four zeros; after
        // a plain Upload nothing is held.
        const std::span<uint8_t> held = texture->GetRawTextureData();
        EXPECT_EQ(Bytes(held.begin(), held.end()), copy) << name;
    }
}

TEST_F(TextureTest, AnAbsentDestroyedOrMismatchedTextureSamplesBlack) {
    const auto texture = MakeRef<Texture2D>(1, 1);
    texture->Upload(Bytes{255, 0, 0, 255});
    EXPECT_EQ(Sample(texture.Get()), kRed);
    EXPECT_EQ(Sample(nullptr), kBlack);
    // The texture is intact, but a 2D texture cannot serve a cube sampler, so the shader sees
    // black.
    EXPECT_EQ(Sample(texture.Get(), "samplerCube", "texture(_Map, vec3(1.0))"), kBlack);
    texture->Destroy();
    EXPECT_EQ(Sample(texture.GetEvenIfDestroyed()), kBlack);
}

TEST_F(TextureTest, CubemapsKeepFaceOrderAndGetTheirMips) {
    const auto cube = MakeRef<Cubemap>(4, TextureFormat::RGBA32);
    const auto compressed = MakeRef<Cubemap>(4, TextureFormat::DXT5);
    for (uint8_t face = 0; face < Cubemap::kFaceCount; ++face) {
        // Each face carries its own number in the red channel, so a swapped face shows up as a
        // wrong number.
        cube->SetPixelData(Repeat({face, 0, 0, 255}, 64), 0, face);
        compressed->SetPixelData(kRedDxt5, 0, face);
    }
    cube->Apply();
    compressed->Apply();
    // The direction points down the negative Y axis, which is face 3 in GL's order. Level 1 was
    // never supplied, and averaging equal pixels leaves the 3 unchanged.
    EXPECT_EQ(Sample(cube.Get(), "samplerCube", "textureLod(_Map, vec3(0.0, -1.0, 0.0), 1.0)").r, 3);
    EXPECT_EQ(Sample(compressed.Get(), "samplerCube", "textureLod(_Map, vec3(1.0, 0.0, 0.0), 2.0)"), kRed);
}

TEST_F(TextureTest, SamplingFollowsModesRegionsAndTheMasterLimit) {
    const auto texture = MakeRef<Texture2D>(2, 1, TextureFormat::RGBA32, kFullMipChain);
    // Twelve bytes cover both levels: two red pixels for the 2x1 level and a blue one for the 1x1
    // level. The blue tells later which level was sampled.
    texture->Upload(Bytes{255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255}, false, false);
    texture->UploadRegion(1, 0, 1, 1, Bytes{0, 255, 0, 255});
    // Byte 5 is the green channel of the second pixel, so the region was written to the copy in
    // memory as well.
    EXPECT_EQ(texture->GetRawTextureData()[5], 255);
    EXPECT_THAT(Sample(texture.Get()), IsColor({128, 128, 0}));
    texture->SetFilterMode(FilterMode::Point);
    // Repeating turns 1.25 into 0.25, which lies in the red left pixel. Clamping below stops at
    // the right edge instead, which is green.
    EXPECT_EQ(Sample(texture.Get(), "sampler2D", "texture(_Map, vec2(1.25))"), kRed);
    texture->SetWrapMode(TextureWrapMode::Clamp);
    EXPECT_EQ(Sample(texture.Get(), "sampler2D", "texture(_Map, vec2(1.25))"), kGreen);
    // The limit asks for level 2 of a texture whose last level is 1, so the last one is used.
    Graphics::SetMasterTextureLimit(2);
    EXPECT_EQ(Sample(texture.Get()), kBlue);
    // The limit belongs to Graphics and not to this texture, so it is put back.
    Graphics::SetMasterTextureLimit(0);
}

TEST_F(TextureTest, APictureStaysUprightFromFileToScreen) {
    Image picture(1, 2);
    picture.SetPixel(0, 0, kRed);
    picture.SetPixel(0, 1, kGreen);
    const Bytes file = EncodePng(picture);
    const auto texture = MakeRef<Texture2D>(0, 0);
    // Half a file is refused with false, and the same texture must still accept the whole file
    // afterwards.
    EXPECT_FALSE(texture->LoadImage(ByteSpan(file).first(file.size() / 2)));
    ASSERT_TRUE(texture->LoadImage(file));
    texture->SetFilterMode(FilterMode::Point);

    const Ref<Material> material = MakeUnlitMaterial();
    material->SetMainTexture(texture.Get());
    Graphics::DrawMesh(*MakeQuad(), {}, *material);
    EXPECT_EQ(ReadPixel(0, 0), kRed);
    EXPECT_EQ(ReadPixel(0, 7), kGreen);
    // Half the height is added to the lookup, so the bottom row, at 1/16 of the height, now reads
    // at 0.5625 and lands in the green upper pixel.
    material->SetTextureOffset(BuiltinIds::Get().mainTex, {0, 0.5f});
    Graphics::DrawMesh(*MakeQuad(), {}, *material);
    EXPECT_EQ(ReadPixel(0, 0), kGreen);
}

TEST_F(TextureTest, EveryTargetFormatCanBeDrawnIntoAndSampled) {
    using enum RenderTextureFormat;
    const Ref<Material> red = MakeUnlitMaterial(kRed.ToColor());
    for (const RenderTextureFormat format :
         {Default, DefaultHDR, ARGBHalf, RGB565, RFloat, RHalf, R8, RGB111110Float, Depth}) {
        for (const int depthBits : {0, 16, 32}) {
            const auto target = MakeRef<RenderTexture>(RenderTextureDescriptor{4, 4, format, depthBits});
            Graphics::SetRenderTarget(target);
            Graphics::Clear(true, true, Color::Black());
            Graphics::DrawMesh(*MakeQuad(), {}, *red);
            // A depth target has no colour to return, so its depth is read back in the red
            // channel, where 128 stands for about a half.
            EXPECT_THAT(ReadPixel(1, 1, target.Get()), IsColor(format == Depth ? Color32(128, 0, 0) : kRed))
                << EnumName(format) << depthBits;
        }
    }

    const auto shadows = MakeRef<RenderTexture>(RenderTextureDescriptor{4, 4, Shadowmap, 16});
    Graphics::SetRenderTarget(shadows);
    Graphics::Clear(true, false, {}, 0.5f);
    // Sample draws to the current target and reads the screen, so the shadow map must be unbound
    // before it is sampled.
    Graphics::SetRenderTarget({});
    // The map holds 0.5 everywhere. Comparing 0.4 with it passes and gives 1, comparing 0.6 fails
    // and gives 0, which together make red.
    EXPECT_EQ(
        Sample(shadows.Get(), "sampler2DShadow", "vec4(texture(_Map, vec3(0.4)), texture(_Map, vec3(0.6)), 0, 1)"),
        kRed);
}

TEST_F(TextureTest, TemporariesAreReusedAndAgeOut) {
    // Temporaries that earlier tests released age out first, so that the counts below are this test's alone.
    for (int frame = 0; frame < 30; ++frame) Graphics::Present();
    const GraphicsCounters before = Graphics::GetCounters();
    const Ref<RenderTexture> first = RenderTexture::GetTemporary({4, 4, RenderTextureFormat::Default, 32});
    Graphics::SetRenderTarget(first);
    Graphics::Clear(true, true, {});
    RenderTexture::ReleaseTemporary(first.Get());
    // The second release must change nothing. Were the target pooled twice, the two equal requests
    // below would both receive it.
    RenderTexture::ReleaseTemporary(first.Get());
    EXPECT_NE(RenderTexture::GetTemporary({8, 4}), first);
    EXPECT_EQ(RenderTexture::GetTemporary(first->GetDescriptor()), first);
    EXPECT_NE(RenderTexture::GetTemporary(first->GetDescriptor()), first);

    RenderTexture::ReleaseTemporary(first.Get());
    for (int frame = 0; frame < 30; ++frame) Graphics::Present();
    // The test still holds its reference, but ageing out destroys the target, and a reference to a
    // destroyed object tests false.
    EXPECT_FALSE(first);
    EXPECT_EQ(Graphics::GetCounters().textures, before.textures);
    EXPECT_EQ(Graphics::GetCounters().framebuffers, before.framebuffers);
}

}  // namespace
}  // namespace skiff::host
