#include "world/animation/attach_points/attach_points.h"

#include <algorithm>
#include <cmath>

#include "assets/animation_pools.h"
#include "host/base/format.h"
#include "host/base/log.h"
#include "host/base/numeric.h"
#include "world/animation/gpuskin/curve_clip.h"

namespace skiff {
namespace {

constexpr float kFramesPerSecond = 30;

}  // namespace

AttachPointData AnimAttachPointTrsData::GetLocalPosition(float passTime) const {
    if (isStop) return stopData;
    if (attachPointArray.empty()) return {};
    const float k = isFrameRate60 ? 0.5f : 1.0f;
    const auto count = static_cast<float>(attachPointArray.size());
    if (isLooping) passTime = TruncatedRemainder(passTime, count * GPUSkinAnimationClip::ANIM_FRAME_TIME * k);
    // Truncated towards zero; a time before the start (or no time at all) has no frame of its own and takes the first.
    // The bounds are applied before the frame becomes a whole number, which one far past the end would not fit.
    const float frame = std::trunc(passTime * kFramesPerSecond / k);
    if (!(frame > 0)) return attachPointArray.front();
    return attachPointArray[frame < count ? static_cast<std::size_t>(frame) : attachPointArray.size() - 1];
}

void AnimAttachPointData::Init() {
    if (std::exchange(isInit, true) || trsDataArray.empty()) return;
    indexDataDic.clear();
    for (const AnimAttachPointTrsData& track : trsDataArray)
        for (const int index : track.indexs) indexDataDic.try_emplace(index, &track);
}

AttachPointData AnimAttachPointData::GetAttachPointData(int index, float passTime) const {
    const auto found = indexDataDic.find(index);
    return found == indexDataDic.end() ? AttachPointData{} : found->second->GetLocalPosition(passTime);
}

void ActorAttachPointLayerController::Initialize() {
    if (std::exchange(isInit, true)) return;
    assetStates.assign(attachPointABInfos.size(), GPUSkinAssetState::None);
    stateIndexDic.clear();
    for (std::size_t i = 0; i < attachPointABInfos.size(); ++i)
        stateIndexDic.try_emplace(attachPointABInfos[i].nameHash, static_cast<int>(i));
}

void ActorAttachPointLayerController::IncRef() {
    Initialize();
    ++refCount;
}

void ActorAttachPointLayerController::DecRef() {
    if (--refCount < 0) Log::Error(Format("[ActorAnimControllerSetting] BigBug!!! {0}，引用小于0", ""));
    if (refCount < 1) ReleaseAll();
}

void ActorAttachPointLayerController::ReleaseAll() {
    if (!std::exchange(isInit, false)) return;
    AttachPointPools& pools = AttachPointPools::Instance();
    for (const int slot : loadedSlotList) {
        const AttachPointABInfo& info = attachPointABInfos[slot];
        pools.ReleaseData(info.abName, info.assetName);
    }
    loadedSlotList.clear();
    for (const int slot : loadingSlotList) {
        const AttachPointABInfo& info = attachPointABInfos[slot];
        pools.TryCancleLoadAsset(info.abName, info.assetName);
    }
    loadingSlotList.clear();
    attachPointAssetDic.clear();
    std::fill(assetStates.begin(), assetStates.end(), GPUSkinAssetState::None);
}

void ActorAttachPointController::IncRef() {
    for (ActorAttachPointLayerController& layer : layerControllers) layer.IncRef();
}

void ActorAttachPointController::DecRef() {
    for (ActorAttachPointLayerController& layer : layerControllers) layer.DecRef();
}

}  // namespace skiff
