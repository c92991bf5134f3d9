/*
 * Turns the player section of a data file into shared animation controllers, and drives
 * GPU-skinned characters from them. Animator events reach a player through the state-player map
 * and start states on its layers. Each late update then advances the layers, picks the topmost one
 * that may show, sends its material to the renderers and poses the bone nodes from the same
 * state's clips. A CG clip, while it plays, takes the place of the layers' output. Controllers are
 * shared between players, so their references, bone nodes and load priority have to be handed over
 * and taken back in matching steps.
 */
#include "world/animation/gpuskin/player.h"

#include <unordered_map>

#include "core/logs.h"
#include "host/base/format.h"
#include "host/base/log.h"
#include "loading/database.h"
#include "object/entity.h"
#include "object/node.h"
#include "object/runners.h"
#include "render/batch/batch_engine.h"
#include "world/animation/animator/animator.h"
#include "world/animation/animator/gpu_skin_state_hooks.h"
#include "world/animation/gpuskin/gpu_skin_pool.h"

namespace skiff {
namespace {

using namespace gpuskin_sections;
using Pool = RGUIGPUSkinPlayerDataPool;

constexpr std::string_view kTag = Pool::kTag;
constexpr int kTemplateIdPerFile = 100000;
// Replaces a negative speed, so that pass time still runs forward: after 100 s it has reached only
// 0.001 s, far less than one frame.
constexpr float kLeastSpeed = 0.00001f;
// Side of the cube set as local bounds during a CG clip: it reaches 5000 units from the local
// origin each way.
constexpr float kCGBoundsSide = 10000;
/// Far above any animator's layers: a damaged count cannot make a controller take millions from the pool.
constexpr int kMostLayers = 1024;
/// Culling modes of an animator that leave unseen characters unsampled.
constexpr int kCullUpdateTransforms = 1;
constexpr int kCullCompletely = 2;

// Keyed by the animator's address and owning neither side, so an entry has to go before its player
// does. The map is built on first use.
std::unordered_map<const RGUICom*, RGUIGPUSkinPlayer*>& PlayerDic() {
    static std::unordered_map<const RGUICom*, RGUIGPUSkinPlayer*> players;
    return players;
}

// The type tag is checked before the cast, so null and components of other types both give null.
const RGUIAnimator* AsAnimator(const RGUICom* com) {
    return com && com->comType == ComType::Animator ? static_cast<const RGUIAnimator*>(com) : nullptr;
}

// Reads all ten fields before judging them; one that cannot be read rejects the whole transition.
// The reads are grouped by type and not by position: `ids[4]` is the interruption flag, while
// `ids[5]` is the exit time.
std::optional<RGUIAnimClipTransitionData> MakeTransition(const RGUIData& file, const Pool::TransitionRecord& record) {
    const auto& ids = record.ids;
    const auto hash = IntAt(file, ids[0], kTag);
    const auto destTime = FloatAt(file, ids[1], kTag), duration = FloatAt(file, ids[2], kTag);
    const auto offset = FloatAt(file, ids[3], kTag), exitTime = FloatAt(file, ids[5], kTag);
    const auto ordered = FlagAt(file, ids[4], kTag), hasExit = FlagAt(file, ids[6], kTag);
    const auto fixed = FlagAt(file, ids[7], kTag), toSelf = FlagAt(file, ids[8], kTag);
    const auto conditions = FlagAt(file, ids[9], kTag);
    if (!hash || !destTime || !duration || !offset || !exitTime || !ordered || !hasExit || !fixed || !toSelf ||
        !conditions) {
        return std::nullopt;
    }
    return RGUIAnimClipTransitionData{.destNameHash = *hash,
                                      .destStateTime = *destTime,
                                      .duration = *duration,
                                      .offset = *offset,
                                      .orderedInterruption = *ordered,
                                      .exitTime = *exitTime,
                                      .hasExitTime = *hasExit,
                                      .hasFixedDuration = *fixed,
                                      .canTransitionToSelf = *toSelf,
                                      .hasComditions = *conditions};
}

// The names and sizes for the simple mode are required just like the normal ones: a record that
// lacks either set gives no group.
std::optional<RGUIAnimTexData> MakeTextureGroup(const RGUIData& file, const Pool::TextureRecord& record) {
    const auto& ids = record.ids;
    const auto group = IntAt(file, ids[0], kTag);
    const auto bundle = StringAt(file, ids[1], kTag), asset = StringAt(file, ids[2], kTag);
    const auto width = IntAt(file, ids[3], kTag), height = IntAt(file, ids[4], kTag);
    const auto simpleBundle = StringAt(file, ids[5], kTag), simpleAsset = StringAt(file, ids[6], kTag);
    const auto simpleWidth = IntAt(file, ids[7], kTag), simpleHeight = IntAt(file, ids[8], kTag);
    if (!group || !bundle || !asset || !width || !height || !simpleBundle || !simpleAsset || !simpleWidth ||
        !simpleHeight) {
        return std::nullopt;
    }
    return RGUIAnimTexData{.groupID = *group,
                           .abName = *bundle,
                           .assetName = *asset,
                           .texSize = {*width, *height},
                           .abNameSimple = *simpleBundle,
                           .assetNameSimple = *simpleAsset,
                           .texSizeSimple = {*simpleWidth, *simpleHeight}};
}

/// The clip's bundle and asset from the guid; empty when the guid is unknown.
void SetClipNames(RGUIAnimatorClipData& state, int guid) {
    if (const auto path = WebGLDatabase::GuidToPath(guid)) {
        state.clipABName = path->abName;
        state.clipAssetName = path->assetName;
    }
}

/// A state, with the transition pool's indices of its transitions; none when an index left its pool.
struct MadeState {
    // Empty when one of the state's nine own fields cannot be read.
    std::optional<RGUIAnimatorClipData> state;
    std::vector<int> transitions;
};

// Transitions come back as indices and not as pointers, because resolving them needs the finished
// transition pool, which `Check` has at hand.
MadeState MakeState(const RGUIData& file, const Pool::StateRecord& record) {
    const auto& ids = record.ids;
    const int guid = record.clipGuid;
    const std::vector<int32_t>& overrides = record.overrideIds;
    const std::vector<int32_t>& transitionIds = record.transitionIds;

    const auto is60 = FlagAt(file, ids[0], kTag), isLooping = FlagAt(file, ids[1], kTag);
    const auto layer = IntAt(file, ids[2], kTag), hash = IntAt(file, ids[3], kTag);
    const auto frames = IntAt(file, ids[4], kTag), position = IntAt(file, ids[5], kTag);
    const auto group = IntAt(file, ids[6], kTag), simplePosition = IntAt(file, ids[7], kTag);
    const auto name = StringAt(file, ids[8], kTag);
    if (!is60 || !isLooping || !layer || !hash || !frames || !position || !group || !simplePosition || !name) return {};
    MadeState result{.state = RGUIAnimatorClipData{.isFrameRate60 = *is60,
                                                   .isLooping = *isLooping,
                                                   .layer = *layer,
                                                   .nameHash = *hash,
                                                   .frameLength = *frames,
                                                   .animPosIndex = *position,
                                                   .animGroupID = *group,
                                                   .animPosIndexSimple = *simplePosition,
                                                   .stateName = *name}};
    // An override name that cannot be read stays in the list as an empty string, so the names
    // after it keep their positions.
    for (const int32_t id : overrides) result.state->overrideClipNames.push_back(StringAt(file, id, kTag).value_or(""));
    // An unreadable index becomes -1, which fails the range test in `Check` and is logged there
    // along with the other bad ones.
    for (const int32_t id : transitionIds) result.transitions.push_back(IntAt(file, id, kTag).value_or(-1));
    SetClipNames(*result.state, guid);
    return result;
}

}  // namespace

// Turns the raw records into pools, once per file. The transition pool is complete before the
// first state is made, since states keep pointers into it. Controllers later keep pointers into
// the texture and state pools, so these must not change afterwards; a second run would find no
// state records and shrink the state pool to nothing.
void RGUIGPUSkinPlayerDataPool::Check(const RGUIData& file) {
    for (const TransitionRecord& record : transitionRecords) transitionPool.push_back(MakeTransition(file, record));
    for (const TextureRecord& record : textureRecords) texturePool.push_back(MakeTextureGroup(file, record));
    // One place per record, filled or not: a state that fails to parse leaves an empty optional,
    // and the indices stored in the file still fit.
    statePool.resize(stateRecords.size());
    for (std::size_t index = 0; index < stateRecords.size(); ++index) {
        MadeState made = MakeState(file, stateRecords[index]);
        auto& state = statePool[index] = std::move(made.state);
        if (!state) continue;
        for (const int transition : made.transitions) {
            // Three cases end in the log: an index below zero, one past the end, and one whose
            // transition did not parse. The state itself is kept without that transition.
            if (transition >= 0 && transition < std::ssize(transitionPool) && transitionPool[transition]) {
                // The address of the value inside the optional, not a copy.
                state->transitionDatas.push_back(&*transitionPool[transition]);
            } else {
                LogBadIndex(kTag, "the transition pool", transition);
            }
        }
    }
    // The records are spent here; filling a player reads the pools instead.
    transitionRecords = {};
    textureRecords = {};
    stateRecords = {};
}

// Picks the two kinds of struct that a player understands and passes over the others. Both setters
// dereference the player's `rguiData`, so it has to be set already.
void RGUIGPUSkinPlayerDataPool::SetGPUSkinPlayerData(RGUIGPUSkinPlayer& player, int dataId) const {
    for (const StructItem* item : StructsOf(playerPool, structPool, dataId, kTag)) {
        if (item->structType == ToUnderlying(StructType::AnimController)) SetAnimController(player, *item);
        if (item->structType == ToUnderlying(StructType::GPUSkinRenderers)) SetRenderers(player, *item);
    }
}

// The first player with a given prefab and link id builds the controller and registers it; later
// ones take that same object without reading the file. Without an entity the player keeps no
// controller, which `Init` reports. No reference is counted here: that is left to `Init`.
void RGUIGPUSkinPlayerDataPool::SetAnimController(RGUIGPUSkinPlayer& player, const StructItem& item) const {
    const RGUIEntity* entity = player.node ? player.node->GetEntity() : nullptr;
    if (!entity) return;
    // Tree id 12 under data id 3 gives 12 + 3 × 100000 = 300012, so the same tree id under another
    // data id gets a different key.
    const int prefabID = WrapAdd(entity->GetTreeId(), WrapMul(entity->GetRguiDataId(), kTemplateIdPerFile));
    const int playerLinkID = entity->linkId;
    if (RGUIGPUSkinAnimController* shared = RGUIGPUSkinAnimControllerShared::GetController(prefabID, playerLinkID)) {
        player.animController = shared;
        return;
    }
    const RGUIData& file = *player.rguiData;
    auto* controller = GPUSkinPool::Get<RGUIGPUSkinAnimController>();
    controller->abName = entity->GetAbName();
    controller->prefabID = prefabID;
    controller->playerLinkID = playerLinkID;
    // The texture and state pointers collected below lead into this file's pools.
    controller->file = player.rguiData;
    // Entries are handled in file order, and that order matters: a state is accepted only when its
    // layer already exists, so the layer count has to come before the states.
    for (const KeyValueItem& entry : item.keyValues) {
        switch (static_cast<AnimControllerKeyID>(entry.keyId)) {
            case AnimControllerKeyID::isFrameRate60:
                controller->isFrameRate60 = FlagAt(file, entry.index, kTag).value_or(false);
                break;
            case AnimControllerKeyID::boneCount:
                controller->boneCount = IntAt(file, entry.index, kTag).value_or(0);
                break;
            case AnimControllerKeyID::animTexData: {
                const auto index = IntAt(file, entry.index, kTag);
                if (!index) break;
                const auto group = At<std::optional<RGUIAnimTexData>>(texturePool, *index, kTag, "the texture pool");
                // A missing group keeps its place, so the later groups keep their indices.
                static const RGUIAnimTexData kMissing;
                // The pointer outlives this loop, so it is taken from the pool's own element.
                controller->animTexDatas.push_back(group && *group ? &texturePool[*index].value() : &kMissing);
                break;
            }
            case AnimControllerKeyID::layerControllerCount: {
                // A negative or unreadable count makes no layers, and the states that follow are
                // then logged as out of range.
                int count = std::max(IntAt(file, entry.index, kTag).value_or(0), 0);
                if (count > kMostLayers) {
                    WebGLLogs::LogError(WebGLLogType::Error_One,
                                        Format("[{0}] layerControllerCount {1} is more than {2} layers; the controller "
                                               "keeps {2}",
                                               kTag, count, kMostLayers));
                    // With a count of 5000 the controller gets layers 0 to 1023, and states for
                    // layer 1024 and above are logged and dropped by the range test below.
                    count = kMostLayers;
                }
                for (int i = 0; i < count; ++i)
                    controller->layerControllers.push_back(GPUSkinPool::Get<RGUIGPUSkinAnimLayerController>());
                break;
            }
            case AnimControllerKeyID::animClipData: {
                const auto index = IntAt(file, entry.index, kTag);
                if (!index) break;
                const auto state = At<std::optional<RGUIAnimatorClipData>>(statePool, *index, kTag, "the state pool");
                if (!state || !*state) break;
                const RGUIAnimatorClipData& data = statePool[*index].value();
                if (data.layer < 0 || data.layer >= std::ssize(controller->layerControllers)) {
                    LogBadIndex(kTag, "the layers of a controller", data.layer);
                    break;
                }
                // Players that share the controller also share this state data, which stays in the
                // pool and is handed on as const.
                controller->layerControllers[data.layer]->animClipDatas.push_back(&data);
                break;
            }
            default: break;
        }
    }
    // Registered under the key that was looked up above, and only once it is filled, so a later
    // player finds a complete controller.
    RGUIGPUSkinAnimControllerShared::AddController(prefabID, playerLinkID, controller);
    player.animController = controller;
}

// Only stores the link ids; `OnLinkInNodeTree` turns them into components later. An unreadable id
// becomes -1, while a missing entry leaves the player's value as it was.
void RGUIGPUSkinPlayerDataPool::SetRenderers(RGUIGPUSkinPlayer& player, const StructItem& item) {
    const RGUIData& file = *player.rguiData;
    for (const KeyValueItem& entry : item.keyValues) {
        if (entry.keyId == ToUnderlying(GPUSkinRenderersKeyID::animatorLinkID))
            player.animatorLinkID = IntAt(file, entry.index, kTag).value_or(-1);
        if (entry.keyId == ToUnderlying(GPUSkinRenderersKeyID::renderLinkID))
            player.renderersLinkID = IntAt(file, entry.index, kTag).value_or(-1);
    }
}

// Ties the layer to one layer of the shared controller. When the controller is null or has no such
// layer, `animLayerController` stays null and `PlayState` refuses every state. Marking the layer
// changed makes the next `Update` fill the material data in full.
void RGUIGPUSkinLayerController::Init(RGUIGPUSkinAnimController* controller, RGUICom* animatorCom, int layerIndex,
                                      GPUSkinAnimMode mode, std::string_view bundle) {
    animController = controller;
    animator = animatorCom;
    layer = layerIndex;
    animMode = mode;
    abName = bundle;
    weight = 1;
    animLayerController = controller && layerIndex < std::ssize(controller->layerControllers)
                              ? controller->layerControllers[layerIndex]
                              : nullptr;
    animState.SetLayerController(animLayerController);
    materialData.boneCount = controller ? controller->boneCount : 0;
    isChanged = true;
}

// Runs when a layer goes back to its pool, and directly for the base layer, which is part of the
// player. `isChanged` ends up true, so a reused layer does not skip its first `Update`.
void RGUIGPUSkinLayerController::Clear() {
    canRender = false;
    layer = 0;
    abName.clear();
    animator = nullptr;
    animMode = GPUSkinAnimMode::None;
    animController = nullptr;
    animLayerController = nullptr;
    materialData.Clear();
    clipData.Clear();
    animState.Clear();
    filledFrom = nullptr;
    weight = 0;
    isChanged = true;
}

// Returns whether the state exists in this layer. The layer is marked changed even when it does
// not, so the next `Update` rebuilds the material data either way.
bool RGUIGPUSkinLayerController::PlayState(int destNameHash, float crossFadeTime, float speed) {
    isChanged = true;
    if (!animLayerController) {
        canRender = false;
        return false;
    }
    if (!animLayerController->ExistState(destNameHash)) {
        // An upper layer that is sent a state it lacks stops, which lets a lower layer show. The
        // base layer carries on with what it was playing.
        if (layer > 0) ForceStateEnd();
        return false;
    }
    // A fade needs a state to fade from. The first state therefore starts at once and
    // `crossFadeTime` goes unused.
    if (!animState.isNone()) {
        animState.SetBlend(destNameHash, crossFadeTime, animMode, speed);
    } else if (const RGUIAnimatorClipData* data = animLayerController->GetAnimClipData(destNameHash)) {
        animState.SetAnimData(layer, *data, speed);
    }
    return true;
}

// Gives the states back and hides the layer at once, without waiting for an `Update`. The next
// `Update` finds no states and keeps it hidden.
void RGUIGPUSkinLayerController::ForceStateEnd() {
    animState.RecycleAnimStataData();
    canRender = false;
    isChanged = true;
}

// Does as little as the layer's state allows: nothing when it is unchanged and settled, only the
// progress values while the same fade goes on, and a full refill otherwise.
void RGUIGPUSkinLayerController::Update() {
    // A lone state's data holds no time: the shader and the bone sampling count from its start.
    if (!isChanged && isSettled) return;
    // Has to come before both paths below, since they copy the progress out of the states.
    animState.Update();
    if (!isChanged && UpdateFadeProgress()) return;
    UpdateMaterialData();
}

namespace {

/// The state that the material data shows, the one fading or the last: as `UpdateMaterialData` picks it.
const RGUIGPUSkinAnimStateData* ShownState(const RGUIGPUSkinAnimState& animState, GPUSkinAnimMode animMode) {
    RGUIGPUSkinAnimStateData* current = animState.currentAnimStateData();
    if (!current) return nullptr;
    // Every state after the first came with a fade from the one before it.
    return animMode != GPUSkinAnimMode::Simple && current->parent ? current->parent : current;
}

}  // namespace

// The short way through a running fade: only progress values are copied, while clips, times and
// speeds stay as the last refill left them. False means that a full refill is needed.
bool RGUIGPUSkinLayerController::UpdateFadeProgress() {
    // States are taken from their pool only when a state is played, which marks the layer changed; the chain drops
    // only states before the one shown. So while that state is still the one shown, it shows the same fade, into the
    // same state, from the same records.
    const RGUIGPUSkinAnimStateData* shown = ShownState(animState, animMode);
    if (!shown || shown != filledFrom) return false;
    isSettled = animState.IsSettled();
    // `IsDrawnAgain` compares this number, so without the step the renderers would keep the old
    // progress.
    ++materialStamp;
    clipData.blendProgress = shown->blendProgress;
    // A lone state keeps the material progress of 0 that the refill gave it; only a real fade
    // overwrites it.
    if (materialData.isBlend != 0 && shown->dest) {
        materialData.blendProgress = shown->blendProgress;
        materialData.blendProgress1 = shown->dest->blendProgress;
    }
    return true;
}

// Fills two descriptions from the same states: `materialData` for drawing and `clipData` for
// posing bone nodes. They have to agree on clips, start times, speeds and progress, or attached
// objects would drift from the drawn body.
void RGUIGPUSkinLayerController::UpdateMaterialData() {
    isChanged = false;
    isSettled = animState.IsSettled();
    ++materialStamp;
    // Cleared first, so a layer without states returns below as not renderable, whatever older
    // values its material data still holds.
    canRender = false;
    filledFrom = nullptr;
    const int count = animState.GetStateDataCount();
    if (count == 0) return;
    const bool isSimple = animMode == GPUSkinAnimMode::Simple;
    // At most two states are shown. Three chained states give min(3, 2) = 2 and so `isBlend` 1;
    // the simple mode gives 1 and so `isBlend` 0.
    const int blendCount = isSimple ? 1 : std::min(count, 2);
    RGUIGPUSkinAnimStateData* current = animState.currentAnimStateData();
    // `s` is the state being left during a fade, and the current state otherwise. The state faded
    // into is reached through `s.dest` further down.
    const RGUIGPUSkinAnimStateData& s = blendCount == 2 && current->parent ? *current->parent : *current;
    filledFrom = &s;
    const RGUIAnimatorClipData& d = *s.animClipData;
    materialData.isBlend = blendCount - 1;
    materialData.animMode = animMode;
    materialData.blendProgress = s.blendProgress;
    materialData.isLooping = d.isLooping;
    materialData.frameLength = d.frameLength;
    materialData.animPosIndex = isSimple ? d.animPosIndexSimple : d.animPosIndex;
    materialData.boneTexSize =
        animController ? animController->GetBoneTexSize(d.animGroupID, animMode) : std::array<int, 2>{};
    materialData.animTexID = d.animGroupID;
    materialData.setStateTime = s.setStateTime;
    materialData.timeScale0 = s.speed;
    clipData.currentClipData = &d;
    clipData.isBlend = materialData.isBlend;
    clipData.setStateTime = s.setStateTime;
    clipData.blendProgress = s.blendProgress;
    clipData.animMode = animMode;
    clipData.timeScale0 = s.speed;
    // Also taken when two states are chained but the shown one has no destination. `isBlend` can
    // then still be 1, so the null `blendClipData1` is what tells the bone sampling to use one
    // clip only.
    if (materialData.isBlend == 0 || !s.dest) {
        // Replaces the state's own progress written above: with no second state there is nothing
        // to mix in.
        materialData.blendProgress = 0;
        materialData.blendAnimPosIndex1 = 0;
        materialData.blendIsLooping1 = false;
        materialData.blendFrameLength1 = 1;
        materialData.timeScale1 = 1;
        clipData.blendClipData1 = nullptr;
    } else {
        const RGUIGPUSkinAnimStateData& t = *s.dest;
        const RGUIAnimatorClipData& e = *t.animClipData;
        materialData.blendProgress1 = t.blendProgress;
        materialData.blendIsLooping1 = e.isLooping;
        materialData.blendFrameLength1 = e.frameLength;
        materialData.blendSetStateTime1 = t.setStateTime;
        materialData.blendAnimPosIndex1 = isSimple ? e.animPosIndexSimple : e.animPosIndex;
        materialData.timeScale1 = t.speed;
        clipData.blendClipData1 = &e;
        clipData.setStateTime1 = t.setStateTime;
        clipData.timeScale1 = t.speed;
    }
    // Set last, when both descriptions are complete.
    canRender = true;
}

// The base layer always counts as ready, which makes it the fallback. An upper layer needs
// something to show, a live animator and a weight above zero there; the `weight` member plays no
// part.
bool RGUIGPUSkinLayerController::IsReadlyRender() const {
    if (layer == 0) return true;
    const RGUIAnimator* owner = AsAnimator(animator.Get());
    return canRender && owner && owner->GetLayerWeight(layer) > 0;
}

// Takes the player back to its state before reading. The bone nodes leave the controller first,
// and the controller's reference goes only after that.
void RGUIGPUSkinPlayer::Release() {
    rguiAnimator = nullptr;
    skinRenderers = nullptr;
    isUpdateNodes = isCGPlaying = false;
    loadPriority = LoadPriority::ActorAnimationClip;
    gpuSkinCG.reset();
    animMode = GPUSkinAnimMode::None;
    for (BoneNode* bone : boneNodes) {
        // Has to happen before the release: going back to the pool clears the node, and with it
        // the bone id.
        if (animController) animController->RemoveBoneNode(bone);
        GPUSkinPool::Release(bone);
    }
    boneNodes.clear();
    boneNodesAdd.clear();
    boneNodesRemove.clear();
    for (RGUIGPUSkinLayerController* layer : layerControllers)
        layer == &baseLayer ? baseLayer.Clear() : GPUSkinPool::Release(layer);
    layerControllers.clear();
    // Undoes the count taken in `Init`. A player that was never initialised has taken none and
    // must not lower it for the others.
    if (isInit && animController) animController->DecRef();
    animController = nullptr;
    gpuSkinRenderers.clear();
    heldTex = {};
    drawn = {};
    isInit = false;
    animatorLinkID = renderersLinkID = -1;
}

// Goes from the component's own item to its data id, and from there to the player section. If the
// file has no such section, the player is left without a controller.
void RGUIGPUSkinPlayer::ReadInPool(int index) {
    const int dataId = RGUIGPUSkinPlayerComDataPool::GetItem(*this, index).dataId;
    if (const auto* pool = rguiData->GetSectionData<RGUIGPUSkinPlayerDataPool>(SerializeID::GPUSkinPlayerPool))
        pool->SetGPUSkinPlayerData(*this, dataId);
}

// Needs the link ids from `ReadInPool`, and has to run before `Init`, which uses both results: the
// renderers for their bones and the animator as the key for state events.
void RGUIGPUSkinPlayer::OnLinkInNodeTree() {
    skinRenderers = node->GetLinkCom<RGUIGPUSkinRenderers>(renderersLinkID);
    const RGUINode* animatorNode = node->GetLinkEntityNode(animatorLinkID);
    rguiAnimator = animatorNode ? animatorNode->GetCom(ComType::Animator) : nullptr;
}

void RGUIGPUSkinPlayer::OnAwakeInNodeTree() {
    Init();
}

// Called on awake and again on each enable. Once it has succeeded, further calls only register the
// player for state events, because disabling had removed it.
void RGUIGPUSkinPlayer::Init() {
    if (isInit) return GPUSkinStatePlayers::AddRenderer(*this);
    if (!animController) {
        Log::Error("【GPUSkin】 AnimController 为空   gameObject : {0}", node->GetName());
        return;
    }
    // One reference per initialised player, given back in `Release`.
    animController->IncRef();
    if (layerControllers.empty()) {
        animMode = GPUSkinAnimMode::TwoBone;
        const std::string_view bundle = node->GetEntity() ? node->GetEntity()->GetAbName() : std::string_view();
        for (int layer = 0; layer < std::ssize(animController->layerControllers); ++layer) {
            // Layer 0 uses the player's own member, and the layers above it come from the pool;
            // `Release` tells them apart in the same way.
            auto* controller = layer == 0 ? &baseLayer : GPUSkinPool::Get<RGUIGPUSkinLayerController>();
            controller->Init(animController, rguiAnimator.Get(), layer, GPUSkinAnimMode::TwoBone, bundle);
            layerControllers.push_back(controller);
        }
    }
    GPUSkinStatePlayers::AddRenderer(*this);
    // Skipped when renderers were already added from outside.
    if (gpuSkinRenderers.empty() && skinRenderers) AddRenderers(skinRenderers.Get());
    isInit = true;
}

// Late updates are registered even without a controller; `OnLateUpdate` returns early then. The
// resource reference taken at the end lasts until the player is disabled.
void RGUIGPUSkinPlayer::OnEnableInNodeTree() {
    RGUIRunners::AddLateUpdate(this, 0);
    Init();
    if (!animController) return;
    RevertBoneNodes();
    animController->IncRefRes();
}

// Leaves the state map first, so animator events no longer reach the player. Its layers are ended,
// so after the next enable nothing shows until a state is played.
void RGUIGPUSkinPlayer::OnDisableInNodeTree() {
    RGUIRunners::RemoveLateUpdate(this);
    GPUSkinStatePlayers::RemoveRenderer(*this);
    for (RGUIGPUSkinLayerController* layer : layerControllers) layer->ForceStateEnd();
    if (!animController) return;
    // The bone nodes are withdrawn while the resource reference is still held.
    ClearBoneNodes();
    animController->DecRefRes();
}

// Does nothing when disabling has already removed the entry.
void RGUIGPUSkinPlayer::OnDestroyInNodeTree() {
    GPUSkinStatePlayers::RemoveRenderer(*this);
}

// With two layers, layer -1 plays on layer 0 and layer 2 is ignored. Only negative speeds are
// replaced; zero passes through and holds the state at its start.
void RGUIGPUSkinPlayer::PlayState(int stateNameHash, int layer, float crossFadeTime, float speed) {
    if (layerControllers.empty()) return;
    layer = std::max(layer, 0);
    if (layer >= std::ssize(layerControllers)) return;
    if (speed < 0) speed = kLeastSpeed;
    layerControllers[layer]->PlayState(stateNameHash, crossFadeTime, speed);
}

void RGUIGPUSkinPlayer::SetAnimMode(GPUSkinAnimMode mode) {
    if (mode == animMode) return;
    animMode = mode;
    for (RGUIGPUSkinLayerController* layer : layerControllers) layer->SetAnimMode(mode);
}

// Kept in the player as well as passed on, because another player may give the shared controller a
// different priority in between.
void RGUIGPUSkinPlayer::SetLoadPriority(LoadPriority priority) {
    loadPriority = priority;
    if (animController) animController->SetLoadPriority(priority);
}

// Null and renderers that are already listed are ignored, so no bone node is queued twice through
// the same component.
void RGUIGPUSkinPlayer::AddRenderers(RGUIGPUSkinRenderers* renderers) {
    if (!renderers || std::ranges::count(gpuSkinRenderers, Handle<RGUIGPUSkinRenderers>(renderers)) > 0) return;
    gpuSkinRenderers.emplace_back(renderers);
    // The new one holds nothing of this player's yet.
    drawn.checkedHoldingChanges = 0;
    renderers->SetRenderingOff(true);
    for (BoneNode* bone : renderers->GetBoneNodes()) {
        // `boneNodes` is the lasting list that gets posed; `boneNodesAdd` is a queue that
        // `UpdateBoneNodes` empties into the controller.
        boneNodes.push_back(bone);
        boneNodesAdd.push_back(bone);
    }
    for (const Handle<RGUIGPUSkinRenderers>& each : gpuSkinRenderers) {
        if (each) each->ResetLocalBounds();
    }
    isUpdateNodes = true;
}

// Passes the queued changes to the controller. Additions go before removals, so a bone in both
// queues ends up removed. Without a controller the queues and the flag stay as they are.
void RGUIGPUSkinPlayer::UpdateBoneNodes() {
    if (!isUpdateNodes || !animController) return;
    for (auto bone = boneNodesAdd.rbegin(); bone != boneNodesAdd.rend(); ++bone) animController->AddBoneNode(*bone);
    boneNodesAdd.clear();
    for (auto bone = boneNodesRemove.rbegin(); bone != boneNodesRemove.rend(); ++bone)
        animController->RemoveBoneNode(*bone);
    boneNodesRemove.clear();
    isUpdateNodes = false;
}

// Counterpart of `ClearBoneNodes` for the next enable. The caller has checked that there is a
// controller.
void RGUIGPUSkinPlayer::RevertBoneNodes() {
    for (auto bone = boneNodes.rbegin(); bone != boneNodes.rend(); ++bone) animController->AddBoneNode(*bone);
}

void RGUIGPUSkinPlayer::ClearBoneNodes() {
    // Empties the queues first; otherwise an addition still waiting would put a bone back into the
    // controller after its removal.
    UpdateBoneNodes();
    for (auto bone = boneNodes.rbegin(); bone != boneNodes.rend(); ++bone) animController->RemoveBoneNode(*bone);
}

// Also true without renderers, and a handle whose component is gone counts as not visible.
bool RGUIGPUSkinPlayer::IsAllRendererNotVisible() const {
    return std::ranges::none_of(gpuSkinRenderers, [](const Handle<RGUIGPUSkinRenderers>& each) {
        return each && !each->IsAllRendererNotVisible();
    });
}

// Without an animator the result is 0, which matches neither culling constant, so the bones are
// posed even when unseen.
int RGUIGPUSkinPlayer::GetCullingMode() const {
    const RGUIAnimator* animator = AsAnimator(rguiAnimator.Get());
    return animator ? animator->GetCullingMode() : 0;
}

// The order is fixed: layers advance first, since the choice of layer, the material and the bone
// poses all read what they produce.
void RGUIGPUSkinPlayer::OnLateUpdate() {
    if (layerControllers.empty() || !animController) return;
    bool canAnyRender = false;
    for (int layer = 0; layer < std::ssize(layerControllers); ++layer) {
        RGUIGPUSkinLayerController& controller = *LayerAt(layer);
        // Runs for every layer, also for those that will not be chosen, so that their fades keep
        // moving.
        controller.Update();
        canAnyRender = canAnyRender || controller.CanRender();
    }
    if (isCGPlaying && gpuSkinCG) {
        // Forgets what was last sent, because the CG material replaces it on the renderers. The
        // first layer frame afterwards sends its material again.
        drawn.layer = nullptr;
        UpdateCGBoneNodeData();
        for (const Handle<RGUIGPUSkinRenderers>& each : gpuSkinRenderers) {
            if (each) each->PlayState(gpuSkinCG->materialData);
        }
        return;
    }
    if (!canAnyRender) return;
    RGUIGPUSkinLayerController* chosen = &baseLayer;
    // Searches from the top down, and the first ready layer wins. With three layers, where layer 2
    // has weight 0 and layer 1 is ready, layer 1 is chosen.
    for (int layer = std::ssize(layerControllers) - 1; layer > 0; --layer) {
        if (!layerControllers[layer]->IsReadlyRender()) continue;
        chosen = layerControllers[layer];
        break;
    }
    // Before the texture request, so that a load started by it has this player's priority.
    PassLoadPriority();
    RTexture* const texture = GetAnimTex(chosen->GetMaterialData().animTexID);
    // Without a texture nothing is sent and the renderers keep what they have, but the bone nodes
    // below are still posed.
    if (texture && !IsDrawnAgain(*chosen, texture)) {
        // A copy, so the frame rate, texture and mode added here do not end up in the layer's own
        // data.
        GPUSkinMaterialData material = chosen->GetMaterialData();
        material.isFrameRate60 = animController->isFrameRate60;
        material.boneTex = texture;
        material.animMode = animMode;
        // Numbered across all players, so that a renderers component that another has fed since is told apart.
        static uint64_t lastTicket = 0;
        const uint64_t ticket = ++lastTicket;
        for (const Handle<RGUIGPUSkinRenderers>& each : gpuSkinRenderers) {
            if (each) each->PlayState(material, ticket);
        }
        KeepDrawn(*chosen, texture, ticket);
    }
    // Nothing that the renderers do touches the layers.
    const GPUSkinClipRuntimeData& clipData = chosen->GetClipData();
    // Without bone nodes there is nothing to sample, seen or not.
    if (!boneNodes.empty()) {
        const int cullingMode = GetCullingMode();
        const bool isCulled = cullingMode == kCullUpdateTransforms || cullingMode == kCullCompletely;
        // A culling mode alone does not stop the posing; every renderer has to be out of sight as
        // well.
        if (!isCulled || !IsAllRendererNotVisible()) UpdateBoneNodeData(clipData);
    }
    animController->LateUpdate();
}

// True when the renderers already hold this exact material, so sending it can be skipped. Cheap
// comparisons come first, and the renderers are asked one by one only when some holding has
// changed since the last check.
bool RGUIGPUSkinPlayer::IsDrawnAgain(const RGUIGPUSkinLayerController& chosen, const RTexture* texture) {
    // Frames without batch drawing keep no record of what they wrote.
    if (drawn.layer != &chosen || drawn.materialStamp != chosen.GetMaterialStamp() || drawn.animMode != animMode ||
        drawn.texture != texture || !RBatchEngine::IsUseRBatchDraw()) {
        return false;
    }
    // Each held it when last asked, and none has changed since.
    if (drawn.checkedHoldingChanges == RGUIGPUSkinRenderers::GetHoldingChanges()) return true;
    const bool isHeld = std::ranges::all_of(
        gpuSkinRenderers, [&](const Handle<RGUIGPUSkinRenderers>& each) { return !each || each->Holds(drawn.ticket); });
    // Remembered only after a full yes. After a no, the caller sends the material under a new
    // ticket.
    if (isHeld) drawn.checkedHoldingChanges = RGUIGPUSkinRenderers::GetHoldingChanges();
    return isHeld;
}

// Replaces the whole record. `checkedHoldingChanges` is not named and so falls back to its
// default, instead of vouching for the new ticket with a check of the old one.
void RGUIGPUSkinPlayer::KeepDrawn(const RGUIGPUSkinLayerController& chosen, const RTexture* texture, uint64_t ticket) {
    drawn = {.layer = &chosen,
             .materialStamp = chosen.GetMaterialStamp(),
             .animMode = animMode,
             .texture = texture,
             .ticket = ticket};
}

// Players with different priorities can share one controller, so each sets its own again just
// before it asks for textures or clips.
void RGUIGPUSkinPlayer::PassLoadPriority() {
    // The same priority again changes nothing, and it is the same frame after frame.
    if (animController->loadPriority != loadPriority) animController->SetLoadPriority(loadPriority);
}

// Remembers the last texture, so that most frames need no lookup. A null result is not reused: the
// controller is asked again each time until it has one.
RTexture* RGUIGPUSkinPlayer::GetAnimTex(int texID) {
    // Read before the request: should that request itself release a texture, the stored count is
    // already outdated and the next call looks the texture up anew.
    const uint64_t releases = RGUIGPUSkinAnimController::GetTexReleaseCount();
    const HeldTex& held = heldTex;
    if (held.texture && held.controller == animController && held.texID == texID && held.animMode == animMode &&
        held.releaseCount == releases) {
        return held.texture;
    }
    RTexture* texture = animController->GetAnimTex(texID, animMode);
    heldTex = {.controller = animController,
               .texID = texID,
               .animMode = animMode,
               .releaseCount = releases,
               .texture = texture};
    return texture;
}

// Poses the bone nodes from the clips behind the drawn state. While the main clip is not
// available, the nodes stay where they are.
void RGUIGPUSkinPlayer::UpdateBoneNodeData(const GPUSkinClipRuntimeData& clipData) {
    UpdateBoneNodes();
    if (boneNodes.empty() || !clipData.currentClipData) return;
    PassLoadPriority();
    const RGUIAnimatorClipData& current = *clipData.currentClipData;
    GPUSkinAnimationClip* aClip = animController->TryGetAnimClip(current);
    if (!aClip) return;
    const float now = GPUSkinUtil::Time();
    // At speed 2, a state set at 10 s has a pass time of 2 × (10.5 − 10) = 1 s when the clock
    // shows 10.5 s.
    const float passTime = clipData.timeScale0 * (now - clipData.setStateTime);
    if (clipData.animMode == GPUSkinAnimMode::Simple || clipData.animMode == GPUSkinAnimMode::SimpleLerp) {
        const int frame = aClip->GetFrameIndex(passTime);
        // The frame has to be in the clip's cache before `SetTRS_Simple` reads it. These modes use
        // that single frame, without blending frames or states.
        aClip->SetNodeData(frame);
        return GPUSkinAnimationClip::SetTRS_Simple(boneNodes, *aClip, frame);
    }
    const GPUSkinAnimationClip::FrameBlend a = aClip->SampleFrames(passTime);
    if (clipData.isBlend > 0 && clipData.blendClipData1) {
        const RGUIAnimatorClipData& blend = *clipData.blendClipData1;
        // When the second clip is not available, control falls through to the last line and the
        // bones follow the first clip alone.
        if (GPUSkinAnimationClip* bClip = animController->TryGetAnimClip(blend)) {
            // The second state has its own start and speed, but both pass times come from the same
            // `now`, so the two clips are sampled for one moment.
            const GPUSkinAnimationClip::FrameBlend b =
                bClip->SampleFrames(clipData.timeScale1 * (now - clipData.setStateTime1));
            return GPUSkinAnimationClip::SetTRS_BlendStateAndFrame(boneNodes, *aClip, a, *bClip, b,
                                                                   clipData.blendProgress);
        }
    }
    GPUSkinAnimationClip::SetTRS_BlendFrame(boneNodes, *aClip, a);
}

// Starts a clip that overrides the layers until `CGEnd`. Without a controller only the flag is
// set, and the late update returns before it looks at it.
void RGUIGPUSkinPlayer::PlayCG(const GPUSkinMaterialData& materialData, GPUSkinAnimationClip* animClip) {
    isCGPlaying = true;
    if (!animController) return;
    // A replace clip without a curve clip still draws; its bone nodes stay where they are.
    if (animClip) animController->UpdateBoneNodeIDs(*animClip);
    gpuSkinCG = GPUSkinCG{.setTime = materialData.setStateTime, .materialData = materialData, .animClip = animClip};
    // The wide bounds stay until `CGEnd` or a newly added renderers component resets them.
    const Bounds everywhere = Bounds::FromCenterSize({}, Vector3(kCGBoundsSide, kCGBoundsSide, kCGBoundsSide));
    for (const Handle<RGUIGPUSkinRenderers>& each : gpuSkinRenderers) {
        if (each) each->SetLocalBounds(everywhere);
    }
}

// Expresses progress as a start time for the material: 90 frames at progress 0.5 put the start 90
// × 0.0333 × 0.5, about 1.5 s, before now.
void RGUIGPUSkinPlayer::SetCGProgress(float progress, int frameLength) {
    if (!animController || !gpuSkinCG) return;
    gpuSkinCG->materialData.setStateTime =
        GPUSkinUtil::Time() - static_cast<float>(frameLength) * GPUSkinAnimationClip::ANIM_FRAME_TIME * progress;
}

// The caller has checked that `gpuSkinCG` is set. No speed factor enters here, so the bones run
// through the clip in real time.
void RGUIGPUSkinPlayer::UpdateCGBoneNodeData() {
    UpdateBoneNodes();
    GPUSkinAnimationClip* clip = gpuSkinCG->animClip.Get();
    if (boneNodes.empty() || !clip) return;
    GPUSkinAnimationClip::SetTRS_BlendFrame(boneNodes, *clip,
                                            clip->SampleFrames(GPUSkinUtil::Time() - gpuSkinCG->setTime));
}

// Layer output returns with the next late update that has something to show.
void RGUIGPUSkinPlayer::CGEnd() {
    gpuSkinCG.reset();
    isCGPlaying = false;
    for (const Handle<RGUIGPUSkinRenderers>& each : gpuSkinRenderers) {
        if (each) each->ResetLocalBounds();
    }
}

// From here on animators report entered and left states, and the player is found by the animator's
// address.
void GPUSkinStatePlayers::Initialize() {
    RGUIGPUSkinStateMachineBehaviours::SetHooks(
        [](RGUIAnimator& animator, int hash, int layer, float crossFadeTime, float speed) {
            OnStateEnter(animator, hash, layer, crossFadeTime, speed);
        },
        [](RGUIAnimator& animator, int hash, int layer) { OnStateExit(animator, hash, layer); });
}

void GPUSkinStatePlayers::OnGameStop() {
    // Unhooked before the map is emptied, so no further event is looked up in it.
    RGUIGPUSkinStateMachineBehaviours::SetHooks(nullptr, nullptr);
    PlayerDic().clear();
}

void GPUSkinStatePlayers::AddRenderer(RGUIGPUSkinPlayer& player) {
    // The first player registered for an animator keeps its place: `try_emplace` leaves an
    // existing entry alone. A player without an animator is not registered and hears of no states.
    if (const RGUICom* animator = player.GetAnimator()) PlayerDic().try_emplace(animator, &player);
}

void GPUSkinStatePlayers::RemoveRenderer(RGUIGPUSkinPlayer& player) {
    const RGUICom* animator = player.GetAnimator();
    const auto entry = animator ? PlayerDic().find(animator) : PlayerDic().end();
    // The entry may belong to another player of the same animator, which must go on receiving
    // events.
    if (entry != PlayerDic().end() && entry->second == &player) PlayerDic().erase(entry);
}

RGUIGPUSkinPlayer* GPUSkinStatePlayers::Find(const RGUICom& animator) {
    const auto entry = PlayerDic().find(&animator);
    return entry == PlayerDic().end() ? nullptr : entry->second;
}

// Animators that no player is registered for are passed over silently.
void GPUSkinStatePlayers::OnStateEnter(RGUICom& animator, int stateNameFullHash, int layerIndex, float crossFadeTime,
                                       float speed) {
    if (RGUIGPUSkinPlayer* player = Find(animator))
        player->PlayState(stateNameFullHash, layerIndex, crossFadeTime, speed);
}

void GPUSkinStatePlayers::OnStateExit(RGUICom& animator, int stateNameFullHash, int layerIndex) {
    if (RGUIGPUSkinPlayer* player = Find(animator)) player->OnStateExit(stateNameFullHash, layerIndex);
}

}  // namespace skiff
