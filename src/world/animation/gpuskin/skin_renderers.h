#pragma once

#include <array>
#include <span>
#include <vector>

#include "host/base/handle.h"
#include "host/base/prefetch.h"
#include "host/math/geometry.h"
#include "object/com.h"
#include "object/data/data_pool.h"
#include "render/components/renderer.h"
#include "world/animation/gpuskin/anim_controller.h"
#include "world/animation/gpuskin/section_pools.h"

namespace skiff {

class RGUIMeshRenderer;
class RGUINode;

/// What a player wants drawn: one state, or the first of a fade and the state it fades into. Filled by the layer
/// controllers; turned into the four skin vectors by the renderers component.
struct GPUSkinMaterialData {
    void Clear() { *this = {}; }

    /// First, as it is all that a player's frame without change reads of its layer's data.
    int animTexID = 0;
    int isBlend = 0;
    int boneCount = 0;
    float blendProgress = 0;
    float blendProgress1 = 0;
    bool isLooping = false;
    bool isFrameRate60 = false;
    int frameLength = 0;
    float setStateTime = 0;
    int animPosIndex = 0;
    std::array<int, 2> boneTexSize{};
    Ref<RTexture> boneTex;
    GPUSkinAnimMode animMode = GPUSkinAnimMode::None;
    bool blendIsLooping1 = false;
    int blendFrameLength1 = 0;
    float blendSetStateTime1 = 0;
    int blendAnimPosIndex1 = 0;
    float timeScale0 = 0;
    float timeScale1 = 0;
};

/// A pooled bone node for the node that a link of `owner` names, with that node's local pose as its rest pose; the node
/// is parked far away until the first sample moves it. Null, logged, when the link leads nowhere.
BoneNode* LinkBoneNode(const RGUINode& owner, int boneID, int linkID);

/// The four vectors that the skinning shader reads, from a player's material data.
std::array<Vector4, 4> GetSkinInfo(const GPUSkinMaterialData& materialData);

class RGUIGPUSkinRenderersDataPool;

struct GPUSkinRenderersItem {
    using Section = RGUIGPUSkinRenderersDataPool;
    static constexpr SerializeID kSection = SerializeID::GPUSkinRenderersPool;
    static constexpr std::string_view kPoolName = "RGUIGPUSkinRenderersComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Int("dataId", dataId);
    }

    int dataId = 0;
};
using RGUIGPUSkinRenderersComDataPool = ComDataPool<GPUSkinRenderersItem>;

class RGUIGPUSkinRenderers;

/// Section 14 of a UI data file: bounds, structs and entries, from which renderers components take their renderer
/// links, stored bounds and bone nodes. Read only while the batch renderer draws.
class RGUIGPUSkinRenderersDataPool final : public IRGUISectionData {
public:
    static constexpr std::string_view kTag = "RGUIGPUSkinRenderersDataPool";
    SKIFF_MEMBER_ENUM(RendererStructType, uint8_t, meshRenderers, localBounds, BoneNode);

    template <class Fields>
    void Describe(Fields& f) {
        f.Array("bounds", boundsPool, fields::Width::Int);
        gpuskin_sections::DescribeStructs(f, structPool, renderersPool);
    }
    static bool IsRead() { return gpuskin_sections::IsRead(); }
    int GetRecordCount() const { return static_cast<int>(renderersPool.size()); }
    void SetGPUSkinRenderersData(RGUIGPUSkinRenderers& renderers, int dataId) const;

    std::vector<Bounds> boundsPool;
    std::vector<StructItem> structPool;
    std::vector<SectionEntry> renderersPool;

private:
    void SetMeshRenderers(RGUIGPUSkinRenderers& renderers, const StructItem& item, const RGUIData& file) const;
    void SetLocalBounds(RGUIGPUSkinRenderers& renderers, const StructItem& item) const;
    static void SetBoneNode(RGUIGPUSkinRenderers& renderers, const StructItem& item);
};

