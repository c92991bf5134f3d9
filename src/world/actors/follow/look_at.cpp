/*
 * Turns nodes towards a target or against a camera's view, and fits a marker's animation into a
 * given time. The look-at types resolve their target from an id and then aim at its position; the
 * billboard sets its forward from the main camera on awake and on its updates while enabled. The
 * marker records its animator state's speed and length on awake, before Play changes the speed,
 * and scales from those values.
 */
#include "world/actors/follow/look_at.h"

#include <limits>

#include "host/animation/animation.h"
#include "host/animation/animator.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/node.h"
#include "object/runners.h"

namespace skiff {
namespace {

/// A camera's forward shorter than this gives no facing.
constexpr float kLeastLength = 0.00001f;

}  // namespace

void RGUILookAt::Release() {
    targetID = 0;
    target = nullptr;
}

void RGUILookAt::OnEnableInNodeTree() {
    RGUIRunners::AddLateUpdate(this, 0);
}

void RGUILookAt::OnDisableInNodeTree() {
    RGUIRunners::RemoveLateUpdate(this);
}

void RGUILookAt::Link() {
    target = node->GetLinkEntityNode(targetID);
}

void RGUILookAt::Face() {
    if (const RGUINode* facing = target.Get()) GetTransform()->LookAt(facing->transform->GetPosition());
}

void RGUILookAtConstraint::GetInspectorInfo(InspectorInfo& info) const {
    const RGUINode* held = target.Get();
    info.target = held ? held->GetGameObject() : nullptr;
}

void RGUILookAtConstraint::OnLinkInNodeTree() {
    // Link must run first, as Face reads the target that it resolves; without a target the
    // transform keeps its rotation.
    Link();
    Face();
}

Vector3 RGUIBillboard::GetAxis(Axis refAxis, const host::Camera* camera) {
    if (!camera) return Vector3::One();
    Vector3 forward = camera->GetTransform()->GetForward();
    // Dropping y keeps the node upright. A camera forward of (0, -0.6, 0.8) becomes (0, 0, 0.8)
    // and yields (0, 0, -1); a camera looking straight down leaves no length and yields the zero
    // vector.
    if (refAxis == Axis::up) forward.y = 0;
    const float length = Magnitude(forward);
    return length > kLeastLength ? -(forward / length) : Vector3();
}

void RGUIBillboard::ReadInPool(int index) {
    axis = RGUIBillboardComDataPool::GetItem(*this, index).axis;
}

void RGUIBillboard::OnAwakeInNodeTree() {
    if (const host::Camera* camera = host::Camera::GetMain()) GetTransform()->SetForward(GetAxis(axis, camera));
}

void RGUIBillboard::OnEnableInNodeTree() {
    RGUIRunners::AddUpdate(this);
}

void RGUIBillboard::OnDisableInNodeTree() {
    RGUIRunners::RemoveUpdate(this);
}

void RGUIBillboard::OnUpdate() {
    GetTransform()->SetForward(GetAxis(axis, host::Camera::GetMain()));
}

void RGUIFazhen::Release() {
    originalSize = {};
    animatorID = 0;
    animatorNode = nullptr;
    animator = nullptr;
    // Negative means not yet recorded, so PlayLegacy takes the speed afresh after a release.
    initSpeed = -1;
    originalSpeed = 1;
    originalTime = 0;
}

void RGUIFazhen::ReadInPool(int index) {
    const FazhenItem& item = RGUIFazhenComDataPool::GetItem(*this, index);
    originalSize = item.originalSize;
    animatorID = item.animatorID;
}

void RGUIFazhen::OnLinkInNodeTree() {
    animatorNode = node->GetLinkEntityNode(animatorID);
    GetAnimator();
}

void RGUIFazhen::OnAwakeInNodeTree() {
    const host::Animator* playing = GetAnimator();
    if (!playing) return;
    const host::AnimatorStateInfo state = playing->GetCurrentAnimatorStateInfo(0);
    originalSpeed = state.speed;
    originalTime = state.length;
}

host::Animator* RGUIFazhen::GetAnimator() {
    if (!animator && animatorNode) animator = animatorNode->GetGameObject()->GetComponent<host::Animator>();
    return animator.Get();
}

// With an original size of (2, 4), SetSize(3, 2) gives the scale (1.5, 0.5, 0.5).
void RGUIFazhen::SetSize(float x, float y) {
    if ((x == 0 && y == 0) || (originalSize.x == 0 && originalSize.y == 0)) return;
    // The second size stands for both of the marker's flat axes.
    GetTransform()->SetLocalScale({x / originalSize.x, y / originalSize.y, y / originalSize.y});
}

void RGUIFazhen::SetRotateY(float angle) {
    const Vector3 euler = GetTransform()->GetEulerAngles();
    GetTransform()->SetEulerAngles({euler.x, angle, euler.z});
}

void RGUIFazhen::Play(float elapseTime, float totalTime) {
    constexpr float kLeast = std::numeric_limits<float>::denorm_min();
    if (host::Animator* playing = GetAnimator()) {
        if (totalTime <= kLeast) return;
        // The state's whole length is squeezed or stretched into the total, from the time already gone.
        const host::AnimatorStateInfo state = playing->GetCurrentAnimatorStateInfo(0);
        // With a recorded speed of 1, a length of 2 and a total of 4, the speed becomes 0.5. An
        // elapsed time of 1 starts the state at 1 / 4 = 0.25, and the rest then takes the
        // remaining 3. A negative elapsed time counts as 0.
        playing->SetSpeed(originalSpeed * originalTime / totalTime);
        playing->Play(state.fullPathHash, 0, (elapseTime > kLeast ? elapseTime : 0) / totalTime);
        return;
    }
    if (totalTime != 0) PlayLegacy(totalTime);
}

void RGUIFazhen::PlayLegacy(float totalTime) {
    for (host::Animation* animation : node->GetAnimationsInChildren(/*includeInactive=*/true)) {
        for (host::AnimationState* state : animation->GetStates()) {
            // Recorded once because the next line overwrites the state's speed: a length of 3 in a
            // total of 6 gives 0.5 from an initial 1, and reading the speed again on a second call
            // would give 0.25.
            if (initSpeed < 0) initSpeed = state->GetSpeed();
            state->SetSpeed(state->GetLength() / totalTime * initSpeed);
        }
        animation->Play();
    }
}

}  // namespace skiff
