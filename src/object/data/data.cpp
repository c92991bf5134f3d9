/*
 * Turns a binary UI data file into an `RGUIData`, which holds pools of shared values, component
 * records and trees of nodes. `ReadDataInBuffer` runs one `RGUIDataReader`, which follows the
 * section table and gives each usable section to a method of its own or to a reader registered in
 * `RGUIDataSections`. Gradients and trees look into the colour and string pools while being read,
 * so those pools must come earlier in the table; links between nodes, blocks and component records
 * are checked after the last section. A `ReadError` on the way ends the load with null.
 * Afterwards, trees are found by bundle and asset name.
 */
#include "object/data/data.h"

#include <algorithm>

#include "core/logs.h"
#include "host/base/log.h"
#include "object/com_core.h"
#include "object/com_kinds.h"

namespace skiff {
namespace {

constexpr int kSectionCount = ToUnderlying(SerializeID::Max);
/// Records index the value pools with 16 bits.
constexpr int kMaxIndexableCount = 65534;
/// Walks over a tree recurse, so a file must not be able to ask for any depth it likes.
constexpr std::size_t kMaxTreeDepth = 1000;

// The least that each takes in a file.
constexpr int kFontBytes = 21;
// A curve without keys still has its key count and two wrap modes.
constexpr int kCurveBytes = 3;
constexpr int kGradientBytes = 3;
// One byte of kind, four of record count and four of byte size, before any records.
constexpr int kPoolEntryBytes = 9;
// A short that is skipped, two string ids and a node count: 2 + 4 + 4 + 2.
constexpr int kTreeBytes = 12;
// Flags, name id, parent and block id: 2 + 4 + 2 + 4.
constexpr int kNodeBytes = 12;

constexpr std::string_view kGpuSkinSuffix = "_gpuskin.prefab";

/// The bytes of one string. Throws ReadError if its offsets are wrong.
std::span<const uint8_t> GetStringBytes(std::span<const uint8_t> block, int index, int count) {
    // The block opens with one offset per string, counted from the start of the block, table
    // included. With two strings in 15 bytes and offsets 8 and 11, string 0 is bytes 8 to 10, and
    // string 1 runs from 11 to the end of the block. The 64-bit type keeps the subtraction from
    // overflowing on wild offsets.
    MemStream stream(block);
    stream.position = index * static_cast<int>(sizeof(int32_t));
    const int64_t start = stream.ReadInt();
    const int64_t end = index + 1 < count ? stream.ReadInt() : stream.GetLength();
    return stream.Slice(start, end - start);
}

}  // namespace

/// Fills one RGUIData from a stream. Whatever would be unsafe to use throws; what is merely odd is logged.
class RGUIDataReader {
public:
    RGUIDataReader(RGUIData& file, MemStream& stream) : file(file), stream(stream) {}

    void Read() {
        // Read through a copy, so that `stream` itself has not moved when `ReadSectionTable`
        // starts.
        const int headCount = MemStream(stream).ReadInt();
        if (headCount != kSectionCount) {
            Log::Error("[RGUIDatas] ReadDataInBuffer, Error!, headCount数量不对，{0}, {1} != {2}", file.rguiName,
                       headCount, kSectionCount);
        }
        // A file without sections counts as a valid, empty one, not as damaged.
        if (headCount <= 0) return;

        std::array<bool, kSectionCount> isRead{};
        for (const Section& entry : stream.ReadSectionTable()) {
            if (entry.type < 0 || entry.type >= kSectionCount || entry.size == 0) continue;
            // Indices are checked as they are read, which a second copy of a pool would undo.
            if (std::exchange(isRead[entry.type], true))
                throw ReadError(Format("section {0} is listed twice", entry.type));
            // The readers measure their end against `section`, so it has to be set before they
            // run. The position is set anew for each entry, so a reader that stops at the wrong
            // place does not shift the next section.
            section = entry;
            stream.position = entry.offset;
            ReadSection(static_cast<SerializeID>(entry.type));
        }
        CheckReferences();
        if (!skipped.empty())
            Log::Warning("[RGUIDatas] {0} holds data that this client cannot use: {1}", file.rguiName, skipped);
    }

private:
    void ReadSection(SerializeID id) {
        switch (id) {
            case SerializeID::StringPool: return UnSerializeStringPool();
            case SerializeID::ValuePool: return UnSerializeNumberPool();
            case SerializeID::VectorPool: return UnSerializeVectorPool();
            case SerializeID::ColorPool: return UnSerializeColorPool();
            case SerializeID::FontDataPool: return UnSerializeFontPool();
            case SerializeID::AnimationCurvePool: return UnSerializeAnimationCurvePool();
            case SerializeID::GradientPool: return UnSerializeGradientPool();
            case SerializeID::ComDataPool: return UnSerializeComDataPool();
            case SerializeID::ComBlockPool: return UnSerializeComBlockPool();
            case SerializeID::NodeTrees: return UnSerializeNodeTrees();
            default: return ReadRegisteredSection(id);
        }
    }

