#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "host/base/handle.h"
#include "object/com.h"
#include "object/data/data_pool.h"
#include "world/animation/gpuskin/anim_controller.h"
#include "world/animation/gpuskin/section_pools.h"

namespace skiff {

class RGUIMeshRenderer;

/// One layer of a UI GPU-skin player: a set of mesh renderers drawn from one simple bone texture, one named state at
/// a time, which stops by itself when it does not loop; and a few bone nodes that follow the state's curve clip.
/// Pooled in `GPUSkinPool`. The texture, once it has come, is held until the player is destroyed; the curve clip
/// only while its state plays.
class RGUIGPUSkinSimplePlayer {
public:
    void Init();
    void OnLinkInNodeTree(RGUINode& owner);
    /// Unknown names change nothing.
    void PlatState(const std::string& stateName);
    /// Shows the state at `progress` of its length, at once.
    void PlatState(const std::string& stateName, float progress);
    void Update();
    void SetRenderingOff(bool off);
    bool IsStop() const { return isStop; }
    /// Stops and hides.
    void OnDisable();
    void OnDestroy();
    void Clear();

    const RGUIAnimatorClipData* GetCurrentState() const { return currentAnim; }
    float GetSetStateTime() const { return setStateTime; }
    bool IsRenderingOff() const { return isRenderingOff; }
    const std::vector<BoneNode*>& GetBoneNodes() const { return boneNodes; }

    int boneCount = 0;
    std::string abNameSimple, assetNameSimple;
    std::array<int, 2> texSizeSimple{1, 1};
    std::vector<int> linkIDs;
    std::vector<Handle<RGUIMeshRenderer>> meshRenderers;
    std::vector<Bounds> localBounds;
    std::vector<const RGUIAnimatorClipData*> animClipDatas;
    bool enableGPUClip = false;
    std::vector<int> updateBoneIDs;
    std::vector<int> updateTransformLinks;
    LoadPriority loadPriority = LoadPriority::ActorAnimationClip;

private:
    bool IsStopByTime() const;
    RTexture* TryGetOrLoadTexSimple();
    GPUSkinAnimationClip* TryGetOrLoadGPUClip();
    void ClearGPUClip();
    /// Starts `state`, giving the curve clip back only when the state changes.
    void Enter(const RGUIAnimatorClipData& state);

    std::unordered_map<std::string, const RGUIAnimatorClipData*> animDic;
    bool isStop = false;
    bool isInit = false;
    bool isRenderingOff = false;
    float setStateTime = 0;
    Ref<RTexture> animTex;
    GPUSkinAssetState loadStateTex = GPUSkinAssetState::None;
    const RGUIAnimatorClipData* currentAnim = nullptr;
    std::vector<BoneNode*> boneNodes;
    GPUSkinAssetState loadStateGPUAnimClip = GPUSkinAssetState::None;
    Ref<GPUSkinAnimationClip> gpuAnimClip;
    /// The state whose clip is loading or held.
    const RGUIAnimatorClipData* clipState = nullptr;
};

class RGUIGPUSkinAnimationPlayerDataPool;

struct GPUSkinAnimationPlayerItem {
    using Section = RGUIGPUSkinAnimationPlayerDataPool;
    static constexpr SerializeID kSection = SerializeID::GPUSkinAnimationPlayerPool;
    static constexpr std::string_view kPoolName = "RGUIGPUSkinAnimationPlayerComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Int("dataId", dataId);
    }

    int dataId = 0;
};
using RGUIGPUSkinAnimationPlayerComDataPool = ComDataPool<GPUSkinAnimationPlayerItem>;

class RGUIGPUSkinAnimationPlayer;

/// Section 17 of a UI data file: bounds, states, structs and player entries. Read only while the batch renderer draws.
class RGUIGPUSkinAnimationPlayerDataPool final : public IRGUISectionData {
public:
    static constexpr std::string_view kTag = "RGUIGPUSkinAnimationPlayerDataPool";
    SKIFF_MEMBER_ENUM(SimplePlayerKeyID, uint8_t, boneCount, abNameSimple, assetNameSimple, texSizeSimpleX,
                      texSizeSimpleY, meshRenderersLength, meshRendererLinkID, localBoundsLength, localBounds,
                      animClipData, enableGPUClip, boneDataLength, boneID, boneTRSLinkID);

    /// A state as the section holds it: two flags, the frames and the first texel, the string id of its name and the
    /// guid of its curve clip.
    struct ClipRecord {
        template <class Fields>
        void Describe(Fields& f) {
            f.Byte("isFrameRate60", isFrameRate60);
            f.Byte("isLooping", isLooping);
            f.Int("frameLength", frameLength);
            f.Int("firstTexel", firstTexel);
            f.Int("name", nameId);
            f.Int("clip", clipGuid);
        }

        uint8_t isFrameRate60 = 0;
        uint8_t isLooping = 0;
        int32_t frameLength = 0;
        int32_t firstTexel = 0;
        int32_t nameId = 0;
        int32_t clipGuid = 0;
    };

    template <class Fields>
    void Describe(Fields& f) {
        f.Array("bounds", localBoundsPool, fields::Width::Int);
        f.List("states", clipRecords, fields::Width::Int);
        gpuskin_sections::DescribeStructs(f, structPool, animationPlayerPool);
    }
    static bool IsRead() { return gpuskin_sections::IsRead(); }
    /// Makes the states of their records; a name outside the string pool is logged and left empty.
    void Check(const RGUIData& file);
    int GetRecordCount() const { return static_cast<int>(animationPlayerPool.size()); }
    void SetPlayers(RGUIGPUSkinAnimationPlayer& player, int dataId) const;

    std::vector<Bounds> localBoundsPool;
    /// Emptied once the states are made.
    std::vector<ClipRecord> clipRecords;
    std::vector<RGUIAnimatorClipData> animClipDataPool;
    std::vector<StructItem> structPool;
    std::vector<SectionEntry> animationPlayerPool;

private:
    void ApplyStruct(RGUIGPUSkinAnimationPlayer& player, const StructItem& item) const;
};

/// A light player of GPU-skinned models in views and cut-scenes: no animator, no state machine, one simple player a
/// layer. The animation attach and the timeline start its states.
class RGUIGPUSkinAnimationPlayer final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::GPUSkinAnimationPlayer;

    void Release() override;
    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void OnLateUpdate() override;

    /// Lists the layer's player for updates, once per call.
    void PlayState(int layer, const std::string& stateName);
    void CGShow() { cgEnable = true; }
    void CGProgress(const std::string& stateName, float progress);
    void CGHide();

    std::vector<RGUIGPUSkinSimplePlayer*> simplePlayers;
    const std::vector<RGUIGPUSkinSimplePlayer*>& GetPlaying() const { return playing; }

private:
    bool cgEnable = false;
    std::vector<RGUIGPUSkinSimplePlayer*> playing;
};

}  // namespace skiff
