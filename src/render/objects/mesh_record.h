#pragma once

#include <string_view>

#include "host/base/bytes.h"
#include "render/objects/mesh.h"

namespace skiff {

/// Reads the mesh records of native-data bundles.
class RGUIMeshs {
public:
    static constexpr int MaxMeshLod = RMesh::MaxMeshLod;

    struct Result {
        /// Null when the record cannot be built; the reason is logged.
        Ref<RMesh> mesh;
        /// The record's place in the level-of-detail table; -1 when not even its header could be read.
        int meshIndex = -1;
        /// The bytes of the record behind its header.
        int meshByteSize = 0;
    };

    /// Vertices and indices go to the device straight from `nativeData`, which is not used after the call. The names
    /// are for messages.
    static Result CreateMesh(ByteSpan nativeData, int offset, std::string_view meshAbName,
                             std::string_view meshAssetName, bool isLog, MemoryTag memoryTag);
};

}  // namespace skiff
