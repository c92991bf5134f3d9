#include "app/game_engine_event.h"
#include "app/misc_bundle_loader.h"
#include "assets/fixture.h"
#include "assets/host_prefab_pools.h"
#include "assets/sprites/resource_asset_attach.h"
#include "assets/sprites/sprite_atlas.h"
#include "assets/sprites/sprite_pools.h"
#include "assets/sprites/sprite_renderer.h"
#include "assets/sprites/textures.h"
#include "assets/ui_lods.h"
#include "core/streams/mem_stream.h"
#include "core/system_infos.h"
#include "host/render/camera.h"
#include "loading/alias_atlas.h"
#include "loading/string_pool.h"
#include "object/data/datas.h"
#include "object/entity.h"
#include "object/node.h"
#include "object/node_objects.h"
#include "object/ui_prefab_pools.h"
#include "pack/assets/picture.h"
#include "pack/byte_writer.h"
#include "render/components/mesh_attach.h"
#include "render/components/mesh_filter.h"
#include "render/objects/material_object.h"
#include "render/objects/mesh.h"
#include "render/objects/texture_object.h"
#include "support/graphics.h"
#include "support/kept_values.h"
#include "support/log_capture.h"
#include "support/section_table.h"
#include "ui/widgets/images/image_graphic.h"

namespace skiff::test {
namespace {

class Sprites : public AssetsTest {
protected:
    // Asks again and again until the sprite is there. The asks that come back null only keep the
    // load wanted; the one that succeeds takes a reference, so the caller owes one ReleaseSprite.
    // When the wait runs out the expectation fails and null is returned, so callers that use the
    // sprite should assert it first.
    RGUISprite* AwaitSprite(IRGUISpritePools& pools, std::string_view bundle, std::string_view name,
                            AliasAtlasType type = AliasAtlasType::None) {
        RGUISprite* sprite = nullptr;
        EXPECT_TRUE(game.Await([&] {
            return (sprite = pools.TryGetOrLoadSprite(bundle, name, type, LoadPriority::UISprite, false)) != nullptr;
        }));
        return sprite;
    }
    static int Count(RMemoryTracker::GroupType group) { return RMemoryTracker::GetCounter(group); }