    // A section that nobody registered a reader for is only noted for the warning at the end of
    // `Read`; the rest of the file still loads.
    void ReadRegisteredSection(SerializeID id) {
        const RGUIDataSections::Reader reader = RGUIDataSections::Find(id);
        if (!reader) return NoteSkipped(EnumName(id));
        file.sectionDatas[ToUnderlying(id)] = reader(file, stream, section.offset, section.size);
    }

    void NoteSkipped(std::string_view what) { skipped.append(skipped.empty() ? "" : ", ").append(what); }

    bool IsAtSectionEnd() const { return stream.position == section.offset + section.size; }

    // Stopping short of the end, or past it, is logged and does not fail the load.
    void CheckEnd(std::string_view reader, std::size_t count) const {
        if (IsAtSectionEnd()) return;
        Log::Error("[RGUIDatas] {0}，反序列化失败! {1}, {2}, 个数：{3}", reader, section.offset, section.size, count);
    }

    // Reads a count and then that many values. From 65535 values on it logs an error, but keeps
    // them all.
    template <class T>
    void ReadValues(std::vector<T>& pool, std::string_view name) {
        pool = stream.ReadArray<T>(stream.ReadInt());
        if (std::ssize(pool) > kMaxIndexableCount) {
            Log::Error("[RGUIDatas] 严重问题! {0}数量超出65535, 无法再用short索引, {1}", name, pool.size());
        }
    }

    // Only checks and copies the bytes. The texts are decoded one by one in `GetString`, so
    // `stringPool` starts with empty entries.
    void UnSerializeStringPool() {
        const int count = stream.ReadInt();
        const std::span<const uint8_t> block = stream.ReadSpan(section.size - static_cast<int>(sizeof(int32_t)));
        MemStream(block).CheckCount(count, sizeof(int32_t));
        // The results are dropped; the calls are here to throw on a bad offset now, while
        // `ReadDataInBuffer` can still catch it, and not later inside `GetString`.
        for (int i = 0; i < count; ++i) GetStringBytes(block, i, count);

        file.stringBuffer = NativeMems::CreateNativeArray<uint8_t>(
            static_cast<int>(block.size()), Allocator::Persistent, NativeArrayOptions::UninitializedMemory,
            NativeMems::MemTag::StringPool);
        std::copy(block.begin(), block.end(), file.stringBuffer.begin());
        file.stringPool.resize(count);
    }

    void UnSerializeNumberPool() {
        ReadValues(file.bytePool, "bytePool");
        ReadValues(file.shortPool, "shortPool");
        ReadValues(file.intPool, "intPool");
        ReadValues(file.floatPool, "floatPool");
        if (!IsAtSectionEnd())
            Log::Error("[RGUIDatas] UnSerializeNumberPool，反序列化失败! {0}, {1}", section.offset, section.size);
    }

    void UnSerializeVectorPool() {
        ReadValues(file.float2Pool, "float2Pool");
        ReadValues(file.float3Pool, "float3Pool");
        ReadValues(file.float4Pool, "float4Pool");
        CheckEnd("UnSerializeFloat4Pool", file.float4Pool.size());
    }

    void UnSerializeColorPool() {
        ReadValues(file.colorPool, "colorPool");
        CheckEnd("UnSerializeColorPool", file.colorPool.size());
    }

    void UnSerializeFontPool() {
        file.fontPool.resize(stream.ReadCount(kFontBytes));
        for (RGUIData::FontItem& font : file.fontPool) {
            // Braced initializers are evaluated from left to right, so the fields are read in the
            // order of the file. The sizes add up to `kFontBytes`.
            font = {.fontId = stream.ReadInt(),
                    .fontSize = stream.ReadShort(),
                    .fontStyle = stream.ReadByte(),
                    .bestFit = stream.ReadBool(),
                    .minSize = stream.ReadShort(),
                    .maxSize = stream.ReadShort(),
                    .alignment = stream.ReadByte(),
                    .alignByGeometry = stream.ReadBool(),
                    .richText = stream.ReadBool(),
                    .horizontalOverflow = stream.ReadByte(),
                    .verticalOverflow = stream.ReadByte(),
                    .lineSpacing = stream.ReadFloat()};
        }
        CheckEnd("UnSerializeFontPool", file.fontPool.size());
    }

