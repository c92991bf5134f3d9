#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "host/math/vector.h"

namespace skiff {

/// One kind of plant: the material and mesh that all its instances share.
struct RScenePlantsRes {
    int32_t materialId = 0;
    int32_t meshGUIDStrId = 0;
};

/// The instances of one plant kind in one area, in blocks of at most `kBlockInstanceCount`, as the instanced draw
/// takes them. Owns its instance floats; `bounds` grows to hold every instance position handed to it.
///
/// Invalid: an `index` outside the plant data's `resList`, which the drawing checks before it looks the kind up.
class RScenePlantsTRSData {
public:
    /// Floats of one instance: its position first, then rotation and scale as the plant shader reads them.
    static constexpr int kInstanceFloatCount = 12;
    /// So many instances fit the reader's scratch array of 4,096 floats.
    static constexpr int kBlockInstanceCount = 4096 / kInstanceFloatCount;

    /// Appends one block. `instances` holds whole instances only, at most a block's worth.
    void SetData(std::span<const float> instances);

    int GetInstanceCount() const { return static_cast<int>(instanceFloats.size()) / kInstanceFloatCount; }
    int GetBlockCount() const { return static_cast<int>(blockInstanceCounts.size()); }
    /// The floats of block `block`.
    std::span<const float> GetBlock(int block) const;

    int32_t index = 0;
    std::vector<float> instanceFloats;
    std::vector<int> blockInstanceCounts;
    /// The box of the instance positions; empty (min above max) without instances.
    Vector3 boundsMin{1e30f, 1e30f, 1e30f};
    Vector3 boundsMax{-1e30f, -1e30f, -1e30f};
};

/// A patch of the scene that plants grow in.
struct RScenePlantsAreaData {
    std::array<int32_t, 3> areaPos{};
    Vector2 heightRange{};
    std::vector<RScenePlantsTRSData> detailDatas;
};

/// The instanced plants of a scene, as its data file gives them. The records stay as long as the scene data; the GPU
/// buffers that the drawing makes of them are let go of by `ReleaseGpuBuffers` once no scene on show uses them.
class RScenePlantsData {
public:
    /// Floats that the reader hands on as one block at most.
    static constexpr int kScratchFloatCount = 4096;

    /// Where the drawing of plants frees the buffers that it uploaded for this data. Empty until plants are drawn.
    static inline std::function<void(RScenePlantsData&)> releaseGpuBuffersHook;

    /// Called as a scene that shows this data starts and stops; buffers go when the last one stops.
    void OnSceneUse() { ++sceneUseCount; }
    void OnSceneRelease();
    /// Frees the GPU buffers unless a scene still uses them. The records stay.
    void ReleaseGpuBuffers();

    int GetSceneUseCount() const { return sceneUseCount; }
    std::span<float> GetScratch() { return scratch; }

    std::vector<RScenePlantsRes> resList;
    std::vector<RScenePlantsAreaData> plantsAreaDatas;

private:
    int sceneUseCount = 0;
    std::vector<float> scratch = std::vector<float>(kScratchFloatCount);
};

}  // namespace skiff
