#include "scene/data/plants_data.h"

#include <type_traits>
#include <utility>

namespace skiff {
namespace {

/// Where a block's box starts before its first position widens it.
constexpr float kBoxStart = 10'000;

}  // namespace

void RScenePlantsTRSData::SetData(std::span<const float> instances) {
    const auto count = static_cast<int>(instances.size()) / kInstanceFloatCount;
    if (count <= 0) return;
    const size_t start = instanceFloats.size();
    instanceFloats.insert(instanceFloats.end(), instances.begin(), instances.begin() + count * kInstanceFloatCount);
    AddBlock(start, count);
}

void RScenePlantsTRSData::AddBlock(size_t start, int count) {
    blockStarts.push_back(start);
    blockInstanceCounts.push_back(count);
    const float* instance = instanceFloats.data() + start;
    Vector3 low(kBoxStart, kBoxStart, kBoxStart), high(-kBoxStart, -kBoxStart, -kBoxStart);
    for (int i = 0; i < count; ++i, instance += kInstanceFloatCount) {
        const Vector3 position(instance[0], instance[1], instance[2]);
        low = Min(low, position);
        high = Max(high, position);
    }
    boundsMin = Min(boundsMin, low);
    boundsMax = Max(boundsMax, high);
    blockBoxes.push_back({(low + high) * 0.5f, (high - low) * 0.5f});
}

std::span<const float> RScenePlantsTRSData::GetBlock(int block) const {
    return std::span(instanceFloats)
        .subspan(blockStarts[static_cast<size_t>(block)],
                 static_cast<size_t>(blockInstanceCounts[static_cast<size_t>(block)]) * kInstanceFloatCount);
}

std::span<const Vector4> RScenePlantsTRSData::GetBlockRows(int block) const {
    static_assert(sizeof(Vector4) == 4 * sizeof(float) && alignof(Vector4) == alignof(float) &&
                  std::is_trivially_copyable_v<Vector4> && kInstanceFloatCount % 4 == 0);
    const std::span<const float> floats = GetBlock(block);
    return {reinterpret_cast<const Vector4*>(floats.data()), floats.size() / 4};
}

void RScenePlantsAreaData::Init() {
    dic.clear();
    for (int i = 0; i < std::ssize(detailDatas); ++i) dic.try_emplace(detailDatas[static_cast<size_t>(i)].index, i);
    constexpr float kHalf = kAreaSize * 0.5f;
    center = Vector3(static_cast<float>(areaPos[0]) + kHalf, (heightRange.x + heightRange.y) * 0.5f,
                     static_cast<float>(areaPos[2]) + kHalf);
    extents = Vector3(kHalf, (heightRange.y - heightRange.x) * 0.5f, kHalf);
}

const RScenePlantsTRSData* RScenePlantsAreaData::GetRScenePlantsTRSData(int kind) const {
    const auto found = dic.find(kind);
    return found == dic.end() ? nullptr : &detailDatas[static_cast<size_t>(found->second)];
}

void RScenePlantsData::Init() {
    if (std::exchange(isInit, true)) return;
    blockCount = 0;
    for (RScenePlantsAreaData& area : plantsAreaDatas) {
        area.Init();
        dic.try_emplace(area.areaPos, &area);
        for (RScenePlantsTRSData& detail : area.detailDatas) {
            detail.firstBlockSerial = blockCount;
            blockCount += detail.GetBlockCount();
        }
    }
}

const RScenePlantsAreaData* RScenePlantsData::GetPlantsAreaData(std::array<int32_t, 3> areaPos) const {
    const auto found = dic.find(areaPos);
    return found == dic.end() ? nullptr : found->second;
}

void RScenePlantsData::OnSceneRelease() {
    if (sceneUseCount > 0) --sceneUseCount;
}

void RScenePlantsData::ReleaseGpuBuffers() {
    if (sceneUseCount == 0) gpuData.reset();
}

}  // namespace skiff
