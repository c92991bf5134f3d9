/*
 * Times RSceneData reading a whole scene file from memory against a floor that copies the same
 * sections into plain vectors. MakeFile fills a scene and serialises it once, outside the timing,
 * so both sides read identical bytes. The floor goes through CopyPlain, which finds each section
 * from the offset table at the head of the file and hands the record lists to CopyRecords. Its
 * layout is written out by hand, so a change to what pack::WriteSceneFile writes has to be
 * followed there.
 */
#include <cstring>

#include "core/streams/mem_stream.h"
#include "harness.h"
#include "host/base/format.h"
#include "pack/scene/scene_file.h"
#include "scene/data/scene_data.h"

namespace skiff::bench {
namespace {

// Must not exceed 32767: record counts are read back as int16_t, and the transform items narrow
// their index to the same type.
constexpr int kRenderers = 5000;
/// The 2,000 other records: effects, lights, reflection probes and empty objects.
constexpr int kOthersEach = 500;
constexpr int kPlantInstances = 50000;
// Has to divide kPlantInstances evenly. 50 details take 1000 instances each; 60 would take 833
// each, 49,980 in total, and the floor's size check would abort.
constexpr int kPlantDetails = 50;
constexpr int kPoolSize = 1000;
constexpr int kRuns = 15;

Bytes MakeFile() {
    RSceneData data;
    for (int i = 0; i < kPoolSize; ++i) {
        // Both pools get kPoolSize entries, so the indices taken modulo kPoolSize below stay
        // within them.
        data.float3Pool.emplace_back(static_cast<float>(i), 0.0f, static_cast<float>(i % 7));
        data.float4Pool.emplace_back(0.0f, 0.0f, 0.0f, 1.0f);
    }
    data.lightmapGuidStrIds = {1, 2};
    data.lightmapGuidStrIdsLod = {3, 4};
    const auto transform = [](int i) {
        return SceneTransformItem{0,
                                  1,
                                  0,
                                  static_cast<int16_t>(i % kPoolSize),
                                  static_cast<int16_t>(i % kPoolSize),
                                  0,
                                  static_cast<int16_t>(i),
                                  -1};
    };
    for (int i = 0; i < kRenderers; ++i) {
        data.renderers.push_back(
            {transform(i), static_cast<int16_t>(i % kPoolSize), 3, 10 + i % 200, 5 + i % 50, i % 2, 0, 1, 0x8001, 0});
    }
    for (int i = 0; i < kOthersEach; ++i) {
        data.effects.push_back({transform(i), 2, 7, 8});
        data.lights.push_back({transform(i), 2, 0, 1, -1, 1});
        data.reflectionProbes.push_back({transform(i), 9, 1, 1, 1, 0, 0});
        data.emptys.push_back(transform(i));
    }
    data.rscenePlantsData = std::make_unique<RScenePlantsData>();
    // One kind and one area only: CopyPlain skips a fixed number of bytes to reach the details,
    // which more of either would shift.
    data.rscenePlantsData->resList = {{5, 6}};
    RScenePlantsAreaData& area = data.rscenePlantsData->plantsAreaDatas.emplace_back();
    for (int d = 0; d < kPlantDetails; ++d) {
        RScenePlantsTRSData& detail = area.detailDatas.emplace_back();
        detail.instanceFloats.assign(
            static_cast<size_t>(kPlantInstances / kPlantDetails) * RScenePlantsTRSData::kInstanceFloatCount, 1.5f);
    }
    pack::SceneFileIds ids;
    ids.plantAreaPoolIndices = {0};
    return pack::WriteSceneFile(data, ids);
}

/// The floor's reader: the same fields out of the same places, by plain copies, with no check of any kind.
struct UncheckedReader {
    const uint8_t* at;
    // Record.Fields calls this for its fields in file order, and each call moves the position on
    // by the size of the field's type. The pool argument is accepted but ignored.
    template <class T>
    void operator()(T& value, ScenePool = {}) {
        std::memcpy(&value, at, sizeof(T));
        at += sizeof(T);
    }
    // Takes a single byte from the file, whatever the width of the value it is stored in.
    void operator()(ByteIndex field) { field.value = *at++; }
};

template <class Record>
void CopyRecords(const uint8_t* section, std::vector<Record>& out, bool hasRecordSize) {
    int16_t count;
    std::memcpy(&count, section, 2);
    // The head is a count and a record size, 2 bytes each, or the count alone; without a stored
    // size, the stride comes from RecordByteSize.
    const int head = hasRecordSize ? 4 : 2;
    uint16_t size = RecordByteSize<Record>();
    if (hasRecordSize) std::memcpy(&size, section + 2, 2);
    out.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Each record starts from its own multiple of the stride, not from where the last reader
        // stopped.
        UncheckedReader reader{section + head + i * size};
        out[i].Fields(reader);
    }
}

struct PlainScene {
    std::vector<Vector3> float3s;
    std::vector<Vector4> float4s;
    std::vector<SceneRendererItem> renderers;
    std::vector<SceneEffectItem> effects;
    std::vector<SceneLightItem> lights;
    std::vector<SceneReflectionProbeItem> probes;
    std::vector<SceneTransformItem> emptys;
    std::vector<float> plants;
};

void CopyPlain(const Bytes& file, PlainScene& out) {
    const uint8_t* bytes = file.data();
    const int base = 4 + 12 * RSceneData::kHeadCount;
    // A table entry is 12 bytes, with the section's offset 4 bytes in, counted from the end of the
    // table. For type 2 it is read at byte 4 + 24 + 4 = 32.
    const auto section = [&](RSceneData::SerializeID type) {
        int offset;
        std::memcpy(&offset, bytes + 4 + 12 * static_cast<int>(type) + 4, 4);
        return bytes + base + offset;
    };
    using Id = RSceneData::SerializeID;
    const uint8_t* pools = section(Id::VectorPool);
    int16_t count3, count4;
    std::memcpy(&count3, pools, 2);
    out.float3s.resize(static_cast<size_t>(count3));
    std::memcpy(out.float3s.data(), pools + 2, out.float3s.size() * sizeof(Vector3));
    // The second pool follows directly, so its count may be unaligned for the floats around it;
    // memcpy reads it at any address.
    pools += 2 + count3 * sizeof(Vector3);
    std::memcpy(&count4, pools, 2);
    out.float4s.resize(static_cast<size_t>(count4));
    std::memcpy(out.float4s.data(), pools + 2, out.float4s.size() * sizeof(Vector4));
    CopyRecords(section(Id::Renderers), out.renderers, true);
    CopyRecords(section(Id::Effects), out.effects, true);
    CopyRecords(section(Id::Lights), out.lights, true);
    CopyRecords(section(Id::ReflectionProbes), out.probes, true);
    CopyRecords(section(Id::Emptys), out.emptys, false);
    // Plants: present flag, one kind, one area, then each detail's floats.
    const uint8_t* plants = section(Id::PlantsInstance) + 1 + 4 + 8 + 4 + 12;
    int details;
    std::memcpy(&details, plants, 4);
    plants += 4;
    out.plants.clear();
    for (int d = 0; d < details; ++d) {
        // A detail has 8 bytes before its floats, the last 4 being their number. With 1000
        // instances of 12 floats, the step to the next is 8 + 48,000 bytes.
        int floats;
        std::memcpy(&floats, plants + 4, 4);
        const size_t start = out.plants.size();
        out.plants.resize(start + static_cast<size_t>(floats));
        std::memcpy(out.plants.data() + start, plants + 8, static_cast<size_t>(floats) * sizeof(float));
        plants += 8 + floats * sizeof(float);
    }
}

const Row row("scene_read", [] {
    const Bytes file = MakeFile();
    const double ours = MedianMilliseconds(kRuns, [&] {
        // Built and destroyed inside the timed call, so its allocations and their release count
        // too.
        RSceneData data;
        MemStream stream(file);
        if (!data.ReadDataInBuffer(stream, "bench_main") || data.renderers.size() != kRenderers) std::abort();
    });
    // Outlives the runs: the vectors keep their capacity, so after the first run the floor copies
    // into memory it already holds.
    PlainScene plain;
    const double floor = MedianMilliseconds(kRuns, [&] {
        CopyPlain(file, plain);
        if (plain.renderers.size() != kRenderers || plain.plants.size() != kPlantInstances * 12u) std::abort();
    });
    return Figure{ours, floor, "ms", Format("{0} KiB", file.size() / 1024)};
});

}  // namespace
}  // namespace skiff::bench
