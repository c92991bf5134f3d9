#include <optional>

#include "assets/sprites/texture_pools.h"
#include "core/streams/mem_stream.h"
#include "core/system_infos.h"
#include "host/gfx/property_block.h"
#include "loading/cache/bundle_cache.h"
#include "loading/cache/memory_pressure.h"
#include "loading/download/download_queue.h"
#include "pack/byte_writer.h"
#include "pack/package.h"
#include "render/batch/batch_core.h"
#include "render/batch/batch_textures.h"
#include "render/batch/bind_context.h"
#include "render/batch/command_buffer.h"
#include "render/batch/stage.h"
#include "render/batch/texture_groups.h"
#include "render/objects/gl/formats.h"
#include "render/objects/gl/uploads.h"
#include "render/objects/materials/shader_metas.h"
#include "support/game/gl_page.h"
#include "support/kept_values.h"

namespace skiff::test {
namespace {

constexpr Color32 kYellow(255, 255, 0), kCyan(0, 255, 255);

class GroupStage : public BatchStage {
protected:
    /// An 8×8 picture in the bundle "art", and a material to show it.
    void WritePicture(std::string_view name, Color32 color) {
        host::Image image(8, 8);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) image.SetPixel(x, y, color);
        }
        ui.Write(Format("assets/art/{0}.png", name), AsText(host::EncodePng(image)));
        // Arrays hold only textures that a batch shader samples.
        Define(name, Format(R"({{"shader": "Qel/Unlit", "properties": {{"_MainTex": "art/{0}.png"}}}})", name));
    }

    /// Loads the pictures as a game would, and gives each to its material.
    void LoadPictures(std::span<const char* const> names) {
        WebGLLoadUtility::DownloadAssetBundle("art", {}, LoadPriority::Sync, LoadRequester::Scene);
        ASSERT_TRUE(ui.Await([&] { return WebGLBundleCache::IsExistsBundle("art"); }));
        WebGLBundleCache::IncAssetBundleRef("art");
        for (const char* name : names) {
            RTexture* texture = nullptr;
            ASSERT_TRUE(ui.Await([&] {
                texture = TexturePools::Instance().TryGetOrLoadTexture("art", Format("{0}.png", name),
                                                                       LoadPriority::Sync, false, MemoryTag::Default);
                return texture != nullptr;
            }));
            Material(name)->SetMainTexture(texture);
        }
    }

    static RTexture2D& TextureOf(std::string_view material) {
        return static_cast<RTexture2D&>(*Material(material)->GetMainTexture());
    }
};

TEST_F(GroupStage, TheGamesGroupsPutTexturesIntoOneArrayInTheirOrder) {
    const std::pair<const char*, Color32> pictures[] = {{"red", kRed}, {"green", kGreen}, {"blue", kBlue}};
    for (const auto& [name, color] : pictures) WritePicture(name, color);
    ui.Write("game.json", R"({"textureGroups": {"trio": ["art/blue.png", "art/red.png", "art/green.png"]}})");
    Boot();
    const char* const names[] = {"red", "green", "blue"};
    LoadPictures(names);
    for (int i = 0; i < 3; ++i) Add(pictures[i].first, {20.f + 20 * i, 20});

    const host::Image picture = ui.Screenshot("batch_texture_groups");
    for (int i = 0; i < 3; ++i) EXPECT_THAT(picture.GetPixel(20 + 20 * i, 20), IsColor(pictures[i].second)) << i;
    const RBatchTextureGroup* group = TextureOf("blue").textureGroup;
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->key, "trio");
    EXPECT_EQ(group->sliceCount, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(TextureOf(pictures[i].first).textureGroup, group);
        EXPECT_EQ(TextureOf(pictures[i].first).textureIndex, (i + 1) % 3) << i;
        EXPECT_TRUE(TextureOf(pictures[i].first).IsReadable()) << "handed over, and still readable";
    }
    ASSERT_EQ(ui.Run("RBatchTextureGroups.DebugInfo()"), "");
    EXPECT_TRUE(ui.log.Has("key=trio,  count=1, totalSlot=3, totalUsingSlot=3, mem="));
}