    RGUISpriteAtlasPools& atlases = RGUISpriteAtlasPools::Instance();
};

TEST_F(Sprites, TextureRecordsCarryTheirSettingsAndDamagedOnesLeaveNothing) {
    WritePicture("art/tile.png", 8, 4);
    WritePicture("art/sky.png", 4, 24);
    game.Write("assets/art/tile.png.json", R"({"mipmaps": true, "wrap": "Repeat", "filter": "Point"})")
        .Write("assets/art/sky.png.json", R"({"cubemap": true})");
    Boot();
    Cache("art");
    const auto get = [&](std::string_view name) {
        return textures.TryGetOrLoadTexture("art", name, LoadPriority::Sync, false, MemoryTag::UIRawImage);
    };
    const RTexture& tile = *get("tile.png");
    // The four mip levels come from halving 8 by 4 down to one texel: 8x4, 4x2, 2x1 and 1x1.
    EXPECT_EQ(std::tuple(tile.GetWidth(), tile.GetHeight(), tile.GetMipmapCount(), tile.GetWrapMode(),
                         tile.GetFilterMode(), tile.IsReadable()),
              std::tuple(8, 4, 4, host::TextureWrapMode::Repeat, host::FilterMode::Point, false));
    // A cubemap picture is a column of six square faces, here 4 by 4 each, which gives the 4 by 24
    // written above.
    EXPECT_TRUE(dynamic_cast<RCubemap*>(get("sky.png")));
    // Four bytes for each texel of the tile's mip chain, (32 + 8 + 2 + 1) * 4 = 172. The sum is
    // the tile's alone, although the sky was asked for under the same tag just before.
    EXPECT_EQ(RMemoryTracker::GetGraphicMemTag(MemoryTag::UIRawImage), 4 * (32 + 8 + 2 + 1));
    EXPECT_FALSE(RGUISpritePools::Instance().TryGetOrLoadSprite("art", "sky.png", AliasAtlasType::None,
                                                                LoadPriority::Sync, false));
    // The refused sprite must not keep a hold on the sky texture: the one reference left is that
    // of the direct request above.
    EXPECT_EQ(textures.pools.GetRefCount("art", "sky.png"), 1);

    // Taken before the damaged records, as the two good textures are still alive. The last checks
    // compare with this number rather than with zero.
    const int textureCount = Count(RMemoryTracker::GroupType::Texture);
    // A two by two record has 11 bytes of header and 16 of texels. The header is the data size in
    // bytes 0 to 3, the width in 4 and 5, the height in 6 and 7, then one byte each for format,
    // mip count and flags.
    const Bytes good = pack::WriteTextureRecord(host::Image(2, 2), {});
    // The data size both ways, the width's sign, the height, the format and the cubemap bit.
    for (const auto& [offset, value] : {std::pair(0, 17), {0, 15}, {5, 0x80}, {6, 3}, {8, 99}, {10, 8}}) {
        // Each case damages a fresh copy in one byte, so a refusal can only come from that byte.
        // Writing 0x80 at offset 5, for instance, turns the width 2 into 0x8002, negative as a
        // signed short, and a height of 3 would need 24 bytes where the record has 16.
        Bytes record = good;
        record[offset] = static_cast<uint8_t>(value);
        EXPECT_FALSE(RGUITextures::CreateTexture(record, 0, "art", "bad", MemoryTag::Default)) << offset;
    }
    EXPECT_EQ(RGUITextures::failCount, 6);

    // A good first page, and a second that is refused or cut short.
    pack::ByteWriter atlas;
    // Two pages and no sprites are announced, then comes the first page: no plain sprites, no
    // bordered ones, and its texture record. The bytes stop there, so reading the second page runs
    // off the end and throws.
    atlas.Byte(2).Short(0).Short(0).Short(0).Blob(good);
    EXPECT_THROW(RGUISpriteAtlass::CreateAtlas(atlas.View(), 0, "art", "bad", MemoryTag::Default), ReadError);
    // Twelve bytes hold the whole header and a single one of the 16 texel bytes. The header can
    // thus be read and the texture is refused, which gives a null atlas instead of an exception.
    atlas.Short(0).Short(0).Blob(ByteSpan(good).first(12));
    EXPECT_FALSE(RGUISpriteAtlass::CreateAtlas(atlas.View(), 0, "art", "bad", MemoryTag::Default));
    // The first page was good both times and its texture had already been made. Both ways out, the
    // exception and the null result, have to destroy it again, or the count would have grown by
    // two.
    EXPECT_EQ(Count(RMemoryTracker::GroupType::Texture), textureCount);
    EXPECT_EQ(Count(RMemoryTracker::GroupType::SpriteAtlas), 0);
}

/// Records laid out byte by byte as the format describes them, apart from the packer, three bytes into their bundle:
/// two by two texels of 8-bit RGBA, repeating and point-sampled, with flag bits set that are not read; and the same
/// texels, clamped and bilinear, as 8-bit RGB of two mip levels.
TEST(TextureRecord, ReadsHandLaidRecordsAtTheirOffset) {
    const HeadlessGraphics graphics({8, 8});
    const Color32 texels[] = {kRed, kGreen, kBlue, kWhite};
    pack::ByteWriter out;
    // Filler ahead of the first record: a reader that started at the bundle's beginning and not at
    // the offset it is given would take these bytes for the data size.
    out.Raw(Bytes(3, 0xEE));
    // Sixteen bytes of data, width and height 2, format 4, one mip level. In the flags, bits 2 and
    // 4 ask for repeating and point sampling, while the upper four bits must change nothing.
    out.Int(16).Short(2).Short(2).Byte(4).Byte(1).Byte(0xF0 | 2 | 4);
    for (const Color32 texel : texels) out.Byte(texel.r).Byte(texel.g).Byte(texel.b).Byte(texel.a);
    const int second = out.Size();
    // The data size covers both levels, 2 * 2 * 3 = 12 bytes and then 3 for the single texel of
    // the second. With no flag set the texture is clamped and bilinear.
    out.Int(12 + 3).Short(2).Short(2).Byte(3).Byte(2).Byte(0);
    for (const Color32 texel : texels) out.Byte(texel.r).Byte(texel.g).Byte(texel.b);
    out.Byte(0x80).Byte(0x80).Byte(0x80);
    const Bytes bundle = out.Take();

    // Uncrunched data is made empty and then given its size.
    const uint64_t shapeChanges = host::Texture::GetShapeChanges();
    const Ref<RTexture> texture = RGUITextures::CreateTexture(bundle, 3, "art", "tile", MemoryTag::Default);
    ASSERT_TRUE(dynamic_cast<RTexture2D*>(texture.Get()));
    EXPECT_EQ(host::Texture::GetShapeChanges(), shapeChanges + 1);
    EXPECT_EQ(std::tuple(texture->GetWidth(), texture->GetHeight(), texture->GetMipmapCount(), texture->GetFormat(),
                         texture->GetWrapMode(), texture->GetFilterMode()),
              std::tuple(2, 2, 1, host::TextureFormat::RGBA32, host::TextureWrapMode::Repeat, host::FilterMode::Point));
    // The screen is 8 by 8, so each texel fills a block of 4 by 4 pixels, and the four pixels read
    // lie well inside one block each. Red at (1, 1) and blue at (1, 6) also show that the first
    // row of the data is the row at y = 0.
    host::Graphics::Blit(texture->GetHostTexture(), {});
    EXPECT_THAT(ReadPixel(1, 1), IsColor(kRed));
    EXPECT_THAT(ReadPixel(6, 1), IsColor(kGreen));
    EXPECT_THAT(ReadPixel(1, 6), IsColor(kBlue));
    EXPECT_THAT(ReadPixel(6, 6), IsColor(kWhite));

    const Ref<RTexture> rgb = RGUITextures::CreateTexture(bundle, second, "art", "rgb", MemoryTag::Default);
    ASSERT_TRUE(rgb);
    EXPECT_EQ(std::tuple(rgb->GetMipmapCount(), rgb->GetFormat(), rgb->GetWrapMode(), rgb->GetFilterMode()),
              std::tuple(2, host::TextureFormat::RGB24, host::TextureWrapMode::Clamp, host::FilterMode::Bilinear));
    texture->Destroy();
    rgb->Destroy();
}

/// An atlas laid out byte by byte as the format describes it, apart from the packer: two pages, each block giving its
/// sprites before the texture record that sizes them.
TEST(SpriteAtlasRecord, ReadsAHandLaidAtlasOfTwoPages) {
    const HeadlessGraphics graphics({8, 8});
    // Records name a sprite by its string's place in this table, so flag is 1, frame is 2 and coin
    // is 3 in the blocks below. The table has to be read in before the atlas is created, as the
    // names are looked up in it.
    const Bytes strings = LayStrings({"", "flag", "frame", "coin"});
    MemStream stringStream(strings);
    StringPool::ReadDataInBuffer(stringStream, 0, std::ssize(strings));
    // Builds the texture record of a page: uncompressed RGBA of one mip level with no flags. The
    // texels are plain filler, since only the page's size matters to the sprites on it.
    const auto page = [](int width, int height) {
        pack::ByteWriter out;
        out.Int(width * height * 4)
            .Short(width)
            .Short(height)
            .Byte(4)
            .Byte(1)
            .Byte(0)
            .Raw(Bytes(width * height * 4, 0x80));
        return out.Take();
    };
    pack::ByteWriter out;
    // The header gives two pages and three sprites in all.
    out.Byte(2).Short(3);
    // A page's block starts with the count of its plain sprites, each a name id and then x, y,
    // width and height in texels.
    out.Short(1).Int(1).Short(0).Short(0).Short(4).Short(2);
    // The bordered sprites follow with a count of their own, and each adds left, bottom, right and
    // top after its rectangle. The count is written even when it is zero, as on the second page.
    out.Short(1).Int(2).Short(4).Short(0).Short(4).Short(4).Short(1).Short(1).Short(1).Short(2);
    out.Blob(page(8, 4));
    out.Short(1).Int(3).Short(1).Short(1).Short(2).Short(2).Short(0);
    out.Blob(page(4, 4));
    // In debug mode an atlas of more than one page is named.
    KeptValues keep(SystemInfos::s_DebugMode);
    SystemInfos::s_DebugMode = true;
    LogCapture log;
    const Ref<RGUISpriteAtlas> atlas =
        RGUISpriteAtlass::CreateAtlas(out.View(), 0, "uis/icons", "flags", MemoryTag::Default);
    ASSERT_TRUE(atlas);
    // The warning goes by the number of pages and not by their size: pages of 8 by 4 and 4 by 4
    // are still reported as two of 2048.
    EXPECT_TRUE(log.Has(
        "[RGUISpriteAtlasPools] 为了加载速度和内存释放，不建议使用1张以上2048图集，请拆分: uis/icons, 2张2048"));
    ASSERT_EQ(atlas->GetTextureCount(), 2);
    const RGUISprite* flag = atlas->GetSprite("flag");
    const RGUISprite* frame = atlas->GetSprite("frame");
    const RGUISprite* coin = atlas->GetSprite("coin");
    ASSERT_TRUE(flag && frame && coin);
    EXPECT_EQ(flag->GetOuterUV(), Vector4(0, 0, 0.5f, 0.5f));
    EXPECT_EQ(flag->GetInnerUV(), flag->GetOuterUV());
    // The frame covers x 4 to 8 and y 0 to 4 on a page of 8 by 4. Its border of 1, 1, 1 and 2
    // moves the inner edges to 5/8, 1/4, 7/8 and 2/4. The UVs can only be worked out once the
    // page's texture has been read, although the rectangles come before it.
    EXPECT_EQ(frame->GetOuterUV(), Vector4(0.5f, 0, 1, 1));
    EXPECT_EQ(frame->GetInnerUV(), Vector4(0.625f, 0.25f, 0.875f, 0.5f));
    EXPECT_EQ(frame->border, Vector4(1, 1, 1, 2));
    EXPECT_EQ(frame->GetSize(), Vector2(4, 4));
    EXPECT_EQ(coin->texture.Get(), atlas->GetTexture(1));
    EXPECT_EQ(coin->GetOuterUV(), Vector4(0.25f, 0.25f, 0.75f, 0.75f));
}

/// Of two sprites of one name on a hand-laid page, the first stays; an atlas that has no page finds no sprite, even one
/// entered by hand.
TEST(SpriteAtlasRecord, KeepsTheFirstSpriteOfANameAndFindsNoneWithoutPages) {
    const HeadlessGraphics graphics({8, 8});
    const Bytes strings = LayStrings({"", "flag"});
    MemStream stringStream(strings);
    StringPool::ReadDataInBuffer(stringStream, 0, std::ssize(strings));
    pack::ByteWriter out;
    out.Byte(1).Short(2);
    // Both entries carry name id 1. The first lies at the origin and the second at (2, 2) of a 4
    // by 4 page, so the UVs tell which was kept: 0 to 0.5 for the first, 0.5 to 1 for the second.
    out.Short(2).Int(1).Short(0).Short(0).Short(2).Short(2).Int(1).Short(2).Short(2).Short(2).Short(2);
    out.Short(0).Blob(pack::WriteTextureRecord(host::Image(4, 4), {}));
    LogCapture log;
    const Ref<RGUISpriteAtlas> atlas =
        RGUISpriteAtlass::CreateAtlas(out.View(), 0, "uis/icons", "twice", MemoryTag::Default);
    ASSERT_TRUE(atlas);
    EXPECT_EQ(log.Count("[RGUISpriteAtlas]AddSprite，请检查资源，同个图集下有相同名字的资源：uis/icons, flag"), 1);
    ASSERT_TRUE(atlas->GetSprite("flag"));
    EXPECT_EQ(atlas->GetSprite("flag")->GetOuterUV(), Vector4(0, 0, 0.5f, 0.5f));

    const Ref<RGUISpriteAtlas> empty = MakeRef<RGUISpriteAtlas>(AssetKey("uis/icons", "empty"), 0, 1);
    RGUISprite* loose = RGUISpriteAtlass::CreateSprite();
    // The loose sprite is given a real texture, borrowed from the other atlas, so that a lack of
    // one cannot be what makes the lookup below fail.
    loose->AsSingleSprite(*atlas->GetTexture(0));
    empty->AddSprite(loose, "flag");
    EXPECT_FALSE(empty->GetSprite("flag"));
    empty->Destroy();
    atlas->Destroy();
}

// A sprite's rectangle, UVs and least size come from its texels on its texture; one that has lost its texture covers
// the whole of nothing.
TEST(SpriteGeometry, FollowsTheTexelsAndBorderOnItsTexture) {
    const HeadlessGraphics graphics({8, 8});
    const auto wide = MakeRef<RTexture2D>(100, 50, host::TextureFormat::RGBA32, 1, true);
    const auto square = MakeRef<RTexture2D>(100, 100, host::TextureFormat::RGBA32, 1, true);
    RGUISprite sprite;
    sprite.AsSingleSprite(*wide);
    // Without a border the inner UVs equal the outer ones and the sprite may shrink to nothing.
    EXPECT_EQ(std::tuple(sprite.GetRect(), sprite.GetOuterUV(), sprite.GetInnerUV(), sprite.GetMinSize()),
              std::tuple(Rect(0, 0, 100, 50), RGUISprite::kWholeUV, RGUISprite::kWholeUV, Vector2()));
    // Borders are in texels, so the same 10 is a tenth of the width of 100 but a fifth of the
    // height of 50. The least size is the two opposite borders together, 10 + 10 each way.
    sprite.AsSingleSprite(*wide, {10, 10, 10, 10});
    EXPECT_EQ(std::tuple(sprite.GetOuterUV(), sprite.GetInnerUV(), sprite.GetMinSize()),
              std::tuple(RGUISprite::kWholeUV, Vector4(0.1f, 0.2f, 0.9f, 0.8f), Vector2(20, 20)));

    // The rectangle ends at x 50 and y 50, which gives the outer UVs 0.1, 0.2, 0.5 and 0.5. The
    // border is left, bottom, right, top, so the inner edges lie at 10 + 5, 20 + 6, 50 - 7 and 50
    // - 8, and the least size is 5 + 7 by 6 + 8.
    sprite.Assign(*square, {10, 20, 40, 30}, {5, 6, 7, 8});
    EXPECT_EQ(std::tuple(sprite.GetRect(), sprite.GetOuterUV(), sprite.GetInnerUV(), sprite.GetMinSize()),
              std::tuple(Rect(10, 20, 40, 30), Vector4(0.1f, 0.2f, 0.5f, 0.5f), Vector4(0.15f, 0.26f, 0.43f, 0.42f),
                         Vector2(12, 14)));
    // With no texture there is no size to divide by, so the UVs fall back to the whole. Pixels per
    // unit and the pivot do not depend on the texture and keep their values.
    sprite.Clear();
    EXPECT_EQ(std::pair(sprite.GetOuterUV(), sprite.GetInnerUV()),
              std::pair(RGUISprite::kWholeUV, RGUISprite::kWholeUV));
    EXPECT_EQ(sprite.GetPixelsPerUnit(), 100);
    EXPECT_EQ(sprite.GetPivot(), Vector2(0.5f, 0.5f));
    wide->Destroy();
    square->Destroy();
}

// Sprite ids count on through every atlas and through a stop, which destroys the atlases still left.
TEST(SpriteAtlasRecord, SpriteIdsCountOnAcrossAtlasesAndAStopThatEndsTheAtlasesLeft) {
    const HeadlessGraphics graphics({8, 8});
    const Bytes strings = LayStrings({"", "a", "b"});
    MemStream stringStream(strings);
    StringPool::ReadDataInBuffer(stringStream, 0, std::ssize(strings));
    pack::ByteWriter out;
    out.Byte(1).Short(2);
    out.Short(2).Int(1).Short(0).Short(0).Short(2).Short(2).Int(2).Short(2).Short(2).Short(2).Short(2);
    out.Short(0).Blob(pack::WriteTextureRecord(host::Image(4, 4), {}));
    // A throwaway sprite shows where the numbering stands, since earlier tests may have used up
    // ids. Releasing it does not give its id back: the first sprite of the first atlas gets the
    // next number.
    RGUISprite* loose = RGUISpriteAtlass::CreateSprite();
    const int firstId = loose->spriteId;
    RGUISpriteAtlass::ReleaseSprite(loose);
    const Ref<RGUISpriteAtlas> one =
        RGUISpriteAtlass::CreateAtlas(out.View(), 0, "uis/icons", "one", MemoryTag::Default);
    const Ref<RGUISpriteAtlas> two =
        RGUISpriteAtlass::CreateAtlas(out.View(), 0, "uis/icons", "two", MemoryTag::Default);
    ASSERT_TRUE(one && two);
    EXPECT_EQ(std::tuple(one->GetSprite("a")->spriteId, one->GetSprite("b")->spriteId, two->GetSprite("a")->spriteId,
                         two->GetSprite("b")->spriteId),
              std::tuple(firstId + 1, firstId + 2, firstId + 3, firstId + 4));
    // The atlas has one page, so index 0 is the only valid one. An index past the end or below
    // zero gives null.
    ASSERT_TRUE(one->GetTexture(0));
    EXPECT_FALSE(one->GetTexture(1));
    EXPECT_FALSE(one->GetTexture(-1));

    // The refs turn false once the stop has destroyed their atlases, so neither atlas needs a
    // Destroy of its own here. Initialize then starts the atlases anew, and the next id is still
    // firstId + 5, not a number counted from the beginning.
    RGUISpriteAtlass::OnGameStop();
    EXPECT_FALSE(one);
    EXPECT_FALSE(two);
    EXPECT_EQ(RMemoryTracker::GetCounter(RMemoryTracker::GroupType::SpriteAtlas), 0);
    RGUISpriteAtlass::Initialize();
    loose = RGUISpriteAtlass::CreateSprite();
    EXPECT_EQ(loose->spriteId, firstId + 5);
    RGUISpriteAtlass::ReleaseSprite(loose);
}

// Two references count here. The sprite pool counts the users of the sprite, two in this test, and
// holds a single reference to the texture on behalf of them all. Only the release that brings the
// users to zero gives the texture back.
TEST_F(Sprites, AWholeTextureSpriteIsSharedAndItsTextureGoesBackWithTheLastRelease) {
    WritePicture("art/badge.png", 8, 4);
    Boot();
    RGUISpritePools& sprites = RGUISpritePools::Instance();
    EXPECT_FALSE(sprites.TryGetOrLoadSprite("art", "badge.png", AliasAtlasType::None, LoadPriority::UISprite, false))
        << "a texture that is not in is only queued";
    RGUISprite* first = AwaitSprite(sprites, "art", "badge.png");
    ASSERT_TRUE(first);
    EXPECT_EQ(sprites.TryGetOrLoadSprite("art", "badge.png", AliasAtlasType::None, LoadPriority::UISprite, false),
              first);
    EXPECT_EQ(std::pair(first->GetSize(), first->GetOuterUV()), std::pair(Vector2(8, 4), RGUISprite::kWholeUV));
    EXPECT_EQ(textures.pools.GetRefCount("art", "badge.png"), 1);

    sprites.ReleaseSprite("art", "badge.png");
    EXPECT_EQ(textures.pools.GetRefCount("art", "badge.png"), 1);
    sprites.ReleaseSprite("art", "badge.png");
    EXPECT_EQ(textures.pools.GetRefCount("art", "badge.png"), 0);
    EXPECT_FALSE(sprites.TryGetSprite("art", "badge.png"));
}

// A reference to a sprite is in effect one to its atlas: the atlas stays while one of its sprites
// is held, and the sweep after the last release destroys the atlas together with its sprites. The
// Handle turns false when that happens, so it can be watched without keeping anything alive.
TEST_F(Sprites, AnAtlasIsHeldByItsSpritesAndEndsThemWhenItGoes) {
    WritePicture("uis/icons/items_atlas/frame.png", 40, 30);
    WritePicture("uis/icons/items_atlas/big.png", 60, 60);
    game.Write("assets/uis/icons/items_atlas/frame.png.json", R"({"border": [5, 6, 7, 8]})")
        .Write("assets/uis/icons/items_atlas/atlas.json", R"({"maxSize": 64})");
    Boot();
    constexpr std::string_view kBundle = "uis/icons/items_atlas";
    const Handle<RGUISprite> frame = AwaitSprite(atlases, kBundle, "frame");
    // The atlas is already in, so a plain get finds the second sprite. It takes a reference too,
    // which the release of big below gives back.
    const RGUISprite* big = atlases.TryGetSprite(kBundle, "big");
    ASSERT_TRUE(frame && big);
    EXPECT_NE(frame->texture, big->texture) << "they do not fit on one page";
    EXPECT_EQ(frame->texture->GetMemoryTag(), MemoryTag::UIIconSpriteAtlas);
    // The frame's page is 64 by 32, and the sprite of 40 by 30 starts one texel in from its
    // corner, so it spans 1 to 41 and 1 to 31. The border 5, 6, 7, 8 then puts the inner edges at
    // 6, 7, 41 - 7 = 34 and 31 - 8 = 23.
    EXPECT_EQ(frame->GetOuterUV(), Vector4(1 / 64.f, 1 / 32.f, 41 / 64.f, 31 / 32.f));
    EXPECT_EQ(frame->GetInnerUV(), Vector4(6 / 64.f, 7 / 32.f, 34 / 64.f, 23 / 32.f));
    EXPECT_EQ(frame->GetMinSize(), Vector2(12, 14));
    EXPECT_FALSE(atlases.TryGetSprite(kBundle, "missing"));

    atlases.ReleaseSprite(kBundle, "big");
    // Long enough for the sweep to take an unused atlas, as the same wait does further down. Here
    // the frame is still held and keeps the whole atlas.
    Pass(400);
    EXPECT_TRUE(frame);
    atlases.ReleaseSprite(kBundle, "frame");
    EXPECT_TRUE(atlases.IsExistsAtlas(kBundle));
    // Its last sprite gone, the atlas hands out nothing more until it is asked for again, which takes it back at once.
    EXPECT_FALSE(atlases.TryGetSprite(kBundle, "frame"));
    EXPECT_FALSE(atlases.IsExistsSprite(kBundle, "frame"));
    // This call brings the idle atlas back into use without a download but takes no reference
    // itself. The get after it takes one, which is why a single release further down is enough to
    // let the atlas go.
    EXPECT_TRUE(atlases.TryLoadSprite(kBundle, "frame", AliasAtlasType::None, LoadPriority::UISprite, false));
    EXPECT_EQ(atlases.TryGetSprite(kBundle, "frame"), frame.Get());
    Pass(400);
    EXPECT_TRUE(frame) << "held again";
    atlases.ReleaseSprite(kBundle, "frame");
    Pass(400);
    EXPECT_FALSE(frame);
    EXPECT_FALSE(atlases.IsExistsAtlas(kBundle));
    EXPECT_EQ(RMemoryTracker::GetMemInfo(RMemoryTracker::GroupType::SpriteAtlas), RMemoryTracker::MemInfo());
}

TEST_F(Sprites, TheFirstRequestForAnAtlasDecidesWhereItsPagesAreCounted) {
    for (const std::string_view bundle :
         {"uis/icons/items_atlas", "uis/view/bag/images_atlas", "uis/icons/skills_atlas"})
        WritePicture(Format("{0}/gem.png", bundle), 2, 2);
    Boot();
    // Only icons asked for at the sprite priority count as icon atlases; views go first, and so does a first request at
    // another priority, whatever is asked later.
    for (const auto& [bundle, priority, tag] :
         {std::tuple("uis/icons/items_atlas", LoadPriority::UISprite, MemoryTag::UIIconSpriteAtlas),
          {"uis/view/bag/images_atlas", LoadPriority::UISprite, MemoryTag::Default},
          {"uis/icons/skills_atlas", LoadPriority::Normal, MemoryTag::Default}}) {
        // The priority of this request settles the tag. AwaitSprite then asks at UISprite for each
        // bundle, so if a later request could change the tag, the skills atlas would end up
        // counted as icons.
        atlases.TryLoadSprite(bundle, "gem", AliasAtlasType::None, priority, false);
        const RGUISprite* sprite = AwaitSprite(atlases, bundle, "gem");
        ASSERT_TRUE(sprite);
        EXPECT_EQ(sprite->texture->GetMemoryTag(), tag) << bundle;
        atlases.ReleaseSprite(bundle, "gem");
    }
}

TEST_F(Sprites, TheTutorialsImagesReloadOnceWhenTheRoleOutgrowsTheirAtlas) {
    // In debug mode a sprite asked for as part of the main view's task list, but taken from an atlas of its own, is
    // reported, once for each sprite.
    const KeptValues keep(SystemInfos::s_DebugMode);
    LogCapture log;
    // Stands in for an image on screen: it counts how often it is told to reload and notes how
    // many reports the log had at that moment, which gives the order of the two events.
    struct Image final : IRGUIImageAttach {
        explicit Image(const LogCapture& log) : log(log) {}
        void ReloadAliasAtlas() override {
            ++reloads;
            reportsBefore = log.Count("[WebGLAliasAtlas]");
        }
        const LogCapture& log;
        int reloads = 0;
        int reportsBefore = 0;
    } staying(log), leaving(log);
    WritePicture("a_atlas/gem.png", 2, 2);
    WritePicture("a_atlas/coin.png", 2, 2);
    Boot();
    SystemInfos::s_DebugMode = true;
    // Staying is added twice and must still be told only once. Leaving is added and then taken out
    // again, so its count has to remain zero throughout.
    for (Image* image : {&staying, &staying, &leaving})
        atlases.TryAddXinshou0AliasAtlasImageAttach(image, WebGLAliasAtlas::aliasAtlasAbName_Xinshou0);
    atlases.TryRemoveXinshou0AliasAtlasImageAttach(&leaving);
    // The role outgrows the atlas at level 11: nothing is reloaded at 10, the images reload once
    // at 11, and level 12 does not do it again. Gem is asked for at two of the levels but reported
    // only at the first, so gem and coin make two reports in all.
    for (const auto& [level, sprite, reloads] : {std::tuple(10, "gem", 0), {11, "coin", 1}, {12, "gem", 1}}) {
        gameEngineState.roleLevel = level;
        AwaitSprite(atlases, "a_atlas", sprite, AliasAtlasType::MainUITask);
        atlases.ReleaseSprite("a_atlas", sprite);
        EXPECT_EQ(std::pair(staying.reloads, leaving.reloads), std::pair(reloads, 0)) << level;
    }
    // The load that set the reload off reports its own sprite after the images have reloaded.
    EXPECT_EQ(std::pair(staying.reportsBefore, log.Count("[WebGLAliasAtlas]")), std::pair(1, 2));
    // The role level is global state, and a level left at 12 would carry over into later tests.
    gameEngineState = {};
}

// Follows a sprite in the world from its source picture to the screen. At 100 texels to the unit
// the flag measures 2 by 1 units, and the camera is set so that one texel meets one pixel, which
// lets the test count pixels exactly.
TEST_F(Sprites, AWorldSpriteSpansAUnitForEachHundredTexels) {
    // Red on the left and green on the right, with a blue top quarter.
    host::Image flag(200, 100);
    for (int texel = 0; texel < 200 * 100; ++texel)
        flag.SetPixel(texel % 200, texel / 200, texel / 200 >= 75 ? kBlue : texel % 200 < 100 ? kRed : kGreen);
    game.Write("assets/world_atlas/flag.png", AsText(host::EncodePng(flag)));
    WritePicture("world_atlas/pole.png", 20, 120, kWhite);
    game.Write("materials/sprite.mat.json", R"({"shader": "Qel/Unlit"})");
    game.Write("assets/props/flag.prefab.json",
               R"({"SpriteRenderer": {"sprite": "world_atlas/flag.png", "material": "sprite.mat"}})");
    Boot();
    // With the interface hidden, the flag is the only thing drawn over the black background, so
    // each pixel that is not black belongs to it.
    host::GameObject::Find("GameRoot/UILayer")->SetActive(false);
    auto* camera = host::GameObject::Create("Camera")->AddComponent<host::Camera>();
    camera->GetGameObject()->SetTag("MainCamera");
    camera->GetTransform()->SetLocalPosition({0, 0, -10});
    camera->SetOrthographic(true);
    // The size is half the height of the view: 2.4 units over 240 pixels gives the 100 pixels to
    // the unit.
    camera->SetOrthographicSize(1.2f);  // 100 pixels to the unit
    camera->SetClearFlags(host::CameraClearFlags::SolidColor);
    camera->SetBackgroundColor({0, 0, 0, 1});

    Run("id = GameObjects.Create('props', 'flag.prefab', false, function(_, go) flag = go end, Normal)");
    ASSERT_TRUE(game.Await([&] { return atlases.IsExistsSprite("world_atlas", "flag"); }));
    host::Image picture = game.Screenshot("world_sprite");
    // The flag sits in the middle of the 320 by 240 screen, so it covers x from 60 to 259 and y
    // from 70 to 169. The pixels read next are three of its outermost corners, so a shift of even
    // one pixel would show.
    EXPECT_EQ(320 * 240 - CountPixels(picture, kBlack), 200 * 100);
    EXPECT_THAT(picture.GetPixel(60, 70), IsColor(kRed));
    EXPECT_THAT(picture.GetPixel(259, 70), IsColor(kGreen));
    EXPECT_THAT(picture.GetPixel(259, 169), IsColor(kBlue));

    std::vector<RGUISpriteRenderer*> renderers;
    RGUINode::rootNode->GetComsInChildrenNodes(ComType::SpriteRenderer, renderers, false, true, false);
    RGUISpriteRenderer& renderer = *renderers.at(0);
    // The mesh is centred on its origin, so its far corner is half of 2 by 1 units.
    EXPECT_EQ(renderer.GetCom<RGUIMeshFilter>()->GetSharedMesh()->GetBounds().GetMax(), Vector3(1, 0.5f, 0));
    RGUISprite* sprite = renderer.GetSprite();
    // The flip is set while there is no sprite and must still apply when the sprite comes back.
    // The bottom left corner then shows what was bottom right, green, and after the vertical flip
    // what was top right, blue.
    renderer.SetSprite(nullptr);
    renderer.SetFlipX(true);
    renderer.SetSprite(sprite);
    EXPECT_THAT(game.Screenshot().GetPixel(60, 70), IsColor(kGreen));
    renderer.SetFlipY(true);
    EXPECT_THAT(game.Screenshot().GetPixel(60, 70), IsColor(kBlue));

    Run("GameObjects.Release(id)");
    // The object and its hold on the atlas need not go in the same frame as the release, so two
    // frames are let pass before the count is read.
    StepFrames(2);
    EXPECT_EQ(atlases.pools.GetRefCount("world_atlas", RGUISpriteAtlasPools::imageAtlasName), 0);
}

// The offset is the pivot's distance from the middle times the size: for (1, 0.25) that is 0.5 *
// 200 and -0.25 * 100. The rectangle's own position of 10 and 20 must not enter into it, or the
// quad of a sprite would move with its place on the atlas page.
TEST(WorldSpriteQuad, APivotLiesFromTheRectsCentreWhereverTheRectSits) {
    const Rect rect(10, 20, 200, 100);
    EXPECT_EQ(RGUISpriteRenderer::PivotToOffset(rect, {0.5f, 0.5f}), Vector2(0, 0));
    EXPECT_EQ(RGUISpriteRenderer::PivotToOffset(rect, {0, 0}), Vector2(-100, -50));
    EXPECT_EQ(RGUISpriteRenderer::PivotToOffset(rect, {1, 0.25f}), Vector2(100, -25));
}

TEST_F(Sprites, TheLastRequesterToGiveUpCancelsAnAtlasThatIsStillLoadingButNotOneThatCame) {
    WritePicture("a_atlas/gem.png", 2, 2);
    WritePicture("b_atlas/gem.png", 2, 2);
    Boot();
    const auto isLoaded = [&] { return atlases.pools.IsExistsAsset("a_atlas", RGUISpriteAtlasPools::imageAtlasName); };
    const auto request = [&] {
        return atlases.TryGetOrLoadSprite("a_atlas", "gem", AliasAtlasType::None, LoadPriority::UISprite, false);
    };
    // The held answer keeps the load under way for as long as the test needs, so that the cancel
    // below meets it before it is done.
    game.GetServer().AddFault({.kind = Fault::Kind::Hold, .match = "a_atlas"});
    EXPECT_FALSE(request());
    // The request alone does not count its requester; whoever waits for the atlas raises the count
    // by itself. Two raises and one cancel leave one requester, so the load has to go on.
    atlases.IncReqLoadCount("a_atlas");
    atlases.IncReqLoadCount("a_atlas");
    atlases.TryCancleLoadAsset("a_atlas", "gem.png");
    game.GetServer().ClearFaults();
    ASSERT_TRUE(game.Await(isLoaded)) << "one requester still waits";

    game.GetServer().AddFault({.kind = Fault::Kind::Hold, .match = "b_atlas"});
    EXPECT_FALSE(atlases.TryGetOrLoadSprite("b_atlas", "gem", AliasAtlasType::None, LoadPriority::UISprite, false));
    // One raise and one cancel bring the count to zero while the answer is still held, which
    // withdraws the load. The short wait after the fault is lifted would otherwise be enough for
    // the atlas to arrive.
    atlases.IncReqLoadCount("b_atlas");
    atlases.TryCancleLoadAsset("b_atlas", "gem.png");
    game.GetServer().ClearFaults();
    Pass(2);
    EXPECT_FALSE(atlases.pools.IsExistsAsset("b_atlas", RGUISpriteAtlasPools::imageAtlasName));

    // A load that came does not lower the count, so the last cancel finds the atlas loaded and leaves it alone.
    const Handle<RGUISprite> gem = request();
    ASSERT_TRUE(gem);
    atlases.TryCancleLoadAsset("a_atlas", "gem.png");
    Pass(2);
    EXPECT_TRUE(gem);
    EXPECT_EQ(atlases.pools.GetRefCount("a_atlas", RGUISpriteAtlasPools::imageAtlasName), 1);
}

// Disabling the object must withdraw the attach's own request, and enabling it must ask afresh.
// Without the second request the sprite would stay blank for good, as the first load never came.
TEST_F(Sprites, AnAttachDisabledBeforeItsSpriteCameCancelsAndAsksAgainWhenEnabled) {
    WritePicture("world_atlas/flag.png", 4, 4);
    game.Write("materials/sprite.mat.json", R"({"shader": "Qel/Unlit"})");
    game.Write("assets/props/flag.prefab.json",
               R"({"SpriteRenderer": {"sprite": "world_atlas/flag.png", "material": "sprite.mat"}})");
    Boot();
    game.GetServer().AddFault({.kind = Fault::Kind::Hold, .match = "world_atlas"});
    Run("GameObjects.Create('props', 'flag.prefab', false, function(_, go) flag = go end, Normal)");
    ASSERT_TRUE(game.AwaitLua("flag"));
    // Gives the attach time to ask for its sprite. Were the object switched off sooner, there
    // might be no request yet to cancel.
    StepFrames(5);
    Run("flag:SetActive(false)");
    game.GetServer().ClearFaults();
    Pass(2);
    EXPECT_FALSE(atlases.pools.IsExistsAsset("world_atlas", RGUISpriteAtlasPools::imageAtlasName));

    Run("flag:SetActive(true)");
    ASSERT_TRUE(game.Await([&] { return atlases.IsExistsSprite("world_atlas", "flag"); }));
    // Asking a second time must leave one reference: the request that was cancelled never got one.
    EXPECT_EQ(atlases.pools.GetRefCount("world_atlas", RGUISpriteAtlasPools::imageAtlasName), 1);
}

// A sprite outside an atlas folder is a whole texture: the attach asks the texture sprites for it by its full name,
// and gives it back there when disabled.
TEST_F(Sprites, AWorldSpriteOfAWholeTextureIsHeldInTheTextureSpritesUnderItsFullName) {
    WritePicture("world_art/flag.png", 8, 4);
    game.Write("materials/sprite.mat.json", R"({"shader": "Qel/Unlit"})");
    game.Write("assets/props/flag.prefab.json",
               R"({"SpriteRenderer": {"sprite": "world_art/flag.png", "material": "sprite.mat"}})");
    Boot();
    Run("GameObjects.Create('props', 'flag.prefab', false, function(_, go) flag = go end, Normal)");
    // The texture being held and the sprite being set are awaited separately, as the renderer may
    // get its sprite only after the texture has come in.
    ASSERT_TRUE(game.Await([&] { return textures.pools.GetRefCount("world_art", "flag.png") == 1; }));
    std::vector<RGUISpriteRenderer*> renderers;
    RGUINode::rootNode->GetComsInChildrenNodes(ComType::SpriteRenderer, renderers, false, true, false);
    ASSERT_TRUE(game.Await([&] { return renderers.at(0)->GetSprite() != nullptr; }));
    EXPECT_EQ(renderers[0]->GetSprite()->GetSize(), Vector2(8, 4));
    EXPECT_FALSE(atlases.pools.IsExistsAsset("world_art", RGUISpriteAtlasPools::imageAtlasName));

    // The count is read without a frame in between, so the attach has to give the texture back
    // while it is being disabled.
    Run("flag:SetActive(false)");
    EXPECT_EQ(textures.pools.GetRefCount("world_art", "flag.png"), 0);
}

/// Clears the guid of every sprite-attach record of a UI data file, and leaves the names it carries.
void ClearSpriteAttachGuids(Bytes& file) {
    MemStream stream(file);
    // The section table gives the place of the component data, which is a count of kinds and, for
    // each kind, a byte for the kind, the number of records, the size of the records in bytes and
    // the records themselves.
    stream.position = stream.ReadSectionTable()[ToUnderlying(SerializeID::ComDataPool)].offset;
    const int kinds = stream.ReadInt();
    for (int i = 0; i < kinds; ++i) {
        const auto kind = static_cast<ComType>(stream.ReadByte());
        const int count = stream.ReadInt();
        const int size = stream.ReadInt();
        const int start = stream.position;
        // The test on the kind lies in the loop condition, so the records of other kinds are not
        // walked at all and are passed over by their size below.
        for (int record = 0; kind == ComType::SpriteAttach && record < count; ++record) {
            const int length = stream.ReadInt();
            // The guid is the first four bytes of a record's content, behind the length. It is
            // overwritten in place by as many zero bytes, so no length or offset elsewhere in the
            // file has to be changed.
            std::fill_n(file.begin() + stream.position, sizeof(int32_t), 0);
            stream.position += length;
        }
        // Goes to the next kind by the stated size, whether or not the records of this one were
        // read.
        stream.position = start + size;
    }
}

TEST_F(Sprites, AnAttachWithoutAGuidLeavesTheRequestOfAnotherImageForItsSpriteCounted) {
    WritePicture("world_atlas/flag.png", 4, 4);
    game.Write("materials/sprite.mat.json", R"({"shader": "Qel/Unlit"})");
    game.Write("assets/props/flags.prefab.json", R"({"children": [
        {"name": "Icon", "Image": {}, "ImageAttach": {"sprite": "world_atlas/flag.png"}},
        {"name": "Tag", "SpriteRenderer": {"sprite": "world_atlas/flag.png", "material": "sprite.mat"}}]})");
    // The tag names the icon's sprite but has no guid, so it never asks for it.
    game.Generate([](pack::Package& package) {
        package.filter = [](std::string_view piece, Bytes& bytes) {
            // The guids are cleared while the content is being generated, so the game reads files
            // that look as if they had been packed that way. Other pieces are left as they are.
            if (piece.starts_with("file/rguis/")) ClearSpriteAttachGuids(bytes);
        };
    });
    Boot();
    LogCapture log;
    game.GetServer().AddFault({.kind = Fault::Kind::Hold, .match = "world_atlas"});
    Ref<host::GameObject> flags;
    GameObjects::InternalCreate(
        "props", "flags.prefab", false, [&](int, host::GameObject* go) { flags = go; }, 0, LoadPriority::Normal,
        nullptr, false, nullptr);
    ASSERT_TRUE(game.Await([&] { return static_cast<bool>(flags); }));
    RGUINode* root = RGUIEntity::Of(flags.Get())->GetNode();
    StepFrames(5);
    // The tag never asked, so switching it off must not lower the count. If it did, the icon's
    // only request would be cancelled here, and the icon's own cancel later would be one more than
    // there were requests.
    root->FindChildNodeByPath("Tag")->GetGameObject()->SetActive(false);
    StepFrames(5);

