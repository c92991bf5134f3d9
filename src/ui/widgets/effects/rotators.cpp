#include "ui/widgets/effects/rotators.h"

#include "host/loop/time.h"
#include "host/scene/transform.h"
#include "host/tween/tweens.h"
#include "object/runners.h"

namespace skiff {
namespace {

/// Degrees, one for each frame.
constexpr float kRockAngles[] = {0,     6.2f,   11.2f,  13.8f, 15,     13.8f,  11.2f, 6.2f, 0,
                                 -6.2f, -11.2f, -13.8f, -15,   -13.8f, -11.2f, -6.2f, 0};
constexpr int kRockFrames = std::size(kRockAngles);
constexpr int kRestStart = 2 * kRockFrames;
constexpr int kRestEnd = 4 * kRockFrames;
/// Of one leg of the counting tween, which only counts its steps.
constexpr float kCountSeconds = 1;

struct State {
    int rotateFloatValue = 0;
    int rotateBehaviourCount = 0;
    Handle<host::Tween> calcVal;
} state;

}  // namespace

void RGUISpinner::OnEnableInNodeTree() {
    RGUIRunners::AddUpdate(this);
}

void RGUISpinner::OnDisableInNodeTree() {
    RGUIRunners::RemoveUpdate(this);
}

void RGUISpinner::OnUpdate() {
    // The order of the factors decides the angle's last bit.
    GetTransform()->Rotate(GetDegreesPerSecond() * host::Time::GetDeltaTime() * GetSpeedFactor());
}

void RGUISelfRotate::ReadInPool(int index) {
    settings = RGUISelfRotateComDataPool::GetItem(*this, index);
}

void RGUIRotateThis::ReadInPool(int index) {
    settings = RGUIRotateThisComDataPool::GetItem(*this, index);
}

void RGUIRotateFloatTween::OnAwakeInNodeTree() {
    originalRotate = GetTransform()->GetLocalEulerAngles();
}

void RGUIRotateFloatTween::OnEnableInNodeTree() {
    RGUIRunners::AddUpdate(this);
    if (std::exchange(isRocking, true)) return;
    // Only the first starts the count: once a script has killed it, all stand still until every one has let go.
    if (state.rotateBehaviourCount++ > 0) return;
    state.calcVal = host::Tweens::FromTo<float>([](float) { ++state.rotateFloatValue; }, 0, 1, kCountSeconds)
                        ->SetLoops(host::Tween::kEndless, host::LoopType::Yoyo)
                        ->SetEase(host::Ease::Linear);
}

void RGUIRotateFloatTween::OnDisableInNodeTree() {
    RGUIRunners::RemoveUpdate(this);
    if (!std::exchange(isRocking, false) || --state.rotateBehaviourCount > 0) return;
    if (const Handle<host::Tween> tween = std::exchange(state.calcVal, nullptr)) tween->Kill();
}

void RGUIRotateFloatTween::OnUpdate() {
    int& frame = state.rotateFloatValue;
    if (frame > kRestEnd) frame = 0;
    if (frame >= kRestStart) return;
    GetTransform()->SetLocalEulerAngles(originalRotate + Vector3(0, 0, kRockAngles[frame % kRockFrames]));
}

void RGUIRotateFloatTween::Release() {
    OnDisableInNodeTree();
    originalRotate = {};
}

}  // namespace skiff
