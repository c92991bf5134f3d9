#include <gmock/gmock.h>

#include "core/logs.h"
#include "core/streams/mem_stream.h"
#include "core/system_infos.h"
#include "host/gfx/property_id.h"
#include "loading/string_pool.h"
#include "pack/byte_writer.h"
#include "render/batch/batch_settings.h"
#include "render/batch/shaders.h"
#include "render/objects/material_object.h"
#include "render/objects/shader_object.h"
#include "render/pipeline/pipeline_asset.h"
#include "render/pipeline/pipeline_context.h"
#include "support/kept_values.h"
#include "support/log_capture.h"
#include "support/own_process.h"
#include "support/section_table.h"

namespace skiff {
namespace {

constexpr int kPipelineFields = 54;

/// Reads `bytes` as a section that starts a few bytes into the stream and ends it.
template <class Read>
void ReadSection(const Bytes& bytes, Read read) {
    Bytes buffer(5, 0x55);
    buffer.insert(buffer.end(), bytes.begin(), bytes.end());
    MemStream stream(buffer);
    read(stream, 5, static_cast<int>(bytes.size()));
}

/// 16 pipeline records laid out byte by byte as the format describes them, `extra` bytes longer than their fields;
/// the last ends with its fields unless `padLast`. Record i's bloom frame rate is 100 + i.
Bytes PipelineSection(int extra, bool padLast) {
    pack::ByteWriter out;
    out.Int(16).Int(kPipelineFields + extra);
    for (int i = 0; i < 16; ++i) {
        out.Int(1).Int(2).Int(50).Int(4).Int(6).Int(100 + i).Byte(1).Int(2).Int(4).Byte(0).Int(90).Int(80).Int(70);
        out.Int(16).Int(24);
        if (i < 15 || padLast) out.Raw(Bytes(extra, 0xEE));
    }
    return out.Take();
}

TEST(BatchPipelineSettings, ReadHandLaidRecordsOfAnyRecordSize) {
    const test::KeptValues keep(SystemInfos::s_isAssetBundle);
    SystemInfos::s_isAssetBundle = true;
    RBatchPipelineSettings::Initialize(PipelineGroupType::IOSWeb);
    const struct {
        int extra;
        bool padLast;
        int recordWarnings;
        bool sectionWarning;
    } cases[] = {
        {0, false, 0, false},
        // Records of 57 bytes, the last one ending with its fields.
        {3, false, 16, false},
        // Records of 60 bytes each: the stream ends 6 bytes short of the section's end.
        {6, true, 16, true},
    };
    for (const auto& [extra, padLast, recordWarnings, sectionWarning] : cases) {
        test::LogCapture log;
        ReadSection(PipelineSection(extra, padLast), RBatchPipelineSettings::ReadDataInBuffer);
        EXPECT_EQ(log.Count("[RBatchPipelineSetting] UnSerialize，反序列化失败!"), recordWarnings) << extra;
        EXPECT_EQ(log.Has("[RBatchPipelineSettings] ReadDataInBuffer，反序列化失败!"), sectionWarning) << extra;
        const RBatchPipelineSetting* setting = RBatchPipelineSettings::GetUseSetting();
        ASSERT_NE(setting, nullptr);
        EXPECT_EQ(setting->bloomFrameRate, 108) << "the best level of the third group";
        EXPECT_EQ(setting->uiPostProcessing, PostProcessingFlag::DepthOfField);
        EXPECT_EQ(setting->bloomPrefilterSize, RtDimensionSize::Percent50);
        EXPECT_TRUE(setting->isHDR);
        EXPECT_EQ(setting->hdrColorFormat, ColorRtForamt::ARGBHalf);
        EXPECT_EQ(setting->colorFormat, ColorRtForamt::RGB565);
        EXPECT_EQ(setting->uiCameraResolution, RtDimensionSize::Percent70);
        EXPECT_EQ(setting->mainCameraDepthBit, DepthBit::Depth16);
        EXPECT_EQ(setting->uiCameraDepthBit, DepthBit::DepthStencil24);
        RBatchPipelineSettings::SetQualityLevel(3);
        EXPECT_EQ(RBatchPipelineSettings::GetUseSetting()->bloomFrameRate, 111) << extra;
        RBatchPipelineSettings::SetQualityLevel(7);
        EXPECT_EQ(RBatchPipelineSettings::GetUseSetting()->bloomFrameRate, 108) << extra;
    }
    // Outside bundle mode a level changes nothing.
    SystemInfos::s_isAssetBundle = false;
    RBatchPipelineSettings::SetQualityLevel(3);
    EXPECT_EQ(RBatchPipelineSettings::GetQualityLevel(), SRPQualityLevel::Perfect);
    SystemInfos::s_isAssetBundle = true;
    EXPECT_EQ(RBatchPipelineSettings::GetUseSetting()->bloomFrameRate, 108);
}

TEST(BatchPipelineSettings, ACountOfMoreRecordsThanTheBytesHoldFailsTheReadAndKeepsTheTable) {
    const test::KeptValues keep(SystemInfos::s_isAssetBundle);
    SystemInfos::s_isAssetBundle = true;
    RBatchPipelineSettings::Initialize(PipelineGroupType::IOSWeb);
    ReadSection(PipelineSection(0, false), RBatchPipelineSettings::ReadDataInBuffer);
    Bytes section = PipelineSection(0, false);
    section[0] = 17;
    EXPECT_THROW(ReadSection(section, RBatchPipelineSettings::ReadDataInBuffer), ReadError);
    ASSERT_NE(RBatchPipelineSettings::GetUseSetting(), nullptr);
    EXPECT_EQ(RBatchPipelineSettings::GetUseSetting()->bloomFrameRate, 108);
    RBatchPipelineSettings::SetQualityLevel(3);
    EXPECT_EQ(RBatchPipelineSettings::GetUseSetting()->bloomFrameRate, 111);
}

TEST(BatchPipelineSettings, ATableTooShortForTheGroupSaysSoAndSelectsTheDefaults) {
    const test::KeptValues keep(SystemInfos::s_isAssetBundle);
    SystemInfos::s_isAssetBundle = true;
    RBatchPipelineSettings::Initialize(PipelineGroupType::IOSWeb);
    // The first group alone: the third group's records would start at 8. Two bytes after them leave the section's end
    // unreached, which is told after the level is selected.
    Bytes section = PipelineSection(0, false);
    section[0] = 4;
    section.resize(8 + 4 * kPipelineFields + 2);
    WebGLLogs::OnGameStop();  // a new run, in which the section's warning is not yet told
    test::LogCapture log;
    ReadSection(section, RBatchPipelineSettings::ReadDataInBuffer);
    ASSERT_EQ(log.GetLines().size(), 2u);
    EXPECT_THAT(log.GetLines()[0], testing::HasSubstr("[RBatchPipelineSettings] SetQualityLevel, no setting for"));
    EXPECT_THAT(log.GetLines()[1], testing::HasSubstr("[RBatchPipelineSettings] ReadDataInBuffer，反序列化失败!"));
    const RBatchPipelineSetting* setting = RBatchPipelineSettings::GetUseSetting();
    ASSERT_NE(setting, nullptr);
    EXPECT_EQ(setting->bloomFrameRate, RBatchPipelineSetting{}.bloomFrameRate);
    EXPECT_EQ(setting->colorFormat, ColorRtForamt::Default);

    RBatchPipelineSettings::Initialize(PipelineGroupType::AndroidWeb);
    RBatchPipelineSettings::SetQualityLevel(3);
    EXPECT_EQ(RBatchPipelineSettings::GetUseSetting()->bloomFrameRate, 103) << "a group the table holds";
}

// Forward frames too: once a level is selected in bundle mode, its setting answers in place of the asset's quality.
TEST(BatchPipelineSettings, TheSelectedSettingAnswersTheForwardContextOnlyInBundleMode) {
    const test::KeptValues keep(SystemInfos::s_isAssetBundle);
    const auto asset = MakeRef<QelRenderPipelineAsset>();
    PipelineQualitySetting& quality = asset->quality;
    quality.qualityLevel = SRPQualityLevel::Low;
    quality.hdrColorFormat = ColorRtForamt::RFloat;
    quality.colorFormat = ColorRtForamt::RHalf;
    quality.mainCameraResolution = RtDimensionSize::Percent20;
    quality.uiCameraResolution = RtDimensionSize::Percent30;
    const PipelineContext context(*asset);

    SystemInfos::s_isAssetBundle = true;
    RBatchPipelineSettings::Initialize(PipelineGroupType::IOSWeb);
    ReadSection(PipelineSection(0, false), RBatchPipelineSettings::ReadDataInBuffer);
    RBatchPipelineSettings::SetQualityLevel(1);
    const RBatchPipelineSetting& setting = *RBatchPipelineSettings::GetUseSetting();
    ASSERT_NE(setting.mainCameraResolution, quality.mainCameraResolution);
    EXPECT_TRUE(context.GetIsUseHdr());
    EXPECT_EQ(context.GetUseQualityLevel(), SRPQualityLevel::Good);
    EXPECT_EQ(context.GetUseMainCameraResolution(), setting.mainCameraResolution);
    EXPECT_EQ(context.GetUseUICameraResolution(), RtDimensionSize::Percent70);
    EXPECT_EQ(context.GetUseHdrColorFormat(), ColorRtForamt::ARGBHalf);
    EXPECT_EQ(context.GetUseColorFormat(), ColorRtForamt::RGB565);

    SystemInfos::s_isAssetBundle = false;
    EXPECT_FALSE(context.GetIsUseHdr());
    EXPECT_EQ(context.GetUseQualityLevel(), SRPQualityLevel::Low);
    EXPECT_EQ(context.GetUseMainCameraResolution(), RtDimensionSize::Percent20);
    EXPECT_EQ(context.GetUseUICameraResolution(), RtDimensionSize::Percent30);
    EXPECT_EQ(context.GetUseHdrColorFormat(), ColorRtForamt::RFloat);
    EXPECT_EQ(context.GetUseColorFormat(), ColorRtForamt::RHalf);
}

TEST(BatchVolumeSettings, ReadHandLaidRecordsWithTheirBloomBlocks) {
    // The string pool: a count, the strings' starts within the blob, then their bytes; the last ends with the section.
    const Bytes strings = pack::ByteWriter().Int(3).Int(12).Int(12).Int(19).Raw("harbourhaze").Take();
    ReadSection(strings, StringPool::ReadDataInBuffer);
    ASSERT_EQ(StringPool::GetString(2), "haze");

    pack::ByteWriter out;
    // Records of 48 bytes: a name id, a bloom block size, the block and what follows it.
    out.Int(3).Int(48);
    const auto bloom = [&](int blockSize, float threshold) {
        out.Byte(1).Float(threshold).Float(2).Float(0.5f).Float(10).Float(1).Float(0.5f).Float(0.25f).Float(1);
        out.Raw(Bytes(blockSize - 33, 0xEE));
    };
    out.Int(1).Int(33);
    bloom(33, 0.75f);
    out.Raw(Bytes(48 - 41, 0xEE));
    // A block of 40 bytes, of which 7 are not read.
    out.Int(2).Int(40);
    bloom(40, 0.5f);
    // The same name again, the last record, with a block as long as the second's: kept out, and it ends with its block.
    out.Int(1).Int(40);
    bloom(40, 0.1f);
    test::LogCapture log;
    ReadSection(out.Take(), RBatchVolumeSettings::ReadDataInBuffer);
    EXPECT_EQ(log.Count("UnSerializeBloomSetting，反序列化失败! 40"), 2);
    EXPECT_EQ(log.Count("使用了相同名字的VolumeFile"), 1);
    // A name met again is told as the record starts, before its block is read.
    ASSERT_EQ(log.GetLines().size(), 3u);
    EXPECT_THAT(log.GetLines()[1], testing::HasSubstr("使用了相同名字的VolumeFile, 可能导致渲染问题!!!， harbour"));
    EXPECT_THAT(log.GetLines()[2], testing::HasSubstr("UnSerializeBloomSetting"));
    EXPECT_FALSE(log.Has("[RBatchVolumeSettings] ReadDataInBuffer，反序列化失败!"));
    const auto* harbour = RBatchVolumeSettings::TryGetVolumeSetting("harbour");
    ASSERT_NE(harbour, nullptr);
    EXPECT_EQ(harbour->bloom.threshold, 0.75f) << "the first of a name stays";
    EXPECT_TRUE(harbour->bloom.isEnabled);
    EXPECT_EQ(harbour->bloom.clamp, 10);
    EXPECT_EQ(harbour->bloom.tint, Color(1, 0.5f, 0.25f, 1));
    ASSERT_NE(RBatchVolumeSettings::TryGetVolumeSetting("haze"), nullptr);
    EXPECT_EQ(RBatchVolumeSettings::TryGetVolumeSetting("haze")->bloom.threshold, 0.5f);
    EXPECT_EQ(RBatchVolumeSettings::TryGetVolumeSetting("harbourhaze"), nullptr);
}

/// The batch layouts of shaders laid out byte by byte as the format describes them, apart from the packer: two records
/// of one name, of which the first counts.
TEST(BatchShaders, ReadHandLaidLayouts) {
    const Bytes strings = test::LayStrings({"", "Test/Batch", "_Color", "_Cutoff", "_MainTex"});
    MemStream stringStream(strings);
    StringPool::ReadDataInBuffer(stringStream, 0, std::ssize(strings));
    pack::ByteWriter out;
    out.Raw(Bytes(3, 0xEE));
    out.Int(2);
    // Batch material on, dynamic batching off (its byte is 2); a colour and a float, the float dynamic; one texture.
    out.Int(1).Byte(1).Byte(2).Int(2).Int(2).Int(1).Int(3).Int(2).Int(1).Int(3).Int(1).Int(4);
    out.Int(1).Byte(0).Byte(1).Int(0).Int(0).Int(0);
    const Bytes section = out.Take();
    RBatchShaders::Initialize();
    MemStream stream(section);
    RBatchShaders::ReadDataInBuffer(stream, 3, std::ssize(section) - 3);
    ASSERT_TRUE(RBatchShaders::IsDataInitialized());

    const std::shared_ptr<RBatchShaderItem> layout = RBatchShaders::GetShaderItem("Test/Batch");
    ASSERT_TRUE(layout);
    EXPECT_TRUE(layout->isUseBatchMaterial);
    EXPECT_FALSE(layout->isCanDynamicBatch);
    using Type = RBatchShaders::PropertyType;
    ASSERT_EQ(layout->propertys.size(), 2u);
    EXPECT_EQ(std::pair(layout->propertys[0].nameId, layout->propertys[0].type),
              std::pair(host::PropertyToId("_Color"), Type::Color));
    EXPECT_EQ(layout->propertys[1].type, Type::Float);
    ASSERT_EQ(layout->dynamicPropertys.size(), 1u);
    EXPECT_EQ(std::pair(layout->dynamicPropertys[0].nameId, layout->dynamicPropertys[0].type),
              std::pair(host::PropertyToId("_Cutoff"), Type::Float));
    EXPECT_EQ(RBatchShaders::TryGetDynamicPropertyID(host::PropertyToId("_Cutoff")),
              host::PropertyToId("_Dynamic_Cutoff"));
    ASSERT_EQ(layout->batchTextures.size(), 1u);
    EXPECT_EQ(layout->batchTextures[0].batchNameId, host::PropertyToId("rbatch_MainTex"));

    // A material's rows follow the layout: a float fills x alone, and a property it lacks leaves its row as it was.
    const auto shader = MakeRef<RShader>("Test/Batch", "", "");
    const auto material = MakeRef<RMaterial>(shader.Get());
    material->SetFloat(host::PropertyToId("_Cutoff"), 0.5f);
    const Vector4 untouched(7, 7, 7, 7);
    std::array<Vector4, 2> rows{untouched, untouched};
    RBatchShaders::GetMaterialData(*material, shader.Get(), rows);
    EXPECT_EQ(rows[1], Vector4(0.5f, 0, 0, 0));
    ASSERT_FALSE(material->HasColor(host::PropertyToId("_Color")));
    EXPECT_EQ(rows[0], untouched);
    EXPECT_EQ(RBatchShaders::GetShaderPropertyCount(shader.Get()), 2);
    EXPECT_EQ(RBatchShaders::GetShaderDynamicPropertySlotIndex(shader.Get(), host::PropertyToId("_Cutoff")), 0);
    EXPECT_EQ(RBatchShaders::GetShaderDynamicPropertySlotIndex(nullptr, host::PropertyToId("_Cutoff")), -1);
    EXPECT_EQ(RBatchShaders::GetShaderPropertyCount(nullptr), 0);
    RBatchShaders::OnGameStop();
}

/// The uniforms that stand for the record's rows are empty pairs until the first layouts are read; the seven are then
/// resolved once and live through a stop.
TEST(BatchShaders, TheRecordsUniformsAreResolvedByTheFirstReadAndOutliveAStop) {
    test::InAProcessOfItsOwn([] {
        const std::span<const RBatchShaders::RecordProperty> unread = RBatchShaders::GetBatchBufferPropertyIds();
        ASSERT_EQ(unread.size(), 13u);
        for (const auto& [row, id] : unread) EXPECT_EQ(std::pair(row, id), std::pair(0, 0));

        const Bytes section = pack::ByteWriter().Int(0).Take();
        RBatchShaders::Initialize();
        MemStream stream(section);
        RBatchShaders::ReadDataInBuffer(stream, 0, std::ssize(section));
        RBatchShaders::OnGameStop();
        std::vector<std::pair<int, int>> read;
        for (const auto& [row, id] : RBatchShaders::GetBatchBufferPropertyIds()) read.emplace_back(row, id);
        using host::PropertyToId;
        EXPECT_EQ(read, (std::vector<std::pair<int, int>>{{8, PropertyToId("custom_LightmapST")},
                                                          {9, PropertyToId("batchBufferParam9")},
                                                          {8, PropertyToId("batchBufferParam8")},
                                                          {9, PropertyToId("gpuSkinInfo1")},
                                                          {10, PropertyToId("gpuSkinInfo2")},
                                                          {11, PropertyToId("gpuSkinInfo3")},
                                                          {12, PropertyToId("gpuSkinInfo4")}}));
    });
}

/// The "_Dynamic" ids live through a stop, but the next run's layouts replace them: a name that is no longer dynamic
/// anywhere has none, and one that is dynamic without being a batch property reads as a vector. Within a run, as when a
/// failed read of the init config is tried again, every name read keeps its id, and the first layout of a shader
/// stands.
TEST(BatchShaders, DynamicIdsAreThoseOfTheLayoutsReadInTheRun) {
    const Bytes strings = test::LayStrings({"", "Test/Batch", "_Color", "_Cutoff", "_Wind"});
    MemStream stringStream(strings);
    StringPool::ReadDataInBuffer(stringStream, 0, std::ssize(strings));
    const auto read = [](int dynamicName) {
        pack::ByteWriter out;
        // One colour property; one dynamic property; no texture.
        out.Int(1).Int(1).Byte(1).Byte(1).Int(1).Int(2).Int(1).Int(1).Int(dynamicName).Int(0);
        const Bytes section = out.Take();
        RBatchShaders::Initialize();
        MemStream stream(section);
        RBatchShaders::ReadDataInBuffer(stream, 0, std::ssize(section));
    };
    const int cutoff = host::PropertyToId("_Cutoff"), wind = host::PropertyToId("_Wind");
    read(3);
    RBatchShaders::OnGameStop();
    EXPECT_EQ(RBatchShaders::TryGetDynamicPropertyID(cutoff), host::PropertyToId("_Dynamic_Cutoff"));
    read(4);
    EXPECT_EQ(RBatchShaders::TryGetDynamicPropertyID(cutoff), std::nullopt);
    EXPECT_EQ(RBatchShaders::TryGetDynamicPropertyID(wind), host::PropertyToId("_Dynamic_Wind"));
    EXPECT_EQ(RBatchShaders::TryGetDynamicPropertyID(-1), std::nullopt);
    const std::shared_ptr<RBatchShaderItem> layout = RBatchShaders::GetShaderItem("Test/Batch");
    ASSERT_TRUE(layout && layout->dynamicPropertys.size() == 1u);
    EXPECT_EQ(layout->dynamicPropertys[0].type, RBatchShaders::PropertyType::Vector);

    read(3);
    EXPECT_EQ(RBatchShaders::TryGetDynamicPropertyID(cutoff), host::PropertyToId("_Dynamic_Cutoff"));
    EXPECT_EQ(RBatchShaders::TryGetDynamicPropertyID(wind), host::PropertyToId("_Dynamic_Wind"));
    const std::shared_ptr<RBatchShaderItem> reread = RBatchShaders::GetShaderItem("Test/Batch");
    ASSERT_TRUE(reread && reread->dynamicPropertys.size() == 1u);
    EXPECT_EQ(reread.get(), layout.get());
    EXPECT_EQ(reread->dynamicPropertys[0].nameId, wind);
    RBatchShaders::OnGameStop();
}

}  // namespace
}  // namespace skiff