    // The icon is the only one that asked, so its giving up withdraws the load.
    root->FindChildNodeByPath("Icon")->GetGameObject()->SetActive(false);
    game.GetServer().ClearFaults();
    Pass(2);
    EXPECT_FALSE(atlases.pools.IsExistsAsset("world_atlas", RGUISpriteAtlasPools::imageAtlasName));
    EXPECT_EQ(log.Count("TryCancleLoadAsset BigBug"), 0);
    GameObjects::ReleaseInObj(flags.Get());
}

TEST_F(Sprites, AnAttachRequestWaitsForTheMeshAndTheTexturesOfItsTemplate) {
    WriteMesh("meshes/rock.obj");
    WritePicture("skins/rock.png", 2, 2);
    game.Write("materials/rock.mat.json", R"({"shader": "Qel/Unlit", "properties": {"_MainTex": "skins/rock.png"}})");
    game.Write("assets/props/rock.prefab.json",
               R"({"MeshRenderer": {}, "MeshAttach": {"meshes": [{"mesh": "meshes/rock.obj"}]},
                                                    "MaterialAttach": {"materials": [{"material": "rock.mat"}]}})");
    Boot();
    // Only the texture is held back, so the mesh can come in alone. The check after it then shows
    // that the mesh by itself is not enough.
    game.GetServer().AddFault({.kind = Fault::Kind::Hold, .match = "skins_"});
    Ref<host::GameObject> rock;
    // The last argument but one is true here, and the object is handed over only when its assets
    // are in. The next test passes false and gets its object while the mesh is still held back.
    GameObjects::InternalCreate(
        "props", "rock.prefab", false, [&](int, host::GameObject* go) { rock = go; }, 0, LoadPriority::Normal, nullptr,
        true, nullptr);
    ASSERT_TRUE(game.Await([] { return MeshPools::Instance().GetMeshCount() == 1; }));
    // The mesh is in, and ten frames more would be plenty to hand the object over if the texture
    // were not waited for.
    StepFrames(10);
    EXPECT_FALSE(rock);
    game.GetServer().ClearFaults();
    ASSERT_TRUE(game.Await([&] { return static_cast<bool>(rock); }));
    StepFrames(2);
    const RGUIEntity& entity = *RGUIEntity::Of(rock.Get());
    EXPECT_EQ(entity.GetCom<RGUIMeshFilter>()->GetSharedMesh()->GetVertexCount(), 3);
    EXPECT_EQ(entity.TryGetRendererCom()->GetSharedMaterial()->GetMainTexture()->GetName(), "rock.png");

    GameObjects::ReleaseInObj(rock.Get());
    // The rock was the only user of the mesh and, through its material, of the texture, so once it
    // is released and these long waits have passed, neither may be left.
    for (int round = 0; round < 3; ++round) Pass(301);
    EXPECT_EQ(MeshPools::Instance().GetMeshCount() + textures.GetTextureCount(), 0);
}

