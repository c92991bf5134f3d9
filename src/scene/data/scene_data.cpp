#include "scene/data/scene_data.h"

#include <bitset>
#include <cstring>
#include <optional>

#include "core/streams/mem_stream.h"
#include "host/base/format.h"
#include "host/base/log.h"
#include "host/base/numeric.h"
#include "loading/string_pool.h"

namespace skiff {
namespace {

using Id = RSceneData::SerializeID;

/// The bytes before a record section's first record: an int16 count and a uint16 record size.
constexpr int kRecordSectionHead = 4;
/// An entry of the common data's lightmap and shadow-mask lists: the full and the reduced texture's guid.
constexpr int kLightmapPairBytes = 8;
constexpr int kLinkBytes = RecordByteSize<SceneLinkItem>();
constexpr int kRunBytesFloat = 4;

static_assert(RecordByteSize<SceneTransformItem>() == 17);
static_assert(RecordByteSize<SceneRendererItem>() == 37);
static_assert(RecordByteSize<SceneEffectItem>() == 26);
static_assert(RecordByteSize<SceneCameraItem>() == 59);
static_assert(RecordByteSize<SceneLightItem>() == 32);
static_assert(RecordByteSize<SceneReflectionProbeItem>() == 37);
static_assert(RecordByteSize<SceneRotateThisItem>() == 8);
static_assert(RecordByteSize<SceneEnvironment>() == 40);
static_assert(RecordByteSize<SceneHeightFog>() == 35);
static_assert(RecordByteSize<SceneCharacterLightData>() == 17);

/// Reads a record's fields in their listed order, and checks each pool index against the pools read so far.
struct FieldReader {
    MemStream& stream;
    const RSceneData& data;

    void operator()(uint8_t& value) { value = stream.ReadByte(); }
    void operator()(int16_t& value) { value = stream.ReadShort(); }
    void operator()(int32_t& value) { value = stream.ReadInt(); }
    void operator()(uint32_t& value) { value = stream.ReadUInt(); }
    void operator()(float& value) { value = stream.ReadFloat(); }
    void operator()(ByteIndex field) { field.value = stream.ReadByte(); }
    void operator()(int16_t& value, ScenePool pool) {
        value = stream.ReadShort();
        if (pool == ScenePool::Float3) {
            MemStream::CheckIndex(value, data.float3Pool.size(), "float3Pool");
        } else {
            MemStream::CheckIndex(value, data.float4Pool.size(), "float4Pool");
        }
    }
};

template <class Record>
void ReadFields(MemStream& stream, const RSceneData& data, Record& record) {
    FieldReader reader{stream, data};
    record.Fields(reader);
}

/// Reads a record's fields as FieldReader does, from bytes already known to hold all of them, so that only the pool
/// indices are checked. The pool sizes are taken once for the whole section: the copies into the records could
/// otherwise be the pools' own bytes, as far as the compiler knows, and have them read again for every index.
struct RecordReader {
    const uint8_t* at;
    size_t float3Count;
    size_t float4Count;
    /// A byte index of this or more reads as none: the common data's lightmap count, for the renderers.
    int byteIndexCount = 0;