TEST_F(GroupStage, AFixedSliceOutsideTheArrayTakesNoSlotAndIsNotCopied) {
    const char* names[] = {"low", "high", "first", "later"};
    for (const char* name : names) WritePicture(name, kWhite);
    std::map<std::string, int> guids;
    int keyId = 0;
    ui.Generate([&](pack::Package& package) {
        for (const char* name : names) guids[name] = package.Guid("art", Format("{0}.png", name));
        keyId = package.StringId("quad");
    });
    Boot();
    // All four share a key, which gives the array four slices. Two have slices that it does not have.
    pack::ByteWriter section;
    section.Int(4);
    for (const char* name : names) section.Int(guids[name]).Int(keyId);
    section.Int(3).Int(guids["low"]).Int(-1).Int(guids["high"]).Int(4).Int(guids["first"]).Int(0);
    const Bytes bytes = section.Int(0).Int(0).Int(0).Take();
    MemStream stream(bytes);
    RBatchTextureGroups::ReadDataInBuffer(stream, 0, std::ssize(bytes));
    EXPECT_TRUE(ui.log.Has("超出限定的大小: quad, art high.png, 4, 4"));

    const auto load = [](const char* name, Color32 color) {
        const auto texture = MakeRef<RTexture2D>(8, 8, host::TextureFormat::RGBA32, 1, false, true);
        texture->assetKey = AssetKey("art", Format("{0}.png", name));
        texture->LoadRawTextureDataAndApply(BytesOf(std::vector(64, color)), false, true, MemoryTag::Default);
        return texture;
    };
    const int usedBefore = RBatchTextureGroups::totalUsingMemSize;
    const Ref<RTexture2D> low = load("low", kRed), high = load("high", kGreen);
    EXPECT_EQ(ui.log.Count("超出范围"), 2);
    EXPECT_EQ(RBatchTextureGroups::totalUsingMemSize, usedBefore) << "no slot is taken";
    ASSERT_NE(low->textureGroup, nullptr);
    EXPECT_EQ(low->textureGroup->sliceCount, 4);
    EXPECT_EQ(low->textureGroup->freeSlots.size(), 4u);

    const Ref<RTexture2D> first = load("first", kYellow);
    const int sliceSize = RBatchTextureGroups::totalUsingMemSize - usedBefore;
    EXPECT_GT(sliceSize, 0);
    RObject::Destroy(low);
    RObject::Destroy(high);
    EXPECT_EQ(RBatchTextureGroups::totalUsingMemSize, usedBefore + sliceSize) << "no slot is given back";
    EXPECT_EQ(first->textureGroup->freeSlots.size(), 3u);
    const Ref<RTexture2D> later = load("later", kCyan);
    EXPECT_EQ(later->textureIndex, 1);
    EXPECT_EQ(later->textureGroup, first->textureGroup);

    for (const auto& [texture, place] : {std::pair{first.Get(), 20.f}, {later.Get(), 40.f}}) {
        RGUIRenderer& model = Add("a", {place, 20});
        model.EnsureUseClonedMaterial();
        model.batchData.batchMaterial.SetTexture(RBatchCore::mainTexID, texture);
    }
    const host::Image picture = ui.Screenshot();
    EXPECT_THAT(picture.GetPixel(20, 20), IsColor(kYellow));
    EXPECT_THAT(picture.GetPixel(40, 20), IsColor(kCyan));
}

TEST_F(GroupStage, AFixedSliceStaysTakenWhileAnotherLoadOfItsAssetStillHoldsIt) {
    const char* names[] = {"same", "other"};
    for (const char* name : names) WritePicture(name, kWhite);
    std::map<std::string, int> guids;
    int keyId = 0;
    ui.Generate([&](pack::Package& package) {
        for (const char* name : names) guids[name] = package.Guid("art", Format("{0}.png", name));
        keyId = package.StringId("pair");
    });
    Boot();
    pack::ByteWriter section;
    section.Int(2).Int(guids["same"]).Int(keyId).Int(guids["other"]).Int(keyId);
    const Bytes bytes = section.Int(1).Int(guids["same"]).Int(0).Int(0).Int(0).Int(0).Take();
    MemStream stream(bytes);
    RBatchTextureGroups::ReadDataInBuffer(stream, 0, std::ssize(bytes));

    const auto load = [](const char* name, Color32 color) {
        const auto texture = MakeRef<RTexture2D>(8, 8, host::TextureFormat::RGBA32, 1, false, true);
        texture->assetKey = AssetKey("art", Format("{0}.png", name));
        texture->LoadRawTextureDataAndApply(BytesOf(std::vector(64, color)), false, true, MemoryTag::Default);
        return texture;
    };
    const int usedBefore = RBatchTextureGroups::totalUsingMemSize;
    const Ref<RTexture2D> old = load("same", kRed);
    const int sliceSize = RBatchTextureGroups::totalUsingMemSize - usedBefore;
    // The asset is loaded again before its old texture goes: both are in the one slice it always takes.
    const Ref<RTexture2D> again = load("same", kYellow);
    ASSERT_EQ(again->textureGroup, old->textureGroup);
    EXPECT_EQ(again->textureIndex, 0);
    EXPECT_EQ(RBatchTextureGroups::totalUsingMemSize, usedBefore + sliceSize) << "one slice is counted once";
    const Ref<RTexture2D> other = load("other", kGreen);
    EXPECT_EQ(other->textureGroup, again->textureGroup);
    EXPECT_EQ(other->textureIndex, 1);
    RObject::Destroy(old);
    EXPECT_EQ(RBatchTextureGroups::totalUsingMemSize, usedBefore + 2 * sliceSize) << "the slice is still in use";
    const Ref<RTexture2D> more = load("other", kCyan);
    EXPECT_NE(more->textureGroup, again->textureGroup) << "the array is full: the new load's slice is not handed on";

    for (const auto& [texture, place] : {std::pair{again.Get(), 20.f}, {more.Get(), 40.f}}) {
        RGUIRenderer& model = Add("a", {place, 20});
        model.EnsureUseClonedMaterial();
        model.batchData.batchMaterial.SetTexture(RBatchCore::mainTexID, texture);
    }
    const host::Image picture = ui.Screenshot();
    EXPECT_THAT(picture.GetPixel(20, 20), IsColor(kYellow));
    EXPECT_THAT(picture.GetPixel(40, 20), IsColor(kCyan));
}

