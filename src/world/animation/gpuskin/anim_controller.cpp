/*
 * Shares the baked textures, curve clips and layer states of one GPU-skinned template player among
 * its instances. Two counts drive it: one keeps the controller itself, and at zero sends it back
 * to its pool; the other keeps only textures and clips, and at zero lets those go while the
 * controller stays usable. A request for a texture or clip starts a load the first time and gives
 * null until the pool has the asset, and the per-frame update retries whatever is still loading.
 * Bone requests are counted by bone id and passed on to each loaded clip.
 */
#include "world/animation/gpuskin/anim_controller.h"

#include <algorithm>

#include "assets/animation_pools.h"
#include "core/logs.h"
#include "host/base/format.h"
#include "host/base/log.h"
#include "host/loop/time.h"
#include "object/data/data.h"
#include "world/animation/gpuskin/clip_pools.h"
#include "world/animation/gpuskin/gpu_skin_pool.h"

namespace skiff {
namespace {

// Two frames of a 60-frame state last as long as one ordinary frame, so 40 such frames count as 20
// frame times.
constexpr float kFrameRate60Share = 0.5f;

// Holds plain pointers and owns none of them, so a controller has to take itself out before it
// goes back to its pool.
std::unordered_map<uint64_t, RGUIGPUSkinAnimController*>& UsedControllers() {
    static std::unordered_map<uint64_t, RGUIGPUSkinAnimController*> controllers;
    return controllers;
}

// The template id fills the high half and the player's node the low half: 3 and 5 give
// 0x0000000300000005. Both pass through uint32_t because a negative id would otherwise be
// sign-extended, and a link id of -1 would overwrite the template's half.
uint64_t ControllerKey(int prefabID, int playerLinkID) {
    return uint64_t{static_cast<uint32_t>(prefabID)} << 32 | static_cast<uint32_t>(playerLinkID);
}

// Gives the error logs names to print even when there are no groups, as is the case after the
// return to the pool.
const RGUIAnimTexData* FirstGroup(const RGUIGPUSkinAnimController& controller) {
    static const RGUIAnimTexData none;
    return controller.animTexDatas.empty() ? &none : controller.animTexDatas.front();
}

/// Removes the entries that `isDone` accepts, moving the last into each one's place.
template <class T, class Done>
void SwapRemoveFromBack(std::vector<T>& items, Done isDone) {
    // Walking down from the end means that the item moved into place i was already tested, so none
    // is skipped. With b done in [a, b, c], c is kept, then takes b's place, and a comes next. The
    // order of what remains may change.
    for (std::size_t i = items.size(); i-- > 0;) {
        if (!isDone(items[i])) continue;
        items[i] = items.back();
        items.pop_back();
    }
}

}  // namespace

float RGUIAnimatorClipData::ConsistentAnimLength() const {
    return (isFrameRate60 ? kFrameRate60Share : 1.0f) *
           (static_cast<float>(frameLength) * GPUSkinAnimationClip::ANIM_FRAME_TIME);
}

void RGUIGPUSkinAnimLayerController::Initialize() {
    // Each IncRef of the controller comes through here, so the lookups are built once and stay
    // until the layer's count falls below 1.
    if (isInit) return;
    isInit = true;
    stateIndexDic.clear();
    nameHash2AnimDataDic.clear();
    for (int index = 0; index < std::ssize(animClipDatas); ++index) {
        const RGUIAnimatorClipData* state = animClipDatas[index];
        if (!state) continue;
        // When two states share a hash, the index of the later one wins here, while the record
        // lookup below keeps the earlier one.
        stateIndexDic[state->nameHash] = index;
        nameHash2AnimDataDic.try_emplace(state->nameHash, state);
    }
}

void RGUIGPUSkinAnimLayerController::DecRef() {
    --refCount;
    if (refCount < 0) Log::Error("[GPUSkinAnimLayerController] BigBug!!! ，引用小于0");
    // The lookups are left in place but count as stale: GetAnimClipData gives null until the next
    // Initialize rebuilds them.
    if (refCount < 1) isInit = false;
}

const RGUIAnimatorClipData* RGUIGPUSkinAnimLayerController::GetAnimClipData(int nameHash) const {
    if (!isInit) return nullptr;
    const auto state = nameHash2AnimDataDic.find(nameHash);
    return state == nameHash2AnimDataDic.end() ? nullptr : state->second;
}

void RGUIGPUSkinAnimLayerController::Clear() {
    animClipDatas.clear();
    isInit = false;
    refCount = 0;
    stateIndexDic.clear();
    nameHash2AnimDataDic.clear();
}

void RGUIGPUSkinAnimController::Initialize() {
    isInit = true;
    // No frame count from 0 up equals -1, so the first LateUpdate after this does its work.
    updateFrameCount = -1;
}

void RGUIGPUSkinAnimController::IncRef() {
    if (!isInit) Initialize();
    for (RGUIGPUSkinAnimLayerController* layer : layerControllers) {
        layer->Initialize();
        layer->IncRef();
    }
    ++refCount;
}

void RGUIGPUSkinAnimController::DecRef() {
    for (RGUIGPUSkinAnimLayerController* layer : layerControllers) layer->DecRef();
    --refCount;
    // Going below zero must not reach the pool again, since the controller already went back when
    // the count was 0.
    if (refCount < 0) {
        Log::Error("【GPUSkin】引用计算小于0  abName : {0}   assetName : {1}", FirstGroup(*this)->abName,
                   FirstGroup(*this)->assetName);
        return;
    }
    if (refCount == 0) ReturnToPool();
}

void RGUIGPUSkinAnimController::ReturnToPool() {
    // Whatever an instance left held goes with the controller, so that its next user starts clean.
    ReleaseResources();
    // Cleared only after ReleaseResources, which reads the bundle and asset names of the held
    // textures from these groups.
    animTexDatas.clear();
    for (RGUIGPUSkinAnimLayerController* layer : layerControllers) GPUSkinPool::Release(layer);
    layerControllers.clear();
    // Has to come before both ids are reset, as they form the key of the shared entry.
    RGUIGPUSkinAnimControllerShared::RemoveController(prefabID, playerLinkID, abName);
    abName.clear();
    loadPriority = LoadPriority::ActorAnimationClip;
    texLoadStates.clear();
    texLoadStatesSimple.clear();
    ++texReleaseCount;
    prefabID = -1;
    playerLinkID = -1;
    isInit = false;
    isFrameRate60 = false;
    boneCount = 0;
    refResCount = 0;
    // Dropped only once the groups, the layers and the clip lookup by state no longer point at the
    // file's records.
    file = nullptr;
    // Comes last, since from here on the pool may hand this object to another user.
    GPUSkinPool::Release(this);
}

// At zero the controller keeps its groups and layers, so the next GetAnimTex or TryGetAnimClip
// simply starts loading again.
void RGUIGPUSkinAnimController::DecRefRes() {
    --refResCount;
    if (refResCount < 0) {
        Log::Error("【GPUSkin】贴图、Clip引用计算小于0  abName : {0}   assetName : {1}", FirstGroup(*this)->abName,
                   FirstGroup(*this)->assetName);
        return;
    }
    if (refResCount == 0) ReleaseResources();
}

void RGUIGPUSkinAnimController::ReleaseResources() {
    ReleaseTextures();
    // Must run before ReleaseClips, which empties the clip list that this walks; the other way
    // round, the clips would keep their bone requests.
    ClearBoneNodeIDs();
    ReleaseClips();
    loadingTexIDs.clear();
    loadingSimpleTexIDs.clear();
}

void RGUIGPUSkinAnimController::ReleaseTextures() {
    // One counter serves all controllers, so a caller that keeps a texture pointer has to fetch it
    // anew after any controller's release, not just its own.
    ++texReleaseCount;
    GPUSkinAnimPools& pools = GPUSkinAnimPools::Instance();
    // Group by group, each group's full texture and then its simple one.
    for (int texID = 0; texID < std::ssize(animTexDatas); ++texID) {
        const RGUIAnimTexData& group = *animTexDatas[texID];
        for (const bool isSimple : {false, true}) {
            std::vector<TexHold>& holds = isSimple ? texLoadStatesSimple : texLoadStates;
            // Holds are sized on the first request for that form, so the list is still empty if no
            // texture of the form was ever asked for.
            if (texID >= std::ssize(holds)) continue;
            const std::string& bundle = isSimple ? group.abNameSimple : group.abName;
            const std::string& asset = isSimple ? group.assetNameSimple : group.assetName;
            TexHold& hold = holds[texID];
            if (hold.state == GPUSkinAssetState::Override) pools.ReleaseTexture(bundle, asset);
            if (hold.state == GPUSkinAssetState::Loading) pools.TryCancleLoadAsset(bundle, asset);
            // Drops the reference and returns the state to None, without which a later request
            // would take the texture for loaded or still loading.
            hold = {};
        }
    }
}

void RGUIGPUSkinAnimController::ReleaseClips() {
    RGUIGPUSkinAnimationClipPools& pools = RGUIGPUSkinAnimationClipPools::Instance();
    for (auto& [bundle, assets] : clipLoadStates) {
        for (auto& [asset, load] : assets) {
            if (load->state == GPUSkinAssetState::Loading) pools.TryCancleLoadClip(load->abName, load->assetName);
            if (load->state == GPUSkinAssetState::Override) pools.ReleaseClip(load->abName, load->assetName);
            // The by-state lookup and the list of pending loads point at these same records, so
            // both are emptied below as well.
            GPUSkinPool::Release(load);
        }
    }
    clipLoadStates.clear();
    clipLoadsByState.clear();
    gpuskinAnimationClips.clear();
    for (auto* conditions : {&crossFadeConditionDic, &crossFadeConditionSimpleDic}) {
        for (const auto& [nameHash, transition] : *conditions) GPUSkinPool::Release(transition);
        conditions->clear();
    }
    animClipLoads.clear();
}

// Null for an index outside the groups. The pointer holds only until the list is resized, so
// callers use it at once.
RGUIGPUSkinAnimController::TexHold* RGUIGPUSkinAnimController::HoldOf(int texID, bool isSimple) {
    if (texID < 0 || texID >= std::ssize(animTexDatas)) return nullptr;
    std::vector<TexHold>& holds = isSimple ? texLoadStatesSimple : texLoadStates;
    if (holds.size() != animTexDatas.size()) holds.resize(animTexDatas.size());
    return &holds[texID];
}

bool RGUIGPUSkinAnimController::TryGetOrLoadTex(int texID, bool isSimple) {
    TexHold* hold = HoldOf(texID, isSimple);
    if (!hold) return false;
    // Also covers a load that GetAnimTex completed between updates: LateUpdate gets true here and
    // drops the id from its list.
    if (hold->state == GPUSkinAssetState::Override) return true;
    const RGUIAnimTexData& group = *animTexDatas[texID];
    const std::string& bundle = isSimple ? group.abNameSimple : group.abName;
    const std::string& asset = isSimple ? group.assetNameSimple : group.assetName;
    GPUSkinAnimPools& pools = GPUSkinAnimPools::Instance();
    // Asked before the Loading check, because this is how a finished load is noticed. A texture
    // that the pool already has goes straight to Override and never enters the loading list.
    if (RTexture* texture = pools.TryGetData(bundle, asset)) {
        hold->state = GPUSkinAssetState::Override;
        hold->texture = texture;
        return true;
    }
    if (hold->state == GPUSkinAssetState::Loading) return false;
    // Set together with the push, so an id enters the list once however often it is asked for.
    // LateUpdate relies on this too, as a retry must not grow the list it is walking.
    hold->state = GPUSkinAssetState::Loading;
    (isSimple ? loadingSimpleTexIDs : loadingTexIDs).push_back(texID);
    pools.TryLoadClip(bundle, asset, loadPriority, true);
    return false;
}

RTexture* RGUIGPUSkinAnimController::GetAnimTex(int texID, GPUSkinAnimMode animMode) {
    if (!isInit) return nullptr;
    const bool isSimple = animMode == GPUSkinAnimMode::Simple;
    if (!TryGetOrLoadTex(texID, isSimple)) return nullptr;
    // HoldOf cannot give null here, since TryGetOrLoadTex has just accepted the same index.
    return HoldOf(texID, isSimple)->texture.Get();
}

// Comes from the baked data, so it is known before the texture has loaded; an index outside the
// groups gives 0 by 0.
std::array<int, 2> RGUIGPUSkinAnimController::GetBoneTexSize(int texID, GPUSkinAnimMode animMode) const {
    if (texID < 0 || texID >= std::ssize(animTexDatas)) return {};
    const RGUIAnimTexData& group = *animTexDatas[texID];
    return animMode == GPUSkinAnimMode::Simple ? group.texSizeSimple : group.texSize;
}

GPUSkinAnimClipLoad& RGUIGPUSkinAnimController::LoadOf(const std::string& bundle, const std::string& asset) {
    // A reference to the map's own slot, which starts as null for a new pair of names, so the
    // assignment below stores the record in the map.
    GPUSkinAnimClipLoad*& load = clipLoadStates[bundle][asset];
    if (!load) {
        load = GPUSkinPool::Get<GPUSkinAnimClipLoad>();
        load->abName = bundle;
        load->assetName = asset;
    }
    return *load;
}

GPUSkinAnimationClip* RGUIGPUSkinAnimController::TryGetAnimClip(const std::string& bundle, const std::string& asset) {
    return TryGetAnimClip(LoadOf(bundle, asset));
}

GPUSkinAnimationClip* RGUIGPUSkinAnimController::TryGetAnimClip(const RGUIAnimatorClipData& state) {
    const auto known = std::ranges::find(clipLoadsByState, &state, [](const auto& entry) { return entry.first; });
    if (known != clipLoadsByState.end()) return TryGetAnimClip(*known->second);
    GPUSkinAnimClipLoad& load = LoadOf(state.clipABName, state.clipAssetName);
    // The record's address stays good when the maps grow, since they hold pointers. Two states
    // that name the same clip get an entry each but share one record, and so one load.
    clipLoadsByState.emplace_back(&state, &load);
    return TryGetAnimClip(load);
}

GPUSkinAnimationClip* RGUIGPUSkinAnimController::TryGetAnimClip(GPUSkinAnimClipLoad& load) {
    if (load.clip) return load.clip.Get();
    RGUIGPUSkinAnimationClipPools& pools = RGUIGPUSkinAnimationClipPools::Instance();
    GPUSkinAnimationClip* clip = pools.TryGetData(load.abName, load.assetName);
    if (!clip) {
        // Only the first miss starts a load; later ones, LateUpdate's retries among them, just
        // report that it is not there yet.
        if (load.state != GPUSkinAssetState::None) return nullptr;
        load.state = GPUSkinAssetState::Loading;
        animClipLoads.push_back(&load);
        pools.TryLoadClip(load.abName, load.assetName, loadPriority, true, MemoryTag::Default);
        return nullptr;
    }
    load.clip = clip;
    load.state = GPUSkinAssetState::Override;
    gpuskinAnimationClips.push_back(clip);
    // Bone nodes registered while the clip was loading reached only the clips in the list at that
    // time, so this one catches up here.
    UpdateBoneNodeIDs(*clip);
    return clip;
}

void RGUIGPUSkinAnimController::LateUpdate() {
    const int frame = host::Time::GetFrameCount();
    // Stores the frame and compares it in one step, so further instances that call in the same
    // frame return at once.
    if (std::exchange(updateFrameCount, frame) == frame) return;
    SwapRemoveFromBack(loadingTexIDs, [&](int texID) { return TryGetOrLoadTex(texID, false); });
    SwapRemoveFromBack(loadingSimpleTexIDs, [&](int texID) { return TryGetOrLoadTex(texID, true); });
    SwapRemoveFromBack(animClipLoads, [&](GPUSkinAnimClipLoad* load) { return TryGetAnimClip(*load) != nullptr; });
}

void RGUIGPUSkinAnimController::SetLoadPriority(LoadPriority priority) {
    // Loads under way are only ever moved up; both texture forms and the clips have lists of their
    // own to go through.
    if (priority > loadPriority) {
        GPUSkinAnimPools& textures = GPUSkinAnimPools::Instance();
        for (const int texID : loadingTexIDs)
            textures.TryChangeLoadPriority(animTexDatas[texID]->abName, animTexDatas[texID]->assetName, priority);
        for (const int texID : loadingSimpleTexIDs) {
            textures.TryChangeLoadPriority(animTexDatas[texID]->abNameSimple, animTexDatas[texID]->assetNameSimple,
                                           priority);
        }
        for (const GPUSkinAnimClipLoad* load : animClipLoads)
            RGUIGPUSkinAnimationClipPools::Instance().TryChangeLoadPriority(load->abName, load->assetName, priority);
    }
    // A lower priority is stored as well: it applies to loads started later and is what the next
    // call compares with.
    loadPriority = priority;
}

// Two nodes on bone 7 bring its count to 2 but ask each clip once; removing one leaves 1, and
// removing the other releases the request. The node is not owned, and its boneID must not change
// while registered, as RemoveBoneNode reads it again to find the count.
void RGUIGPUSkinAnimController::AddBoneNode(BoneNode* boneNode) {
    if (!updateBoneNodeIDs.insert(boneNode).second) return;
    auto [counter, isNew] = updateBoneNodeIDCounter.try_emplace(boneNode->boneID, 1);
    if (!isNew) {
        ++counter->second;
        return;
    }
    for (GPUSkinAnimationClip* clip : gpuskinAnimationClips) clip->SetUpdateTransformRoot(boneNode->boneID);
}

void RGUIGPUSkinAnimController::RemoveBoneNode(BoneNode* boneNode) {
    // A node that was never added, or that ClearBoneNodeIDs has dropped, must not lower the count
    // of others on the same bone.
    if (updateBoneNodeIDs.erase(boneNode) == 0) return;
    const auto counter = updateBoneNodeIDCounter.find(boneNode->boneID);
    if (counter != updateBoneNodeIDCounter.end() && --counter->second > 0) return;
    if (counter != updateBoneNodeIDCounter.end()) updateBoneNodeIDCounter.erase(counter);
    for (GPUSkinAnimationClip* clip : gpuskinAnimationClips) clip->ReleaseUpdateTransformRoot(boneNode->boneID);
}

void RGUIGPUSkinAnimController::UpdateBoneNodeIDs(GPUSkinAnimationClip& animationClip) {
    // One request a bone id, as `RemoveBoneNode` releases one when the last node of an id goes.
    for (const auto& [boneID, count] : updateBoneNodeIDCounter) animationClip.SetUpdateTransformRoot(boneID);
}

void RGUIGPUSkinAnimController::ClearBoneNodeIDs() {
    // Each clip holds one request a bone id from this controller.
    for (const auto& [boneID, count] : updateBoneNodeIDCounter) {
        for (GPUSkinAnimationClip* clip : gpuskinAnimationClips) clip->ReleaseUpdateTransformRoot(boneID);
    }
    // Nodes have to be added again after this, even if they still exist; removing one that was
    // dropped does nothing.
    updateBoneNodeIDs.clear();
    updateBoneNodeIDCounter.clear();
}

// Takes no reference: the caller has to call IncRef on what it gets.
RGUIGPUSkinAnimController* RGUIGPUSkinAnimControllerShared::GetController(int prefabID, int playerLinkID) {
    const auto controller = UsedControllers().find(ControllerKey(prefabID, playerLinkID));
    return controller == UsedControllers().end() ? nullptr : controller->second;
}

void RGUIGPUSkinAnimControllerShared::AddController(int prefabID, int playerLinkID,
                                                    RGUIGPUSkinAnimController* controller) {
    // On a repeated key the first controller stays and the new one is only logged.
    if (!UsedControllers().try_emplace(ControllerKey(prefabID, playerLinkID), controller).second)
        Log::Error("【GPUSkin】重复加入Controller abName : {0} ", controller->abName);
}

void RGUIGPUSkinAnimControllerShared::RemoveController(int prefabID, int playerLinkID, std::string_view abNmae) {
    if (UsedControllers().erase(ControllerKey(prefabID, playerLinkID)) == 0)
        Log::Error("【GPUSkin】移除Controller为空 : {0}", abNmae);
}

int RGUIGPUSkinAnimControllerShared::GetCount() {
    return static_cast<int>(UsedControllers().size());
}

// Forgets the entries only; the controllers are neither reset nor returned to their pool.
void RGUIGPUSkinAnimControllerShared::Clear() {
    UsedControllers().clear();
}

}  // namespace skiff
