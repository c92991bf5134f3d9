#include "loading/init_config.h"

#include <brotli/encode.h>

#include "assets/raw_image_datas.h"
#include "core/game_engine_state.h"
#include "core/system_infos.h"
#include "fixture.h"
#include "host/base/log.h"
#include "loading/alias_atlas.h"
#include "loading/cache/shared_buffers.h"
#include "loading/database.h"
#include "loading/download/cdn_br.h"
#include "loading/download/update_url.h"
#include "loading/login_log.h"
#include "loading/manifest.h"
#include "loading/native_data/lzma_bundles.h"
#include "loading/native_data/native_data.h"
#include "loading/native_data/native_data_bundles.h"
#include "loading/string_pool.h"
#include "object/object_engine.h"
#include "render/batch/batch_settings.h"
#include "render/objects/mesh_lod_datas.h"
#include "scene/index/logic_datas.h"
#include "support/kept_values.h"
#include "support/section_table.h"

namespace skiff::test {
namespace {

using Manifest = WebGLAssetBundleManifest;

Bytes LayContainer(const Bytes& payload);

class InitConfig : public LoadingTest {
protected:
    /// With `byHand`, the container is laid out by the test.
    static bool Read(ByteSpan payload, bool byHand = false) {
        WebGLUpdateUrl::SetIsInitConfigRead(false);
        const Bytes container =
            byHand ? LayContainer(Bytes(payload.begin(), payload.end())) : pack::WriteContainer(payload);
        return WebGLInitCfgLzmaBundle::ReadLzma("lzmas/initcfg_brotli", "0", WebGLNativeData::Copy(container), "");
    }

    /// The texts get the ids 0, 1, 2 and so on.
    static pack::SectionTable WithStrings(std::initializer_list<std::string_view> texts) {
        pack::StringTable strings;
        for (const std::string_view text : texts) strings.Id(text);
        pack::SectionTable table;
        table.Add(0, strings.Write());
        return table;
    }
};

TEST_F(InitConfig, ReadsAFileOfAnotherToolAndEmptiesWhatItLacks) {
    AddNativeBundle("earlier", "record");
    Start();

    pack::SectionTable table =
        WithStrings({"", "big", "digest", "guid", "caf\xC3\xA9", "unbuilt", "other guid", "huge"});
    pack::ByteWriter manifest;
    manifest.Int(999);
    manifest.Int(1).Int(2).Int(2000000).Int(70000).Int(2).ShortString("needs").ShortString("these");
    manifest.Int(7).Int(2).Int(3 * 1024 * 1024).Int(1).Int(0);
    table.Add(1, manifest.View());
    table.Add(77, AsBytes("unknown"));
    table.Add(3, pack::ByteWriter().Int(2).Int(3).Int(1).Int(4).Int(6).Int(5).Int(4).View());
    ASSERT_TRUE(Read(table.Write()));
    EXPECT_TRUE(log.Has("headCount数量不对，4"));

    EXPECT_FALSE(Manifest::IsExists("earlier"));
    EXPECT_EQ(Manifest::TryGetInfo("big")->md5, "digest");
    EXPECT_EQ(Manifest::GetABAssetCount("big"), 70000 - 65536);
    EXPECT_EQ(WebGLSharedBuffers::GetBufferSize(WebGLSharedBuffers::BufferSizeType::AssetBundle), 2000000);

    EXPECT_EQ(StringPool::GetString(4, true), "caf??");
    EXPECT_EQ(StringPool::GetString(4, false), "caf??");
    StringPool::Update();
    EXPECT_EQ(StringPool::GetString(4, false), "caf\xC3\xA9");
    EXPECT_EQ(StringPool::GetString(7), "huge");
    EXPECT_EQ(StringPool::GetString(8), "");

    EXPECT_EQ(WebGLDatabase::GuidToPath(3, true)->abName, "big");
    EXPECT_TRUE(WebGLDatabase::GuidToPath(6));
    for (int repeat = 0; repeat < 2; ++repeat)
        for (const int guid : {0, 2, 6}) EXPECT_FALSE(WebGLDatabase::GuidToPath(guid, true));
    EXPECT_EQ(log.Count("GuidToPath 失败"), 2);
}

/// A container laid out byte by byte: its total size, the flag of a Brotli payload, the payload's size, then the
/// Brotli stream.
Bytes LayContainer(const Bytes& payload) {
    size_t size = BrotliEncoderMaxCompressedSize(payload.size());
    Bytes stream(size);
    EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                                      payload.size(), payload.data(), &size, stream.data()));
    stream.resize(size);
    const Bytes header = pack::ByteWriter().Int(12 + std::ssize(stream)).Int(1).Int(std::ssize(payload)).Take();
    Bytes container(header);
    container.insert(container.end(), stream.begin(), stream.end());
    return container;
}

/// The walk-grid table with one grid of 5 × 1 cells, {3 × 1, 2 × 0}, whose scene info is 22 bytes long, of which 18
/// are read; `infoCount` may claim more infos than there are.
Bytes WalkGrids(int infoCount = 1) {
    const Bytes infos =
        pack::ByteWriter().Short(infoCount).UShort(22).Int(1001).Int(0).Short(5).Short(1).Int(3).Short(0).Take();
    const Bytes masks = pack::ByteWriter().Int(1).Int(2).Int(3).Byte(1).Int(2).Byte(0).Take();
    return pack::ByteWriter()
        .Int(2)
        .Int(0)
        .Int(std::ssize(infos))
        .Int(std::ssize(infos))
        .Int(std::ssize(masks))
        .Raw(infos)
        .Raw(masks)
        .Take();
}