// A computed key names the format code, the size, the colour space, the sampling and the mip count, in the form that
// the game's own keys are written in, so that a texture the game names a group for shares the array of its like.
TEST_F(GroupStage, TheGamesKeyInTheComputedFormJoinsTexturesOfThatKind) {
    const char* names[] = {"named", "alike", "smooth"};
    for (const char* name : names) WritePicture(name, kWhite);
    int namedGuid = 0, keyId = 0;
    ui.Generate([&](pack::Package& package) {
        namedGuid = package.Guid("art", "named.png");
        keyId = package.StringId("4_8_8_True_Point_Clamp_1");
    });
    Boot();
    pack::ByteWriter section;
    section.Int(1).Int(namedGuid).Int(keyId).Int(0).Int(0).Int(0);
    const Bytes bytes = section.Int(1).Int(keyId).Int(2).Take();
    MemStream stream(bytes);
    RBatchTextureGroups::ReadDataInBuffer(stream, 0, std::ssize(bytes));

    const auto load = [](const char* name, host::FilterMode filterMode) {
        const auto texture = MakeRef<RTexture2D>(8, 8, host::TextureFormat::RGBA32, 1, false, true);
        texture->assetKey = AssetKey("art", Format("{0}.png", name));
        texture->SetFilterMode(filterMode);
        texture->SetWrapMode(host::TextureWrapMode::Clamp);
        texture->LoadRawTextureDataAndApply(BytesOf(std::vector(64, kWhite)), false, true, MemoryTag::Default);
        return texture;
    };
    const Ref<RTexture2D> named = load("named", host::FilterMode::Point);
    const Ref<RTexture2D> alike = load("alike", host::FilterMode::Point);
    const Ref<RTexture2D> smooth = load("smooth", host::FilterMode::Bilinear);
    ASSERT_NE(named->textureGroup, nullptr);
    EXPECT_EQ(named->textureGroup->sliceCount, 2);
    EXPECT_EQ(alike->textureGroup, named->textureGroup);
    ASSERT_NE(smooth->textureGroup, nullptr);
    EXPECT_EQ(smooth->textureGroup->key, "4_8_8_True_Bilinear_Clamp_1");
    EXPECT_EQ(RBatchTextureGroups::CalcGroupKey(host::TextureFormat::ASTC_6x6, 256, 128, false,
                                                host::FilterMode::Trilinear, host::TextureWrapMode::MirrorOnce, 9),
              "50_256_128_False_Trilinear_MirrorOnce_9");
}

// While the forward renderer draws, only the textures that the game gives a key or forces join arrays; one that it
// excludes never does, its key notwithstanding. What the game names twice or cannot resolve is told of, and a fixed
// slice without a key of its own joins nothing.
TEST_F(GroupStage, TheGamesListsDecideWhoJoinsWhileTheForwardRendererDraws) {
    const char* names[] = {"keyed", "forced", "excluded", "plain", "indexed"};
    std::map<std::string, int> guids;
    int keyId = 0;
    ui.Generate([&](pack::Package& package) {
        for (const char* name : names) guids[name] = package.Guid("art", Format("{0}.png", name));
        keyId = package.StringId("set");
    });
    Boot();
    // The key's own string id is no asset's guid.
    const int unknown = keyId;
    pack::ByteWriter section;
    section.Int(4).Int(guids["keyed"]).Int(keyId).Int(guids["excluded"]).Int(keyId);
    section.Int(guids["keyed"]).Int(keyId).Int(unknown).Int(keyId);
    section.Int(3).Int(guids["indexed"]).Int(0).Int(guids["indexed"]).Int(1).Int(unknown).Int(0);
    section.Int(1).Int(guids["excluded"]).Int(1).Int(guids["forced"]);
    const Bytes bytes = section.Int(0).Take();
    MemStream stream(bytes);
    RBatchTextureGroups::ReadDataInBuffer(stream, 0, std::ssize(bytes));
    EXPECT_EQ(ui.log.Count("[RBatchTextureGroups] ReadDataInBuffer, 重复添加Asset!!!：art, keyed.png"), 1);
    EXPECT_EQ(ui.log.Count("[RBatchTextureGroups] ReadDataInBuffer, 重复添加Index!!!：art, indexed.png"), 1);
    EXPECT_EQ(ui.log.Count("找不到对应的资源，渲染可能将导致严重性能问题!!!：, "), 2);
    EXPECT_EQ(ui.log.Count("[RBatchTextureGroups] ReadBatchGroupTextureIndexs, BigBug!!!，找不到对应的GroupName: art "
                           "indexed.png"),
              1);

    const struct {
        const char* name;
        bool joinsWithBatchDrawing, joinsWithoutIt;
    } cases[] = {
        {"keyed", true, true},  {"forced", true, true},   {"excluded", false, false},
        {"plain", true, false}, {"indexed", true, false},
    };
    KeptValues keep(RBatchEngine::isUseRBatchDraw);
    for (const auto& [name, joinsWithBatchDrawing, joinsWithoutIt] : cases) {
        const AssetKey asset("art", Format("{0}.png", name));
        RBatchEngine::isUseRBatchDraw = true;
        EXPECT_EQ(RBatchTextureGroups::IsUseGroup(asset, host::TextureFormat::RGBA32), joinsWithBatchDrawing) << name;
        RBatchEngine::isUseRBatchDraw = false;
        EXPECT_EQ(RBatchTextureGroups::IsUseGroup(asset, host::TextureFormat::RGBA32), joinsWithoutIt) << name;
    }
}

