#pragma once

#include <optional>
#include <vector>

#include "host/base/handle.h"
#include "object/com.h"
#include "object/data/data_pool.h"
#include "world/animation/gpuskin/anim_state.h"
#include "world/animation/gpuskin/section_pools.h"
#include "world/animation/gpuskin/skin_renderers.h"

namespace skiff {

class RGUIGPUSkinPlayer;

/// What the bone sampling needs of a layer's frame.
struct GPUSkinClipRuntimeData {
    void Clear() { *this = {}; }

    const RGUIAnimatorClipData* currentClipData = nullptr;
    const RGUIAnimatorClipData* blendClipData1 = nullptr;
    /// Never set.
    const RGUIAnimatorClipData* blendClipData2 = nullptr;
    int isBlend = 0;
    float setStateTime = 0;
    float blendProgress = 0;
    float setStateTime1 = 0;
    GPUSkinAnimMode animMode = GPUSkinAnimMode::Simple;
    float timeScale0 = 0;
    float timeScale1 = 0;
};

/// A cut-scene's hold on a player: what it draws and the clip its bone nodes follow.
struct GPUSkinCG {
    float setTime = 0;
    GPUSkinMaterialData materialData;
    /// Null for a replace clip without a curve clip: then the bone nodes stay as they are.
    Ref<GPUSkinAnimationClip> animClip;
};

/// One animator layer of a player: its chain of states, and what it would draw this frame. Pooled in `GPUSkinPool`.
class RGUIGPUSkinLayerController {
public:
    void Init(RGUIGPUSkinAnimController* controller, RGUICom* animatorCom, int layerIndex, GPUSkinAnimMode mode,
              std::string_view bundle);
    void Clear();
    void SetAnimMode(GPUSkinAnimMode mode) {
        animMode = mode;
        isChanged = true;
    }
    /// Advances the chain, then fills the material and runtime data; a settled chain that nothing has touched since
    /// the last frame leaves both as they are.
    void Update();
    void UpdateMaterialData();
    /// Moves whenever the material or runtime data is filled anew, so that a frame in which it stays put may be told
    /// from one in which it may have changed.
    uint32_t GetMaterialStamp() const { return materialStamp; }
    /// Drops the chain: nothing plays until the next state report.
    void ForceStateEnd();
    /// Layer 0 always; a higher one while it can draw and its animator weighs it above 0.
    bool IsReadlyRender() const;
    bool CanRender() const { return canRender; }
    bool PlayState(int destNameHash, float crossFadeTime, float speed);
    const GPUSkinMaterialData& GetMaterialData() const { return materialData; }
    const GPUSkinClipRuntimeData& GetClipData() const { return clipData; }
    const RGUIGPUSkinAnimState& GetAnimState() const { return animState; }

    /// 1 after `Init`; kept, never read.
    float weight = 0;

private:
    /// The progress of the fade that the material data was filled with, moved on; true when that fade still shows.
    bool UpdateFadeProgress();

    // What a frame without change reads, the flags, the stamp and the material data's texture group, comes first, so
    // that a player holding this layer in place reads it on the line that holds its own last fields.
    bool canRender = false;
    /// A state was played, the chain dropped or the mode changed since the material data was last filled.
    bool isChanged = true;
    /// As the chain stood when the material data was last filled.
    bool isSettled = false;
    uint32_t materialStamp = 0;
    int layer = 0;
    GPUSkinMaterialData materialData;
    std::string abName;
    Handle<RGUICom> animator;
    GPUSkinAnimMode animMode = GPUSkinAnimMode::None;
    RGUIGPUSkinAnimController* animController = nullptr;
    RGUIGPUSkinAnimLayerController* animLayerController = nullptr;
    GPUSkinClipRuntimeData clipData;
    RGUIGPUSkinAnimState animState;
    /// The state that the material data was last filled from, and so the fade it shows: while neither the chain's
    /// states nor the mode change, a frame moves the fade's progress and nothing else.
    const RGUIGPUSkinAnimStateData* filledFrom = nullptr;
};

class RGUIGPUSkinPlayerDataPool;

struct GPUSkinPlayerItem {
    using Section = RGUIGPUSkinPlayerDataPool;
    static constexpr SerializeID kSection = SerializeID::GPUSkinPlayerPool;
    static constexpr std::string_view kPoolName = "RGUIGPUSkinPlayerComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Int("dataId", dataId);
    }

    int dataId = 0;
};
using RGUIGPUSkinPlayerComDataPool = ComDataPool<GPUSkinPlayerItem>;