TEST_F(InitConfig, TakesTablesWhoseRecordsAreLongerThanTheirFieldsAndADamagedWalkGridTable) {
    Start();
    const KeptValues keep(SystemInfos::s_isAssetBundle);
    SystemInfos::s_isAssetBundle = true;
    RBatchPipelineSettings::Initialize(PipelineGroupType::AndroidWeb);
    // The string pool: a count, the strings' starts from the first start, their bytes.
    const Bytes strings = pack::ByteWriter().Int(2).Int(8).Int(8).Raw("harbour").Take();
    // 16 quality records of 57 bytes, the last one ending with its 54 bytes of fields; record i renders bloom at
    // 100 + i frames a second.
    pack::ByteWriter pipeline;
    pipeline.Int(16).Int(57);
    for (int i = 0; i < 16; ++i) {
        if (i > 0) pipeline.Raw(Bytes(3, 0xEE));
        pipeline.Int(0).Int(0).Int(100).Int(22).Int(8).Int(100 + i).Byte(0).Int(9).Int(7).Byte(0).Int(100).Int(100);
        pipeline.Int(100).Int(32).Int(32);
    }
    const Bytes settings = pipeline.Take();
    for (const int infoCount : {1, 2}) {
        log.Clear();
        ASSERT_TRUE(Read(LaySections({{0, strings}, {15, WalkGrids(infoCount)}, {30, settings}}), true)) << infoCount;
        EXPECT_EQ(StringPool::GetString(1), "harbour");
        uint8_t cells[6] = {9, 9, 9, 9, 9, 9};
        EXPECT_TRUE(RSceneLogicDatas::TryGetBlocks(1001, 5, 1, 3, cells)) << infoCount;
        EXPECT_THAT(cells, testing::ElementsAre(1, 1, 1, 0, 0, 9));
        // A claim of a second info costs nothing but its message.
        EXPECT_EQ(log.Has("[RSceneLogicDatas] ReadDataInBuffer, 数据已损坏"), infoCount == 2);
        ASSERT_NE(RBatchPipelineSettings::GetUseSetting(), nullptr);
        EXPECT_EQ(RBatchPipelineSettings::GetUseSetting()->bloomFrameRate, 100);
        RBatchPipelineSettings::SetQualityLevel(3);
        EXPECT_EQ(RBatchPipelineSettings::GetUseSetting()->bloomFrameRate, 103);
    }
}

/// The native-data bundle directory laid out byte by byte as the format describes it, apart from the packer: a bundle
/// of two textures, one of a single skeleton, and one of no assets.
TEST_F(InitConfig, ReadsAHandLaidNativeBundleDirectory) {
    Start();
    const Bytes strings = LayStrings({"", "art/tiles", "d1", "grass", "sand", "uis/gull", "d2", "gull", "meshes"});
    pack::ByteWriter directory;
    directory.Int(3);
    directory.Int(2).Int(1).Int(2).Int(300).Short(2).Int(3).Int(0).Int(4).Int(120);
    directory.Int(6).Int(5).Int(6).Int(50).Short(1).Int(7).Int(11);
    directory.Int(1).Int(8).Int(2).Int(0).Short(0);
    ASSERT_TRUE(Read(LaySections({{0, strings}, {17, directory.Take()}}), true));
    EXPECT_FALSE(log.Has("NativeDataBundles"));

    using Type = NativeDataBundles::AssetType;
    const auto record = [](std::string_view bundle, std::string_view asset) {
        NativeDataBundles::Record found;
        const bool isFound = NativeDataBundles::TryGetAssetBufferOffset(bundle, asset, found);
        return std::pair(found.assetType, isFound ? found.offset : -1);
    };
    EXPECT_EQ(record("art/tiles", "sand"), std::pair(Type::Texture, 120));
    EXPECT_EQ(record("art/tiles", "grass"), std::pair(Type::Texture, 0));
    EXPECT_EQ(record("uis/gull", "gull"), std::pair(Type::SkeletonData, 11));
    EXPECT_EQ(record("meshes", "gull"), std::pair(Type::Mesh, -1));
    std::vector<std::string> assets;
    NativeDataBundles::GetAllAssetsName("art/tiles", assets);
    EXPECT_THAT(assets, testing::ElementsAre("grass", "sand"));
    EXPECT_TRUE(Manifest::IsNativeData("uis/gull") && Manifest::IsNativeData("meshes"));
    EXPECT_EQ(Manifest::TryGetABSize("art/tiles"), 300);
    EXPECT_EQ(Manifest::TryGetInfo("uis/gull")->md5, "d2");
    EXPECT_EQ(Manifest::GetABAssetCount("art/tiles"), 2);
}