// The game's count for a key is the number of textures it names for that key, unless it gives the count itself. A
// count past the batch core's limit stands only where the device is not held to it.
TEST_F(GroupStage, TheGamesSliceCountStandsUnlessTheDeviceHoldsArraysToTheLimit) {
    for (const char* name : {"a", "b"}) WritePicture(name, kWhite);
    int guids[2] = {}, pairId = 0, manyId = 0, noneId = 0;
    ui.Generate([&](pack::Package& package) {
        guids[0] = package.Guid("art", "a.png");
        guids[1] = package.Guid("art", "b.png");
        pairId = package.StringId("pair");
        manyId = package.StringId("many");
        noneId = package.StringId("none");
    });
    Boot();
    pack::ByteWriter section;
    section.Int(2).Int(guids[0]).Int(pairId).Int(guids[1]).Int(pairId).Int(0).Int(0).Int(0);
    const Bytes bytes = section.Int(2).Int(manyId).Int(100).Int(noneId).Int(0).Take();
    MemStream stream(bytes);

    const struct {
        const char* key;
        bool isMobile, isUseDxt, isUseAppGraphicMem;
        int slices;
    } cases[] = {
        {"pair", false, false, false, 2}, {"many", false, false, false, 100}, {"many", true, false, false, 64},
        {"many", true, true, false, 100}, {"many", false, false, true, 64},   {"none", false, false, false, 32},
    };
    {
        KeptValues keep(WebGLMemory::memoryCapacity, SystemInfos::s_IsMobileDevice, SystemInfos::s_isUseDxt,
                        WebGLMemory::isUseAppGraphicMem);
        WebGLMemory::memoryCapacity = MemoryCapacity::Normal;
        RBatchTextureGroups::Initialize();
        RBatchTextureGroups::ReadDataInBuffer(stream, 0, std::ssize(bytes));
        const auto texture = MakeRef<RTexture2D>(128, 128, host::TextureFormat::RGBA32, 1, false);
        for (const auto& [key, isMobile, isUseDxt, isUseAppGraphicMem, slices] : cases) {
            SCOPED_TRACE(
                Format("{0}, mobile {1}, DXT {2}, app memory {3}", key, isMobile, isUseDxt, isUseAppGraphicMem));
            SystemInfos::SetIsMobileDevice(isMobile);
            SystemInfos::s_isUseDxt = isUseDxt;
            WebGLMemory::isUseAppGraphicMem = isUseAppGraphicMem;
            EXPECT_EQ(RBatchTextureGroups::CalcSliceCount(*texture, key), slices);
        }
    }
    RBatchTextureGroups::Initialize();
}

// A stop ends the arrays, and with them whatever still sampled a slice of one: such a texture would draw from an array
// that is gone, and give its slice back to a run that never handed it out.
// A group whose last texture goes gives up its array, and its record serves the next group that is made.
TEST_F(GroupStage, AnEmptiedGroupGoesBackToThePoolForTheNextKey) {
    Boot();
    const auto load = [](int size, std::string_view name) {
        const auto texture = MakeRef<RTexture2D>(size, size, host::TextureFormat::RGBA32, 1, false, true);
        texture->assetKey = AssetKey("art", std::string(name));
        texture->LoadRawTextureDataAndApply(BytesOf(std::vector(size * size, kWhite)), false, true, MemoryTag::Default);
        return texture;
    };
    Ref<RTexture2D> first = load(8, "first.png");
    RBatchTextureGroup* const group = first->textureGroup;
    ASSERT_NE(group, nullptr);
    const Ref<RTexture2DArray> array = group->texture2DArray;
    const int groups = RBatchTextureGroups::totalBatchTextureCount;

    RObject::Destroy(first);
    EXPECT_FALSE(array);
    EXPECT_EQ(RBatchTextureGroups::totalBatchTextureCount, groups - 1);
    const Ref<RTexture2D> second = load(16, "second.png");
    ASSERT_EQ(second->textureGroup, group) << "the emptied record, taken from the pool";
    EXPECT_EQ(group->texture2DArray->GetWidth(), 16);
    EXPECT_EQ(group->textures, std::vector<RTexture2D*>{second.Get()});
    EXPECT_FALSE(ui.log.Has("BigBug"));
}

