/*
 * Fetches avatars for linked animators, and lays an offset over a node's local transform. On the
 * avatar side, names are read in, animators are linked, waking makes one empty slot per avatar,
 * and updates then ask the avatar pool until a slot is settled. Destroy hands back what the slots
 * hold. The offset side builds its three basic matrices on waking, so its data must be read first.
 * Its late updates compare the transform with the pose last written and multiply the offset in
 * again where they differ.
 */
#include "world/actors/attach/avatars.h"

#include "assets/animation_pools.h"
#include "core/containers/object_pool.h"
#include "host/animation/animator.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/node.h"
#include "object/runners.h"

namespace skiff {
namespace {

ObjectPool<RGUIAvatarAttach::AvatarLoadedItem>& GetAvatarLoadedItemPool() {
    static ObjectPool<RGUIAvatarAttach::AvatarLoadedItem> avatarLoadedItemPool(
        [](RGUIAvatarAttach::AvatarLoadedItem& item) { item.Clear(); });
    return avatarLoadedItemPool;
}

/// Scale and position count as unchanged within this squared distance.
constexpr float kSamePoseDistance = 1e-10f;

Vector3 XYZ(Vector4 v) {
    return {v.x, v.y, v.z};
}

}  // namespace

// Avatars for the host animators of a template.

void RGUIAvatarAttach::AvatarLoadedItem::Clear() {
    abName.clear();
    assetName.clear();
    loadState = LoadState::None;
}

void RGUIAvatarAttach::ReadInPool(int index) {
    const AvatarAttachItem& item = RGUIAvatarAttachComDataPool::GetItem(*this, index);
    avatars.clear();
    for (const AvatarAttachItem::AvatarItem& each : item.avatars) {
        avatars.push_back({.animatorLinkID = each.animatorLinkID,
                           .avatarBundle = rguiData->GetString(each.avatarBundleID),
                           .avatarAsset = rguiData->GetString(each.avatarAssetID)});
    }
}

void RGUIAvatarAttach::OnLinkInNodeTree() {
    for (AvatarItem& item : avatars) {
        const RGUINode* linked = node->GetLinkEntityNode(item.animatorLinkID);
        item.animator = linked ? linked->GetGameObject()->GetComponent<host::Animator>() : nullptr;
    }
}

void RGUIAvatarAttach::OnAwakeInNodeTree() {
    // Slot i belongs to avatars[i], so both lists must keep the same length and order until
    // release.
    loadedAvatarAssets.assign(avatars.size(), nullptr);
    hasSlots = true;
}

void RGUIAvatarAttach::OnEnableInNodeTree() {
    RGUIRunners::AddUpdate(this);
}

void RGUIAvatarAttach::OnDisableInNodeTree() {
    // Only the asking stops here. Slots keep their state, so a load under way is asked for again
    // after the next enable, and loaded avatars stay held.
    RGUIRunners::RemoveUpdate(this);
}

void RGUIAvatarAttach::OnDestroyInNodeTree() {
    ReleaseAvatars();
}

void RGUIAvatarAttach::OnUpdate() {
    TryGetAvatar(false);
}

void RGUIAvatarAttach::TryGetAvatar(bool isRetryDownloadAgain) {
    if (!hasSlots) return;
    for (std::size_t i = 0; i < avatars.size(); ++i) {
        AvatarLoadedItem*& slot = loadedAvatarAssets[i];
        if (!slot) slot = GetAvatarLoadedItemPool().Get();
        // Both states are final for a slot. A loaded avatar is not requested again, so one
        // successful request pairs with one ReleaseAvatar.
        if (slot->loadState == LoadState::Loaded || slot->loadState == LoadState::UnNeedLoad) continue;
        AvatarItem& item = avatars[i];
        host::Animator* animator = item.animator.Get();
        if (!animator) {
            slot->loadState = LoadState::UnNeedLoad;
            continue;
        }
        // Names and state are stored before the request, because ReleaseAvatars cancels a load
        // from the slot alone.
        slot->abName = item.avatarBundle;
        slot->assetName = item.avatarAsset;
        slot->loadState = LoadState::Loading;
        host::Object* loaded = AvatarPools::Instance().TryGetOrLoadAvatar(
            slot->abName, slot->assetName, LoadPriority::ActorAnimationClip, isRetryDownloadAgain, MemoryTag::Default);
        if (!loaded) continue;
        slot->loadState = LoadState::Loaded;
        // The animator goes on in the state it is in, with the new skeleton.
        const int state = animator->GetCurrentAnimatorStateInfo(0).shortNameHash;
        // The state hash has to be read before this swap, so that Play gets the state from before
        // it.
        animator->SetAvatar(Ref<host::Avatar>(dynamic_cast<host::Avatar*>(loaded)));
        animator->Play(state, 0);
    }
}

// The slot's state decides what the avatar pool is told: Loading cancels the request, Loaded gives
// the avatar back, None and UnNeedLoad need no call. The item pool gets the slot last, as its
// names are needed until then.
void RGUIAvatarAttach::ReleaseAvatars() {
    AvatarPools& pools = AvatarPools::Instance();
    for (AvatarLoadedItem*& slot : loadedAvatarAssets) {
        if (!slot) continue;
        if (slot->loadState == LoadState::Loading) {
            pools.TryCancleLoadAsset(slot->abName, slot->assetName);
        } else if (slot->loadState == LoadState::Loaded) {
            pools.ReleaseAvatar(slot->abName, slot->assetName);
        }
        GetAvatarLoadedItemPool().Release(std::exchange(slot, nullptr));
    }
    loadedAvatarAssets.clear();
    hasSlots = false;
    avatars.clear();
}

void RGUIAvatarAttach::Release() {
    RGUIRunners::RemoveUpdate(this);
    // A node that never woke gives nothing back, as it took nothing.
    for (AvatarLoadedItem*& slot : loadedAvatarAssets) {
        if (slot) GetAvatarLoadedItemPool().Release(std::exchange(slot, nullptr));
    }
    avatars.clear();
    loadedAvatarAssets.clear();
    hasSlots = false;
}

RGUIAvatarAttach::LoadState RGUIAvatarAttach::GetLoadState(int index) const {
    if (index < 0 || index >= std::ssize(loadedAvatarAssets) || !loadedAvatarAssets[index]) return LoadState::None;
    return loadedAvatarAssets[index]->loadState;
}

// An offset over a transform that something else writes.

void RGUIAvatarOffset::ReadInPool(int index) {
    const AvatarOffsetItem& item = RGUIAvatarOffsetDataPool::GetItem(*this, index);
    localPosition = item.position;
    localRotation = Quaternion(rguiData->float4Pool[item.rotationId]);
    localScale = item.scale;
}

// The array is indexed by change mask: entries 1, 2 and 4 are the single parts, filled here, while
// 3, 5, 6 and 7 are composed on first use. The reset drops compositions of an earlier offset.
void RGUIAvatarOffset::OnAwakeInNodeTree() {
    matrixs = {};
    matrixs[kScaleBit] = {true, Matrix4x4::Scale(localScale)};
    matrixs[kRotationBit] = {true, Matrix4x4::Rotate(localRotation)};
    matrixs[kPositionBit] = {true, Matrix4x4::Translate(localPosition)};
    hasMatrixs = true;
}

void RGUIAvatarOffset::OnEnableInNodeTree() {
    RGUIRunners::AddLateUpdate(this, 0);
}

// The last pose is kept while disabled, so enabling again does not add the offset twice to an
// untouched transform.
void RGUIAvatarOffset::OnDisableInNodeTree() {
    RGUIRunners::RemoveLateUpdate(this);
}

bool RGUIAvatarOffset::TryGetOffsetMatrix(Matrix4x4& matrix) {
    matrix = Matrix4x4::Zero();
    const host::Transform* transform = GetTransform();
    if (!hasMatrixs || !transform) return false;
    int mask = kAllParts;
    if (!forceCalcMatrix) {
        mask = 0;
        if (SqrMagnitude(transform->GetLocalScale() - lastLocalScale) >= kSamePoseDistance) mask |= kScaleBit;
        // Without the absolute value: a negated quaternion counts as a change.
        if (!(transform->GetLocalRotation() == lastLocalRotation)) mask |= kRotationBit;
        if (SqrMagnitude(transform->GetLocalPosition() - lastLocalPosition) >= kSamePoseDistance) mask |= kPositionBit;
        if (mask == 0) return false;
    }
    MatrixItem& entry = matrixs[mask];
    if (!entry.isInit) {
        entry.isInit = true;
        Matrix4x4 composed = Matrix4x4::Identity();
        // Each later part is multiplied on the left, so a point is scaled, then rotated, then
        // moved. Mask 5 gives position * scale, mask 7 position * rotation * scale.
        for (const int bit : {kScaleBit, kRotationBit, kPositionBit}) {
            if (mask & bit) composed = matrixs[bit].matrix * composed;
        }
        entry.matrix = composed;
    }
    forceCalcMatrix = false;
    matrix = entry.matrix;
    return true;
}

// With a position offset of (0, 2, 0) and only the position rewritten, to (1, 0, 0), the mask is 4
// and the result (1, 2, 0). If nothing writes before the next late update, the mask is 0 and
// nothing is added.
void RGUIAvatarOffset::OnLateUpdate() {
    Matrix4x4 offset;
    if (!TryGetOffsetMatrix(offset)) return;
    host::Transform* transform = GetTransform();
    const Matrix4x4 local =
        Matrix4x4::TRS(transform->GetLocalPosition(), transform->GetLocalRotation(), transform->GetLocalScale());
    const Matrix4x4 composed = offset * local;
    transform->SetLocalPosition(XYZ(composed.GetColumn(3)));
    transform->SetLocalRotation(Quaternion::LookRotation(XYZ(composed.GetColumn(2)), XYZ(composed.GetColumn(1))));
    transform->SetLocalScale({Magnitude(XYZ(composed.GetColumn(0))), Magnitude(XYZ(composed.GetColumn(1))),
                              Magnitude(XYZ(composed.GetColumn(2)))});
    // Read back from the transform, not taken from `composed`, so that the next comparison uses
    // the values the transform really returns.
    lastLocalPosition = transform->GetLocalPosition();
    lastLocalRotation = transform->GetLocalRotation();
    lastLocalScale = transform->GetLocalScale();
}

void RGUIAvatarOffset::Release() {
    RGUIRunners::RemoveLateUpdate(this);
    localPosition = {};
    localScale = {};
    localRotation = {};
    matrixs = {};
    hasMatrixs = false;
    lastLocalPosition = {};
    lastLocalRotation = {};
    lastLocalScale = {};
    // A new life has no last pose to compare with, so its first late update applies all three
    // parts.
    forceCalcMatrix = true;
}

}  // namespace skiff
