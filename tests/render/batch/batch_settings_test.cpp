#include <gmock/gmock.h>

#include "core/streams/mem_stream.h"
#include "core/system_infos.h"
#include "loading/string_pool.h"
#include "pack/byte_writer.h"
#include "render/batch/batch_settings.h"
#include "support/kept_values.h"
#include "support/log_capture.h"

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
    // The same name again, the last record: kept out, and it ends with its block.
    out.Int(1).Int(33);
    bloom(33, 0.1f);
    test::LogCapture log;
    ReadSection(out.Take(), RBatchVolumeSettings::ReadDataInBuffer);
    EXPECT_EQ(log.Count("UnSerializeBloomSetting，反序列化失败! 40"), 1);
    EXPECT_EQ(log.Count("使用了相同名字的VolumeFile"), 1);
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

}  // namespace
}  // namespace skiff