TEST_F(GroupStage, AStopDestroysTheTexturesThatStillHoldSlices) {
    Boot();
    const auto texture = MakeRef<RTexture2D>(8, 8, host::TextureFormat::RGBA32, 1, false, true);
    texture->assetKey = AssetKey("art", "kept.png");
    texture->LoadRawTextureDataAndApply(BytesOf(std::vector(64, kWhite)), false, true, MemoryTag::Default);
    ASSERT_NE(texture->textureGroup, nullptr);
    const Ref<RTexture2DArray> array = texture->textureGroup->texture2DArray;

    RBatchTextureGroups::OnGameStop();
    EXPECT_FALSE(texture);
    EXPECT_FALSE(array);
    EXPECT_EQ(texture->textureGroup, nullptr);
    EXPECT_EQ(RBatchTextureGroups::totalBatchTextureCount, 0);
    EXPECT_EQ(RBatchTextureGroups::totalUsingMemSize, 0);
    RBatchTextureGroups::Initialize();
    EXPECT_FALSE(ui.log.Has("BigBug"));
}

// A texture that was to join an array but loads only after the stop keeps its own pixels: an array made then would be
// known to no one, and nothing would give its slice back when the texture goes.
TEST_F(GroupStage, ATextureThatLoadsAfterTheStopKeepsItsOwnPixels) {
    Boot();
    {
        const auto texture = MakeRef<RTexture2D>(8, 8, host::TextureFormat::RGBA32, 1, false, true);
        texture->assetKey = AssetKey("art", "late.png");
        RBatchTextureGroups::OnGameStop();
        texture->LoadRawTextureDataAndApply(BytesOf(std::vector(64, kWhite)), false, true, MemoryTag::Default);
        EXPECT_EQ(texture->textureGroup, nullptr);
        EXPECT_EQ(texture->GetWidth(), 8);
        EXPECT_EQ(RBatchTextureGroups::totalBatchTextureCount, 0);
        RObject::Destroy(texture);
    }
    // The next run starts and stops with no texture of the last left over.
    RBatchTextureGroups::Initialize();
    RBatchTextureGroups::OnGameStop();
    RBatchTextureGroups::Initialize();
    EXPECT_FALSE(ui.log.Has("BigBug"));
}

// Without a count from the game, an array holds as many slices as fit the budget of the device's memory (1, 2 or 4 MB),
// at most 8 while the forward renderer draws, and one where three or fewer would fit on a small device, or for a size
// that seldom comes twice.
TEST_F(BatchStage, ANewArrayHasTheSlicesThatTheDevicesMemoryAllows) {
    Boot();
    using enum MemoryCapacity;
    const struct {
        int width, height;
        MemoryCapacity capacity;
        bool isBatchDraw;
        int slices;
    } cases[] = {
        {128, 128, Normal, true, 32}, {128, 128, Normal, false, 8}, {128, 128, Big, true, 64},
        {512, 256, Big, true, 8},     {512, 256, Normal, true, 4},  {512, 256, Low, true, 1},
        {256, 256, Low, true, 4},     {100, 100, Normal, true, 1},  {100, 128, Normal, true, 40},
        {2048, 2048, Big, true, 1},   {8, 8, Lowest, true, 64},
    };
    {
        KeptValues keep(WebGLMemory::memoryCapacity, RBatchEngine::isUseRBatchDraw);
        for (const auto& [width, height, capacity, isBatchDraw, slices] : cases) {
            SCOPED_TRACE(Format("{0}x{1}, {2}, batch drawing {3}", width, height, capacity, isBatchDraw));
            WebGLMemory::memoryCapacity = capacity;
            RBatchEngine::isUseRBatchDraw = isBatchDraw;
            RBatchTextureGroups::Initialize();
            const RTexture2D texture(width, height, host::TextureFormat::RGBA32, 1, false);
            EXPECT_EQ(RBatchTextureGroups::CalcSliceCount(texture, "computed"), slices);
        }
    }
    RBatchTextureGroups::Initialize();
}