TEST_F(Sprites, AMeshAttachWhoseRendererGoesDuringTheLoadHoldsNoMeshForIt) {
    WriteMesh("meshes/rock.obj");
    game.Write("assets/props/rock.prefab.json",
               R"({"MeshAttach": {"meshes": [{"renderer": "Body", "mesh": "meshes/rock.obj"}]},
                   "children": [{"name": "Body", "MeshRenderer": {}}]})");
    Boot();
    game.GetServer().AddFault({.kind = Fault::Kind::Hold, .match = "meshes"});
    Ref<host::GameObject> rock;
    GameObjects::InternalCreate(
        "props", "rock.prefab", false, [&](int, host::GameObject* go) { rock = go; }, 0, LoadPriority::Normal, nullptr,
        false, nullptr);
    ASSERT_TRUE(game.Await([&] { return static_cast<bool>(rock); }));
    const RGUINode* root = RGUIEntity::Of(rock.Get())->GetNode();
    const RGUIMeshAttach* attach = root->GetCom<RGUIMeshAttach>();
    // The renderer is there and its mesh is not, so the attach reports that it cannot be drawn
    // yet.
    StepFrames(2);
    EXPECT_FALSE(attach->IsCanRendering());
    // The child is destroyed at once and not at the end of the frame, so the attach has lost its
    // renderer before the mesh can arrive.
    RGUIGameObjects::DestroyImmediate(root->firstChild->GetGameObject());
    game.GetServer().ClearFaults();
    StepFrames(2);
    EXPECT_TRUE(attach->IsCanRendering()) << "a renderer that is gone needs no mesh";
    // Losing the renderer does not stop the download, so the mesh still enters the pool. The
    // attach takes no reference to it, which leaves it to the sweep.
    ASSERT_TRUE(game.Await([] { return MeshPools::Instance().GetMeshCount() == 1; }));
    for (int round = 0; round < 3; ++round) Pass(301);
    EXPECT_EQ(MeshPools::Instance().GetMeshCount(), 0) << "the mesh that arrived for nobody is swept";
    GameObjects::ReleaseInObj(rock.Get());
}