    void UnSerializeAnimationCurvePool() {
        file.animationCurvePool.resize(stream.ReadCount(kCurveBytes));
        for (AnimationCurve& curve : file.animationCurvePool) {
            curve.keys.resize(stream.ReadByte());
            curve.preWrapMode = stream.Read<WrapMode>();
            curve.postWrapMode = stream.Read<WrapMode>();
            for (Keyframe& key : curve.keys) {
                // The order of this list is the order of the floats in the file.
                for (float* value :
                     {&key.time, &key.value, &key.inTangent, &key.outTangent, &key.inWeight, &key.outWeight}) {
                    *value = stream.ReadFloat();
                }
                key.weightedMode = stream.Read<WeightedMode>();
            }
        }
        CheckEnd("UnSerializeAnimationCurvePool", file.animationCurvePool.size());
    }

    void UnSerializeGradientPool() {
        file.gradientPool.resize(stream.ReadCount(kGradientBytes));
        for (Gradient& gradient : file.gradientPool) {
            gradient.mode = stream.Read<GradientMode>();
            gradient.colorKeys.resize(stream.ReadByte());
            for (Gradient::ColorKey& key : gradient.colorKeys) {
                // The colour is looked up right here, so with the colour section still unread the
                // pool would be empty and no index could pass.
                key.color =
                    file.colorPool[MemStream::CheckIndex(stream.ReadUShort(), file.colorPool.size(), "colorPool")];
                key.time = stream.ReadFloat();
            }
            gradient.alphaKeys.resize(stream.ReadByte());
            for (Gradient::AlphaKey& key : gradient.alphaKeys) key = {stream.ReadFloat(), stream.ReadFloat()};
        }
        CheckEnd("UnSerializeGradientPool", file.gradientPool.size());
    }

    // Kinds serve as array indices later, as in `RGUIComDataPools::ReadBuffer`, so one out of
    // range must not get past this point.
    ComType ReadKind() {
        return static_cast<ComType>(MemStream::CheckIndex(stream.ReadByte(), kComTypeCount, "ComType"));
    }

    void UnSerializeComDataPool() {
        const int count = stream.ReadCount(kPoolEntryBytes);
        for (int i = 0; i < count; ++i) {
            const ComType kind = ReadKind();
            const int recordCount = stream.ReadInt();
            const int byteSize = stream.ReadCount();
            const int start = stream.position;
            if (!ComKinds::Find(kind) && !RGUIComDataPools::IsKindWithoutRecords(kind)) NoteSkipped(EnumName(kind));
            file.comDataPools.ReadBuffer(file, kind, recordCount, stream, start, byteSize);
            // Goes by the size in the file, not by how far the reader came, so the bytes of a kind
            // that was passed over are skipped and the next entry starts in the right place.
            stream.position = start + byteSize;
        }
        CheckEnd("UnSerializeComDataPool", count);
    }

    // The components of all blocks lie one after another in `comPool`, and a block is a range in
    // it. If the first block has 3 components and the second has 2, the second gets index 3 and
    // count 2.
    void UnSerializeComBlockPool() {
        file.comBlockPool.resize(stream.ReadCount());
        for (RGUIData::ComBlockItem& block : file.comBlockPool) {
            block.index = static_cast<int>(file.comPool.size());
            block.count = stream.ReadByte();
            bool isInHead = true;
            for (int i = 0; i < block.count; ++i) {
                const ComType kind = ReadKind();
                file.comPool.push_back(
                    {.isEnabled = stream.ReadBool(), .poolType = kind, .poolIndex = stream.ReadInt()});
                // Only the unbroken run of host-backed kinds at the head of a block goes into the
                // group id. For backed, not backed, backed, just the first sets its bits. As the
                // masks are combined with OR, the order within that run makes no difference.
                isInHead = isInHead && IsHostBacked(kind);
                if (isInHead) block.componentGroupId |= ComponentTypeMask(kind);
            }
        }
        CheckEnd("UnSerializeComBlockPool", file.comBlockPool.size());
    }

    int ReadStringId() { return MemStream::CheckIndex(stream.ReadInt(), file.stringPool.size(), "stringPool"); }

    void UnSerializeNodeTrees() {
        // Sized once, before `ListTree` stores pointers to the elements. Growing `trees` later
        // would leave those pointers dangling.
        file.trees.resize(stream.ReadCount(kTreeBytes));
        for (int treeId = 0; NodeTreeItem & tree : file.trees) {
            stream.ReadShort();
            tree.data = &file;
            tree.rguiDataId = file.rguiDataId;
            tree.treeId = treeId++;
            tree.abName = file.GetString(ReadStringId());
            tree.assetName = file.GetString(ReadStringId());
            ReadNodes(tree);
            ListTree(tree);
        }
        CheckEnd("UnSerializeNodeTrees", file.trees.size());
    }