// Arrays hold no UI textures, no float textures, and no format that a slice copy cannot take on the device; those
// that the device cannot take are told of.
TEST_F(BatchStage, OnlyTexturesThatArraysCanTakeOnTheDeviceJoinThem) {
    Boot();
    using enum host::TextureFormat;
    const struct {
        const char* bundle;
        host::TextureFormat format;
        bool isUseDxt;
        bool joins;
    } cases[] = {
        {"art", RGBA32, false, true},     {"uis/atlas", RGBA32, false, false}, {"art", RGBAHalf, false, false},
        {"art", RGBAFloat, false, false}, {"art", DXT5Crunched, false, false}, {"art", ASTC_6x6, false, true},
        {"art", ASTC_6x6, true, false},   {"art", ASTC_HDR_4x4, false, false},
    };
    KeptValues keep(SystemInfos::s_isUseDxt);
    for (const auto& [bundle, format, isUseDxt, joins] : cases) {
        SCOPED_TRACE(Format("{0}, {1}, DXT {2}", bundle, format, isUseDxt));
        SystemInfos::s_isUseDxt = isUseDxt;
        EXPECT_EQ(RBatchTextureGroups::IsUseGroup({bundle, "x.png"}, format), joins);
    }
    EXPECT_EQ(ui.log.Count("[RBatchTextureGroups] UpdateTextureGroup, 纹理不支持Batch: art x.png"), 1);
    EXPECT_EQ(
        ui.log.Count("[RBatchTextureGroups] UpdateTextureGroup, 当前平台不支持Astc格式, 无法进行Rbatch: art x.png"), 2);
}

/// Batch textures and rows go through the GL command layer.
class GlUploads final : public GlUploadPage {
public:
    GlUploads() { RBatchCore::isGraphicCopyInGPU = false; }
    ~GlUploads() override { RBatchCore::isGraphicCopyInGPU = true; }
};

class GlLayerForms : public BatchStage, public testing::WithParamInterface<const char*> {};

TEST_P(GlLayerForms, FillArraysAndRowsThroughTheGlLayer) {
    const GlUploads page;
    ui.Set("batchBufferType", GetParam());
    Boot();
    const int sliceUploads = RGLUploads::uploadTexture3DDataCount;
    Material("a")->SetMainTexture(MakeTexture(kRed).Get());
    Material("b")->SetMainTexture(MakeTexture(kBlue).Get());
    EXPECT_EQ(RGLUploads::uploadTexture3DDataCount, sliceUploads + 2);
    Add("a", {20, 20}), Add("b", {40, 20});
    Tint(Add("a", {60, 20}), {128, 0, 0});
    const host::Image picture = ui.Screenshot(Format("batch_gl_layer_{0}", GetParam()));
    const Color32 expected[] = {kRed, kBlue, {128, 0, 0}, kBlack};
    for (int i = 0; i < std::ssize(expected); ++i)
        EXPECT_THAT(picture.GetPixel(20 + 20 * i, 20), IsColor(expected[i])) << i;
    EXPECT_FALSE(ui.log.Has("BigBug"));
}

using GlLayerTextures = BatchStage;

TEST_F(GlLayerTextures, AreLoadedOnceAndASecondLoadLeavesTheFirstInTheirSlice) {
    const GlUploads page;
    Boot();
    const Ref<RTexture2D> texture = MakeTexture(kRed);
    ASSERT_TRUE(texture->GetRGLTexture());
    const int sliceUploads = RGLUploads::uploadTexture3DDataCount;
    texture->LoadRawTextureDataAndApply(BytesOf(std::vector(64, kBlue)), false, true, MemoryTag::Default);
    EXPECT_EQ(
        ui.log.Count(Format("[RTexture2D] LoadRawTextureDataAndApply BigBug!!! 重复LoadRawTextureDataAndApply: {0}",
                            texture->GetName())),
        1);
    EXPECT_EQ(RGLUploads::uploadTexture3DDataCount, sliceUploads);
    Material("a")->SetMainTexture(texture.Get());
    Add("a", {20, 20});
    EXPECT_THAT(ui.Screenshot("batch_gl_layer_loaded_once").GetPixel(20, 20), IsColor(kRed));
}

// In the debug form a texture passes through a host texture of its own levels on its way into its slice; one of two
// levels out of a possible four fits the data that it is given.
TEST_F(GlLayerTextures, InTheDebugFormATextureOfSomeLevelsGoesIntoItsSliceThroughAHostCopy) {
    const KeptValues keep(RGLCore::isUseDebugRGLTexture);
    RGLCore::isUseDebugRGLTexture = true;
    Boot();
    const auto texture = MakeRef<RTexture2D>(8, 8, host::TextureFormat::RGBA32, 2, false, true);
    ASSERT_TRUE(texture->GetRGLTexture());
    std::vector texels(8 * 8, kGreen);
    texels.resize(8 * 8 + 4 * 4, kBlue);
    ASSERT_NO_THROW(texture->LoadRawTextureDataAndApply(BytesOf(texels), false, true, MemoryTag::Default));
    ASSERT_TRUE(texture->textureGroup);
    EXPECT_EQ(texture->textureGroup->texture2DArray->GetMipmapCount(), 2);

    Material("a")->SetMainTexture(texture.Get());
    Add("a", {20, 20});
    EXPECT_THAT(ui.Screenshot("batch_gl_layer_debug_levels").GetPixel(20, 20), IsColor(kGreen));
    EXPECT_FALSE(ui.log.Has("BigBug"));
}