TEST_F(Sprites, BuiltInSpritesAreSharedAndSweptOnceNobodyShowsThem) {
    game.Write("builtin/bar.png", AsText(host::EncodePng(host::Image(100, 50))))
        .Write("builtin/bar.png.json", R"({"border": [10, 10, 10, 10]})");
    Boot();
    // Each get that finds its sprite takes a reference, so this one and the get below make two,
    // while the get for the missing name takes none.
    const Handle<RGUISprite> bar = RGUIResourceAssetAttach::GetResourceSprite("bar");
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->GetInnerUV(), Vector4(0.1f, 0.2f, 0.9f, 0.8f));
    EXPECT_EQ(RGUIResourceAssetAttach::GetResourceSprite("bar"), bar.Get());
    EXPECT_FALSE(RGUIResourceAssetAttach::GetResourceSprite("missing"));
    // Entering the game scene runs the sweep. After the first release one reference is left and
    // the sprite survives; after the second there is none and the sprite is destroyed, so the last
    // get has to load it again.
    for (const bool isStillShown : {true, false}) {
        RGUIResourceAssetAttach::ReleaseResourceAsset("bar");
        WebGLGameEngineEvent::OnEnterGameScene();
        EXPECT_EQ(static_cast<bool>(bar), isStillShown);
    }
    EXPECT_EQ(RGUIResourceAssetAttach::GetResourceSprite("bar")->GetSize(), Vector2(100, 50));
}