/// Section 15 of a UI data file: transitions, texture groups, states, structs and player entries. An entry links a
/// player to the controller of its template, which the first instance builds and registers; every controller of the
/// file points at these records. Read only while the batch renderer draws.
class RGUIGPUSkinPlayerDataPool final : public IRGUISectionData {
public:
    static constexpr std::string_view kTag = "RGUIGPUSkinPlayerDataPool";
    SKIFF_MEMBER_ENUM(StructType, uint8_t, AnimController, GPUSkinRenderers);
    SKIFF_MEMBER_ENUM(AnimControllerKeyID, uint8_t, isFrameRate60, boneCount, animTexData, layerControllerCount,
                      animClipDataCount, animClipData, nodeIdLength, nodeIdValue);
    SKIFF_MEMBER_ENUM(GPUSkinRenderersKeyID, uint8_t, renderLinkID, animatorLinkID);

    /// The pools' entries as the section holds them: ids of the file's value pools, looked up by `Check`.
    struct TransitionRecord {
        template <class Fields>
        void Describe(Fields& f) {
            f.Ids("values", ids);
        }
        /// Hash, destination time, duration, offset, ordered interruption, exit time, has exit time, fixed duration,
        /// to itself, has conditions.
        std::array<int32_t, 10> ids{};
    };
    struct TextureRecord {
        template <class Fields>
        void Describe(Fields& f) {
            f.Ids("values", ids);
        }
        /// Group, bundle, asset, width, height, and the same four of the simple texture.
        std::array<int32_t, 9> ids{};
    };
    struct StateRecord {
        template <class Fields>
        void Describe(Fields& f) {
            f.Ids("values", ids);
            f.Int("clip", clipGuid);
            f.Array("overrides", overrideIds, fields::Width::Int);
            f.Array("transitions", transitionIds, fields::Width::Int);
        }
        /// 60 frames, looping, layer, hash, frames, first texel, group, first texel of the simple texture, name.
        std::array<int32_t, 9> ids{};
        int32_t clipGuid = 0;
        std::vector<int32_t> overrideIds;
        std::vector<int32_t> transitionIds;
    };

    template <class Fields>
    void Describe(Fields& f) {
        f.List("transitions", transitionRecords, fields::Width::Int);
        f.List("textures", textureRecords, fields::Width::Int);
        f.List("states", stateRecords, fields::Width::Int);
        gpuskin_sections::DescribeStructs(f, structPool, playerPool);
    }
    static bool IsRead() { return gpuskin_sections::IsRead(); }
    /// Makes the pools from their records.
    void Check(const RGUIData& file);
    int GetRecordCount() const { return static_cast<int>(playerPool.size()); }
    void SetGPUSkinPlayerData(RGUIGPUSkinPlayer& player, int dataId) const;

    /// Emptied once the pools are made.
    std::vector<TransitionRecord> transitionRecords;
    std::vector<TextureRecord> textureRecords;
    std::vector<StateRecord> stateRecords;

    /// An entry whose indices left their pools is empty and skipped.
    std::vector<std::optional<RGUIAnimClipTransitionData>> transitionPool;
    std::vector<std::optional<RGUIAnimTexData>> texturePool;
    std::vector<std::optional<RGUIAnimatorClipData>> statePool;
    std::vector<StructItem> structPool;
    std::vector<SectionEntry> playerPool;

private:
    void SetAnimController(RGUIGPUSkinPlayer& player, const StructItem& item) const;
    static void SetRenderers(RGUIGPUSkinPlayer& player, const StructItem& item);
};

/// Animates a GPU-skinned character. Each frame it advances each animator layer's chain of states, picks the highest
/// layer that is ready, and hands its material data to the renderers component; it samples the curve clips for the
/// bone nodes that stand for bones. The states come from the animator on the linked node, through the state reports.
/// Line-aligned, as the late phase walks every player and a quiet frame reads only its first four lines.
class alignas(kCacheLineSize) RGUIGPUSkinPlayer final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::GPUSkinPlayer;

    void Release() override;
    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnDestroyInNodeTree() override;
    void OnLateUpdate() override;

    /// A negative layer is layer 0, one past the count is ignored; a negative speed plays at 0.00001.
    void PlayState(int stateNameHash, int layer, float crossFadeTime, float speed);
    void OnStateExit(int /*stateNameHash*/, int /*layer*/) {}
    void SetAnimMode(GPUSkinAnimMode mode);
    void SetLoadPriority(LoadPriority priority);
    void AddRenderers(RGUIGPUSkinRenderers* renderers);
    /// A cut-scene's clip overrides the animator's states until `CGEnd`. `animClip` may be null.
    void PlayCG(const GPUSkinMaterialData& materialData, GPUSkinAnimationClip* animClip);
    void SetCGProgress(float progress, int frameLength);
    void CGEnd();
    bool IsInit() const { return isInit; }

    GPUSkinAnimMode GetAnimMode() const { return animMode; }
    RGUIGPUSkinAnimController* GetController() const { return animController; }
    RGUICom* GetAnimator() const { return rguiAnimator.Get(); }
    const std::vector<RGUIGPUSkinLayerController*>& GetLayerControllers() const { return layerControllers; }
    const std::optional<GPUSkinCG>& GetCG() const { return gpuSkinCG; }
    const std::vector<BoneNode*>& GetBoneNodes() const { return boneNodes; }

    int animatorLinkID = -1;
    int renderersLinkID = -1;
    RGUIGPUSkinAnimController* animController = nullptr;