INSTANTIATE_TEST_SUITE_P(All, GlLayerForms, testing::Values("CBuffer", "Texture"),
                         [](const auto& info) { return info.param; });

/// Each road by which a texture joins an array: the host's copy, or the GL command layer's upload.
class ArrayBinds : public BatchStage, public testing::WithParamInterface<bool> {
protected:
    ArrayBinds() {
        if (GetParam()) page.emplace();
    }

    /// Not uploaded yet, so in no array. Its size gives it an array of its own.
    static Ref<RTexture2D> MakeBlank(int size) {
        return MakeRef<RTexture2D>(size, size, host::TextureFormat::RGBA32, 1, false, true);
    }
    static void Upload(RTexture2D& texture) {
        const std::vector pixels(texture.GetWidth() * texture.GetHeight(), kRed);
        texture.LoadRawTextureDataAndApply(BytesOf(pixels), false, true, MemoryTag::Default);
    }
    static Ref<RTexture2D> MakeSized(int size) {
        Ref<RTexture2D> texture = MakeBlank(size);
        Upload(*texture);
        return texture;
    }
    static const host::Texture* ArrayOf(const RTexture2D& texture) {
        return texture.textureGroup->texture2DArray->GetHostTexture();
    }

    std::optional<GlUploads> page;
};

TEST_P(ArrayBinds, AMaterialBindsTheArraysOfWhatItDrawsWithAfterEveryChangeOfThem) {
    Boot();
    const Ref<RTexture2D> others = MakeSized(4), shared = MakeSized(16), own = MakeSized(32), late = MakeBlank(64);
    Material("b")->SetMainTexture(others.Get());
    RGUIRenderer& model = Add("a", {20, 20});
    const RGUIRenderer& other = Add("b", {40, 20});
    model.EnsureUseClonedMaterial();
    StepFrames(1);
    RBatchMaterial& material = model.batchData.batchMaterial;
    const int pass = material.GetBatchForwardIndex(), arrayId = host::PropertyToId("rbatch_MainTex");
    const auto cmd = RBatchCommandBuffer::Create("Test");
    // Binding another material first keeps the model's binds from being skipped as the last ones.
    const RBatchMaterial* const turns[] = {&other.batchData.batchMaterial, &material};
    const auto bindBoth = [&] {
        cmd->Clear();
        for (const RBatchMaterial* each : turns) RBatchBindContext::BindMaterialBatchTextures(*cmd, *each, pass);
    };
    const auto bound = [&] {
        bindBoth();
        cmd->Execute();
        return host::ShaderGlobals::Get().GetTexture(arrayId);
    };
    // Each change below is made after the model's arrays were bound, and must be seen at the next bind.
    EXPECT_EQ(bound(), ArrayOf(*others)) << "the model binds no array of its own yet";
    material.material->SetMainTexture(shared.Get());
    RBatchTextures::UpdateSharedMaterialBatchTextures(material);
    EXPECT_EQ(bound(), ArrayOf(*shared)) << "the material's textures read again";
    material.SetTexture(RBatchCore::mainTexID, own.Get());
    EXPECT_EQ(bound(), ArrayOf(*own)) << "a texture of the renderer's own";
    material.SetTexture(RBatchCore::mainTexID, late.Get());
    EXPECT_EQ(bound(), ArrayOf(*others)) << "a texture in no array binds none";
    Upload(*late);
    EXPECT_EQ(bound(), ArrayOf(*late)) << "the texture handed to a group";
    late->Destroy();
    EXPECT_EQ(bound(), ArrayOf(*shared)) << "the renderer's own texture destroyed";

    // Draw passes named anew: the forward pass now runs a program that samples no array, for either material.
    const std::string_view depthOnly[] = {"DepthOnly"};
    ShaderMetas::TryCreateDrawPasss(material.shader->GetName(), depthOnly, std::array{pass});
    bindBoth();
    EXPECT_EQ(cmd->GetHostCmd()->GetCommandCount(), 0);
}