/// A border table laid out byte by byte as the format describes it: a word that is not read, the count, then each name
/// with its left, bottom, right and top.
TEST(BuiltInSpriteBorders, ReadsAHandLaidTableAndKeepsTheFirstBorderOfAName) {
    pack::ByteWriter out;
    out.Int(0x7F7F7F7F).Int(3);
    const auto entry = [&](std::string_view name, float left, float bottom, float right, float top) {
        // The length goes before the characters as a short, with no terminator, so the reader can
        // find the four floats only by that length.
        out.Short(std::ssize(name)).Raw(name).Float(left).Float(bottom).Float(right).Float(top);
    };
    entry("laid_frame", 1, 2, 3, 4);
    entry("laid_bar", 5, 6, 7, 8);
    entry("laid_frame", 9, 9, 9, 9);
    MemStream stream(out.View());
    RGUIResourceSpriteDatas::ReadResourceData(stream);
    EXPECT_EQ(RGUIResourceSpriteDatas::GetSpriteBorder("laid_frame"), Vector4(1, 2, 3, 4));
    EXPECT_EQ(RGUIResourceSpriteDatas::GetSpriteBorder("laid_bar"), Vector4(5, 6, 7, 8));
    // A name that is not in the table gives a zero border and is no error.
    EXPECT_EQ(RGUIResourceSpriteDatas::GetSpriteBorder("laid_none"), Vector4());
}

class LevelOfDetail : public Sprites {
protected:
    void SetUp() override {
        WritePicture("uis/view/bag/images_atlas/slot.png", 32, 16);
        WritePicture("uis/rawimages/hall/hall.png", 64, 64);
        for (int index = 0; index < 10; ++index) WritePicture(Format("uis/rawimages/maps/{0}.png", index), 8, 8);
        game.Write("assets/uis/view/bag_prefab/bag.prefab.json", "{}").Write("game.json", R"({"uiLods": {
            "packs": {"bag": ["uis/view/bag/images_atlas", "uis/rawimages/hall"], "maps": ["uis/rawimages/maps"]},
            "templates": {"uis/view/bag_prefab/bag.prefab": ["bag"]}, "background": ["maps"]}})");
        Boot();
    }
    // Asks for the view from a script and passes Note as the callback, so NoteCount tells whether
    // the view has been handed over.
    void OpenBag() { Run("GameObjects.Create('uis/view/bag_prefab', 'bag.prefab', false, Note, Normal)"); }
};

