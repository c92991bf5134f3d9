/*
 * Plays baked GPU-skin states on groups of mesh renderers, one simple player per layer. The
 * section data first turns its records into states, then builds pooled simple players from key and
 * value items; linking resolves their renderers and bones, and enabling prepares them once.
 * Playing a state puts its player on the `playing` list, which the late update walks. Each update
 * loads the bone texture on demand, hands it to the renderers with four skin vectors, and only
 * then shows them. Destroying gives back textures, clips and the pooled players.
 */
#include "world/animation/gpuskin/ui_player.h"

#include "assets/animation_pools.h"
#include "host/base/log.h"
#include "host/scene/transform.h"
#include "loading/database.h"
#include "object/entity.h"
#include "object/node.h"
#include "object/runners.h"
#include "render/batch/batch_engine.h"
#include "render/components/mesh_renderer.h"
#include "render/objects/materials/property_blocks.h"
#include "world/animation/gpuskin/anim_state.h"
#include "world/animation/gpuskin/clip_pools.h"
#include "world/animation/gpuskin/gpu_skin_pool.h"
#include "world/animation/gpuskin/skin_renderers.h"

namespace skiff {
namespace {

using namespace gpuskin_sections;
using Key = RGUIGPUSkinAnimationPlayerDataPool::SimplePlayerKeyID;

// Caps array lengths read from the file, so that a damaged one cannot ask for a huge allocation:
// 5000 becomes 4096, and -3 becomes 0.
constexpr int kMaxArray = 4096;
constexpr uint8_t kPlayersStruct = 0;
constexpr auto kHidden = RendererVisibles::RenderingReason::GPUSkinAnim;

}  // namespace

// Builds the states from the raw records, which are emptied at the end. It must run before
// `SetPlayers`, since simple players keep pointers into `animClipDataPool`; resizing that pool
// later would leave them dangling.
void RGUIGPUSkinAnimationPlayerDataPool::Check(const RGUIData& file) {
    animClipDataPool.resize(clipRecords.size());
    for (std::size_t index = 0; index < clipRecords.size(); ++index) {
        const ClipRecord& record = clipRecords[index];
        RGUIAnimatorClipData& state = animClipDataPool[index];
        state.isFrameRate60 = record.isFrameRate60 == 1;
        state.isLooping = record.isLooping == 1;
        state.frameLength = record.frameLength;
        state.animPosIndexSimple = record.firstTexel;
        // A name that cannot be read becomes empty. The state keeps its place, so indices into the
        // pool still match the records, but `Init` leaves it out of the names that can be played.
        state.stateName = StringAt(file, record.nameId, kTag).value_or("");
        if (const auto path = WebGLDatabase::GuidToPath(record.clipGuid)) {
            state.clipABName = path->abName;
            state.clipAssetName = path->assetName;
        }
    }
    clipRecords = {};
}

void RGUIGPUSkinAnimationPlayerDataPool::SetPlayers(RGUIGPUSkinAnimationPlayer& player, int dataId) const {
    for (const StructItem* item : StructsOf(animationPlayerPool, structPool, dataId, kTag)) {
        if (item->structType == kPlayersStruct) ApplyStruct(player, *item);
    }
}

// Reads the items as a stream in which order matters. A `boneCount` key closes the simple player
// being filled and starts the next; items before the first one are ignored. A length key sizes an
// array, and the keys after it fill it. With `meshRenderersLength` 2 and then link ids 5, 8 and 9,
// `linkIDs` ends as {5, 8} and the 9 is dropped.
void RGUIGPUSkinAnimationPlayerDataPool::ApplyStruct(RGUIGPUSkinAnimationPlayer& player, const StructItem& item) const {
    const RGUIData& file = *player.rguiData;
    RGUIGPUSkinSimplePlayer* simple = nullptr;
    int rendererCounter = 0, boundsCounter = 0, boneCounter = 0;
    const auto arrayLength = [](int length) { return std::clamp(length, 0, kMaxArray); };
    for (const KeyValueItem& entry : item.keyValues) {
        const Key key = static_cast<Key>(entry.keyId);
        if (key == Key::boneCount) {
            if (simple) player.simplePlayers.push_back(simple);
            simple = GPUSkinPool::Get<RGUIGPUSkinSimplePlayer>();
            simple->boneCount = entry.index;
            simple->texSizeSimple = {1, 1};
            rendererCounter = boundsCounter = 0;
            continue;
        }
        if (!simple) continue;
        switch (key) {
            case Key::abNameSimple: simple->abNameSimple = StringAt(file, entry.index, kTag).value_or(""); break;
            case Key::assetNameSimple: simple->assetNameSimple = StringAt(file, entry.index, kTag).value_or(""); break;
            case Key::texSizeSimpleX: simple->texSizeSimple[0] = entry.index; break;
            case Key::texSizeSimpleY: simple->texSizeSimple[1] = entry.index; break;
            case Key::meshRenderersLength: simple->linkIDs.assign(arrayLength(entry.index), -1); break;
            case Key::meshRendererLinkID:
                if (rendererCounter < std::ssize(simple->linkIDs)) simple->linkIDs[rendererCounter++] = entry.index;
                break;
            case Key::localBoundsLength: simple->localBounds.assign(arrayLength(entry.index), Bounds{}); break;
            case Key::localBounds:
                // A bad bounds index still uses up its slot, with default bounds, so that later
                // bounds stay matched to their renderers by position.
                if (boundsCounter >= std::ssize(simple->localBounds)) break;
                simple->localBounds[boundsCounter++] =
                    At<Bounds>(localBoundsPool, entry.index, kTag, "boundsPool").value_or(Bounds{});
                break;
            case Key::animClipData:
                if (entry.index >= 0 && entry.index < std::ssize(animClipDataPool)) {
                    simple->animClipDatas.push_back(&animClipDataPool[entry.index]);
                } else {
                    LogBadIndex(kTag, "the state pool", entry.index);
                }
                break;
            case Key::enableGPUClip: simple->enableGPUClip = entry.index > 0; break;
            case Key::boneDataLength:
                simple->updateBoneIDs.assign(arrayLength(entry.index), 0);
                simple->updateTransformLinks.assign(arrayLength(entry.index), -1);
                boneCounter = 0;
                break;
            // Does not advance the counter: a bone's id comes first, and its transform link
            // completes the pair. Length 2, id 4, link 7, id 6, link 9 gives ids {4, 6} and links
            // {7, 9}.
            case Key::boneID:
                if (boneCounter < std::ssize(simple->updateBoneIDs)) simple->updateBoneIDs[boneCounter] = entry.index;
                break;
            case Key::boneTRSLinkID:
                if (boneCounter < std::ssize(simple->updateTransformLinks))
                    simple->updateTransformLinks[boneCounter++] = entry.index;
                break;
            default: break;
        }
    }
    // No further `boneCount` follows the last player, so it is added here.
    if (simple) player.simplePlayers.push_back(simple);
}

// Must run before `Init`, which works on these handles and does so only once. A link that resolves
// to nothing keeps its place in the list, because `localBounds` is matched by index.
void RGUIGPUSkinSimplePlayer::OnLinkInNodeTree(RGUINode& owner) {
    meshRenderers.clear();
    for (const int linkID : linkIDs) meshRenderers.emplace_back(owner.GetLinkCom<RGUIMeshRenderer>(linkID));
    // Linking a bone parks its node far away until a clip sample moves it. Without a GPU clip no
    // sample would come, so the nodes are left where they are.
    if (!enableGPUClip) return;
    for (int i = 0; i < std::ssize(updateBoneIDs) && i < std::ssize(updateTransformLinks); ++i) {
        if (BoneNode* bone = LinkBoneNode(owner, updateBoneIDs[i], updateTransformLinks[i])) boneNodes.push_back(bone);
    }
}

void RGUIGPUSkinSimplePlayer::Init() {
    // Enabling again after a disable changes nothing here: bounds, names and the current state
    // stay as they were.
    if (std::exchange(isInit, true)) return;
    for (int i = 0; i < std::ssize(meshRenderers) && i < std::ssize(localBounds); ++i) {
        if (RGUIMeshRenderer* renderer = meshRenderers[i].Get()) renderer->SetLocalBounds(localBounds[i]);
    }
    animDic.clear();
    for (const RGUIAnimatorClipData* state : animClipDatas) {
        // Of two states with the same name the first one listed wins.
        if (!state->stateName.empty()) animDic.try_emplace(state->stateName, state);
    }
    for (const Handle<RGUIMeshRenderer>& each : meshRenderers) {
        if (RGUIMeshRenderer* renderer = each.Get()) {
            renderer->batchData.SetGPUSkinRenderer(true);
            renderer->SetForceRenderingOff(true, kHidden);
        }
    }
    // Set together with the renderers switched off above, since `SetRenderingOff` skips a call
    // that matches this flag. Being stopped keeps `Update` idle until a state is entered.
    isRenderingOff = isStop = true;
}

// Replaying the state whose clip is held keeps that clip; another state gives it back or cancels
// its load first.
void RGUIGPUSkinSimplePlayer::Enter(const RGUIAnimatorClipData& state) {
    if (&state != clipState) ClearGPUClip();
    currentAnim = &state;
    isStop = false;
}

void RGUIGPUSkinSimplePlayer::PlatState(const std::string& stateName) {
    const auto state = animDic.find(stateName);
    if (state == animDic.end()) return;
    Enter(*state->second);
    setStateTime = GPUSkinUtil::Time();
    // Hidden until the next `Update` has written the new state's vectors, so the previous state's
    // are not drawn meanwhile.
    SetRenderingOff(true);
}

void RGUIGPUSkinSimplePlayer::PlatState(const std::string& stateName, float progress) {
    const auto state = animDic.find(stateName);
    if (state == animDic.end()) return;
    Enter(*state->second);
    // Moves the start into the past so that the state already stands at `progress`: for 40 frames
    // and 0.25 it lies 10 frame times back. The direct `Update` applies this without waiting for
    // the late update.
    setStateTime = GPUSkinUtil::Time() -
                   static_cast<float>(currentAnim->frameLength) * GPUSkinAnimationClip::ANIM_FRAME_TIME * progress;
    Update();
}

// A looping state does not run out. Any other does once more than its whole length has passed; at
// exactly that length it still plays.
bool RGUIGPUSkinSimplePlayer::IsStopByTime() const {
    if (!currentAnim || currentAnim->isLooping) return false;
    return GPUSkinUtil::Time() - setStateTime >
           static_cast<float>(currentAnim->frameLength) * GPUSkinAnimationClip::ANIM_FRAME_TIME;
}

// Goes from None to Loading, or straight to Override when the pool already has the texture. The
// load is requested once, and later calls only ask whether it has arrived. `OnDestroy` relies on
// this state to choose between releasing and cancelling.
RTexture* RGUIGPUSkinSimplePlayer::TryGetOrLoadTexSimple() {
    if (loadStateTex == GPUSkinAssetState::Override) return animTex.Get();
    GPUSkinAnimPools& pools = GPUSkinAnimPools::Instance();
    if (RTexture* texture = pools.TryGetData(abNameSimple, assetNameSimple)) {
        animTex = texture;
        loadStateTex = GPUSkinAssetState::Override;
        return texture;
    }
    if (loadStateTex == GPUSkinAssetState::None) {
        pools.TryLoadClip(abNameSimple, assetNameSimple, loadPriority, true);
        loadStateTex = GPUSkinAssetState::Loading;
    }
    return nullptr;
}

// Needs a current state. `clipState` remembers which state the clip was requested for, so that
// `ClearGPUClip` can name the right asset.
GPUSkinAnimationClip* RGUIGPUSkinSimplePlayer::TryGetOrLoadGPUClip() {
    if (loadStateGPUAnimClip == GPUSkinAssetState::Override) return gpuAnimClip.Get();
    RGUIGPUSkinAnimationClipPools& pools = RGUIGPUSkinAnimationClipPools::Instance();
    if (GPUSkinAnimationClip* clip = pools.TryGetData(currentAnim->clipABName, currentAnim->clipAssetName)) {
        gpuAnimClip = clip;
        clipState = currentAnim;
        // Each root registered here is released again in `ClearGPUClip`, so `updateBoneIDs` must
        // not change while the clip is held.
        for (const int boneID : updateBoneIDs) clip->SetUpdateTransformRoot(boneID);
        loadStateGPUAnimClip = GPUSkinAssetState::Override;
        return clip;
    }
    if (loadStateGPUAnimClip == GPUSkinAssetState::None) {
        pools.TryLoadClip(currentAnim->clipABName, currentAnim->clipAssetName, loadPriority, true, MemoryTag::Default);
        clipState = currentAnim;
        loadStateGPUAnimClip = GPUSkinAssetState::Loading;
    }
    return nullptr;
}

// Undoes whatever `TryGetOrLoadGPUClip` has reached: a pending load is cancelled, a held clip
// first loses its bone roots and then goes back to the pool. With nothing requested it only resets
// the fields.
void RGUIGPUSkinSimplePlayer::ClearGPUClip() {
    RGUIGPUSkinAnimationClipPools& pools = RGUIGPUSkinAnimationClipPools::Instance();
    if (clipState && loadStateGPUAnimClip == GPUSkinAssetState::Loading)
        pools.TryCancleLoadClip(clipState->clipABName, clipState->clipAssetName);
    if (clipState && loadStateGPUAnimClip == GPUSkinAssetState::Override && gpuAnimClip) {
        for (const int boneID : updateBoneIDs) gpuAnimClip->ReleaseUpdateTransformRoot(boneID);
        pools.ReleaseClip(clipState->clipABName, clipState->clipAssetName);
    }
    gpuAnimClip = nullptr;
    clipState = nullptr;
    loadStateGPUAnimClip = GPUSkinAssetState::None;
}

void RGUIGPUSkinSimplePlayer::Update() {
    if (isStop || !currentAnim) return;
    // Time counts from `setStateTime`, not from the texture's arrival, so a short state that does
    // not loop can end before it was ever shown.
    if (IsStopByTime()) {
        isStop = true;
        SetRenderingOff(true);
        return;
    }
    RTexture* texture = TryGetOrLoadTexSimple();
    if (!texture) return;
    // The vectors carry the start time rather than the elapsed time: the shader's clock advances
    // the frames, and the values stay the same until another state is played.
    const Vector4 info1(setStateTime, 0, static_cast<float>(currentAnim->animPosIndexSimple), 0);
    const Vector4 info2(static_cast<float>(boneCount), static_cast<float>(currentAnim->frameLength), 0, 0);
    const Vector4 info3(currentAnim->isLooping ? 1 : 0, 0, static_cast<float>(texture->GetWidth()), 0);
    const Vector4 info4(1, 1, 1, 1);
    const bool isBatch = RBatchEngine::IsUseRBatchDraw();
    static const int boneTexID = host::PropertyToId("_BoneTex");
    static const std::array<int, 4> infoIDs = {host::PropertyToId("_SkinInfo1"), host::PropertyToId("_SkinInfo2"),
                                               host::PropertyToId("_SkinInfo3"), host::PropertyToId("_SkinInfo4")};
    const std::array<Vector4, 4> infos{info1, info2, info3, info4};
    for (const Handle<RGUIMeshRenderer>& each : meshRenderers) {
        RGUIMeshRenderer* renderer = each.Get();
        if (!renderer) continue;
        if (isBatch) {
            renderer->batchData.SetSkinRows(texture, infos);
            continue;
        }
        RGUIMaterialPropertyBlocks::SetPropertyBlockTexture(renderer, boneTexID, texture);
        for (int i = 0; i < 4; ++i) RGUIMaterialPropertyBlocks::SetPropertyBlockVector(renderer, infoIDs[i], infos[i]);
    }
    // Comes after the texture and vectors are in place, so the renderers do not appear with old
    // data. The mesh shows even while the GPU clip below is still loading; only the bone nodes
    // wait.
    SetRenderingOff(false);
    if (!enableGPUClip) return;
    GPUSkinAnimationClip* clip = TryGetOrLoadGPUClip();
    if (!clip) return;
    // Sampled with the time since the same start that the shader gets, which keeps the bone nodes
    // in step with the mesh.
    GPUSkinAnimationClip::SetTRS_BlendFrame(boneNodes, *clip, clip->SampleFrames(GPUSkinUtil::Time() - setStateTime));
}

void RGUIGPUSkinSimplePlayer::SetRenderingOff(bool off) {
    if (meshRenderers.empty() || off == isRenderingOff) return;
    for (const Handle<RGUIMeshRenderer>& each : meshRenderers) {
        if (RGUIMeshRenderer* renderer = each.Get()) renderer->SetForceRenderingOff(off, kHidden);
    }
    isRenderingOff = off;
}

void RGUIGPUSkinSimplePlayer::OnDisable() {
    isStop = true;
    SetRenderingOff(true);
}

void RGUIGPUSkinSimplePlayer::OnDestroy() {
    GPUSkinAnimPools& pools = GPUSkinAnimPools::Instance();
    if (loadStateTex == GPUSkinAssetState::Override) pools.ReleaseTexture(abNameSimple, assetNameSimple);
    if (loadStateTex == GPUSkinAssetState::Loading) pools.TryCancleLoadAsset(abNameSimple, assetNameSimple);
    loadStateTex = GPUSkinAssetState::None;
    animTex = nullptr;
    ClearGPUClip();
    animClipDatas.clear();
    animDic.clear();
}

void RGUIGPUSkinSimplePlayer::Clear() {
    // The bone nodes go back to their pool first, as the reset below forgets the pointers.
    for (BoneNode* bone : boneNodes) GPUSkinPool::Release(bone);
    *this = {};
}

// Only drops the pointers. The simple players are handed back to their pool in
// `OnDestroyInNodeTree`, which has to run while the list is still filled.
void RGUIGPUSkinAnimationPlayer::Release() {
    simplePlayers.clear();
    playing.clear();
    cgEnable = false;
}

void RGUIGPUSkinAnimationPlayer::ReadInPool(int index) {
    const int dataId = RGUIGPUSkinAnimationPlayerComDataPool::GetItem(*this, index).dataId;
    const auto* pool =
        rguiData->GetSectionData<RGUIGPUSkinAnimationPlayerDataPool>(SerializeID::GPUSkinAnimationPlayerPool);
    if (pool) pool->SetPlayers(*this, dataId);
}

void RGUIGPUSkinAnimationPlayer::OnLinkInNodeTree() {
    for (RGUIGPUSkinSimplePlayer* simple : simplePlayers) simple->OnLinkInNodeTree(*node);
}

void RGUIGPUSkinAnimationPlayer::OnEnableInNodeTree() {
    RGUIRunners::AddLateUpdate(this, 0);
    for (RGUIGPUSkinSimplePlayer* simple : simplePlayers) simple->Init();
}

void RGUIGPUSkinAnimationPlayer::OnDisableInNodeTree() {
    RGUIRunners::RemoveLateUpdate(this);
    playing.clear();
}

void RGUIGPUSkinAnimationPlayer::OnDestroyInNodeTree() {
    for (RGUIGPUSkinSimplePlayer* simple : simplePlayers) {
        // Must precede the release to the pool, because it needs the player's asset names and load
        // states to give back its texture and clip.
        simple->OnDestroy();
        GPUSkinPool::Release(simple);
    }
    simplePlayers.clear();
    playing.clear();
}

void RGUIGPUSkinAnimationPlayer::OnLateUpdate() {
    // Walks backwards so that a stopped player can be replaced by the last one, which was already
    // updated. If B stops in {A, B, C}, C takes its place and A comes next.
    for (std::size_t i = playing.size(); i-- > 0;) {
        RGUIGPUSkinSimplePlayer* simple = playing[i];
        simple->Update();
        if (!simple->IsStop()) continue;
        playing[i] = playing.back();
        playing.pop_back();
    }
}

void RGUIGPUSkinAnimationPlayer::PlayState(int layer, const std::string& stateName) {
    if (layer < 0 || layer >= std::ssize(simplePlayers)) return;
    simplePlayers[layer]->PlatState(stateName);
    // With an unknown state name the player keeps what it was doing; if it was stopped, the next
    // late update takes it off the list again.
    playing.push_back(simplePlayers[layer]);
}

void RGUIGPUSkinAnimationPlayer::CGProgress(const std::string& stateName, float progress) {
    if (!cgEnable || simplePlayers.empty()) return;
    RGUIGPUSkinSimplePlayer* first = simplePlayers.front();
    first->PlatState(stateName, progress);
    // Progress may be set many times in a row, so the player is added only when it is not yet
    // listed.
    if (std::ranges::count(playing, first) == 0) playing.push_back(first);
}

void RGUIGPUSkinAnimationPlayer::CGHide() {
    if (!cgEnable || simplePlayers.empty()) return;
    cgEnable = false;
    // Stops the first player before the list is filtered, since the filter drops players that
    // report being stopped. With `cgEnable` off, later `CGProgress` calls do nothing.
    simplePlayers.front()->OnDisable();
    std::erase_if(playing, [](const RGUIGPUSkinSimplePlayer* simple) { return simple->IsStop(); });
}

}  // namespace skiff