/// The download tables laid out byte by byte as the format describes them, apart from the packer: the CDN's Brotli
/// copies, the full-screen raw images and the mesh level-of-detail table.
TEST_F(InitConfig, ReadsHandLaidDownloadTables) {
    Start();
    const Bytes strings = LayStrings({"", "rguis/main", "b7", "uis/bg", "guid", "rguis/big_bag", "c3"});
    const Bytes brotli = pack::ByteWriter().Int(2).Int(1).Int(2).Int(300).Int(900).Int(5).Int(6).Int(40).Int(90).Take();
    const Bytes rawImages = pack::ByteWriter().Int(2).Int(3).Int(0).Take();
    const Bytes meshLods = pack::ByteWriter().Int(3).Int(4).Int(0).Int(-1).Take();
    ASSERT_TRUE(Read(LaySections({{0, strings}, {19, brotli}, {22, rawImages}, {29, meshLods}}), true));

    WebGLCdnBr::SetIsUseCdnBr(true);
    const std::optional<WebGLCdnBr::Variant> variant = WebGLCdnBr::TryGetCdnBrUrl("rguis/main_a1.txt");
    // Only the last "_" comes before the digest.
    const std::optional<WebGLCdnBr::Variant> underscored =
        WebGLCdnBr::TryGetCdnBrUrl(WebGLUpdateUrl::GetUpdateUrl() + "/rguis/big_bag_a1.txt");
    for (const std::string_view url : {"rguis/main_a1.bytes", "rguis/other_a1.txt", "rguis/main_a1.txt?v=3"})
        EXPECT_FALSE(WebGLCdnBr::TryGetCdnBrUrl(url)) << url;
    WebGLCdnBr::SetIsUseCdnBr(false);
    ASSERT_TRUE(variant);
    EXPECT_EQ(std::pair(variant->url, variant->size), std::pair(std::string("rguis/main_b7.br"), 300));
    ASSERT_TRUE(underscored);
    EXPECT_EQ(underscored->url, WebGLUpdateUrl::GetUpdateUrl() + "/rguis/big_bag_c3.br");
    EXPECT_TRUE(RawImageDatas::IsFullScreenRawImage("uis/bg"));
    EXPECT_FALSE(RawImageDatas::IsFullScreenRawImage("rguis/main"));
    EXPECT_TRUE(RMeshLodDatas::IsExistMesh(0));
    EXPECT_FALSE(RMeshLodDatas::IsExistMesh(1) || RMeshLodDatas::IsExistMesh(2) || RMeshLodDatas::IsExistMesh(3))
        << "ids below 1 name no mesh";
}

// A compressed copy that was asked for by a URL not below an update URL is decompressed when it comes: passed on as it
// is, it would be read as plain data.
TEST_F(InitConfig, ACompressedCopyIsDecompressedWhenItComesWhateverItsUrl) {
    Start();
    const Bytes payload(900, 'x');
    Bytes stream = LayContainer(payload);
    stream.erase(stream.begin(), stream.begin() + 12);
    const Bytes strings = LayStrings({"", "rguis/main", "b7"});
    const Bytes brotli = pack::ByteWriter().Int(1).Int(1).Int(2).Int(std::ssize(stream)).Int(900).Take();
    ASSERT_TRUE(Read(LaySections({{0, strings}, {19, brotli}}), true));

    WebGLCdnBr::SetIsUseCdnBr(true);
    ASSERT_TRUE(WebGLCdnBr::TryGetCdnBrUrl("rguis/main_a1.txt"));
    WebGLNativeData data = WebGLNativeData::Copy(stream);
    EXPECT_TRUE(WebGLCdnBr::DecompressNativeData("rguis/main_a1.txt", data));
    WebGLCdnBr::SetIsUseCdnBr(false);
    EXPECT_EQ(AsText(data.GetNativeArray()), AsText(payload));
    EXPECT_FALSE(log.Has("BigBug"));
}

/// The two container tables laid out byte by byte as the format describes them, apart from the packer: the first
/// reads entries until its section ends, whatever its count says; the second reads exactly its count.
TEST_F(InitConfig, ReadsHandLaidContainerTables) {
    Start();
    const auto entry = [](pack::ByteWriter& out, std::string_view name, std::string_view md5, int size,
                          std::initializer_list<std::string_view> members) {
        out.ShortString(name).ShortString(md5).Int(size).Int(static_cast<int>(members.size()));
        for (const std::string_view member : members) out.ShortString(member);
    };
    pack::ByteWriter containers;
    containers.Int(1);
    entry(containers, "lzmas/sea", "m1", 900, {"ships", "gulls"});
    entry(containers, "lzmas/land", "m2", 0, {});
    pack::ByteWriter lods;
    lods.Int(1);
    entry(lods, "lzmas/ui_lod", "m3", 70, {"uis/lod"});
    lods.Raw(Bytes(5, 0xEE));
    ASSERT_TRUE(Read(LaySections({{0, LayStrings({""})}, {2, containers.Take()}, {10, lods.Take()}}), true));

    const LzmaItem* sea = WebGLLzmaBundles::Find("lzmas/sea");
    ASSERT_TRUE(sea);
    EXPECT_EQ(std::tuple(sea->md5, sea->size, sea->valid), std::tuple("m1", 900, true));
    EXPECT_THAT(sea->abNameList, testing::ElementsAre("ships", "gulls"));
    ASSERT_TRUE(WebGLLzmaBundles::Find("lzmas/land")) << "the count is only a capacity";
    EXPECT_FALSE(WebGLLzmaBundles::Find("lzmas/land")->valid) << "a size of 0";
    ASSERT_TRUE(WebGLLzmaBundles::Find("lzmas/ui_lod"));
    EXPECT_THAT(WebGLLzmaBundles::Find("lzmas/ui_lod")->abNameList, testing::ElementsAre("uis/lod"));
}