    template <class T>
    void operator()(T& value) {
        std::memcpy(&value, at, sizeof(T));
        at += sizeof(T);
    }
    void operator()(ByteIndex field) {
        const int value = *at++;
        field.value = value < byteIndexCount ? value : -1;
    }
    void operator()(int16_t& value, ScenePool pool) {
        (*this)(value);
        const bool isFloat3 = pool == ScenePool::Float3;
        const size_t count = isFloat3 ? float3Count : float4Count;
        // A negative index turns into one far past any pool.
        if (static_cast<size_t>(static_cast<int64_t>(value)) >= count) [[unlikely]]
            MemStream::CheckIndex(value, count, isFloat3 ? "float3Pool" : "float4Pool");
    }
};

/// `count` records, one every `stride` bytes from the reader's place on, each of whose fields lie within its stride;
/// the last one may end with its fields. Each record is read in place as it is added, so that the records' memory is
/// written in one pass.
template <class Record>
void ReadStrided(RecordReader reader, int count, int stride, std::vector<Record>& records) {
    records.clear();
    records.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (i > 0) reader.at += stride - RecordByteSize<Record>();
        records.emplace_back().Fields(reader);
    }
}

/// The bytes that `count` records of `stride` bytes take when the last one ends with its `fieldBytes`.
constexpr int64_t StridedBytes(int count, int stride, int fieldBytes) {
    return count > 0 ? int64_t{count - 1} * stride + fieldBytes : 0;
}

/// The section being read, for the messages of its reader.
struct SectionPlace {
    Id type;
    int offset = 0;
    int size = 0;
    int End() const { return offset + size; }
};

class Reader {
public:
    /// What the sections read so far give to the later ones.
    struct Progress {
        bool hasCommonData = false;
        bool hasVectorPool = false;
    };

    Reader(RSceneData& data, MemStream& stream, const SectionPlace& place, Progress& progress)
        : data(data), stream(stream), place(place), progress(progress) {}

    void Read() {
        switch (place.type) {
            case Id::StringPool: return ReadStringPool();
            case Id::VectorPool: return ReadVectorPool();
            case Id::Meshs:
                return ReadIds(data.meshGuidStrIds, "[RSceneData] UnSerializeMeshs，反序列化失败! {0}, {1}");
            case Id::Materials:
                return ReadIds(data.materialIds, "[RSceneData] UnSerializeMaterials，反序列化失败! {0}, {1}");
            case Id::EnvironmentData:
                return ReadOne(data.environment, "[RSceneData] UnSerializeEnvironmentData，反序列化失败! {0}, {1}");
            case Id::CommonData: return ReadCommonData();
            case Id::Renderers: return ReadRenderers();
            case Id::Effects:
                return ReadRecords(data.effects, "[RSceneData] UnSerializeEffects，反序列化失败! {0}, {1}, 个数：{2}");
            case Id::Cameras:
                return ReadRecords(data.cameras, "[RSceneData] UnSerializeCameras，反序列化失败! {0}, {1}, 个数：{2}");
            case Id::Lights:
                return ReadRecords(data.lights, "[RSceneData] UnSerializeLights，反序列化失败! {0}, {1}, 个数：{2}");
            case Id::ReflectionProbes:
                return ReadRecords(data.reflectionProbes,
                                   "[RSceneData] UnSerializeReflectionProbes，反序列化失败! {0}, {1}, 个数：{2}");
            case Id::HeightFog:
                return ReadOne(data.heightFog, "[RSceneData] UnSerializeHeightFog，反序列化失败! {0}, {1}");
            case Id::Emptys: return ReadEmptys();
            case Id::Links: return ReadLinks();
            case Id::CharacterLight:
                return ReadOne(data.characterLight, "[RSceneData] UnSerializeCharacterLight，反序列化失败! {0}, {1}");
            case Id::RotateThis: return ReadRotateThiss();
            case Id::PlantsInstance: return ReadPlants();
            case Id::Max: return;
        }
    }

private:
    bool IsAtEnd() const { return stream.position == place.End(); }

    /// A reader of the records that start these checked bytes, against the pools read so far.
    RecordReader RecordAt(ByteSpan bytes, int byteIndexCount = 0) const {
        return {bytes.data(), data.float3Pool.size(), data.float4Pool.size(), byteIndexCount};
    }

    template <class... Args>
    void CheckEnd(std::string_view message, const Args&... args) {
        if (!IsAtEnd()) Log::Error(message, place.offset, place.size, args...);
    }

