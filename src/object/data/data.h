#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/native_mems.h"
#include "core/streams/mem_stream.h"
#include "host/base/ordered_map.h"
#include "host/base/ref.h"
#include "host/base/text.h"
#include "host/math/curve.h"
#include "host/math/gradient.h"
#include "object/com_type.h"

namespace skiff {

class RGUIData;

/// The decoded records of one kind in one file. See `ComDataPool`.
class IRGUIComDataPool {
public:
    virtual ~IRGUIComDataPool() = default;
    /// Reads `count` records from the `size` bytes at `offset`. Throws ReadError.
    virtual void ReadBuffer(const RGUIData& file, int count, MemStream& stream, int offset, int size) = 0;
    virtual int GetCount() const = 0;
    /// Once every section is read: checks the ids by which the records reach into other sections. Throws ReadError.
    virtual void CheckReferences(const RGUIData& /*file*/) const {}
};

/// What a section that a higher layer owns (the settings of effects, of particles, of skinning) reads into its file.
class IRGUISectionData {
public:
    virtual ~IRGUISectionData() = default;
};

/// The readers of those sections. A layer registers its readers when the object engine starts, since `object/` knows
/// nothing above it; a file whose section has no reader is read without it.
class RGUIDataSections {
public:
    /// Reads `size` bytes at `offset`. Throws ReadError for what would be unsafe to use, which fails the file; what is
    /// merely odd is logged, and what was read is kept.
    using Reader = std::unique_ptr<IRGUISectionData> (*)(const RGUIData& file, MemStream& stream, int offset, int size);

    /// A second reader for a section replaces the first.
    static void Register(SerializeID id, Reader reader);
    /// Null when none is registered.
    static Reader Find(SerializeID id);
};

/// A file's data pools, by kind.
class RGUIComDataPools {
public:
    /// Replaces the kind's pool. Does nothing for a kind that has no records.
    void ReadBuffer(const RGUIData& file, ComType comType, int count, MemStream& stream, int offset, int size);
    /// Null when the file has no records of the kind.
    const IRGUIComDataPool* GetPool(ComType comType) const { return pools[ToUnderlying(comType)].get(); }
    /// Kinds that never kept records in a file: a section of theirs is passed over, whatever it holds. Other kinds
    /// without a data pool have records that hold nothing, so bytes there mean damage.
    static constexpr ComType kKindsWithoutRecords[] = {
        ComType::OrvelComponentTypeMax,
        ComType::UIGrey,
        ComType::EventTriggerListener,
        ComType::RotateFloatTween,
        ComType::WXInputField,
        ComType::WebGLInput,
        ComType::SafeAreaAdpater,
        ComType::NodePrefabList,
        ComType::ClickManager,
        ComType::DropDownItem,
        ComType::PreserveAnimatorOnDisable,
        ComType::Projectile,
        ComType::UI3DModel,
        ComType::UIMouseClick,
        ComType::AnimatorEventDispatcher,
        ComType::ClickableObject,
        ComType::MoveableObject,
        ComType::FightSceneObj,
        ComType::WebGLInputMobile,
        ComType::WebglInputXiaoMi,
        ComType::RMeshCollider,
        ComType::RCollisionHooks,
    };
    /// A kind that never kept records in a file: its section is passed over, whatever it holds.
    static bool IsKindWithoutRecords(ComType comType);

private:
    std::array<std::unique_ptr<IRGUIComDataPool>, kComTypeCount + 1> pools;
};

/// The nodes of one template, in depth-first order. A node's position is its link id. It lives as long as its file.
struct NodeTreeItem {
    struct Node {
        int nameStrId = 0;
        int comblockId = 0;
        NodeCreateFlag createFlags = NodeCreateFlag::None;
        /// An earlier node; -1 for the first.
        int16_t parent = -1;
    };

    int GetNodeCount() const { return static_cast<int>(nodes.size()); }
    /// A node and those below it, which follow it without a gap.
    int GetSubtreeSize(int linkId) const;

