#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pack/byte_writer.h"
#include "scene/data/scene_data.h"

namespace skiff::pack {

/// What a scene file stores that the client resolves while reading, and so does not keep as it stands.
struct SceneFileIds {
    /// The init config's string id of the scene's name.
    int sceneNameStrId = 0;
    /// For each plant area, the index into `float3Pool` of its position.
    std::vector<int> plantAreaPoolIndices;
    /// Records of the record-size sections but the last are padded to this many bytes when it is larger than their
    /// fields.
    int recordPadding = 0;
};

/// Writes a scene's data file as the client reads it back: the table of all 17 sections, then the sections in type
/// order, each record through the field list that the reader walks.
Bytes WriteSceneFile(const RSceneData& data, const SceneFileIds& ids);

/// Run-length codes a walk grid's cells: pairs of (run length, value).
std::vector<std::pair<int, uint8_t>> EncodeRuns(std::span<const uint8_t> cells);

}  // namespace skiff::pack