// A material's arrays for one pass are bound once a frame: a change to its textures later in the frame waits for the
// next one, which looks again.
TEST_P(ArrayBinds, AMaterialsArraysForAPassAreBoundOnceAFrame) {
    Boot();
    const Ref<RTexture2D> first = MakeSized(16), second = MakeSized(32);
    RGUIRenderer& model = Add("a", {20, 20});
    model.EnsureUseClonedMaterial();
    StepFrames(1);
    RBatchMaterial& material = model.batchData.batchMaterial;
    const int pass = material.GetBatchForwardIndex(), arrayId = host::PropertyToId("rbatch_MainTex");
    const auto cmd = RBatchCommandBuffer::Create("Test");
    const auto bound = [&] {
        cmd->Clear();
        RBatchBindContext::BindMaterialBatchTextures(*cmd, material, pass);
        cmd->Execute();
        return host::ShaderGlobals::Get().GetTexture(arrayId);
    };
    RBatchBindContext::OnMonitorRender();
    material.SetTexture(RBatchCore::mainTexID, first.Get());
    EXPECT_EQ(bound(), ArrayOf(*first));
    material.SetTexture(RBatchCore::mainTexID, second.Get());
    EXPECT_EQ(bound(), ArrayOf(*first)) << "the same material and pass again in the frame";
    RBatchBindContext::OnMonitorRender();
    EXPECT_EQ(bound(), ArrayOf(*second)) << "the next frame";
}

// Each texture slot binds only what differs from what it bound last. A bind that is skipped is seen here by a value
// put into the global behind the context's back, which then stays.
TEST_P(ArrayBinds, ATextureSlotBindsOnlyWhatDiffersFromItsLastBind) {
    Boot();
    RBatchBindContext::OnGameStop();
    const Ref<RTexture2D> first = MakeSized(16), second = MakeSized(16), large = MakeSized(32), loose = MakeBlank(64),
                          marker = MakeSized(8);
    ASSERT_EQ(ArrayOf(*first), ArrayOf(*second));
    ASSERT_NE(ArrayOf(*first), ArrayOf(*large));
    host::ShaderGlobals& globals = host::ShaderGlobals::Get();
    host::Texture* const behind = marker->textureGroup->texture2DArray->GetHostTexture();
    const auto cmd = RBatchCommandBuffer::Create("Test");
    using Bind = void (*)(RBatchCommandBuffer&, RTexture2D*);
    const auto bound = [&](Bind bind, RTexture2D* texture, int id) {
        globals.SetTexture(id, behind);
        cmd->Clear();
        bind(*cmd, texture);
        cmd->Execute();
        return globals.GetTexture(id);
    };
    const Bind lightmap = &RBatchBindContext::BindLightmap, shadowMask = &RBatchBindContext::BindShadowMask;

    // With buffers, lightmaps and shadow masks share one slot, that of the array they lie in.
    const int arrayId = RBatchCore::tex2DArray_LightmapNameID;
    EXPECT_EQ(bound(lightmap, first.Get(), arrayId), ArrayOf(*first));
    EXPECT_EQ(bound(lightmap, second.Get(), arrayId), behind) << "another slice of the same array";
    EXPECT_EQ(bound(shadowMask, first.Get(), arrayId), behind) << "a shadow mask in the array bound last";
    EXPECT_EQ(bound(shadowMask, large.Get(), arrayId), ArrayOf(*large));
    EXPECT_EQ(bound(lightmap, loose.Get(), arrayId), behind) << "a texture in no array binds nothing";
    EXPECT_EQ(bound(lightmap, nullptr, arrayId), behind);
    EXPECT_EQ(bound(lightmap, second.Get(), arrayId), ArrayOf(*first));

    // Without buffers each binds the texture itself, in a slot of its own.
    {
        const KeptValues keep(RBatchCore::batchBufferType);
        RBatchCore::batchBufferType = BatchBufferType::NoneBuffer;
        EXPECT_EQ(bound(lightmap, first.Get(), RBatchCore::lightmapID), first->GetHostTexture());
        EXPECT_EQ(bound(shadowMask, first.Get(), RBatchCore::shadowMaskID), first->GetHostTexture());
        EXPECT_EQ(bound(lightmap, first.Get(), RBatchCore::lightmapID), behind);
        EXPECT_EQ(bound(lightmap, nullptr, RBatchCore::lightmapID), behind);
        EXPECT_EQ(bound(lightmap, loose.Get(), RBatchCore::lightmapID), loose->GetHostTexture()) << "in no array";
    }

    // The reflection cube's slot counts binding none after a texture as a change.
    const auto cube = [](RBatchCommandBuffer& to, RTexture2D* texture) {
        RBatchBindContext::BindSpecCube0(to, texture);
    };
    EXPECT_EQ(bound(cube, first.Get(), RBatchCore::specCube0ID), first->GetHostTexture());
    EXPECT_EQ(bound(cube, first.Get(), RBatchCore::specCube0ID), behind);
    EXPECT_EQ(bound(cube, nullptr, RBatchCore::specCube0ID), nullptr);
    EXPECT_EQ(bound(cube, nullptr, RBatchCore::specCube0ID), behind);
}

INSTANTIATE_TEST_SUITE_P(Roads, ArrayBinds, testing::Bool(),
                         [](const auto& info) { return info.param ? "GlLayer" : "Host"; });

}  // namespace
}  // namespace skiff::test