TEST_F(InitConfig, ADamagedFileFailsIsDeletedAndDoesNotCountAsRead) {
    AddBundle("listed");
    content.Pack();
    Bytes damaged = ReadPublished("lzmas/initcfg_brotli_" + content.GetAssetVersion());
    std::fill(damaged.begin() + 12, damaged.end(), 0xFF);
    const std::string cached = CachePathOf("lzmas/initcfg_brotli_" + content.GetAssetVersion());
    host::WriteFile(cached, damaged);
    // The tables of an earlier game in the process hold theirs.
    const int arraysBefore = NativeMems::totalCount;

    Connect();
    EXPECT_FALSE(LoadInitConfig());
    EXPECT_FALSE(host::FileExists(cached));
    EXPECT_EQ(NativeMems::totalCount, arraysBefore);

    Restart();
    EXPECT_TRUE(Manifest::IsExists("listed"));
}

TEST_F(InitConfig, KeepsItsTablesAcrossARestartUntilTheVersionChanges) {
    AddBundle("old");
    Start();
    const int luaId = StringPool::LuaStringToId("from a script");
    Restart();
    EXPECT_FALSE(WebGLUpdateUrl::IsAssetVersionChange());
    EXPECT_EQ(StringPool::IdToLuaString(luaId), "from a script");
    EXPECT_EQ(GetText("old"), "old");

    AddBundle("new");
    content.Pack();
    Restart();
    EXPECT_EQ(GetText("new"), "new");
    EXPECT_EQ(StringPool::IdToLuaString(luaId), "");
}

TEST_F(InitConfig, AFileThatCountsNoSectionsLogsItsCountAndReadsNone) {
    Start();
    for (const int headCount : {0, -1}) {
        Bytes payload = LaySections({{0, LayStrings({"", "other"})},
                                     {1, pack::ByteWriter().Int(1).Int(1).Int(1).Int(10).Int(1).Int(0).Take()}});
        std::memcpy(payload.data(), &headCount, sizeof headCount);
        ASSERT_TRUE(Read(payload, true)) << headCount;
        EXPECT_TRUE(log.Has(Format("headCount数量不对，{0}", headCount))) << headCount;
        EXPECT_NE(StringPool::GetString(1), "other") << headCount;
        EXPECT_FALSE(Manifest::IsExists("other")) << headCount;
    }
}

/// A damaged section is harmless where it is not read: the unused texture type always, the UI index while the object
/// engine is closed.
TEST_F(InitConfig, SkipsTheTextureSectionAlwaysAndTheUiIndexWhileTheObjectEngineIsClosed) {
    Start();
    const Bytes damaged(16, 0xEE);
    for (const bool isOpen : {false, true}) {
        const KeptValues keep(RGUIEngine::isOpen);
        RGUIEngine::isOpen = isOpen;
        const Bytes onlyTextures = LaySections({{16, damaged}, {0, LayStrings({"", "read"})}});
        ASSERT_TRUE(Read(onlyTextures, true)) << isOpen;
        EXPECT_EQ(StringPool::GetString(1), "read") << isOpen;
        EXPECT_EQ(StringPool::GetString(-1), "") << isOpen;
        EXPECT_EQ(Read(LaySections({{16, damaged}, {13, damaged}}), true), !isOpen) << isOpen;
    }
}

/// Each read of the string pool starts the ring again; it then hands out slot after slot and wraps to the first.
TEST_F(InitConfig, TheScriptsRingOfStringsWrapsAfterItsLastSlot) {
    Start();
    ASSERT_TRUE(Read(LaySections({{0, LayStrings({"", "a"})}}), true));
    for (int slot = 0; slot < StringPool::maxLuaStrCount; ++slot)
        ASSERT_EQ(StringPool::LuaStringToId("s" + std::to_string(slot)), slot);
    EXPECT_EQ(StringPool::LuaStringToId("again"), 0);
    EXPECT_EQ(StringPool::IdToLuaString(0), "again");
    EXPECT_EQ(StringPool::IdToLuaString(1), "s1");
    EXPECT_EQ(StringPool::IdToLuaString(StringPool::maxLuaStrCount - 1), "s1999");
    EXPECT_EQ(StringPool::LuaStringToId("next"), 1);
    for (const int outside : {-1, StringPool::maxLuaStrCount}) EXPECT_EQ(StringPool::IdToLuaString(outside), "");

    ASSERT_TRUE(Read(LaySections({{0, LayStrings({"", "b"})}}), true));
    EXPECT_EQ(StringPool::IdToLuaString(0), "");
    EXPECT_EQ(StringPool::LuaStringToId("first"), 0);
}

