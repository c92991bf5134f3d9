/*
 * Keeps at most one pooled instance below a node and swaps it when the wanted template changes.
 * Enabling sets a deadline, and the first update past it calls DoUpdateAttachObj, which compares
 * the wanted names with the held ones and then keeps, releases or creates. The setters reach the
 * same method directly or set the deadline anew. An instance id of 0 means that nothing is held.
 */
#include "world/actors/attach/game_object_attach.h"

#include "core/scheduling/frame_time.h"
#include "core/system_infos.h"
#include "host/base/log.h"
#include "loading/string_pool.h"
#include "object/data/data.h"
#include "object/data/datas.h"
#include "object/node.h"
#include "object/runners.h"

namespace skiff {

// Only forgets the instance id and does not give the instance back. Disable or destroy must have
// run ReleaseHeld before this, or the instance would stay out of its pool with no owner.
void RGUIGameObjecAttach::Release() {
    isDisableEffect = false;
    effectOverrideQualityLevel = -1;
    goItemId = 0;
    bundleName.clear();
    assetName.clear();
    currentBundleName.clear();
    currentAssetName.clear();
    isForceRendereringOff = false;
    delayTime = 0;
    timeStamp = 0;
}

void RGUIGameObjecAttach::ReadInPool(int index) {
    const GameObjAttachItem& item = RGUIGameObjectAttachComDataPool::GetItem(*this, index);
    // Ids of the init config's string pool, whose id 0 is the empty text.
    if (item.bundleNameStrId >= 1 && item.assetNameStrId >= 1) {
        bundleName = StringPool::GetString(item.bundleNameStrId, true);
        assetName = StringPool::GetString(item.assetNameStrId, true);
    }
    delayTime = item.delayTime;
}

void RGUIGameObjecAttach::OnEnableInNodeTree() {
    timeStamp = SRPTime::GetFrameTime() + delayTime;
    RGUIRunners::AddUpdate(this);
}

void RGUIGameObjecAttach::OnDisableInNodeTree() {
    ReleaseHeld(true);
    isForceRendereringOff = false;
    RGUIRunners::RemoveUpdate(this);
}

void RGUIGameObjecAttach::OnDestroyInNodeTree() {
    ReleaseHeld(true);
}

void RGUIGameObjecAttach::OnUpdate() {
    // A time stamp of 0 means no deadline is set. It is zeroed before the call, so one enable
    // makes one attempt.
    if (timeStamp > 0 && SRPTime::GetFrameTime() >= timeStamp) {
        timeStamp = 0;
        DoUpdateAttachObj({});
    }
}

void RGUIGameObjecAttach::ReleaseHeld(bool isDelayDestroy) {
    if (goItemId > 0) GameObjects::Release(goItemId, {}, isDelayDestroy);
    goItemId = 0;
    currentBundleName.clear();
    currentAssetName.clear();
}

// A held instance that matches is returned at once, and `complete` is then dropped without a call.
// One that no longer matches is released before the conditions below are tested, so an outdated
// template goes even when no new one may be made.
int RGUIGameObjecAttach::DoUpdateAttachObj(Completion complete) {
    if (goItemId > 0) {
        if (currentBundleName == bundleName && currentAssetName == assetName) return goItemId;
        ReleaseHeld(false);
    }
    if (!IsActiveAndEnabled() || isDisableEffect || isForceRendereringOff || bundleName.empty() || assetName.empty())
        return 0;
    if (SystemInfos::s_isInsideNetWork && !RGUIDatas::CheckExistPrefabtInDebug(bundleName, assetName)) {
        Log::Error("[RGUIGameObjectAttach] 加载的资源不存在, 请重提新提，{0},  挂载加载的资源：{1}, {2}",
                   node->GetDebugName(), bundleName, assetName);
    }
    currentBundleName = bundleName;
    currentAssetName = assetName;
    goItemId = GameObjects::Create(bundleName, assetName, true, std::move(complete), LoadPriority::AttachEffect,
                                   node->transform);
    return goItemId;
}

void RGUIGameObjecAttach::ChangeAsset(int bundleNameId, int assetNameId, Completion complete) {
    const std::string& newBundle = StringPool::IdToLuaString(bundleNameId);
    const std::string& newAsset = StringPool::IdToLuaString(assetNameId);
    if (goItemId > 0 && newBundle == bundleName && newAsset == assetName) return;
    bundleName = newBundle;
    assetName = newAsset;
    if (!bundleName.empty() && !assetName.empty()) {
        DoUpdateAttachObj(std::move(complete));
    } else if (goItemId >= 1) {
        ReleaseHeld(false);
    }
}

// Switching effects back on creates nothing here: it restarts the delay, and OnUpdate makes the
// instance once that has passed.
void RGUIGameObjecAttach::SetIsDisableEffect(bool value) {
    isDisableEffect = value;
    if (value) {
        ReleaseHeld(false);
    } else {
        timeStamp = SRPTime::GetFrameTime() + delayTime;
    }
}

void RGUIGameObjecAttach::SetIsSceneOptimize(bool isDisable, int qualityLevel) {
    effectOverrideQualityLevel = qualityLevel;
    SetIsDisableEffect(isDisable);
}

// Turning this off again creates a missing instance at once, without waiting for the delay.
void RGUIGameObjecAttach::SetIsForceRenderingOff(bool value) {
    if (isForceRendereringOff == value) return;
    isForceRendereringOff = value;
    DoUpdateAttachObj({});
}

bool RGUIGameObjecAttach::IsLoadComplete() const {
    return GameObjects::IsLoadComplete(goItemId);
}

}  // namespace skiff