    void ReadNodes(NodeTreeItem& tree) {
        const int count = stream.ReadShort();
        tree.nodes.resize(stream.CheckCount(count, kNodeBytes));
        // In depth-first order a parent is always on the way from the root to the node before.
        std::vector<int> path;
        for (int linkId = 0; linkId < count; ++linkId) {
            NodeTreeItem::Node& node = tree.nodes[linkId];
            // `NodeAsyncCreating` describes a node being built at run time, and `RGUINodeCreater`
            // clears it on its nodes too, so a file may not bring it in.
            node.createFlags = static_cast<NodeCreateFlag>(stream.ReadUShort()) & ~NodeCreateFlag::NodeAsyncCreating;
            node.nameStrId = ReadStringId();
            const int16_t parent = stream.ReadShort();
            node.comblockId = stream.ReadInt();

            // The root keeps its default parent, whatever the file says. For the others, take
            // parents 0, 1, 0 for nodes 1 to 3: at node 3 the path is 0, 1, 2; it drops 2 and 1,
            // finds 0 and becomes 0, 3. A node 4 with parent 2 would then empty the path and
            // throw. This also ensures that a parent comes before its children, and that a subtree
            // has no gaps, as `GetSubtreeSize` needs.
            if (linkId > 0) {
                node.parent = parent;
                while (!path.empty() && path.back() != parent) path.pop_back();
                if (path.empty())
                    throw ReadError(
                        Format("node {0} of {1} cannot have the parent {2}", linkId, tree.assetName, parent));
            }
            path.push_back(linkId);
            if (path.size() > kMaxTreeDepth) throw ReadError(Format("{0} is nested too deeply", tree.assetName));
        }
    }

    // The first tree of a name wins, as `emplace` leaves an existing entry alone. When batch
    // drawing, "a_gpuskin.prefab" is listed as "a.prefab" in either order: it erases a plain tree
    // listed before it, and one that comes after it finds the name taken. The plain tree stays in
    // `trees`, but lookups no longer find it.
    void ListTree(NodeTreeItem& tree) {
        StringMap<const NodeTreeItem*>& bundle = file.nodeTreeDic[tree.abName];
        // The batch renderer draws the GPU-skinned variant of a template in place of the plain one.
        if (RGUICore::IsBatchDrawing() && tree.assetName.ends_with(kGpuSkinSuffix)) {
            tree.assetName = ReplaceAll(tree.assetName, kGpuSkinSuffix, ".prefab");
            bundle.erase(tree.assetName);
        }
        bundle.emplace(tree.assetName, &tree);
    }

    /// The indices that lead from one section to another, which may stand in any order.
    void CheckReferences() const {
        for (const NodeTreeItem& tree : file.trees) {
            for (const NodeTreeItem::Node& node : tree.nodes)
                MemStream::CheckIndex(node.comblockId, file.comBlockPool.size(), "comBlockPool");
        }
        for (const RGUIData::ComItem& item : file.comPool) {
            const ComKind* kind = ComKinds::Find(item.poolType);
            // A negative index passes as having no record, and kinds without a data pool have
            // nothing to check against.
            if (item.poolIndex < 0 || !kind || !kind->createDataPool) continue;
            // Without a pool for the kind in this file the count is 0, so any index that gets here
            // fails.
            const IRGUIComDataPool* pool = file.comDataPools.GetPool(item.poolType);
            MemStream::CheckIndex(item.poolIndex, pool ? pool->GetCount() : 0,
                                  GetEnumInfo<ComType>().FindName(ToUnderlying(item.poolType)));
        }
        for (int kind = 0; kind <= kComTypeCount; ++kind) {
            if (const IRGUIComDataPool* pool = file.comDataPools.GetPool(static_cast<ComType>(kind)))
                pool->CheckReferences(file);
        }
    }