/// On a device of little memory the decoded strings are dropped twenty a frame, from the first id on and round again,
/// and each is decoded anew when it is next asked for.
TEST_F(InitConfig, TheCleanUpDropsTwentyDecodedStringsAFrame) {
    Start();
    WebGLMemory::memoryCapacity = MemoryCapacity::Low;
    constexpr int kCafe = 22;
    pack::StringTable strings;
    for (int id = 0; id < 25; ++id)
        ASSERT_EQ(strings.Id(id == 0 ? "" : id == kCafe ? "caf\xC3\xA9" : Format("s{0}", id)), id);
    pack::SectionTable table;
    table.Add(0, strings.Write());
    ASSERT_TRUE(Read(table.Write()));

    const auto decodedNow = [] { return std::string(StringPool::GetString(kCafe, false)); };
    EXPECT_EQ(StringPool::GetString(kCafe, true), "caf??");
    StringPool::Update();
    EXPECT_EQ(decodedNow(), "caf??") << "the first frame drops ids 0 to 19";
    StringPool::Update();
    EXPECT_EQ(decodedNow(), "caf\xC3\xA9") << "the second drops the rest";
    EXPECT_EQ(StringPool::GetString(kCafe, true), "caf\xC3\xA9");
    StringPool::Update();
    StringPool::Update();
    EXPECT_EQ(StringPool::GetString(kCafe, true), "caf??") << "the third starts again at 0, the fourth reaches it";
}

TEST_F(InitConfig, NoDamagedWordInItsOwnSectionsCrashesTheReader) {
    pack::SectionTable table = WithStrings({"", "a", "b"});
    using Writer = pack::ByteWriter;
    table.Add(1, Writer().Int(1).Int(1).Int(2).Int(9).Int(1).Int(1).ShortString("b").View());
    table.Add(2, Writer().Int(1).ShortString("c").ShortString("0").Int(9).Int(1).ShortString("a").View());
    table.Add(3, Writer().Int(1).Int(1).Int(1).Int(2).View());
    table.Add(4, Writer().Int(0).Int(1).Int(1).Byte(0).Int(1).View());
    table.Add(7, Writer().Int(1).Int(1).Int(1).Int(1).Int(2).View());
    table.Add(8, Writer().Int(0).Int(1).Int(1).Int(2).Int(0).Int(0).View());
    table.Add(17, Writer().Int(1).Int(1).Int(2).Int(2).Int(9).Short(1).Int(1).Int(0).View());
    table.Add(19, Writer().Int(1).Int(1).Int(2).Int(9).Int(9).View());
    table.Add(21, Writer().Int(1).Byte(0).ShortString("a").ShortString("0").Int(9).View());
    const Bytes payload = table.Write();
    isUseLanguage = true;
    Connect();
    ASSERT_TRUE(Read(payload));

    Log::SetEnabled(false);
    int refused = 0;
    for (std::size_t at = 0; at + sizeof(int) <= payload.size(); ++at) {
        for (const int value : {-1, 0x7FFFFFF0}) {
            Bytes damaged = payload;
            std::memcpy(&damaged[at], &value, sizeof value);
            if (Read(damaged)) {
                for (int id = 0; id < StringPool::GetCount(); ++id) Manifest::TryGetInfo(StringPool::GetString(id));
            } else {
                ++refused;
                EXPECT_FALSE(Manifest::IsExists("a"));
            }
        }
    }
    EXPECT_GT(refused, 100);
}

