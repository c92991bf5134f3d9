#include "scene/data/plants_data.h"

#include <cstring>
#include <type_traits>
#include <utility>

namespace skiff {
namespace {

/// Where a block's box starts before its first position widens it.
constexpr float kBoxStart = 10'000;

/// Four floats in one register, so that a block's box takes one comparison a side for each instance.
using Lanes [[gnu::vector_size(16)]] = float;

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
    // An instance's first four floats are its position and turn: they are taken whole, and the turn's lane is left
    // out of the box. Each lane keeps what Min and Max would, a position that is not a number included.
    static_assert(kInstanceFloatCount >= 4);
    const float* instance = instanceFloats.data() + start;
    Lanes low{kBoxStart, kBoxStart, kBoxStart, kBoxStart}, high{-kBoxStart, -kBoxStart, -kBoxStart, -kBoxStart};
    for (int i = 0; i < count; ++i, instance += kInstanceFloatCount) {
        Lanes position;
        std::memcpy(&position, instance, sizeof position);
        low = position < low ? position : low;
        high = position > high ? position : high;
    }
    const Vector3 lowPosition(low[0], low[1], low[2]), highPosition(high[0], high[1], high[2]);
    boundsMin = Min(boundsMin, lowPosition);
    boundsMax = Max(boundsMax, highPosition);
    blockBoxes.push_back({(lowPosition + highPosition) * 0.5f, (highPosition - lowPosition) * 0.5f});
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
