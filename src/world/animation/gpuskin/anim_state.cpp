/*
 * Runs the fade chain of one animation layer. Playing or blending takes a state from the pool,
 * stamps it with the clock and makes it the root or links it after the newest one; the update then
 * advances the newest fade and drops the states it has finished with. The chain is linked both
 * ways through dest and parent, with root and current as its ends, so a change has to keep all
 * four in step. Clip data are held by pointer and must outlive the states.
 */
#include "world/animation/gpuskin/anim_state.h"

#include "core/logs.h"
#include "core/scheduling/frame_time.h"
#include "host/base/format.h"
#include "host/loop/time.h"
#include "render/batch/batch_engine.h"
#include "world/animation/gpuskin/gpu_skin_pool.h"

namespace skiff {

float GPUSkinUtil::Time() {
    return RBatchEngine::IsCanUseRBatchPipeline() ? SRPTime::GetFrameTime() : host::Time::GetTime();
}

void RGUIGPUSkinAnimStateData::Init(const RGUIAnimatorClipData& clipData, float stateSpeed) {
    const float now = GPUSkinUtil::Time();
    const float share = clipData.isFrameRate60 ? 0.5f : 1.0f;
    setStateTime = now;
    // A 60-rate clip counts each frame as half: 30 frames at speed 2 end after 15 frame times, or
    // after 7.5 at that rate.
    stateExitTime =
        now + share * (static_cast<float>(clipData.frameLength) * GPUSkinAnimationClip::ANIM_FRAME_TIME) / stateSpeed;
    animClipData = &clipData;
    speed = stateSpeed;
}

void RGUIGPUSkinAnimStateData::Update() {
    // A fade that a newer one overtook keeps its last progress. Otherwise progress runs from the
    // target's start: a fade of 0.2 s whose target began 0.05 s ago stands at 0.25.
    if (!dest || dest->dest) return;
    blendProgress =
        crossFadeTime > 0 ? std::min((GPUSkinUtil::Time() - dest->setStateTime) / crossFadeTime, 1.0f) : 1.0f;
}

bool RGUIGPUSkinAnimStateData::IsStateEnd() const {
    // A fading state ends with its fade, even if its own clip ran out sooner.
    if (dest) return blendProgress >= 1;
    return animClipData && !animClipData->isLooping && GPUSkinUtil::Time() >= stateExitTime;
}

void RGUIGPUSkinAnimStateData::CrossFadeInFixedTime(RGUIGPUSkinAnimStateData& target, float duration) {
    dest = &target;
    blendProgress = 0;
    crossFadeTime = duration;
    target.parent = this;
    stateExitTime = GPUSkinUtil::Time() + duration;
}

void RGUIGPUSkinAnimStateData::Clear() {
    stateExitTime = setStateTime = passTime = 0;
    animClipData = nullptr;
    dest = parent = nullptr;
    crossFadeTime = blendProgress = 0;
}

void RGUIGPUSkinAnimState::SetAnimData(int stateLayer, const RGUIAnimatorClipData& clipData, float speed) {
    layer = stateLayer;
    RecycleAnimStataData();
    auto* state = GPUSkinPool::Get<RGUIGPUSkinAnimStateData>();
    state->Init(clipData, speed);
    root = current = state;
}

void RGUIGPUSkinAnimState::SetBlend(int destNameHash, float duration, GPUSkinAnimMode animMode, float speed) {
    const RGUIAnimatorClipData* data =
        animLayerController ? animLayerController->GetAnimClipData(destNameHash) : nullptr;
    // Nothing has been changed yet, so a failed lookup leaves the chain playing.
    if (!data) {
        WebGLLogs::LogError(WebGLLogType::Error, Format("流向状态获取animation失败! {0}", destNameHash));
        return;
    }
    const bool isReplacing =
        animMode == GPUSkinAnimMode::Simple || duration == 0 ||
        (current && current->animClipData && current->animClipData->animGroupID != data->animGroupID);
    // This empties current too, so the new state below becomes the root and not a fade's target.
    if (isReplacing) RecycleAnimStataData();
    auto* state = GPUSkinPool::Get<RGUIGPUSkinAnimStateData>();
    state->Init(*data, speed);
    if (current) {
        current->CrossFadeInFixedTime(*state, duration);
    } else {
        root = state;
    }
    current = state;
}

void RGUIGPUSkinAnimState::Update() {
    if (!root) return;
    root->Update();
    for (RGUIGPUSkinAnimStateData* walked = root; walked->dest;) {
        // With A fading into B and B into C, A is frozen, so it is the end of B's fade that drops
        // both and makes C the root.
        if (walked->IsStateEnd()) {
            RGUIGPUSkinAnimStateData* next = walked->dest;
            RecycleParentState(walked);
            next->parent = nullptr;
            root = next;
            root->Update();
            walked = root;
        } else {
            walked->dest->Update();
            walked = walked->dest;
        }
    }
}

int RGUIGPUSkinAnimState::GetStateDataCount() const {
    int count = 0;
    for (const RGUIGPUSkinAnimStateData* walked = root; walked; walked = walked->dest) ++count;
    return count;
}

void RGUIGPUSkinAnimState::RecycleAnimStataData() {
    for (RGUIGPUSkinAnimStateData* walked = root; walked;) {
        RGUIGPUSkinAnimStateData* next = walked->dest;
        if (next) next->parent = nullptr;
        GPUSkinPool::Release(walked);
        walked = next;
    }
    root = current = nullptr;
}

void RGUIGPUSkinAnimState::RecycleParentState(RGUIGPUSkinAnimStateData* state) {
    while (state) {
        RGUIGPUSkinAnimStateData* before = state->parent;
        GPUSkinPool::Release(state);
        state = before;
    }
}

void RGUIGPUSkinAnimState::Clear() {
    RecycleAnimStataData();
    animLayerController = nullptr;
}

}  // namespace skiff