    void ReadStringPool() {
        const int count = stream.CheckCount(stream.ReadShort(), sizeof(int16_t));
        SceneStringPool& pool = data.stringPool;
        pool.ends.reserve(static_cast<size_t>(count));
        // Room for the section's text as it lies; only a repaired sequence can make it longer.
        pool.text.reserve(static_cast<size_t>(place.End() - stream.position - count * int{sizeof(int16_t)}));
        for (int i = 0; i < count; ++i) {
            stream.AppendShortString(pool.text);
            pool.ends.push_back(static_cast<uint32_t>(pool.text.size()));
        }
        CheckEnd("[RSceneData] UnSerializeStringPool，反序列化失败! {0}, {1}, 个数：{2}", count);
    }

    void ReadVectorPool() {
        data.float3Pool = stream.ReadArray<Vector3>(stream.ReadShort());
        data.float4Pool = stream.ReadArray<Vector4>(stream.ReadShort());
        progress.hasVectorPool = true;
        CheckEnd("[RSceneData] UnSerializeVectorPool，反序列化失败! {0}, {1}, 个数：{2}, {3}", data.float3Pool.size(),
                 data.float4Pool.size());
    }

    void ReadIds(std::vector<int32_t>& ids, std::string_view message) {
        ids = stream.ReadArray<int32_t>(stream.ReadShort());
        CheckEnd(message);
    }

    template <class Record>
    void ReadOne(Record& record, std::string_view message) {
        record = {};
        ReadFields(stream, data, record);
        CheckEnd(message);
    }

    void ReadLightmapPairs(std::vector<int32_t>& full, std::vector<int32_t>& reduced) {
        const int count = stream.CheckCount(stream.ReadByte(), kLightmapPairBytes);
        full.resize(static_cast<size_t>(count));
        reduced.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            full[i] = stream.ReadInt();
            reduced[i] = stream.ReadInt();
        }
    }

    void ReadCommonData() {
        progress.hasCommonData = true;
        data.sceneName = StringPool::GetString(stream.ReadInt());
        data.shadowLightRotationId = stream.ReadShort();
        data.skyboxMeshGuidStrId = stream.ReadInt();
        data.skyboxTextureGuidStrId = stream.ReadInt();
        data.skyboxTextureGuidStrIdLod = stream.ReadInt();
        data.skyboxMainTextureSTId = stream.ReadInt();
        data.skyboxEnableToonSky = stream.ReadByte();
        if (data.skyboxEnableToonSky == 1) {
            data.skyboxColorTopId = stream.ReadInt();
            data.skyboxColorMidId = stream.ReadInt();
            data.skyboxColorBotId = stream.ReadInt();
            data.skyboxSkyPos = stream.ReadFloat();
        }
        data.skyboxEnableHightFog = stream.ReadByte();
        if (data.skyboxEnableHightFog == 1) {
            data.skyboxHeightFogTop = stream.ReadFloat();
            data.skyboxHeightFogBottom = stream.ReadFloat();
        }
        ReadLightmapPairs(data.lightmapGuidStrIds, data.lightmapGuidStrIdsLod);
        ReadLightmapPairs(data.shadowMaskGuidStrIds, data.shadowMaskGuidStrIdsLod);
        CheckEnd("[RSceneData] UnSerializeEnvData，反序列化失败! {0}, {1}, 个数：{2}, {3}",
                 data.lightmapGuidStrIds.size(), data.shadowMaskGuidStrIds.size());
    }

    /// The record-size form: record i starts at i times the record size, so a writer may append fields, and the
    /// last record ends with its fields. A record size below the fields would read records into one another.
    template <class Record>
    int ReadRecordArray(std::vector<Record>& records, int byteIndexCount = 0) {
        const int start = stream.position;
        const int count = stream.ReadShort();
        const int recordSize = stream.ReadUShort();
        constexpr int fieldBytes = RecordByteSize<Record>();
        if (count < 0) throw ReadError(Format("a count of {0}", count));
        if (recordSize < fieldBytes)
            throw ReadError(Format("records of {0} bytes, fewer than their fields", recordSize));
        const int first = start + kRecordSectionHead;
        const ByteSpan bytes = stream.Slice(first, StridedBytes(count, recordSize, fieldBytes));
        ReadStrided(RecordAt(bytes, byteIndexCount), count, recordSize, records);
        // The end check looks at the position after the last record's fields.
        stream.position = first + static_cast<int>(bytes.size());
        return count;
    }