    RGUIData& file;
    MemStream& stream;
    Section section;
    std::string skipped;
};

bool RGUIComDataPools::IsKindWithoutRecords(ComType comType) {
    return std::ranges::find(kKindsWithoutRecords, comType) != std::end(kKindsWithoutRecords);
}

// Kinds that are unknown or have no records return quietly, as the caller steps over their bytes
// itself.
void RGUIComDataPools::ReadBuffer(const RGUIData& file, ComType comType, int count, MemStream& stream, int offset,
                                  int size) {
    const ComKind* kind = ComKinds::Find(comType);
    if (!kind || IsKindWithoutRecords(comType)) return;
    if (!kind->createDataPool) {
        // Records of such a kind hold no bytes at all, so any in its section mean the file is not what it claims.
        if (size != 0) {
            const std::string name = Format("RGUI{0}ComDataPool", EnumName(comType));
            WebGLLogs::LogError(
                WebGLLogType::Error_One,
                Format("[{0}] ReadBuffer，反序列化失败! {1}, {2}, 个数：{3}", name, offset, size, count), name);
        }
        return;
    }
    // A second entry of the same kind replaces the pool of the first; their records are not
    // merged.
    std::unique_ptr<IRGUIComDataPool>& pool = pools[ToUnderlying(comType)];
    pool = kind->createDataPool();
    pool->ReadBuffer(file, count, stream, offset, size);
}

namespace {

// Created on the first call, so `Register` also works from static initializers in other source
// files, whatever order they run in.
std::array<RGUIDataSections::Reader, kSectionCount>& GetSectionReaders() {
    static std::array<RGUIDataSections::Reader, kSectionCount> readers{};
    return readers;
}

}  // namespace

// The id must lie below `SerializeID::Max`, as it indexes the array directly. Registering an id
// again replaces its reader.
void RGUIDataSections::Register(SerializeID id, Reader reader) {
    GetSectionReaders()[ToUnderlying(id)] = reader;
}

RGUIDataSections::Reader RGUIDataSections::Find(SerializeID id) {
    const int index = ToUnderlying(id);
    return index >= 0 && index < kSectionCount ? GetSectionReaders()[index] : nullptr;
}

// Counts the node itself, so a leaf gives 1. Descendants directly follow their node, and the first
// node whose parent lies before `linkId` ends the run. With parents 0, 1, 0 for nodes 1 to 3, the
// subtree of node 1 stops at node 3 and has size 2.
int NodeTreeItem::GetSubtreeSize(int linkId) const {
    int end = linkId + 1;
    while (end < GetNodeCount() && nodes[end].parent >= linkId) ++end;
    return end - linkId;
}

Ref<RGUIData> RGUIData::ReadDataInBuffer(int rguiDataId, std::string_view rguiName, MemStream& stream) {
    Ref<RGUIData> file = MakeRef<RGUIData>();
    // Set before reading, because the trees copy the id and the log messages use the name.
    file->rguiDataId = rguiDataId;
    file->rguiName = rguiName;
    try {
        RGUIDataReader(*file, stream).Read();
        return file;
    } catch (const ReadError& error) {
        Log::Error("[RGUIDatas] The UI data file {0} is damaged: {1}", rguiName, error.what());
        return nullptr;
    }
}

// Decodes a text on first use and keeps it, so although const it writes to `stringPool`. An index
// out of range gives an empty string. The reference leads into the pool, so a later
// `ChangeStringForLang` for that index shows through it.
const std::string& RGUIData::GetString(int index) const {
    static const std::string none;
    if (index < 0 || index >= GetStringCount()) return none;
    std::optional<std::string>& text = stringPool[index];
    if (!text) {
        MemStream bytes(GetStringBytes(stringBuffer.AsSpan(), index, GetStringCount()));
        text = bytes.ReadString(bytes.GetLength());
    }
    return *text;
}

// An empty text is ignored and leaves the one from the file in place. Since the entry is filled
// afterwards, `GetString` no longer decodes the original bytes.
void RGUIData::ChangeStringForLang(int index, std::string_view text) {
    if (index >= 0 && index < GetStringCount() && !text.empty()) stringPool[index] = text;
}

// Uses `find` at both levels, so a failed lookup adds no entry. The tree belongs to this object
// and must not outlive it.
const NodeTreeItem* RGUIData::TryGetNodeTreeItem(std::string_view abName, std::string_view assetName) const {
    const auto bundle = nodeTreeDic.find(abName);
    if (bundle == nodeTreeDic.end()) return nullptr;
    const auto tree = bundle->second.find(assetName);
    return tree != bundle->second.end() ? tree->second : nullptr;
}

void RGUIData::GetAllAbAssets(OrderedMap<std::string, std::vector<std::string>>& assetsByBundle) const {
    for (const NodeTreeItem& tree : trees) {
        // Compares addresses, not names, to leave out trees that lost their name to another in
        // `ListTree`, so no asset is added twice by one call.
        if (TryGetNodeTreeItem(tree.abName, tree.assetName) == &tree)
            assetsByBundle[tree.abName].push_back(tree.assetName);
    }
}

}  // namespace skiff
