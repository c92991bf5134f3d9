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

/// The box of some of a block's instances. An instance's first four floats are its position and turn: they are taken
/// whole, and the turn's lane is ignored by whoever reads the box. Each lane keeps what Min and Max would, a position
/// that is not a number included, so that boxes of parts of a block widen one another, in any order, to the block's
/// box (but for the sign of a zero).
struct LaneBox {
    Lanes low{kBoxStart, kBoxStart, kBoxStart, kBoxStart};
    Lanes high{-kBoxStart, -kBoxStart, -kBoxStart, -kBoxStart};

    void Widen(const float* instance) {
        static_assert(RScenePlantsTRSData::kInstanceFloatCount >= 4);
        Lanes position;
        std::memcpy(&position, instance, sizeof position);
        Widen({position, position});
    }
    void Widen(const LaneBox& other) {
        low = other.low < low ? other.low : low;
        high = other.high > high ? other.high : high;
    }
};

}  // namespace

void RScenePlantsTRSData::SetData(std::span<const float> instances) {
    const auto count = static_cast<int>(instances.size()) / kInstanceFloatCount;
    if (count <= 0) return;
    const size_t start = instanceFloats.size();
    instanceFloats.insert(instanceFloats.end(), instances.begin(), instances.begin() + count * kInstanceFloatCount);
    AddBlock(start, count);
}

void RScenePlantsTRSData::ReserveBlocks(int count) {
    // At least doubled, so that appending many times still grows the lists a constant number of times on average.
    const size_t blocks = std::max(blockStarts.size() + static_cast<size_t>(count), 2 * blockStarts.size());
    blockStarts.reserve(blocks);
    blockInstanceCounts.reserve(blocks);
    blockBoxes.reserve(blocks);
}

void RScenePlantsTRSData::AddBlock(size_t start, int count) {
    blockStarts.push_back(start);
    blockInstanceCounts.push_back(count);
    // Four instances in a row widen four boxes, so that a comparison need not wait for the one before it.
    const float* instance = instanceFloats.data() + start;
    LaneBox first, second, third, fourth;
    int i = 0;
    for (; i + 4 <= count; i += 4, instance += 4 * kInstanceFloatCount) {
        first.Widen(instance);
        second.Widen(instance + kInstanceFloatCount);
        third.Widen(instance + 2 * kInstanceFloatCount);
        fourth.Widen(instance + 3 * kInstanceFloatCount);
    }
    for (; i < count; ++i, instance += kInstanceFloatCount) first.Widen(instance);
    first.Widen(second);
    third.Widen(fourth);
    first.Widen(third);
    const Vector3 low(first.low[0], first.low[1], first.low[2]), high(first.high[0], first.high[1], first.high[2]);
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
    SetBounds();
}

void RScenePlantsAreaData::SetBounds() {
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