TEST_F(InitConfig, AliasAtlasesFollowTheStageOfTheGame) {
    content.Write("game.json", R"({"aliasAtlases": {
        "Login": {"bundle": "login", "sprites": {"uis/view/mainui/images_atlas/gem": "gem_l"}},
        "Xinshou0": {"bundle": "newbie", "sprites": {"uis/view/mainui/images_atlas/gem": "gem_n"}},
        "MainUI": {"bundle": "main", "sprites": {"uis/view/mainui/images_atlas/gem": "gem_m"}},
        "MainUITask": {"bundle": "task", "sprites": {"uis/view/mainui/images_atlas/gem": "gem_t"}},
        "ItemIcon": {"bundle": "items", "sprites": {"uis/icons/item_1/gem": "gem_i", "elsewhere/gem": "gem_e",
            "uis/imagesv6/a/gem": "gem_wrong"}},
        "Common": {"bundle": "common", "sprites": {"uis/imagesv6/a/gem": "gem_c", "uis/icons/item_2/gem": "gem_wrong"}}}})");
    SystemInfos::s_DebugMode = true;
    Start();

    struct Case {
        int loginStep;
        int roleLevel;
        std::string_view bundle;
        AliasAtlasType type;
        bool areAtlasesLoaded;
        std::string_view expected;
    };
    constexpr std::string_view kMain = WebGLAliasAtlas::atlasABName_MainUI;
    for (const Case& test :
         std::initializer_list<Case>{{1, -1, kMain, AliasAtlasType::None, false, "gem_l"},
                                     {2, -1, kMain, AliasAtlasType::None, false, "gem_m"},
                                     {3, 10, kMain, AliasAtlasType::None, false, "gem_n"},
                                     {3, 10, kMain, AliasAtlasType::None, true, "gem_m"},
                                     {3, 10, kMain, AliasAtlasType::MainUITask, true, "gem_t"},
                                     {4, 11, kMain, AliasAtlasType::MainUITask, false, "gem_t"},
                                     {4, 11, "uis/icons/item_1", AliasAtlasType::None, false, "gem_i"},
                                     {4, 11, "uis/icons/item_2", AliasAtlasType::None, false, ""},
                                     {1, -1, "uis/imagesv6/a", AliasAtlasType::None, false, "gem_c"},
                                     {4, 11, "uis/imagesv6/a", AliasAtlasType::None, false, "gem_c"},
                                     {4, 11, "elsewhere", AliasAtlasType::None, false, ""}}) {
        gameEngineState.loginStepAction = static_cast<GameEngineState::LoginStepAction>(test.loginStep);
        gameEngineState.roleLevel = test.roleLevel;
        WebGLAliasAtlas::SetIsAtlasLoadedAction(
            [isLoaded = test.areAtlasesLoaded](std::string_view) { return isLoaded; });
        const auto alias = WebGLAliasAtlas::TryGetAliasName(test.bundle, "gem", test.type);
        EXPECT_EQ(alias ? alias->assetName : "", test.expected) << test.loginStep << " " << test.roleLevel;
    }
    {
        // Loose files carry the sprites where they were made: no rule applies.
        const KeptValues keep(SystemInfos::s_isAssetBundle);
        SystemInfos::s_isAssetBundle = false;
        EXPECT_FALSE(WebGLAliasAtlas::TryGetAliasName("uis/imagesv6/a", "gem", AliasAtlasType::None));
        EXPECT_FALSE(WebGLAliasAtlas::TryGetAliasName(kMain, "gem", AliasAtlasType::MainUITask));
    }

    WebGLAliasAtlas::TryCheckAliasAtlasWarm("items", "gem_i", AliasAtlasType::None);
    WebGLAliasAtlas::TryCheckAliasAtlasWarm("items", "gem_i", AliasAtlasType::MainUI);
    EXPECT_EQ(log.Count("[WebGLAliasAtlas]"), 1);
    EXPECT_TRUE(log.Has("资源漏收集影响DC:  MainUI uis/icons/item_1 gem"));

    // Which stage of the game a sprite from its own atlas was used in decides the message, or that there is none.
    struct Check {
        int loginStep;
        int roleLevel;
        std::string_view bundle;
        AliasAtlasType type;
        std::string_view expected;
    };
    using Atlas = WebGLAliasAtlas;
    for (const Check& test : std::initializer_list<Check>{
             {1, -1, "uis/bag", AliasAtlasType::None,
              "必须收集处理，将影响启动速度！！原因: 在点击开始游戏前使用未收集的登陆资源, !! Login uis/bag s"},
             {1, -1, Atlas::aliasAtlasAbName_Login, AliasAtlasType::None, ""},
             {3, 3, "uis/bag", AliasAtlasType::None,
              "在新手期使用了未收集的新手资源, 必须收集处理: Xinshou0 uis/bag s"},
             {3, 3, Atlas::aName_SceneLoading, AliasAtlasType::None, ""},
             {4, 3, "uis/bag", AliasAtlasType::MainUI, ""},
             {4, 4, "uis/bag", AliasAtlasType::MainUITask, "资源漏收集影响DC:  MainUITask uis/bag s"},
             {4, 4, Atlas::aliasAtlasAbName_MainUITask, AliasAtlasType::MainUITask, ""},
             {4, 4, kMain, AliasAtlasType::None, "资源漏收集影响DC:  MainUI uis/view/mainui/images_atlas s"},
             {4, 4, Atlas::aliasAtlasAbName_Xinshou0, AliasAtlasType::MainUI, ""},
             {4, 4, "uis/bag", AliasAtlasType::None, ""}}) {
        gameEngineState.loginStepAction = static_cast<GameEngineState::LoginStepAction>(test.loginStep);
        gameEngineState.roleLevel = test.roleLevel;
        log.Clear();
        WebGLAliasAtlas::TryCheckAliasAtlasWarm(test.bundle, "s", test.type);
        const std::string where = Format("{0} {1} {2}", test.loginStep, test.roleLevel, test.bundle);
        EXPECT_EQ(log.Count("[WebGLAliasAtlas]"), test.expected.empty() ? 0 : 1) << where;
        if (!test.expected.empty()) {
            EXPECT_TRUE(log.Has(test.expected)) << where;
        }
    }
}