    RGUIData* data = nullptr;
    int rguiDataId = 0;
    int treeId = 0;
    std::string abName;
    std::string assetName;
    std::vector<Node> nodes;
};

/// One loaded UI data file: the node trees of some templates, the records of their components, and the pools of values
/// that the records index. Every index in it was checked when it was read, so its users check none.
///
/// The registry, the entities and the components share it, and it goes with the last of them.
class RGUIData final : public RefCounted {
public:
    using SerializeID = skiff::SerializeID;
    using NodeTreeItem = skiff::NodeTreeItem;

    /// The bytes are values of the text component's enums.
    struct FontItem {
        /// The string id of the font's name.
        int fontId = 0;
        int16_t fontSize = 0;
        uint8_t fontStyle = 0;
        bool bestFit = false;
        int16_t minSize = 0;
        int16_t maxSize = 0;
        uint8_t alignment = 0;
        bool alignByGeometry = false;
        bool richText = false;
        uint8_t horizontalOverflow = 0;
        uint8_t verticalOverflow = 0;
        float lineSpacing = 0;
    };
    struct ComItem {
        bool isEnabled = true;
        ComType poolType = ComType::Max;
        /// Negative when there is no record.
        int poolIndex = -1;
    };
    /// A run of `comPool`: the components of one node.
    struct ComBlockItem {
        int index = 0;
        int count = 0;
        /// The host-backed kinds at the head of the run.
        int componentGroupId = 0;
    };

    /// Reads the file at the stream's position. Null, with the reason logged, if it is damaged.
    static Ref<RGUIData> ReadDataInBuffer(int rguiDataId, std::string_view rguiName, MemStream& stream);

    /// The empty text for an id out of range.
    const std::string& GetString(int index) const;
    int GetStringCount() const { return static_cast<int>(stringPool.size()); }
    /// Replaces a string by its translation. An id out of range, or an empty text, changes nothing.
    void ChangeStringForLang(int index, std::string_view text);
    /// The same for each pair of id and text.
    template <class Pairs>
    void ChangeStringPoolForLang(const Pairs& texts) {
        for (const auto& [index, text] : texts) ChangeStringForLang(index, text);
    }

    std::span<const ComItem> GetComItems(int comblockId) const {
        return std::span(comPool).subspan(comBlockPool[comblockId].index, comBlockPool[comblockId].count);
    }
    /// Null if the file has no such template.
    const NodeTreeItem* TryGetNodeTreeItem(std::string_view abName, std::string_view assetName) const;
    /// Appends the asset names of each bundle; a bundle new to the map comes after those already there.
    void GetAllAbAssets(OrderedMap<std::string, std::vector<std::string>>& assetsByBundle) const;

    int rguiDataId = 0;
    std::string rguiName;

    std::vector<uint8_t> bytePool;
    std::vector<int16_t> shortPool;
    std::vector<int32_t> intPool;
    std::vector<float> floatPool;
    std::vector<Vector2> float2Pool;
    std::vector<Vector3> float3Pool;
    std::vector<Vector4> float4Pool;
    std::vector<Color> colorPool;
    std::vector<FontItem> fontPool;
    std::vector<AnimationCurve> animationCurvePool;
    std::vector<Gradient> gradientPool;

    /// Null when the file lacks the section or no reader knows it.
    template <class T>
    const T* GetSectionData(SerializeID id) const {
        return static_cast<const T*>(sectionDatas[ToUnderlying(id)].get());
    }

    RGUIComDataPools comDataPools;
    std::array<std::unique_ptr<IRGUISectionData>, ToUnderlying(SerializeID::Max)> sectionDatas;
    std::vector<ComBlockItem> comBlockPool;
    std::vector<ComItem> comPool;

private:
    friend class RGUIDataReader;

    /// A table of start offsets, then the strings end to end.
    NativeArray<uint8_t> stringBuffer;
    /// Each is decoded when it is first asked for.
    mutable std::vector<std::optional<std::string>> stringPool;
    std::vector<NodeTreeItem> trees;
    StringMap<StringMap<const NodeTreeItem*>> nodeTreeDic;
};

}  // namespace skiff
