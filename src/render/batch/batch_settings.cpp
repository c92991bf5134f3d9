/*
 * Reads two sections of a data stream, the quality settings and the named volumes with their
 * bloom, and answers lookups in them. Both sections go through ReadRecords, which walks records of
 * a fixed size, and end in CheckSectionEnd. Initialize sets the group and must come before the
 * pipeline section is read, as that read also selects a level within the group. The lookups hand
 * out pointers into the file-wide state, so a later read or change of level alters what they point
 * to.
 */
#include "render/batch/batch_settings.h"

#include <optional>

#include "core/logs.h"
#include "core/streams/mem_stream.h"
#include "core/system_infos.h"
#include "host/base/log.h"
#include "host/base/text.h"
#include "loading/string_pool.h"

namespace skiff {
namespace {

using VolumeSetting = RBatchVolumeSettings::VolumeSetting;

/// The fields of a pipeline record.
constexpr int kPipelineSettingBytes = 54;
/// A volume record's name and bloom block size.
constexpr int kVolumeHeadBytes = 8;

struct State {
    /// Group after group, the best level first.
    std::vector<RBatchPipelineSetting> pipelineSettings;
    PipelineGroupType useGroupType = PipelineGroupType::AndroidWeb;
    SRPQualityLevel useQualityLevel = SRPQualityLevel::Perfect;
    // A copy of the selected record, so it does not depend on the list staying as it is.
    std::optional<RBatchPipelineSetting> useSetting;
    StringMap<VolumeSetting> volumeDic;
};
State state;

/// A count, a size, and then records of that size, of which `read` may leave the end unread; the last record may end
/// with what `read` takes, at least `leastRecordBytes`. Gives the count.
template <class ReadRecord>
int ReadRecords(MemStream& stream, int offset, int leastRecordBytes, ReadRecord read) {
    stream.position = offset;
    const int count = stream.ReadInt(), recordSize = stream.ReadInt(), first = stream.position;
    // With a size of zero all records would start at the same place. When there are no records,
    // the size does not matter.
    if (count > 0 && recordSize < 1) throw ReadError("its records have no size");
    if (count < 0) throw ReadError(Format("a count of {0}", count));
    // Called for its range check alone, before any record is read. The sum is done in 64 bits so
    // that a huge count cannot wrap: three records of 60 bytes with a least of 54 need 2 * 60 + 54
    // = 174 bytes.
    if (count > 0) stream.Slice(first, int64_t{count - 1} * recordSize + leastRecordBytes);
    for (int i = 0; i < count; ++i) {
        // Set afresh each time, so a read that stops short or runs over does not shift the next
        // record. After the last one the position stays where `read` left it, which is what
        // CheckSectionEnd compares.
        stream.position = first + i * recordSize;
        read(recordSize);
    }
    return count;
}

// A mismatch is only logged; the records already read stay in use.
void CheckSectionEnd(const MemStream& stream, int offset, int size, std::string_view owner, int count) {
    if (stream.position == offset + size) return;
    WebGLLogs::LogError(WebGLLogType::Error_One,
                        Format("[{0}] ReadDataInBuffer，反序列化失败! {1}, {2}, 个数：{3}", owner, offset, size, count),
                        owner);
}

RBatchPipelineSetting ReadPipelineSetting(MemStream& stream, int recordSize) {
    const int start = stream.position;
    RBatchPipelineSetting setting;
    // The order in which ForEachField visits the fields is their order in the data, so moving or
    // adding a field changes the format.
    setting.ForEachField([&]<class T>(std::string_view, T& field) {
        if constexpr (std::is_same_v<T, bool>) {
            field = stream.ReadBool();
        } else {
            field = stream.Read<T>();
        }
    });
    if (stream.position - start != recordSize)
        Log::Error("[RBatchPipelineSetting] UnSerialize，反序列化失败! {0}, ", recordSize);
    return setting;
}

RBatchVolumeSettings::BloomSetting ReadBloom(MemStream& stream) {
    const int blockSize = stream.ReadInt(), start = stream.position;
    // Braces evaluate their items from left to right, which keeps the reads in the order of the
    // data. The arguments of a plain call would not promise that.
    const RBatchVolumeSettings::BloomSetting bloom{stream.ReadBool(),  stream.ReadFloat(), stream.ReadFloat(),
                                                   stream.ReadFloat(), stream.ReadFloat(), stream.ReadColor()};
    const int used = stream.position - start;
    if (used != blockSize) Log::Error("[RBatchVolumeSettings] UnSerializeBloomSetting，反序列化失败! {0}", blockSize);
    // Goes to the end of the block whatever was read: after 33 bytes of a block of 40 it moves on
    // by 7, and after too many it moves back.
    stream.MoveOffset(int64_t{blockSize} - used);
    return bloom;
}

}  // namespace

void RBatchPipelineSettings::Initialize(PipelineGroupType groupType) {
    state.useGroupType = groupType;
}

void RBatchPipelineSettings::ReadDataInBuffer(MemStream& stream, int offset, int size) {
    // Filled apart from the state, so that a ReadError leaves the earlier settings in place.
    std::vector<RBatchPipelineSetting> settings;
    const int count = ReadRecords(stream, offset, kPipelineSettingBytes,
                                  [&](int recordSize) { settings.push_back(ReadPipelineSetting(stream, recordSize)); });
    state.pipelineSettings = std::move(settings);
    // Must follow the move, since it selects from the new list.
    SetQualityLevel(0);
    CheckSectionEnd(stream, offset, size, "RBatchPipelineSettings", count);
}

void RBatchPipelineSettings::SetQualityLevel(int level) {
    if (!SystemInfos::s_isAssetBundle) return;
    state.useQualityLevel = EnumFromNumber<SRPQualityLevel>(level).value_or(SRPQualityLevel::Perfect);
    // The list is flat. If a group had three levels, group 1 at level 2 would be entry 1 * 3 + 2 =
    // 5.
    const int index = ToUnderlying(state.useGroupType) * kLevelsPerGroup + ToUnderlying(state.useQualityLevel);
    if (index < std::ssize(state.pipelineSettings)) {
        state.useSetting = state.pipelineSettings[index];
        return;
    }
    Log::Error("[RBatchPipelineSettings] SetQualityLevel, no setting for {0} at {1} among {2}: using the defaults",
               state.useGroupType, state.useQualityLevel, state.pipelineSettings.size());
    state.useSetting = RBatchPipelineSetting{};
}

SRPQualityLevel RBatchPipelineSettings::GetQualityLevel() {
    return state.useQualityLevel;
}

const RBatchPipelineSetting* RBatchPipelineSettings::GetUseSetting() {
    return SystemInfos::s_isAssetBundle && state.useSetting ? &*state.useSetting : nullptr;
}

void RBatchVolumeSettings::ReadDataInBuffer(MemStream& stream, int offset, int size) {
    // Cleared before the read, so a ReadError leaves only the volumes read up to then, and
    // pointers from TryGetVolumeSetting do not outlive a new read.
    state.volumeDic.clear();
    const int count = ReadRecords(stream, offset, kVolumeHeadBytes, [&](int) {
        std::string name(StringPool::GetString(stream.ReadInt()));
        // A name met again is told before its block is read; the block is then read and dropped.
        const bool isKnown = state.volumeDic.contains(name);
        if (isKnown)
            Log::Error(
                "[RBatchVolumeSettings] ReadDataInBuffe失败！使用了相同名字的VolumeFile, 可能导致渲染问题!!!， {0}",
                name);
        const RBatchVolumeSettings::BloomSetting bloom = ReadBloom(stream);
        if (!isKnown) state.volumeDic.try_emplace(name, VolumeSetting{name, bloom});
    });
    CheckSectionEnd(stream, offset, size, "RBatchVolumeSettings", count);
}

const VolumeSetting* RBatchVolumeSettings::TryGetVolumeSetting(std::string_view assetName) {
    const auto found = state.volumeDic.find(assetName);
    return found != state.volumeDic.end() ? &found->second : nullptr;
}

}  // namespace skiff