/// Alias atlases laid out byte by byte as the format describes them, apart from the packer: entries until the section
/// ends, one of no sprites, and a repeated alias name that is refused.
TEST_F(InitConfig, ReadsHandLaidAliasAtlases) {
    Start();
    const KeptValues keep(SystemInfos::s_isAssetBundle, gameEngineState.loginStepAction);
    SystemInfos::s_isAssetBundle = true;
    const Bytes strings =
        LayStrings({"", "Login", "uis/login_atlas", "uis/a/gem", "gem_l", "uis/a/coin", "coin_l", "Common", "other"});
    pack::ByteWriter atlases;
    atlases.Int(1).Int(2).Int(2).Int(3).Int(4).Int(5).Int(6);
    atlases.Int(7).Int(8).Int(0);
    atlases.Int(1).Int(8).Int(1).Int(3).Int(6);
    ASSERT_TRUE(Read(LaySections({{0, strings}, {7, atlases.Take()}}), true));
    EXPECT_TRUE(log.Has("[WebGLAliasAtlas] ReadDataInBuffer：BigBug, aliasName重复 Login, other, 1"));

    gameEngineState.loginStepAction = GameEngineState::LoginStepAction::LoginStep_OpenLoginView;
    for (const auto& [sprite, expected] : {std::pair("gem", "gem_l"), {"coin", "coin_l"}}) {
        const auto alias = WebGLAliasAtlas::TryGetAliasName("uis/a", sprite, AliasAtlasType::None);
        ASSERT_TRUE(alias) << sprite;
        EXPECT_EQ(std::pair(alias->abName, alias->assetName),
                  std::pair(std::string_view("uis/login_atlas"), std::string_view(expected)));
    }
    gameEngineState.loginStepAction = GameEngineState::LoginStepAction::LoginStep_EnterGameScene;
    EXPECT_FALSE(WebGLAliasAtlas::TryGetAliasName("uis/imagesv6/a", "gem", AliasAtlasType::None));
    // Each (bundle, sprite) key is formatted once; a key that no rule looks up is not formatted at all.
    gameEngineState.roleLevel = WebGLAliasAtlas::aliasAtlasName_Xinshou0_MaxLevel + 1;
    EXPECT_FALSE(WebGLAliasAtlas::TryGetAliasName("uis/a", "gem", AliasAtlasType::MainUI));
    EXPECT_FALSE(WebGLAliasAtlas::TryGetAliasName("uis/b", "gem", AliasAtlasType::None));
    EXPECT_EQ(WebGLAliasAtlas::GetAtlasKeyCount(), 3);
    ASSERT_TRUE(Read(LaySections({{0, strings}, {7, pack::ByteWriter().Int(1).Int(2).Int(0).Take()}}), true));
    EXPECT_EQ(WebGLAliasAtlas::GetAtlasKeyCount(), 0);
    // The role and the login step are the process's; the next test starts before any role.
    gameEngineState = {};
}

/// The native-data bundle directory laid out field by field: a bundle of three records that names one of them twice,
/// a bundle of one record, and one that repeats two names in turn.
TEST_F(InitConfig, ReadsAHandLaidNativeDataDirectory) {
    Start();
    const Bytes strings =
        LayStrings({"", "textures/dup", "digest", "first", "second", "meshes/one", "only", "textures/two"});
    pack::ByteWriter directory;
    directory.Int(3);
    directory.Int(2).Int(1).Int(2).Int(30).Short(3).Int(3).Int(0).Int(4).Int(10).Int(3).Int(20);
    directory.Int(1).Int(5).Int(2).Int(5).Short(1).Int(6).Int(7);
    directory.Int(2).Int(7).Int(2).Int(5).Short(5);
    for (const int name : {4, 3, 4, 3, 4}) directory.Int(name).Int(0);
    ASSERT_TRUE(Read(LaySections({{0, strings}, {17, directory.Take()}}), true));

    constexpr std::string_view kRepeated =
        "[NativeDataBundles]ReadDataInBuffer, 相同名字的资源在一个ab包里，将导致加载错误，请处理：";
    EXPECT_EQ(log.Count(Format("{0}textures/dup, first", kRepeated)), 1);
    std::vector<std::string> repeats;
    for (const std::string& line : log.GetLines())
        if (const auto at = line.find(Format("{0}textures/two, ", kRepeated)); at != std::string::npos)
            repeats.push_back(line.substr(line.rfind(' ') + 1));
    EXPECT_THAT(repeats, ::testing::ElementsAre("second", "first", "second")) << "each repetition where it comes";
    const auto recordOf = [](std::string_view bundle, std::string_view asset) {
        NativeDataBundles::Record record;
        const bool isFound = NativeDataBundles::TryGetAssetBufferOffset(bundle, asset, record);
        return std::pair(record.assetType, isFound ? record.offset : -1);
    };
    using Type = NativeDataBundles::AssetType;
    EXPECT_EQ(recordOf("textures/dup", "first"), std::pair(Type::Texture, 0));
    EXPECT_EQ(recordOf("textures/dup", "second"), std::pair(Type::Texture, 10));
    EXPECT_EQ(recordOf("meshes/one", "only"), std::pair(Type::Mesh, 7));
    // A miss in a known bundle still tells its kind.
    EXPECT_EQ(recordOf("meshes/one", "first"), std::pair(Type::Mesh, -1));
    EXPECT_EQ(recordOf("textures/dup", "none"), std::pair(Type::Texture, -1));
    std::vector<std::string> names;
    NativeDataBundles::GetAllAssetsName("textures/dup", names);
    EXPECT_THAT(names, ::testing::ElementsAre("first", "second", "first"));
    EXPECT_EQ(Manifest::TryGetInfo("textures/dup")->md5, "digest");
    EXPECT_EQ(Manifest::GetABAssetCount("textures/dup"), 3);
    EXPECT_EQ(Manifest::TryGetInfo("meshes/one")->size, 5);

    // A language's record: a bundle of one takes it whatever the name, another bundle under the name given.
    NativeDataBundles::TryChangeAssetBufferOffsetForLang("meshes/one", "another", 40);
    NativeDataBundles::TryChangeAssetBufferOffsetForLang("textures/dup", "third", 50);
    NativeDataBundles::TryChangeAssetBufferOffsetForLang("unknown", "only", 60);
    EXPECT_EQ(recordOf("meshes/one", "only"), std::pair(Type::Mesh, 40));
    EXPECT_EQ(recordOf("meshes/one", "another"), std::pair(Type::Mesh, -1));
    EXPECT_EQ(recordOf("textures/dup", "third"), std::pair(Type::Texture, 50));
    EXPECT_EQ(recordOf("unknown", "only"), std::pair(Type::Unknown, -1));
}