TEST_F(LevelOfDetail, AViewWaitsForItsStandInsButNotForItsFullPictures) {
    game.GetServer().AddFault({.kind = Fault::Kind::Hold, .match = "lzmas/uis_bag"});
    OpenBag();
    ASSERT_TRUE(game.Await(UILods::IsUILodSyncLoading));
    StepFrames(10);
    EXPECT_EQ(game.Eval("NoteCount()"), "0");
    game.GetServer().ClearFaults();
    game.GetServer().AddFault({.kind = Fault::Kind::Hold, .match = "uis/view/bag/"});
    ASSERT_TRUE(game.AwaitLua("NoteCount() == 1"));

    EXPECT_FALSE(atlases.TryLoadSprite("uis/view/bag/images_atlas", "slot", AliasAtlasType::None,
                                       LoadPriority::UISprite, false));
    EXPECT_EQ(UILods::TryGetLodSprite("uis/view/bag/images_atlas", "slot")->GetSize(), Vector2(8, 4));
    EXPECT_EQ(UILods::TryGetLodTexture("hall.png")->GetWidth(), 16);
    game.GetServer().ClearFaults();
    EXPECT_EQ(AwaitSprite(atlases, "uis/view/bag/images_atlas", "slot")->GetSize(), Vector2(32, 16));
    Run("LuaCall.SetIsUseUILod(true)");
    EXPECT_FALSE(UILods::TryGetLodTexture("hall.png"));
}

// Where memory is short a file that nothing uses is dropped, also while a template of it waits for its stand-ins; the
// template is handed out only once its file has been fetched again.
TEST_F(LevelOfDetail, ATemplateWhoseFileWasDroppedWhileItsStandInsCameIsGivenOnlyWithItsFileBack) {
    constexpr std::string_view kBundle = "uis/view/bag_prefab", kAsset = "bag.prefab";
    const KeptValues keep(WebGLMemory::memoryCapacity);
    WebGLMemory::memoryCapacity = MemoryCapacity::Low;
    // The device class was changed after the game had booted, so the prefab pools are stopped and
    // started again to run under the new one.
    RGUIPrefabPools::OnGameStop();
    RGUIPrefabPools::Initialize();
    const int file = RGUIDatas::GetRGUIDataId(kBundle);
    const auto isLoaded = [file] { return RGUIDatas::GetLoadState(file) == RGUIDatas::LoadState::LoadSucc; };
    const auto identifier = [&] {
        return RGUIPrefabPools::TryGetPrefabIdentifier(kBundle, kAsset, LoadPriority::Low, false);
    };
    RGUIDatas::LoadRGUIDataInRGUIDataId(file, LoadPriority::WxSync);
    ASSERT_TRUE(game.Await(isLoaded));

    game.GetServer().AddFault({.kind = Fault::Kind::Hold, .match = "lzmas/uis_bag"});
    EXPECT_FALSE(identifier()) << "its stand-ins are held back";
    // An instantiation begun and given up leaves the file with no use.
    EXPECT_FALSE(RGUIPrefabPools::TryGetOrLoadPrefab(kBundle, kAsset, LoadPriority::Low, false));
    RGUIPrefabPools::TryCancelLoadPrefab(kBundle, kAsset);
    // Nothing uses the file any longer, so in this time it is dropped. The state is asserted, as
    // the rest of the test would prove nothing with the file still loaded.
    for (int i = 0; i < 4; ++i) Pass(100);
    ASSERT_EQ(RGUIDatas::GetLoadState(file), RGUIDatas::LoadState::None);
    EXPECT_FALSE(identifier());

    game.GetServer().ClearFaults();
    host::GameObject* given = nullptr;
    ASSERT_TRUE(game.Await([&] { return (given = identifier()) != nullptr; }));
    EXPECT_TRUE(isLoaded());
    EXPECT_TRUE(RGUIGameObjects::InstantiateNode(given, nullptr));
}

// A script may switch the stand-ins off while a template waits for them; it is then handed out without them, or its
// callers would wait for ever.
TEST_F(LevelOfDetail, ATemplateWaitingForItsStandInsIsGivenOnceAScriptSwitchesThemOff) {
    constexpr std::string_view kBundle = "uis/view/bag_prefab", kAsset = "bag.prefab";
    const int file = RGUIDatas::GetRGUIDataId(kBundle);
    RGUIDatas::LoadRGUIDataInRGUIDataId(file, LoadPriority::WxSync);
    ASSERT_TRUE(game.Await([file] { return RGUIDatas::GetLoadState(file) == RGUIDatas::LoadState::LoadSucc; }));
    const auto identifier = [&] {
        return RGUIPrefabPools::TryGetPrefabIdentifier(kBundle, kAsset, LoadPriority::Low, false);
    };

    game.GetServer().AddFault({.kind = Fault::Kind::Hold, .match = "lzmas/uis_bag"});
    EXPECT_FALSE(identifier());
    StepFrames(5);
    EXPECT_FALSE(identifier()) << "its stand-ins are held back";
    // The hold on the pack is never lifted in this test, so what ends the wait can only be this
    // switch. The template has to be there at the very next ask, without a frame between.
    Run("LuaCall.SetIsUseUILod(true)");
    host::GameObject* given = identifier();
    ASSERT_TRUE(given);
    // The template that was given out counts as in use until it is released here.
    RGUIPrefabPools::ReleasePrefabIdentifier(kBundle, kAsset);
}

TEST_F(LevelOfDetail, AFailedPackHoldsNothingUpAndBackgroundOnesLoadFourAssetsAFrame) {
    Break("lzmas/uis_bag");
    OpenBag();
    ASSERT_TRUE(AwaitWithTime([&] { return game.Eval("NoteCount()") == "1"; }));
    EXPECT_FALSE(UILods::IsUILodSyncLoading());

    UILods::StartSteal();
    ASSERT_TRUE(game.Await([] { return UILods::GetTotalTextureCount() > 0; }));
    // Ten pictures at four a frame arrive as 4, 8 and 10. The wait above stops in the frame that
    // brings the first ones, so the loop starts at exactly 4, and the failed bag pack adds nothing
    // to the count.
    for (const int count : {4, 8, 10}) {
        EXPECT_EQ(UILods::GetTotalTextureCount(), count);
        StepFrames();
    }
    Pass(2);
    // Once its pictures have been taken out, the pack's bundle is not kept in the cache.
    EXPECT_FALSE(WebGLBundleCache::IsExistsBundle("uis/lods/rawimages/maps"));
}

/// The level-of-detail setting laid out byte by byte as the format describes it, apart from the packer, in place of the
/// one that the content gives: which templates wait for which packs, which packs load in the background, and the
/// memory limit of each class of device.
class HandLaidLevelOfDetail : public Sprites {
protected:
    void SetUp() override {
        WritePicture("uis/view/bag/images_atlas/slot.png", 32, 16);
        WritePicture("uis/rawimages/maps/0.png", 8, 8);
        game.Write("assets/uis/view/bag_prefab/bag.prefab.json", "{}").Write("game.json", R"({"uiLods": {
            "packs": {"bag": ["uis/view/bag/images_atlas"], "maps": ["uis/rawimages/maps"]}}})");
        // The ids are taken from the package while it is being generated, so that the hand-laid
        // records name strings by the same ids as the game that Boot starts.
        game.Generate([this](pack::Package& package) {
            for (const char* text :
                 {"uilodssetting.asset", "lzmas/uis_bag", "lzmas/uis_maps", "uis/view/bag_prefab", "bag.prefab",
                  "uis/view/empty_prefab", "empty.prefab", "uis/icons", "lzmas/uis_背包"})
                ids[text] = package.StringId(text);
        });
        Boot();
    }

    /// The record as the settings bundle frames it, 3 bytes longer than its fields.
    Bytes Record(bool isUse, int low, int normal, int big) {
        pack::ByteWriter fields;
        // The switch for the whole feature comes first, then the limits for the low, normal and
        // big classes of device.
        fields.Byte(isUse ? 1 : 0).Int(low).Int(normal).Int(big);
        // The background packs, as a count and then their ids.
        fields.Int(1).Int(ids["lzmas/uis_maps"]);
        // Three template records follow, each a bundle id, an asset id, the number of packs and
        // their ids. The first waits for no pack at all.
        fields.Int(3);
        fields.Int(ids["uis/view/empty_prefab"]).Int(ids["empty.prefab"]).Int(0);
        fields.Int(ids["uis/view/bag_prefab"]).Int(ids["bag.prefab"]).Int(1).Int(ids["lzmas/uis_bag"]);
        // A second record of a template is read and dropped.
        fields.Int(ids["uis/view/bag_prefab"]).Int(ids["bag.prefab"]).Int(1).Int(ids["lzmas/uis_maps"]);
        // Three closing lists of one bundle each. They are written out even when empty, as the
        // shorter record of the debug test does.
        fields.Int(1).Int(ids["uis/icons"]).Int(1).Int(ids["uis/icons"]).Int(1).Int(ids["uis/view/bag_prefab"]);
        const Bytes payload = fields.Take();
        // The frame is the id of the asset's name and a length that includes the three filler
        // bytes. The reader must therefore move on by that length and not by where the last field
        // ended.
        return pack::ByteWriter()
            .Int(ids["uilodssetting.asset"])
            .Int(std::ssize(payload) + 3)
            .Raw(payload)
            .Raw(Bytes(3, 0xEE))
            .Take();
    }

    // String ids by their text, filled while the content is generated and so of use only after
    // Boot. Looking up a text that SetUp does not list enters it with the id 0 and gives no error.
    std::map<std::string, int> ids;
};

