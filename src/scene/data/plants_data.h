#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "host/math/vector.h"

namespace skiff {

/// One kind of plant: the material and mesh that all its instances share.
struct RScenePlantsRes {
    int32_t materialId = 0;
    int32_t meshGUIDStrId = 0;
};

/// Gives the elements that a vector grows by no value, for buffers that are written in place as soon as they grow.
template <class T>
struct UnwrittenAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnwrittenAllocator<U>;
    };

    UnwrittenAllocator() = default;
    template <class U>
    UnwrittenAllocator(const UnwrittenAllocator<U>&) noexcept {}

    template <class U>
    void construct(U* place) noexcept {
        ::new (static_cast<void*>(place)) U;
    }
    template <class U, class... Args>
    void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

/// The instances of one plant kind in one area, in blocks of at most `kBlockInstanceCount`, as the instanced draw
/// takes them. Owns its instance floats; `bounds` grows to hold every instance position handed to it, and each block
/// has a box of its own positions.
///
/// Invalid: an `index` outside the plant data's `resList`, which the drawing checks before it looks the kind up.
class RScenePlantsTRSData {
public:
    /// Floats of one instance, three float4: position and rotation about y; scale and colour; texture transform.
    static constexpr int kInstanceFloatCount = 12;
    /// So many instances fit a block of 4,096 floats.
    static constexpr int kBlockInstanceCount = 4096 / kInstanceFloatCount;

    /// The box of a block's instance positions: it holds the positions only, not the size of the plants' mesh.
    struct BlockBox {
        Vector3 center, extents;
    };

    /// Appends one block. `instances` holds whole instances only, at most a block's worth; an empty one adds nothing.
    void SetData(std::span<const float> instances);
    /// Appends `count` instances as blocks of `kBlockInstanceCount`, as `SetData` would make them one by one. `fill`
    /// writes each block's floats in place, block after block, and the block's box is taken while they are still in
    /// the cache. If `fill` throws, the blocks written before stay and nothing else does.
    template <class Fill>
    void AppendInstances(int count, Fill&& fill) {
        const size_t start = instanceFloats.size();
        // The floats are left unwritten until `fill` writes them.
        instanceFloats.resize(start + static_cast<size_t>(std::max(count, 0)) * kInstanceFloatCount);
        size_t kept = start;
        ReserveBlocks((std::max(count, 0) + kBlockInstanceCount - 1) / kBlockInstanceCount);
        try {
            for (int done = 0; done < count; done += kBlockInstanceCount) {
                const int blockCount = std::min(kBlockInstanceCount, count - done);
                fill(std::span(instanceFloats).subspan(kept, static_cast<size_t>(blockCount) * kInstanceFloatCount));
                AddBlock(kept, blockCount);
                kept += static_cast<size_t>(blockCount) * kInstanceFloatCount;
            }
        } catch (...) {
            instanceFloats.resize(kept);
            throw;
        }
    }

    int GetInstanceCount() const { return static_cast<int>(instanceFloats.size()) / kInstanceFloatCount; }
    int GetBlockCount() const { return static_cast<int>(blockInstanceCounts.size()); }
    /// The floats of block `block`.
    std::span<const float> GetBlock(int block) const;
    /// The same floats as the rows of a buffer, three an instance, as they lie.
    std::span<const Vector4> GetBlockRows(int block) const;

    int32_t index = 0;
    std::vector<float, UnwrittenAllocator<float>> instanceFloats;
    std::vector<int> blockInstanceCounts;
    std::vector<BlockBox> blockBoxes;
    /// The box of the instance positions; empty (min above max) without instances.
    Vector3 boundsMin{1e30f, 1e30f, 1e30f};
    Vector3 boundsMax{-1e30f, -1e30f, -1e30f};
    /// Where its first block stands among all blocks of the plant data, counted by `RScenePlantsData::Init`.
    int firstBlockSerial = 0;

private:
    /// Room for `count` more blocks in the block lists.
    void ReserveBlocks(int count);
    /// A block of `count` instances already in `instanceFloats` from float `start` on, with its box.
    void AddBlock(size_t start, int count);

    std::vector<size_t> blockStarts;
};

/// A 40 × 40 patch of the ground that plants grow in.
struct RScenePlantsAreaData {
    static constexpr int kAreaSize = 40;

    /// Keys its details by kind, and sets its box.
    void Init();
    /// Sets the box alone: the area's square, as high as its plants' height range.
    void SetBounds();
    /// The instances of kind `index` here, or null.
    const RScenePlantsTRSData* GetRScenePlantsTRSData(int index) const;

    std::array<int32_t, 3> areaPos{};
    Vector2 heightRange{};
    Vector3 center, extents;
    std::vector<RScenePlantsTRSData> detailDatas;
    /// Kind → its entry of `detailDatas`; the first detail of a kind wins.
    std::map<int32_t, int> dic;
};

/// The instanced plants of a scene, as its data file gives them, and the lookups that the drawing builds over them.
/// The records stay as long as the scene data; what the drawing uploads of them lives in `gpuData`, which goes as the
/// last scene that shows this data stops.
class RScenePlantsData {
public:
    /// What the drawing keeps on the GPU for these records. Its own type, so that the records need nothing of the
    /// renderer.
    class GpuData {
    public:
        virtual ~GpuData() = default;
    };

    /// Builds the lookups on the first call: every area keyed by its corner (the first of a corner wins), and every
    /// detail's blocks counted.
    void Init();
    /// The area at this corner, or null; null as well before `Init`.
    const RScenePlantsAreaData* GetPlantsAreaData(std::array<int32_t, 3> areaPos) const;
    bool IsInit() const { return isInit; }
    /// Blocks of every detail of every area.
    int GetBlockCount() const { return blockCount; }

    /// Called as a scene that shows this data starts and stops; buffers go when the last one stops.
    void OnSceneUse() { ++sceneUseCount; }
    void OnSceneRelease();
    /// Frees the GPU copies unless a scene still uses them. The records stay, to be uploaded again.
    void ReleaseGpuBuffers();

    int GetSceneUseCount() const { return sceneUseCount; }

    std::vector<RScenePlantsRes> resList;
    std::vector<RScenePlantsAreaData> plantsAreaDatas;
    std::unique_ptr<GpuData> gpuData;

private:
    int sceneUseCount = 0;
    bool isInit = false;
    int blockCount = 0;
    std::map<std::array<int32_t, 3>, const RScenePlantsAreaData*> dic;
};

}  // namespace skiff
