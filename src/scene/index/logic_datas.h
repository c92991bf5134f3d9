#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace skiff {

class MemStream;

/// The walk grids of every scene, from init-config section 15: a size, a count of cells that carry a value, and a
/// run-length coded mask per scene id. The grid path finder sizes its buffers from the largest grid and fills its
/// block array from a scene's mask. Kept across a restart while the asset version stays; the largest grid only grows.
class RSceneLogicDatas {
public:
    struct SceneItem {
        int32_t sceneId = 0;
        /// Not stored in the data; stays empty.
        std::string name;
        int16_t width = 0;
        int16_t height = 0;
        int32_t valuedCellCount = 0;
        /// Outside the mask pools: an empty mask.
        int16_t maskPoolIndex = 0;
    };
    /// Run i covers `counts[i]` cells that all hold `maskBytes[i]`.
    struct MaskItem {
        std::vector<int32_t> counts;
        std::vector<uint8_t> maskBytes;
    };

    static void ReadDataInBuffer(MemStream& stream, int offset, int size);
    /// Zeros before any grid was read.
    static void GetMaxSizeSceneInfo(int& sceneId, int& width, int& height, int& valuedCellCount);
    /// Fills the first width × height cells of `blocks` from the scene's mask; cells past them stay. False, logged,
    /// for an unknown scene, a size that differs, a short array or a mask that does not cover the grid exactly; the
    /// cells of the runs written before the failure stay.
    static bool TryGetBlocks(int sceneId, int width, int height, int valuedCellCount, std::span<uint8_t> blocks);

    static const SceneItem* FindScene(int sceneId);
    /// Forgets everything, the largest grid too, which nothing but a fresh process does.
    static void ClearForTest();
};

/// Writes a mask's runs from cell 0. Returns the cells written, or -1 when a run is negative or passes the end of
/// `cells`: the runs before it stay written, and nothing outside `cells` is ever touched.
int DecodeMaskRuns(std::span<const int32_t> counts, std::span<const uint8_t> values, std::span<uint8_t> cells);

}  // namespace skiff