/// A container whose header claims one byte more than arrived is refused before anything is read.
TEST_F(InitConfig, AContainerOfAnotherSizeThanItsHeaderSaysReadsNothing) {
    AddBundle("kept");
    Start();
    const Bytes payload = LaySections({{0, LayStrings({"", "other", "0"})},
                                       {1, pack::ByteWriter().Int(1).Int(1).Int(2).Int(10).Int(1).Int(0).Take()}});
    Bytes container = LayContainer(payload);
    container.pop_back();
    WebGLUpdateUrl::SetIsInitConfigRead(false);
    EXPECT_FALSE(WebGLInitCfgLzmaBundle::ReadLzma("lzmas/initcfg_brotli", "0", WebGLNativeData::Copy(container), ""));
    EXPECT_TRUE(log.Has(Format("ReadLzma Fail, 大小不一致， {0}, {1}", container.size(), container.size() + 1)));
    EXPECT_TRUE(Manifest::IsExists("kept"));
    EXPECT_FALSE(Manifest::IsExists("other"));

    ASSERT_TRUE(Read(payload, true));
    EXPECT_TRUE(Manifest::IsExists("other"));
}

/// A host that keeps unpacked files is handed the payload once it is decoded, and on a later start its copy replaces
/// the decode. A copy that comes back shorter than the host said it was is not read: the download is decoded instead.
TEST_F(InitConfig, TheHostsUnpackedCopyStandsInForTheDecode) {
    const KeptValues keep(WebGLLoginLog::isOpenLog);
    WebGLLoginLog::Open();
    CachingHost cachingHost;
    WebGLLoadUtility::SetWebGlLoadInterface(&cachingHost);
    const std::string key = "lzmas/initcfg_brotli_0";
    const auto read = [&](const Bytes& container, std::string_view filePath) {
        WebGLUpdateUrl::SetIsInitConfigRead(false);
        return WebGLInitCfgLzmaBundle::ReadLzma("lzmas/initcfg_brotli", "0", WebGLNativeData::Copy(container),
                                                filePath);
    };
    const auto usedCache = [](bool isUsed) {
        return std::ranges::count_if(WebGLLoginLog::GetItems(), [&](const WebGLLoginLog::LogItem& item) {
            return item.log.ends_with(Format("useDecompressCache:{0}", isUsed));
        });
    };

    const Bytes payload = LaySections({{0, LayStrings({"", "decoded"})}});
    Bytes container = LayContainer(payload);
    ASSERT_TRUE(read(container, key));
    EXPECT_EQ(cachingHost.files.at(key), payload);
    EXPECT_EQ(usedCache(false), 1);

    // The download is now damaged past its header, so only the host's copy can give the string.
    std::fill(container.begin() + 12, container.end(), 0xFF);
    ASSERT_TRUE(read(container, key));
    EXPECT_EQ(StringPool::GetString(1, false), "decoded");
    EXPECT_EQ(usedCache(true), 1);

    const Bytes other = LaySections({{0, LayStrings({"", "downloaded"})}});
    const Bytes copy = LaySections({{0, LayStrings({"", "DOWNLOADED"})}});
    cachingHost.files[key] = copy;
    cachingHost.files["short"] = Bytes(copy.begin(), copy.end() - 1);
    ASSERT_TRUE(read(LayContainer(other), "short"));
    EXPECT_EQ(StringPool::GetString(1, false), "downloaded");
    EXPECT_EQ(usedCache(false), 2);
}

/// In debug builds a repeated bundle name is reported and the first entry kept; a native-data bundle of the same name
/// answers before the plain one.
TEST_F(InitConfig, TheManifestKeepsTheFirstOfARepeatedNameAndAsksNativeDataFirst) {
    Start();
    const KeptValues keep(SystemInfos::s_DebugMode);
    SystemInfos::s_DebugMode = true;
    pack::ByteWriter manifest;
    manifest.Int(2);
    manifest.Int(1).Int(2).Int(100).Int(3).Int(1).ShortString("dependency");
    manifest.Int(1).Int(3).Int(200).Int(4).Int(0);
    ASSERT_TRUE(Read(
        LaySections({{0, LayStrings({"", "twice", "first", "second", "native md5"})}, {1, manifest.Take()}}), true));
    EXPECT_EQ(log.Count("[WebGLAssetBundleManifest]重复的AssetBundle名字,请检查打包日志 : twice, 3"), 1);
    EXPECT_EQ(Manifest::TryGetInfo("twice")->md5, "first");
    EXPECT_EQ(Manifest::TryGetABSize("twice"), 100);

    Manifest::AddNativeData("twice", 4, 300, 5);
    const std::optional<Manifest::Info> info = Manifest::TryGetInfo("twice");
    EXPECT_EQ(std::tuple(info->md5, info->size, info->isNativeData), std::tuple("native md5", 300, true));
    EXPECT_EQ(Manifest::GetABAssetCount("twice"), 5);
    EXPECT_EQ(Manifest::TryGetABSize("twice"), 300);
}

}  // namespace
}  // namespace skiff::test