private:
    void Init();
    void RevertBoneNodes();
    void ClearBoneNodes();
    void UpdateBoneNodes();
    void UpdateBoneNodeData(const GPUSkinClipRuntimeData& clipData);
    void UpdateCGBoneNodeData();
    bool IsAllRendererNotVisible() const;
    /// The controller's texture of a group, asked for again only when another group or mode is wanted or some
    /// controller let go of its textures since.
    RTexture* GetAnimTex(int texID);
    /// Gives the shared controller the player's load priority, which a frame does twice.
    void PassLoadPriority();
    /// 0 always animates; 1 and 2 spare what is not seen. Always animate without an animator.
    int GetCullingMode() const;
    /// The layer's data, drawn with this texture, is what the last frame handed every renderers component, and each
    /// still holds it: handing it again would change nothing.
    bool IsDrawnAgain(const RGUIGPUSkinLayerController& chosen, const RTexture* texture);
    void KeepDrawn(const RGUIGPUSkinLayerController& chosen, const RTexture* texture, uint64_t ticket);
    /// Layer 0 without reading the list.
    RGUIGPUSkinLayerController* LayerAt(int layer) { return layer == 0 ? &baseLayer : layerControllers[layer]; }

    // What a frame reads comes first, on as few cache lines as may be.
    std::vector<RGUIGPUSkinLayerController*> layerControllers;
    std::vector<Handle<RGUIGPUSkinRenderers>> gpuSkinRenderers;
    std::vector<BoneNode*> boneNodes;
    GPUSkinAnimMode animMode = GPUSkinAnimMode::None;
    bool isCGPlaying = false;
    bool isInit = false;
    bool isUpdateNodes = false;
    bool isRegistered = false;
    LoadPriority loadPriority = LoadPriority::ActorAnimationClip;
    struct HeldTex {
        const RGUIGPUSkinAnimController* controller = nullptr;
        int texID = 0;
        GPUSkinAnimMode animMode = GPUSkinAnimMode::None;
        uint64_t releaseCount = 0;
        RTexture* texture = nullptr;
    };
    HeldTex heldTex;
    /// What the renderers components were last handed, under the ticket that they were given with it.
    struct Drawn {
        const RGUIGPUSkinLayerController* layer = nullptr;
        uint32_t materialStamp = 0;
        GPUSkinAnimMode animMode = GPUSkinAnimMode::None;
        const RTexture* texture = nullptr;
        uint64_t ticket = 0;
        /// The renderers components' holding changes when each of this player's was last found holding `ticket`;
        /// 0 for never.
        uint64_t checkedHoldingChanges = 0;
    };
    Drawn drawn;
    /// Layer 0, which `layerControllers` lists first; the layers above it are pooled.
    RGUIGPUSkinLayerController baseLayer;

    Handle<RGUICom> rguiAnimator;
    Handle<RGUIGPUSkinRenderers> skinRenderers;
    std::optional<GPUSkinCG> gpuSkinCG;
    std::vector<BoneNode*> boneNodesAdd, boneNodesRemove;
};

/// Routes the states that animators report to the GPU-skin player registered for each animator.
class GPUSkinStatePlayers {
public:
    /// Fills the animators' report slots; `OnGameStop` empties them.
    static void Initialize();
    static void OnGameStop();
    static void AddRenderer(RGUIGPUSkinPlayer& player);
    static void RemoveRenderer(RGUIGPUSkinPlayer& player);
    static RGUIGPUSkinPlayer* Find(const RGUICom& animator);
    static void OnStateEnter(RGUICom& animator, int stateNameFullHash, int layerIndex, float crossFadeTime,
                             float speed);
    static void OnStateExit(RGUICom& animator, int stateNameFullHash, int layerIndex);
};

}  // namespace skiff
