/*
 * Turns a scene's records into the bytes of its data file and run-length codes walk grids.
 * WriteSceneFile has WriteSection build one block for each section type, then writes a table of
 * type, offset and size, followed by the blocks. Records go through their own Fields lists with
 * FieldWriter as the visitor, so a change to such a list changes the file's layout too. Values
 * that the client resolves on reading come from SceneFileIds and must be filled in beforehand.
 */
#include "pack/scene/scene_file.h"

#include <algorithm>

#include "pack/error.h"

namespace skiff::pack {
namespace {

using Id = RSceneData::SerializeID;

/// Writes a record's fields in the order that the client's reader walks them.
struct FieldWriter {
    ByteWriter& out;

    void operator()(const uint8_t& value) { out.Byte(value); }
    void operator()(const int16_t& value) { out.Short(value); }
    void operator()(const int32_t& value) { out.Int(value); }
    void operator()(const uint32_t& value) { out.UInt(value); }
    void operator()(const float& value) { out.Float(value); }
    // A negative index is written as 255, which leaves 0 to 254 for real entries.
    void operator()(ByteIndex field) { out.Byte(field.value < 0 ? 255 : field.value); }
    // The pool tag only picks this overload; the index goes out as a plain 16-bit value.
    void operator()(const int16_t& value, ScenePool) { out.Short(value); }
};

template <class Record>
void WriteFields(ByteWriter& out, const Record& record) {
    FieldWriter writer{out};
    // The field lists take their records by reference so that the reader can fill them; writing changes nothing.
    const_cast<Record&>(record).Fields(writer);
}

/// The record-size form: each record but the last is padded to the record size, and the last ends with its fields.
template <class Record>
void WriteRecordSection(ByteWriter& out, std::span<const Record> records, int padding) {
    // The size in the head is the larger of the record's fields and the padding. The zeros come
    // before each record after the first, which fills up the one before it: three records of 40
    // bytes padded to 48 take 48 + 48 + 40 = 136 bytes.
    const int size = std::max(RecordByteSize<Record>(), padding);
    out.Short(std::ssize(records)).UShort(size);
    for (const Record& record : records) {
        if (&record != records.data()) {
            for (int i = RecordByteSize<Record>(); i < size; ++i) out.Byte(0);
        }
        WriteFields(out, record);
    }
}

template <class Item>
void WritePackedList(ByteWriter& out, std::span<const Item> items) {
    out.Short(std::ssize(items));
    for (const Item& item : items) WriteFields(out, item);
}

void WriteIds(ByteWriter& out, std::span<const int32_t> ids) {
    out.Short(std::ssize(ids));
    for (const int32_t id : ids) out.Int(id);
}

void WriteLightmapPairs(ByteWriter& out, std::span<const int32_t> full, std::span<const int32_t> reduced) {
    // The count is written once for both lists, so they must be of equal length; a missing reduced
    // texture still needs an entry.
    if (full.size() != reduced.size()) throw PackError({}, "each lightmap needs a full and a reduced texture");
    out.Byte(std::ssize(full));
    for (size_t i = 0; i < full.size(); ++i) out.Int(full[i]).Int(reduced[i]);
}

void WriteCommonData(ByteWriter& out, const RSceneData& data, const SceneFileIds& ids) {
    out.Int(ids.sceneNameStrId).Short(data.shadowLightRotationId);
    out.Int(data.skyboxMeshGuidStrId).Int(data.skyboxTextureGuidStrId).Int(data.skyboxTextureGuidStrIdLod);
    out.Int(data.skyboxMainTextureSTId).Byte(data.skyboxEnableToonSky);
    // The toon colours follow only when the flag is 1, so the section's length depends on its
    // flags; the fog heights below work the same way.
    if (data.skyboxEnableToonSky == 1) {
        out.Int(data.skyboxColorTopId).Int(data.skyboxColorMidId).Int(data.skyboxColorBotId).Float(data.skyboxSkyPos);
    }
    out.Byte(data.skyboxEnableHightFog);
    if (data.skyboxEnableHightFog == 1) out.Float(data.skyboxHeightFogTop).Float(data.skyboxHeightFogBottom);
    WriteLightmapPairs(out, data.lightmapGuidStrIds, data.lightmapGuidStrIdsLod);
    WriteLightmapPairs(out, data.shadowMaskGuidStrIds, data.shadowMaskGuidStrIdsLod);
}

void WritePlants(ByteWriter& out, const RScenePlantsData* plants, const SceneFileIds& ids) {
    // A null pointer stands for a scene without plants, and its section is then the single byte 0.
    if (!plants) {
        out.Byte(0);
        return;
    }
    // Area i takes its pool index from entry i of the ids, so the two lists must match in length.
    if (ids.plantAreaPoolIndices.size() != plants->plantsAreaDatas.size())
        throw PackError({}, "each plant area needs its position in the vector pool");
    out.Byte(1).Int(std::ssize(plants->resList));
    for (const RScenePlantsRes& res : plants->resList) out.Int(res.materialId).Int(res.meshGUIDStrId);
    out.Int(std::ssize(plants->plantsAreaDatas));
    for (size_t area = 0; area < plants->plantsAreaDatas.size(); ++area) {
        const RScenePlantsAreaData& data = plants->plantsAreaDatas[area];
        out.Int(ids.plantAreaPoolIndices[area]).Float(data.heightRange.x).Float(data.heightRange.y);
        out.Int(std::ssize(data.detailDatas));
        for (const RScenePlantsTRSData& detail : data.detailDatas) {
            out.Int(detail.index).Int(std::ssize(detail.instanceFloats)).Floats(detail.instanceFloats);
        }
    }
}

Bytes WriteSection(Id type, const RSceneData& data, const SceneFileIds& ids) {
    ByteWriter out;
    switch (type) {
        case Id::StringPool:
            out.Short(data.stringPool.GetCount());
            for (int i = 0; i < data.stringPool.GetCount(); ++i) out.ShortString(data.stringPool.Get(i));
            break;
        case Id::VectorPool:
            out.Short(std::ssize(data.float3Pool));
            for (const Vector3& v : data.float3Pool) out.Float(v.x).Float(v.y).Float(v.z);
            out.Short(std::ssize(data.float4Pool));
            for (const Vector4& v : data.float4Pool) out.Float(v.x).Float(v.y).Float(v.z).Float(v.w);
            break;
        case Id::Meshs: WriteIds(out, data.meshGuidStrIds); break;
        case Id::Materials: WriteIds(out, data.materialIds); break;
        case Id::EnvironmentData: WriteFields(out, data.environment); break;
        case Id::CommonData: WriteCommonData(out, data, ids); break;
        case Id::Renderers: WriteRecordSection<SceneRendererItem>(out, data.renderers, ids.recordPadding); break;
        case Id::Effects: WriteRecordSection<SceneEffectItem>(out, data.effects, ids.recordPadding); break;
        case Id::Cameras: WriteRecordSection<SceneCameraItem>(out, data.cameras, ids.recordPadding); break;
        case Id::Lights: WriteRecordSection<SceneLightItem>(out, data.lights, ids.recordPadding); break;
        case Id::ReflectionProbes:
            WriteRecordSection<SceneReflectionProbeItem>(out, data.reflectionProbes, ids.recordPadding);
            break;
        case Id::HeightFog: WriteFields(out, data.heightFog); break;
        case Id::Emptys: WritePackedList<SceneTransformItem>(out, data.emptys); break;
        case Id::Links: WritePackedList<SceneLinkItem>(out, data.links); break;
        case Id::CharacterLight: WriteFields(out, data.characterLight); break;
        case Id::RotateThis: WriteRecordSection<SceneRotateThisItem>(out, data.rotateThiss, ids.recordPadding); break;
        case Id::PlantsInstance: WritePlants(out, data.rscenePlantsData.get(), ids); break;
        case Id::Max: break;
    }
    return out.Take();
}

}  // namespace

Bytes WriteSceneFile(const RSceneData& data, const SceneFileIds& ids) {
    std::vector<Bytes> sections;
    // The blocks are built first because the table in front of them needs their sizes.
    for (int type = 0; type < RSceneData::kHeadCount; ++type) {
        sections.push_back(WriteSection(static_cast<Id>(type), data, ids));
    }
    ByteWriter out;
    out.Int(RSceneData::kHeadCount);
    // Offsets count from the end of the table, not from the start of the file: blocks of 10 and 20
    // bytes lie at 0 and 10, and the third at 30. An empty list still has its table entry and
    // block.
    int offset = 0;
    for (int type = 0; type < RSceneData::kHeadCount; ++type) {
        const auto size = static_cast<int>(sections[type].size());
        out.Int(type).Int(offset).Int(size);
        offset += size;
    }
    for (const Bytes& section : sections) out.Raw(section);
    return out.Take();
}

std::vector<std::pair<int, uint8_t>> EncodeRuns(std::span<const uint8_t> cells) {
    std::vector<std::pair<int, uint8_t>> runs;
    // A cell equal to the last run's value lengthens that run, and another value opens a new one:
    // 1, 1, 0, 1 gives (2, 1), (1, 0), (1, 1). No cells give no runs, and the row ends of a grid
    // do not break a run.
    for (const uint8_t cell : cells) {
        if (!runs.empty() && runs.back().second == cell) {
            ++runs.back().first;
        } else {
            runs.emplace_back(1, cell);
        }
    }
    return runs;
}

}  // namespace skiff::pack