TEST_F(HandLaidLevelOfDetail, ListsTemplatesAndBackgroundPacksAndTakesTheLimitOfTheDevice) {
    const KeptValues keep(WebGLMemory::memoryCapacity);
    struct Case {
        MemoryCapacity capacity;
        int low, normal, big;
        bool isNeeded;
    };
    // A limit of 0 MiB leaves no room for stand-ins; the smallest devices take half of the low limit.
    const Case cases[] = {
        {MemoryCapacity::Lowest, 1, 9, 9, false}, {MemoryCapacity::Lowest, 2, 0, 0, true},
        {MemoryCapacity::Low, 0, 9, 9, false},    {MemoryCapacity::Low, 1, 0, 0, true},
        {MemoryCapacity::Normal, 9, 0, 9, false}, {MemoryCapacity::Normal, 0, 1, 0, true},
        {MemoryCapacity::Big, 9, 9, 0, false},    {MemoryCapacity::Big, 0, 0, 1, true},
    };
    for (const Case& c : cases) {
        WebGLMemory::memoryCapacity = c.capacity;
        MiscBundleLoader::UnSerializeRecords(Record(true, c.low, c.normal, c.big));
        EXPECT_EQ(UILods::IsNeedLoadPrefabLod("uis/view/bag_prefab", "bag.prefab"), c.isNeeded)
            << static_cast<int>(c.capacity) << " " << c.low << c.normal << c.big;
    }
    // Generous limits do not matter when the switch in the record is off.
    MiscBundleLoader::UnSerializeRecords(Record(false, 9, 9, 9));
    EXPECT_FALSE(UILods::isUse);
    EXPECT_FALSE(UILods::IsNeedLoadPrefabLod("uis/view/bag_prefab", "bag.prefab"));

    WebGLMemory::memoryCapacity = MemoryCapacity::Normal;
    MiscBundleLoader::UnSerializeRecords(Record(true, 9, 9, 9));
    EXPECT_TRUE(UILods::isUse);
    EXPECT_TRUE(UILods::IsNeedLoadPrefabLod("uis/view/empty_prefab", "empty.prefab"));
    // A template is known by bundle and asset together: both names occur in the records here, but
    // not as a pair.
    EXPECT_FALSE(UILods::IsNeedLoadPrefabLod("uis/view/bag_prefab", "empty.prefab"));
    UILods::TryLoadPrefabLod("uis/view/empty_prefab", "empty.prefab", LoadPriority::Normal);
    EXPECT_TRUE(UILods::IsPrefabLodLoadComplete("uis/view/empty_prefab", "empty.prefab")) << "it has no packs";

    UILods::TryLoadPrefabLod("uis/view/bag_prefab", "bag.prefab", LoadPriority::Normal);
    ASSERT_TRUE(game.Await([] { return UILods::IsPrefabLodLoadComplete("uis/view/bag_prefab", "bag.prefab"); }));
    EXPECT_EQ(UILods::TryGetLodSprite("uis/view/bag/images_atlas", "slot")->GetSize(), Vector2(8, 4));
    // The dropped second record named this pack for the bag view, and the background loads have
    // not begun, so nothing may have asked for it yet.
    EXPECT_EQ(game.GetServer().CountRequests("lzmas/uis_maps"), 0);
    UILods::StartSteal();
    ASSERT_TRUE(game.Await([] { return UILods::TryGetLodTexture("0.png") != nullptr; }));
}

// In debug mode a template that waits for more than four packs is named, once, and then with each of its packs.
TEST_F(HandLaidLevelOfDetail, InDebugModeATemplateOfMoreThanFourPacksIsNamedWithEachOfThem) {
    const KeptValues keep(SystemInfos::s_DebugMode);
    SystemInfos::SetIsDebugMode(true);
    // Builds a setting with one template whose packs alternate between two names, the bag pack at
    // the even places and oddPack at the odd ones. Five packs thus name bag three times and the
    // other twice.
    const auto record = [&](int packs, const char* oddPack = "lzmas/uis_maps") {
        pack::ByteWriter fields;
        fields.Byte(1).Int(9).Int(9).Int(9).Int(0).Int(1);
        fields.Int(ids["uis/view/bag_prefab"]).Int(ids["bag.prefab"]).Int(packs);
        for (int pack = 0; pack < packs; ++pack) fields.Int(ids[pack % 2 ? oddPack : "lzmas/uis_bag"]);
        fields.Int(0).Int(0).Int(0);
        const Bytes payload = fields.Take();
        return pack::ByteWriter().Int(ids["uilodssetting.asset"]).Int(std::ssize(payload)).Raw(payload).Take();
    };
    game.log.Clear();
    // Four packs are still within the limit and log nothing; the fifth brings the warning and the
    // line for each pack, repeated names included.
    MiscBundleLoader::UnSerializeRecords(record(4));
    EXPECT_FALSE(game.log.Has("[UILods]"));
    MiscBundleLoader::UnSerializeRecords(record(5));
    EXPECT_EQ(game.log.Count("[UILods] bag.prefab依赖了过多LOD包,  5个"), 1);
    EXPECT_EQ(game.log.Count("[UILods] bag.prefab依赖LOD包lzmas/uis_bag"), 3);
    EXPECT_EQ(game.log.Count("[UILods] bag.prefab依赖LOD包lzmas/uis_maps"), 2);

    // Only the bundle and template names are read as ASCII; a pack's name keeps its UTF-8.
    game.log.Clear();
    MiscBundleLoader::UnSerializeRecords(record(5, "lzmas/uis_背包"));
    EXPECT_EQ(game.log.Count("[UILods] bag.prefab依赖LOD包lzmas/uis_背包"), 2);
}

TEST_F(Sprites, AnUrgentRequestForAHostTemplateStopsWaitingForItsStandIns) {
    WritePicture("uis/rawimages/hall/hall.png", 64, 64);
    game.Write("assets/props/crate.object.json", "{}").Write("game.json", R"({"uiLods": {
        "packs": {"crate": ["uis/rawimages/hall"]}, "templates": {"props/crate.prefab": ["crate"]}}})");
    Boot();
    Cache("props");
    game.GetServer().AddFault({.kind = Fault::Kind::Hold, .match = "lzmas/uis_crate"});
    PrefabPools& prefabs = PrefabPools::Instance();
    const auto request = [&](LoadPriority priority) {
        // A template that is given is released at once, so an ask leaves no reference behind and
        // each ask starts on the same terms.
        host::GameObject* crate = prefabs.TryGetOrLoadPrefab("props", "crate.prefab", priority, false);
        if (crate) prefabs.ReleasePrefab("props", "crate.prefab");
        return crate != nullptr;
    };
    EXPECT_FALSE(request(LoadPriority::Normal));
    // Waits until the pack's request has reached the server and is held there, so that the asks
    // below meet a load under way and not one still queued.
    ASSERT_TRUE(game.Await([&] { return game.GetServer().GetHeldCount() == 1; }));
    StepFrames(5);
    EXPECT_FALSE(request(LoadPriority::High)) << "it waits for its stand-ins";
    StepFrames(5);
    EXPECT_FALSE(request(LoadPriority::Normal));

    // The result of this ask is not looked at. What matters is its effect: from the next frame on
    // the template is given even at normal priority, with the pack still held.
    request(LoadPriority::LogicSync);
    StepFrames();
    EXPECT_TRUE(request(LoadPriority::Normal)) << "the pack is still held";
    game.GetServer().ReleaseHeld();
}

TEST(PackingPictures, NamesTheFileAndTheFieldThatIsWrong) {
    // Each case adds one bad file to a good picture of 20 by 20. The borders of 15 and 15 exceed
    // its width, the page limit of 16 is smaller than the picture, the third file is no picture at
    // all, and the last names a pack that is not defined.
    const std::pair<std::pair<const char*, const char*>, const char*> cases[] = {
        {{"assets/uis/a_atlas/gem.png.json", R"({"border": [15, 0, 15, 0]})"}, "border"},
        {{"assets/uis/a_atlas/atlas.json", R"({"maxSize": 16})"}, "gem.png"},
        {{"assets/uis/a_atlas/gem.big.png", "no picture"}, "gem.big.png"},
        {{"game.json", R"({"uiLods": {"background": ["none"]}})"}, "no such pack"},
    };
    for (const auto& [file, expected] : cases) {
        // Fresh content for each case, so the fault of one cannot be what makes the next one fail.
        Content content;
        content.Write("assets/uis/a_atlas/gem.png", AsText(host::EncodePng(host::Image(20, 20))))
            .Write(file.first, file.second);
        EXPECT_THAT([&] { content.Pack(); }, ::testing::ThrowsMessage<pack::PackError>(::testing::HasSubstr(expected)));
    }
}

}  // namespace
}  // namespace skiff::test