    template <class Record>
    void ReadRecords(std::vector<Record>& records, std::string_view message) {
        const int count = ReadRecordArray(records);
        CheckEnd(message, count);
    }

    void ReadRenderers() {
        if (!progress.hasCommonData) throw ReadError("the renderers come before the common data");
        const int count = ReadRecordArray(data.renderers, static_cast<int>(data.lightmapGuidStrIds.size()));
        CheckEnd("[RSceneData] UnSerializeTransforms，反序列化失败! {0}, {1}, 个数：{2}", count);
    }

    void ReadEmptys() {
        constexpr int size = RecordByteSize<SceneTransformItem>();
        const int count = stream.CheckCount(stream.ReadShort(), size);
        ReadStrided(RecordAt(stream.ReadSpan(int64_t{count} * size)), count, size, data.emptys);
        CheckEnd("[RSceneData] UnSerializeEmptys，反序列化失败! {0}, {1}, 个数：{2}", count);
    }

    void ReadLinks() {
        const int count = stream.CheckCount(stream.ReadShort(), kLinkBytes);
        ReadStrided(RecordAt(stream.ReadSpan(int64_t{count} * kLinkBytes)), count, kLinkBytes, data.links);
        for (const SceneLinkItem& link : data.links) data.needReserveHostGoLinkidSet.insert(link.linkId);
        CheckEnd("[RSceneData] UnSerializeLinks，反序列化失败! {0}, {1}, 个数：{2}", count);
    }

    void ReadRotateThiss() {
        const int count = ReadRecordArray(data.rotateThiss);
        for (const SceneRotateThisItem& item : data.rotateThiss) data.needReserveHostGoLinkidSet.insert(item.linkId);
        CheckEnd("[RSceneData] UnSerializeRotateThiss，反序列化失败! {0}, {1}, {2}", count);
    }

    void ReadPlants() {
        if (stream.ReadByte() != 1) return CheckEnd("[RSceneData] UnSerializePlantsInstance，反序列化失败! {0}, {1}");
        if (!progress.hasVectorPool) throw ReadError("the plants come before the vector pools");
        auto plants = std::make_unique<RScenePlantsData>();
        const int resCount = stream.ReadCount(sizeof(RScenePlantsRes));
        plants->resList.reserve(static_cast<size_t>(resCount));
        for (int i = 0; i < resCount; ++i) {
            RScenePlantsRes& res = plants->resList.emplace_back();
            res.materialId = stream.ReadInt();
            res.meshGUIDStrId = stream.ReadInt();
        }
        const int areaCount = stream.ReadCount(kAreaHeadBytes);
        plants->plantsAreaDatas.resize(static_cast<size_t>(areaCount));
        for (RScenePlantsAreaData& area : plants->plantsAreaDatas) ReadPlantsArea(area);
        data.rscenePlantsData = std::move(plants);
        CheckEnd("[RSceneData] UnSerializePlantsRenderer，反序列化失败! {0}, {1}");
    }

    /// An area's pool index, height range and detail count.
    static constexpr int kAreaHeadBytes = 16;
    /// A detail's kind and float count.
    static constexpr int kDetailHeadBytes = 8;

    void ReadPlantsArea(RScenePlantsAreaData& area) {
        const int poolIndex = MemStream::CheckIndex(stream.ReadInt(), data.float3Pool.size(), "float3Pool");
        const Vector3 position = data.float3Pool[poolIndex];
        area.areaPos = {TruncateToInt(position.x), TruncateToInt(position.y), TruncateToInt(position.z)};
        area.heightRange.x = stream.ReadFloat();
        area.heightRange.y = stream.ReadFloat();
        const int detailCount = stream.ReadCount(kDetailHeadBytes);
        area.detailDatas.resize(static_cast<size_t>(detailCount));
        for (RScenePlantsTRSData& detail : area.detailDatas) ReadPlantsDetail(detail);
    }