/// The mesh renderers and the bone nodes of a GPU-skinned character. The player hands it material data, which it
/// turns into the bone texture and the four skin vectors of each renderer, with the mode's keywords on the renderer's
/// own material; until the first data the renderers are off. Its bounds enclose every baked frame.
class alignas(kCacheLineSize) RGUIGPUSkinRenderers final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::GPUSkinRenderers;

    void Release() override;
    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void OnEnableInNodeTree() override;

    /// A `ticket` other than 0 names the data, so that its giver may later ask whether the renderers still hold it.
    void PlayState(const GPUSkinMaterialData& materialData, uint64_t ticket = 0);
    void SetRenderingOff(bool off);
    void ResetLocalBounds();
    void SetLocalBounds(const Bounds& bounds);
    bool IsAllRendererNotVisible() const;
    GPUSkinAnimMode AnimMode() const { return animMode; }
    const std::array<Vector4, 4>& GetSkinInfo() const { return skinInfo; }

    struct InspectorInfo {
        std::span<const Handle<RGUIMeshRenderer>> meshRenderers;
        Vector4 skinInfo1;
        Vector4 skinInfo2;
        Vector4 skinInfo3;
    };
    /// What the inspector shows: the linked renderers, a missing one none, and the first three skin vectors.
    void GetInspectorInfo(InspectorInfo& info) const { info = {meshRenderers, skinInfo[0], skinInfo[1], skinInfo[2]}; }
    /// The renderers that resolved.
    int GetRendererCount() const;
    RGUIMeshRenderer* GetRenderer(int index) const;
    /// Bone nodes whose link resolved; the player that uses them gives them back to the pool.
    const std::vector<BoneNode*>& GetBoneNodes() const { return boneNodes; }
    /// The last `PlayState` came with `ticket` and left its texture and vectors in the renderers' batch data, and
    /// nothing has touched them, switched them off or given them another material since: a player that would hand
    /// the same data again need not.
    bool Holds(uint64_t ticket) const {
        return ticket != 0 && heldTicket == ticket && writtenBoneTex && !isRenderingOff &&
               seenMaterialChanges == RGUIRenderer::GetSkinMaterialChanges();
    }
    /// Moves whenever what `Holds` answers may have changed for any renderers component, so that a giver that found
    /// its components holding its data need not ask them again while it stays put. Never 0.
    static uint64_t GetHoldingChanges() { return holdingChanges + RGUIRenderer::GetSkinMaterialChanges(); }

private:
    // What `Holds` reads sits on the line of the pool's generation, which the player's handle reads first; then what
    // `PlayState` reads on every call, on as few cache lines as may be.
    /// That of the data that the renderers hold; 0 once anything else may have changed them.
    uint64_t heldTicket = 0;
    /// The texture that the renderers' batch data holds, with `skinInfo` and `animMode`, as the last `PlayState` wrote
    /// them, every renderer's material carrying the mode's keywords: a state that has not changed since writes
    /// nothing, and one that changes only its vectors writes only those. Null whenever the renderers may have lost
    /// them, or some renderer had no material to take the keywords.
    const RTexture* writtenBoneTex = nullptr;
    /// The renderers' count of material changes when the last `PlayState` had set the mode's keywords on every
    /// material in use: once it moves, some renderer may draw a material without them.
    uint64_t seenMaterialChanges = kNoMaterialSeen;
    GPUSkinAnimMode animMode = GPUSkinAnimMode::None;
    bool isRenderingOff = false;
    /// The record gave stored bounds, though perhaps none, and linking gave a renderer list, though perhaps empty:
    /// until both, a state draws nothing.
    bool hasLocalBounds = false;
    bool hasMeshRenderers = false;
    std::vector<Handle<RGUIMeshRenderer>> meshRenderers;
    std::array<Vector4, 4> skinInfo{};

public:
    std::vector<Bounds> localBounds;
    std::vector<int> renderersLinkIDs;
    std::vector<int> boneIDs;
    std::vector<int> boneNodeTranLinkIDs;

private:
    friend class RGUIGPUSkinRenderersDataPool;

    static constexpr uint64_t kNoMaterialSeen = ~uint64_t{0};

    /// False when the renderer has no material to take the mode's keywords yet. `isMaterialKept`: no renderer has been
    /// given a material since the keywords were last set.
    bool UpdateAnimMode(RGUIMeshRenderer& renderer, bool isMaterialKept) const;
    /// Forgets the data that the renderers were last handed.
    void DropHeld() {
        writtenBoneTex = nullptr;
        heldTicket = 0;
        seenMaterialChanges = kNoMaterialSeen;
        ++holdingChanges;
    }

    static inline uint64_t holdingChanges = 1;

    std::vector<BoneNode*> boneNodes;
};

}  // namespace skiff
