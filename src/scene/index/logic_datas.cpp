#include "scene/index/logic_datas.h"

#include <algorithm>
#include <map>
#include <optional>

#include "core/streams/mem_stream.h"
#include "host/base/log.h"
#include "loading/download/update_url.h"

namespace skiff {
namespace {

constexpr int kHeadCount = 2;
/// A table entry: offset and size.
constexpr int kHeadEntryBytes = 8;
/// The fields of a scene info record: id, four unused bytes, width, height, valued cells and mask pool.
constexpr int kSceneInfoBytes = 18;
constexpr int kUnusedInfoBytes = 4;
/// A run: its length and its value.
constexpr int kRunBytes = 5;

struct State {
    std::map<int, RSceneLogicDatas::SceneItem> sceneDic;
    std::vector<RSceneLogicDatas::MaskItem> maskPools;
    std::optional<RSceneLogicDatas::SceneItem> maxSizeSceneItem;
    int maxValuedCellCount = 0;
};
State state;

int64_t CellCount(const RSceneLogicDatas::SceneItem& item) {
    return int64_t{item.width} * item.height;
}

/// Reads the scene infos record by record into the index, so that a damaged record keeps those before it.
void ReadSceneInfos(MemStream& stream, int offset, int size) {
    stream.position = offset;
    const int count = stream.ReadShort();
    const int recordSize = stream.ReadUShort();
    if (count < 0 || recordSize < kSceneInfoBytes)
        throw ReadError(Format("{0} scene infos of {1} bytes", count, recordSize));
    const int start = stream.position;
    for (int i = 0; i < count; ++i) {
        // Record i starts at i record sizes, and the last one may end with its fields.
        stream.position = start + i * recordSize;
        RSceneLogicDatas::SceneItem item;
        item.sceneId = stream.ReadInt();
        stream.MoveOffset(kUnusedInfoBytes);
        item.width = stream.ReadShort();
        item.height = stream.ReadShort();
        item.valuedCellCount = stream.ReadInt();
        item.maskPoolIndex = stream.ReadShort();
        if (!state.maxSizeSceneItem || CellCount(*state.maxSizeSceneItem) < CellCount(item))
            state.maxSizeSceneItem = item;
        state.maxValuedCellCount = std::max(state.maxValuedCellCount, item.valuedCellCount);
        if (!state.sceneDic.emplace(item.sceneId, item).second)
            Log::Error("[RSceneLogicDatas] UnSerializeSceneInfos，BigBug!!!, sceneId 重复 {0}, {1}", item.sceneId,
                       item.name);
    }
    if (stream.position != offset + size)
        Log::Error("[RSceneLogicDatas] UnSerializeSceneInfos，反序列化失败! {0}, {1}, 个数：{2}", offset, size, count);
}

/// Reads the mask pools one by one into the index, so that a damaged pool keeps those before it.
void ReadMaskPools(MemStream& stream, int offset, int size) {
    stream.position = offset;
    const int count = stream.ReadCount(sizeof(int32_t));
    state.maskPools.reserve(static_cast<size_t>(count));
    for (int p = 0; p < count; ++p) {
        const int runs = stream.ReadCount(kRunBytes);
        RSceneLogicDatas::MaskItem pool;
        pool.counts.resize(static_cast<size_t>(runs));
        pool.maskBytes.resize(static_cast<size_t>(runs));
        for (int i = 0; i < runs; ++i) {
            pool.counts[i] = stream.ReadInt();
            pool.maskBytes[i] = stream.ReadByte();
        }
        state.maskPools.push_back(std::move(pool));
    }
    if (stream.position != offset + size)
        Log::Error("[RSceneLogicData] UnSerializeMaskPools，反序列化失败! {0}, {1}, 个数：{2}", offset, size, count);
}

/// A damaged part costs its own grids, never the rest of the init config.
void ReadPart(int part, MemStream& stream, int offset, int size) {
    try {
        stream.Slice(offset, size);
        MemStream bytes(stream.GetBytes().first(static_cast<size_t>(offset + size)));
        part == 0 ? ReadSceneInfos(bytes, offset, size) : ReadMaskPools(bytes, offset, size);
    } catch (const ReadError& error) {
        Log::Error("[RSceneLogicDatas] ReadDataInBuffer, 数据已损坏: {0}, {1}, {2}: {3}",
                   part == 0 ? "UnSerializeSceneInfos" : "UnSerializeMaskPools", offset, size, error.what());
    }
}

}  // namespace

int DecodeMaskRuns(std::span<const int32_t> counts, std::span<const uint8_t> values, std::span<uint8_t> cells) {
    size_t written = 0;
    const size_t runs = std::min(counts.size(), values.size());
    for (size_t run = 0; run < runs; ++run) {
        const int32_t length = counts[run];
        if (length < 0 || static_cast<size_t>(length) > cells.size() - written) return -1;
        std::fill_n(cells.begin() + static_cast<std::ptrdiff_t>(written), length, values[run]);
        written += static_cast<size_t>(length);
    }
    return static_cast<int>(written);
}

void RSceneLogicDatas::ReadDataInBuffer(MemStream& stream, int offset, int size) {
    // Content of the same version: the grids already held stay, even when the last read found none.
    if (!WebGLUpdateUrl::IsAssetVersionChange()) return;
    try {
        stream.position = offset;
        const int headCount = stream.ReadInt();
        if (headCount != kHeadCount)
            Log::Error("[RSceneLogicDatas] ReadDataInBuffer, Error!, headCount数量不对，{0}", headCount);
        // A table without parts reads nothing, and the grids already held stay.
        if (headCount < 1) return;
        // Otherwise the new content's scene infos and mask pools replace the old ones together, so that no scene
        // ever points into another content's masks. The largest grid only grows: the path finder sized its buffers
        // from it once and never again.
        state.sceneDic.clear();
        state.maskPools.clear();
        const int entries = stream.CheckCount(headCount, kHeadEntryBytes);
        const int base = offset + 4 + entries * kHeadEntryBytes;
        int places[kHeadCount][2] = {};
        for (int i = 0; i < entries; ++i) {
            const int entryOffset = stream.ReadInt();
            const int entrySize = stream.ReadInt();
            if (i < kHeadCount) places[i][0] = entryOffset, places[i][1] = entrySize;
        }
        for (int i = 0; i < std::min(entries, kHeadCount); ++i) {
            const int64_t start = int64_t{base} + places[i][0];
            if (start < 0 || start > INT32_MAX) throw ReadError(Format("a part at {0}", start));
            ReadPart(i, stream, static_cast<int>(start), places[i][1]);
        }
    } catch (const ReadError& error) {
        Log::Error("[RSceneLogicDatas] ReadDataInBuffer, 数据已损坏: {0}, {1}: {2}", offset, size, error.what());
    }
}

void RSceneLogicDatas::ClearForTest() {
    state = {};
}

void RSceneLogicDatas::GetMaxSizeSceneInfo(int& sceneId, int& width, int& height, int& valuedCellCount) {
    const SceneItem empty;
    const SceneItem& item = state.maxSizeSceneItem ? *state.maxSizeSceneItem : empty;
    sceneId = item.sceneId;
    width = item.width;
    height = item.height;
    valuedCellCount = state.maxValuedCellCount;
}

const RSceneLogicDatas::SceneItem* RSceneLogicDatas::FindScene(int sceneId) {
    const auto found = state.sceneDic.find(sceneId);
    return found != state.sceneDic.end() ? &found->second : nullptr;
}

bool RSceneLogicDatas::TryGetBlocks(int sceneId, int width, int height, int valuedCellCount,
                                    std::span<uint8_t> blocks) {
    const SceneItem* item = FindScene(sceneId);
    if (!item) {
        Log::Error("[RSceneLogicDatas] TryGetBlocks，找不到对应的场景配置： {0}", sceneId);
        return false;
    }
    const int64_t cells = CellCount(*item);
    const auto length = static_cast<int64_t>(blocks.size());
    if (length < cells) {
        Log::Error("[RSceneLogicDatas] TryGetBlocks，blocks容器太小： {0}, {1}, {2}, {3}", sceneId, length, item->width,
                   item->height);
        return false;
    }
    if (width != item->width || height != item->height || valuedCellCount != item->valuedCellCount) {
        Log::Error("[RSceneLogicDatas] TryGetBlocks，场景大小与指定的不同： {0}, {1}, {2}, {3}, {4}", sceneId,
                   item->width, item->height, width, height);
        return false;
    }
    static const MaskItem kEmptyMask;
    const bool hasMask = item->maskPoolIndex >= 0 && item->maskPoolIndex < std::ssize(state.maskPools);
    const MaskItem& mask = hasMask ? state.maskPools[static_cast<size_t>(item->maskPoolIndex)] : kEmptyMask;
    const int written = DecodeMaskRuns(mask.counts, mask.maskBytes, blocks.first(static_cast<size_t>(cells)));
    if (written < 0) {
        Log::Error("[RSceneLogicDatas] TryGetBlocks，blocks溢出： {0}, {1}, {2}, {3}", sceneId, length, item->width,
                   item->height);
        return false;
    }
    if (written != cells) {
        Log::Error("[RSceneLogicDatas] TryGetBlocks，地图大小与block大小不一致： {0}, {1}, {2}, {3}", sceneId, written,
                   item->width, item->height);
        return false;
    }
    return true;
}

}  // namespace skiff