    void ReadPlantsDetail(RScenePlantsTRSData& detail) {
        constexpr int instanceFloats = RScenePlantsTRSData::kInstanceFloatCount;
        detail.index = stream.ReadInt();
        const int floatCount = stream.ReadInt();
        if (floatCount < 0) throw ReadError(Format("a plant detail of {0} floats", floatCount));
        const int instanceCount = floatCount / instanceFloats;
        stream.CheckCount(instanceCount, instanceFloats * kRunBytesFloat);
        // Straight into place, in the blocks that the drawing takes.
        detail.AppendInstances(instanceCount, [&](std::span<float> floats) {
            stream.ReadBytes(floats.data(), static_cast<int64_t>(floats.size_bytes()));
        });
    }

    static int TruncateToInt(float value) { return ToInt32(value); }

    RSceneData& data;
    MemStream& stream;
    const SectionPlace& place;
    Progress& progress;
};

}  // namespace

bool RSceneData::ReadDataInBuffer(MemStream& stream, std::string_view fileName) {
    // None while the table itself is read.
    std::optional<Id> section;
    try {
        const int headCount = stream.ReadInt();
        if (headCount != kHeadCount)
            Log::Error("[RSceneDatas] ReadDataInBuffer, Error!, headCount数量不对，{0}", headCount);
        if (headCount < 1) return true;
        const ByteSpan table =
            stream.ReadSpan(int64_t{stream.CheckCount(headCount, kHeadEntryBytes)} * kHeadEntryBytes);
        const int base = stream.position;
        const ByteSpan bytes = stream.GetBytes();

        Reader::Progress progress;
        std::bitset<kHeadCount> seen;
        for (size_t at = 0; at < table.size(); at += kHeadEntryBytes) {
            struct {
                int32_t type, offset, size;
            } entry;
            static_assert(sizeof entry == kHeadEntryBytes);
            std::memcpy(&entry, table.data() + at, sizeof entry);
            if (entry.type < 0 || entry.type >= kHeadCount) continue;
            const auto type = static_cast<Id>(entry.type);
            section = type;
            if (seen.test(static_cast<size_t>(entry.type))) throw ReadError("listed twice");
            seen.set(static_cast<size_t>(entry.type));
            const int64_t offset = int64_t{base} + entry.offset;
            stream.Slice(offset, entry.size);
            // The section's own bytes only, so that a damaged count cannot read into the next one.
            MemStream sectionStream(bytes.first(static_cast<size_t>(offset + entry.size)));
            sectionStream.position = static_cast<int>(offset);
            const SectionPlace place{type, static_cast<int>(offset), entry.size};
            Reader(*this, sectionStream, place, progress).Read();
        }
        return true;
    } catch (const ReadError& error) {
        Log::Error("[RSceneData] ReadDataInBuffer, 场景数据已损坏: {0}, {1}: {2}", fileName,
                   section ? EnumName(*section) : std::string("table"), error.what());
        return false;
    }
}

void RSceneData::Release() {
    if (rscenePlantsData) rscenePlantsData->ReleaseGpuBuffers();
}

std::string_view RSceneData::GetSceneString(int index) const {
    return stringPool.Get(index);
}

std::string_view SceneStringPool::Get(int index) const {
    if (index < 0 || index >= GetCount()) return {};
    const uint32_t start = index == 0 ? 0 : ends[static_cast<size_t>(index) - 1];
    return std::string_view(text).substr(start, ends[static_cast<size_t>(index)] - start);
}

void SceneStringPool::Add(std::string_view string) {
    text += string;
    ends.push_back(static_cast<uint32_t>(text.size()));
}

}  // namespace skiff
