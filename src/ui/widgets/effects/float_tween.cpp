/*
 * Moves each node by a shared value that runs back and forth between -1 and 1. Enabling joins the
 * count of users and starts the tween for the first; leaving drops the count and kills the tween
 * at zero.
 */
#include "ui/widgets/effects/float_tween.h"

#include "host/scene/transform.h"
#include "host/tween/tweens.h"
#include "object/runners.h"

namespace skiff {
namespace {

/// From one side to the other.
constexpr float kSwingSeconds = 1;

struct State {
    /// From -1 to 1.
    float floatValue = 0;
    int behaviourCount = 0;
    // Held only to kill the tween when the last user leaves.
    Handle<host::Tween> calcVal;
} state;

void StartSwing() {
    state.calcVal = host::Tweens::FromTo<float>([](float value) { state.floatValue = value; }, -1, 1, kSwingSeconds)
                        ->SetLoops(host::Tween::kEndless, host::LoopType::Yoyo)
                        ->SetEase(host::Ease::Linear);
}

}  // namespace

void RGUIFloatTween::ReadInPool(int index) {
    settings = RGUIFloatTweenComDataPool::GetItem(*this, index);
}

void RGUIFloatTween::OnAwakeInNodeTree() {
    originalPos = GetTransform()->GetLocalPosition();
}

void RGUIFloatTween::OnEnableInNodeTree() {
    RGUIRunners::AddUpdate(this);
    // A repeated enable must not count this component twice, or the count would never return to
    // zero.
    if (std::exchange(isSwinging, true)) return;
    // Only the first starts the swing: one that a script killed stays still until every float tween has let go.
    if (state.behaviourCount++ == 0) StartSwing();
}

void RGUIFloatTween::OnDisableInNodeTree() {
    RGUIRunners::RemoveUpdate(this);
    LeaveSwing();
}

void RGUIFloatTween::LeaveSwing() {
    // The flag is tested first, so a component that has already left does not lower the count
    // again.
    if (!std::exchange(isSwinging, false) || --state.behaviourCount > 0) return;
    if (const Handle<host::Tween> tween = std::exchange(state.calcVal, nullptr)) tween->Kill();
}

void RGUIFloatTween::OnUpdate() {
    // Starts from the waking position each time, so offsets do not add up: with x at 100, distance
    // 10 and value -0.5, x becomes 95.
    Vector3 position = originalPos;
    (settings.is_hor ? position.x : position.y) += state.floatValue * settings.distance;
    GetTransform()->SetLocalPosition(position);
}

void RGUIFloatTween::Release() {
    // Covers a release without a disable before it; after a disable it does nothing.
    LeaveSwing();
    settings = {};
    originalPos = {};
}

}  // namespace skiff
