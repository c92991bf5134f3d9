/*
 * Ties UI nodes and other nodes to scene objects: it projects a target onto a canvas, scales and
 * sorts by distance to the main camera, or copies a target's pose. The components read their
 * record, resolve linked nodes at link, and those that work every frame register with RGUIRunners
 * at enable and leave at disable. Targets, cameras and canvases may also come from setters, so the
 * code checks them before use. The distance followers share one count of enabled followers, which
 * spreads their checks over frames.
 */
#include "world/actors/follow/ui_followers.h"

#include <algorithm>
#include <cmath>

#include "host/loop/time.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/com_block.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "object/runners.h"
#include "render/components/camera.h"
#include "render/pipeline/cameras.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/rect_transform.h"
#include "ui/canvas/rect_transform_utility.h"
#include "ui/text/text_graphic.h"

namespace skiff {
namespace {

/// Positions closer than this, squared, have not moved.
constexpr float kUnmovedSquare = 1e-10f;
/// A follower's canvas changes its order only for a change of size this large.
constexpr float kOrderStep = 0.001f;
// A whole follower at scale 1 sorts 1000 above its base and one at 0.5 sorts 500 above it, so
// nearer ones are drawn over farther ones.
constexpr float kOrdersPerScale = 1000;

// Shared by all distance followers: the number enabled, which is also the number of frames between
// two checks of one follower.
struct State {
    int totalCount = 0;
} state;

bool IsUnmoved(Vector3 a, Vector3 b) {
    return SqrMagnitude(a - b) < kUnmovedSquare;
}

/// Whether a target lies in front of the main camera, as it stood when it last began to render.
bool IsInFrontOfMainCamera(Vector3 targetPosition) {
    const host::Camera* main = Cameras::GetMainCamera();
    if (!main) return false;
    // The vector runs from the target to the camera, so it points against the camera's forward for
    // a target ahead: five units in front gives -5. A target level with the camera gives 0 and
    // still counts as in front.
    return Dot(Cameras::GetMainCameraPosition() - targetPosition, main->GetPoseForward()) <= 0;
}

/// Spherical between the directions, linear between the lengths.
Vector3 SlerpVector(Vector3 from, Vector3 to, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    const float fromLength = Magnitude(from), toLength = Magnitude(to);
    // A vector of no length has no direction to turn from, so growing from or shrinking to zero is
    // plain linear.
    if (fromLength < 1e-6f || toLength < 1e-6f) return from + (to - from) * t;
    const Vector3 a = from / fromLength, b = to / toLength;
    const float angle = std::acos(std::clamp(Dot(a, b), -1.0f, 1.0f));
    // For nearly equal directions the sine in the divisor goes to zero, so the first direction is
    // used as it is. Uniform scales all point the same way and take this path, which leaves just
    // the change of length.
    const Vector3 direction =
        angle < 1e-5f ? a : (a * std::sin((1 - t) * angle) + b * std::sin(t * angle)) / std::sin(angle);
    return direction * (fromLength + (toLength - fromLength) * t);
}

// Null when the link leads to no node, which callers take as leave the present value alone.
host::Transform* TransformOfLink(const RGUINode& node, int linkId) {
    const RGUINode* linked = node.GetLinkEntityNode(linkId);
    return linked ? linked->transform : nullptr;
}

RGUICanvas* CanvasOfLink(const RGUINode& node, int linkId) {
    RGUINode* linked = node.GetLinkEntityNode(linkId);
    return linked ? linked->GetCanvas() : nullptr;
}

}  // namespace

// The follow target.

Vector3 RGUIUIFollowTarget::CalculateScreenPosition(host::Camera* camera, RGUICanvas* canvas, RGUIRectTransform* rect,
                                                    Vector3 worldPosition) {
    // Anything missing gives the origin, the same answer as a screen point that does not meet the
    // rectangle's plane.
    if (!rect || !canvas || !camera) return {};
    // The depth is dropped here, so a point behind the camera still gives a screen position; Place
    // tests visibility first for that reason.
    const Vector3 screen = camera->WorldToScreenPoint(worldPosition);
    const Vector2 point(screen.x, screen.y);
    std::optional<Vector3> result;
    // An overlay canvas has no camera between it and the screen, so null is passed. The other
    // modes go back through the canvas's own camera, which need not be the one that projected the
    // world point.
    switch (canvas->GetRenderMode()) {
        case RenderMode::ScreenSpaceOverlay:
            result = RGUIRectTransformUtility::ScreenPointToWorldPointInRectangle(rect, point, nullptr);
            break;
        case RenderMode::ScreenSpaceCamera:
        case RenderMode::WorldSpace:
            result = RGUIRectTransformUtility::ScreenPointToWorldPointInRectangle(rect, point, canvas->GetCamera());
            break;
        default: break;
    }
    return result.value_or(Vector3());
}

Vector3 RGUIUIFollowTarget::CalculateScreenPosition(host::Camera* camera, RGUICanvas* canvas,
                                                    host::Transform* transform, Vector3 worldPosition) {
    const RGUINode* node = transform ? RGUINodeTree::GetNodeInGo(transform->GetGameObject()) : nullptr;
    if (!canvas || !camera || !node) return {};
    return CalculateScreenPosition(camera, canvas, node->rectTransform, worldPosition);
}

void RGUIUIFollowTarget::Release() {
    canvasLinkId = 0;
    target = nullptr;
    gameCamera = nullptr;
    canvas = nullptr;
    rectTransform = nullptr;
    lastTargetPos = lastCameraPos = {};
    isFixVis = false;
}

void RGUIUIFollowTarget::ReadInPool(int index) {
    canvasLinkId = RGUIUIFollowTargetComDataPool::GetItem(*this, index).canvasLinkId;
}

void RGUIUIFollowTarget::OnLinkInNodeTree() {
    // Without a linked node the canvas stays as it is, and SetCanvas can supply one.
    if (const RGUINode* linked = node->GetLinkEntityNode(canvasLinkId))
        canvas = const_cast<RGUINode*>(linked)->GetCanvas();
}

void RGUIUIFollowTarget::OnAwakeInNodeTree() {
    rectTransform = node->rectTransform;
}

void RGUIUIFollowTarget::OnEnableInNodeTree() {
    // Placed at once, so that the node does not wait at its old position for the next pre-render
    // pass.
    Place();
    RGUIRunners::AddPreRenderCanvasesUpdate(this);
}

void RGUIUIFollowTarget::OnDisableInNodeTree() {
    RGUIRunners::RemovePreRenderCanvasesUpdate(this);
}

host::Transform* RGUIUIFollowTarget::GetTarget() const {
    return target.Get();
}

host::Camera* RGUIUIFollowTarget::GetCamera() const {
    return gameCamera.Get();
}

RGUICanvas* RGUIUIFollowTarget::GetCanvas() const {
    return canvas.Get();
}

void RGUIUIFollowTarget::SetTarget(host::Transform* value) {
    // Just stored; the node moves when Place next runs.
    target = value;
}

void RGUIUIFollowTarget::SetCamera(host::Camera* value) {
    gameCamera = value;
}

void RGUIUIFollowTarget::SetCanvas(RGUICanvas* value) {
    canvas = value;
}

bool RGUIUIFollowTarget::IsVisible() const {
    // isFixVis skips every camera test, but a target is still needed.
    if (isFixVis && target) return true;
    if (!Cameras::IsMainCameraEnable() || !target) return false;
    return IsInFrontOfMainCamera(target->GetPosition());
}

void RGUIUIFollowTarget::Place() {
    // While the target is not visible the node keeps its last position, as a point behind the
    // camera would project to a misleading place.
    if (!target || !canvas || !rectTransform || !IsVisible()) return;
    Vector3 cameraPosition = Cameras::GetMainCameraPosition();
    host::Camera* camera = Cameras::GetMainCamera();
    if (gameCamera) {
        // Measured in the game camera's space, so that a move of the main camera alone still counts.
        cameraPosition = gameCamera->GetTransform()->InverseTransformPoint(cameraPosition);
        camera = gameCamera.Get();
    }
    // Can be null even after the visibility test, because isFixVis passes it without a main
    // camera.
    if (!camera) return;
    const Vector3 targetPosition = target->GetPosition();
    if (IsUnmoved(targetPosition, lastTargetPos) && IsUnmoved(cameraPosition, lastCameraPos)) return;
    // Through the rect transform, so that a layout that drives the position keeps it.
    rectTransform->SetPosition(CalculateScreenPosition(camera, canvas.Get(), rectTransform.Get(), targetPosition));
    // Remembered after a placement and not on the early returns, so a move made while hidden is
    // still noticed later.
    lastTargetPos = targetPosition;
    lastCameraPos = cameraPosition;
}

// The follow distance.

void RGUIUIFollowDistance::OnGameStop() {
    state = {};
}

int RGUIUIFollowDistance::GetTotalCount() {
    return state.totalCount;
}

void RGUIUIFollowDistance::Release() {
    // The defaults mean nothing shown yet: a localScale of zero lets the first size appear without
    // a fade, and a timer of -1 says that no fade runs.
    item = {};
    targetTransform = nullptr;
    sqrtMinDistance = sqrtMaxDistance = offset = 0;
    lastTargetPos = lastCameraPos = {};
    canvas = nullptr;
    sortingOrderBegin = 0;
    localScale = {};
    timer = -1;
    fadeTimeMultiplier = 0;
    updateNumber = 0;
}

void RGUIUIFollowDistance::ReadInPool(int index) {
    item = RGUIUIFollowDistanceComDataPool::GetItem(*this, index);
}

void RGUIUIFollowDistance::OnAwakeInNodeTree() {
    // The limits are squared once here, so that UpdateScale can sort out near and far targets
    // without a square root.
    sqrtMinDistance = item.minDistance * item.minDistance;
    sqrtMaxDistance = item.maxDistance * item.maxDistance;
    offset = item.maxDistance - item.minDistance;
    // Without a fade time the multiplier stays 0 and the division by zero is avoided; the timer is
    // then set to 0 too, so the fade in OnUpdate does not run.
    if (item.fadeTime != 0) fadeTimeMultiplier = 1 / item.fadeTime;
    canvas = node->GetSelfCanvas();
    // The parent's own canvas gives the base order, read once here; without one the base stays 0.
    const RGUICanvas* parentCanvas = node->parent ? node->parent->GetSelfCanvas() : nullptr;
    if (parentCanvas) sortingOrderBegin = parentCanvas->GetSortingOrder();
}

void RGUIUIFollowDistance::OnEnableInNodeTree() {
    // isCounted makes a repeated enable count once, and lets the disable take away exactly what
    // was added.
    if (!std::exchange(isCounted, true)) ++state.totalCount;
    // Staggers the checks: three followers enabled in turn start at 1, 2 and 3, so they check on
    // the first, second and third frame, and then each on every third frame.
    updateNumber = state.totalCount;
    lastTargetPos = lastCameraPos = {};
    RGUIRunners::AddUpdate(this);
}

void RGUIUIFollowDistance::OnDisableInNodeTree() {
    // The floor at 0 matters when OnGameStop has cleared the count before a counted follower is
    // disabled.
    if (std::exchange(isCounted, false)) state.totalCount = std::max(state.totalCount - 1, 0);
    // Drops a fade in progress; the node keeps the scale it had reached.
    timer = -1;
    RGUIRunners::RemoveUpdate(this);
}

void RGUIUIFollowDistance::OnUpdate() {
    if (--updateNumber <= 0) {
        CheckDistance();
        updateNumber = state.totalCount;
    }
    if (timer > 0) {
        timer -= host::Time::GetDeltaTime();
        host::Transform& own = *GetTransform();
        // The share is the elapsed part of the fade: with a fadeTime of 0.5 and 0.4 left it is 2 *
        // 0.1 = 0.2. It is applied from the present scale, not the first one, so the fade moves
        // faster than a linear one. When the timer runs out the share is at least 1, which lands
        // on localScale exactly.
        own.SetLocalScale(SlerpVector(own.GetLocalScale(), localScale, fadeTimeMultiplier * (item.fadeTime - timer)));
    }
}

bool RGUIUIFollowDistance::IsVisible() const {
    if (!Cameras::GetMainCamera()) return false;
    // Without a target the main camera alone is enough to count as visible.
    return !targetTransform || IsInFrontOfMainCamera(targetTransform->GetPosition());
}

void RGUIUIFollowDistance::CheckDistance() {
    if (targetTransform && Cameras::GetMainCamera()) {
        const Vector3 targetPosition = targetTransform->GetPosition();
        const Vector3 cameraPosition = Cameras::GetMainCameraPosition();
        // When neither has moved, the distance is the same and the scale or running fade can
        // stand.
        if (IsUnmoved(targetPosition, lastTargetPos) && IsUnmoved(cameraPosition, lastCameraPos)) return;
        lastTargetPos = targetPosition;
        lastCameraPos = cameraPosition;
        UpdateScale(false);
        return;
    }
    // With no target or no main camera there is no distance to measure, so the node shows at full
    // size and any fade is dropped.
    localScale = Vector3::One();
    GetTransform()->SetLocalScale(localScale);
    timer = -1;
}

void RGUIUIFollowDistance::SetScaleNow(Vector3 scale) {
    // The aim and the shown scale are set together and the timer is stopped; otherwise a running
    // fade would pull the node away again in the next update.
    localScale = scale;
    GetTransform()->SetLocalScale(scale);
    timer = -1;
}

void RGUIUIFollowDistance::UpdateScale(bool isAtOnce) {
    if (!targetTransform || !Cameras::GetMainCamera()) return;
    // The scale shown before the change, kept for the sorting test at the end.
    const float old = GetTransform()->GetLocalScale().x;
    const float square = SqrMagnitude(targetTransform->GetPosition() - Cameras::GetMainCameraPosition());
    // Hiding is done by a scale of zero, and the node stays active, so it goes on checking and can
    // come back.
    if (!IsVisible() || square > sqrtMaxDistance) {
        SetScaleNow(Vector3::Zero());
    } else if (square <= sqrtMinDistance) {
        SetScaleNow(Vector3::One());
    } else {
        // With limits of 10 and 30, a target at 20 is halfway, 0.5, and gets the size 0.75. The
        // size falls from 1 at the near limit to 0.5 at the far one, and beyond that goes straight
        // to 0.
        const float along = offset == 0 ? 1 : std::clamp((std::sqrt(square) - item.minDistance) / offset, 0.0f, 1.0f);
        const float size = 1 - 0.5f * along;
        // Once a size shows, a new one is only aimed at and faded to; a follower without a fade time keeps the size
        // it shows until it is hidden or whole again.
        if (localScale.x != 0 && !isAtOnce) {
            localScale = Vector3(size, size, size);
            // A fade already running keeps its clock and heads for the new size, so a steadily
            // moving target does not restart it at each check.
            if (timer <= 0) timer = item.fadeTime;
        } else {
            SetScaleNow(Vector3(size, size, size));
        }
    }
    // Compares scales as shown, so a size that is merely aimed at leaves the order alone. With a
    // base of 20 and a scale of 0.75 the order becomes 770.
    if (canvas && std::abs(GetTransform()->GetLocalScale().x - old) >= kOrderStep) {
        canvas->SetOverrideSorting(true);
        canvas->SetSortingOrder(sortingOrderBegin +
                                static_cast<int>(GetTransform()->GetLocalScale().x * kOrdersPerScale));
    }
}

void RGUIUIFollowDistance::SetMaxDistance(float value) {
    if (value == item.maxDistance) return;
    item.maxDistance = value;
    // The square and the width of the range are derived from the limit and must change with it, or
    // UpdateScale would mix old and new limits.
    sqrtMaxDistance = value * value;
    offset = value - item.minDistance;
    UpdateScale(false);
}

host::Transform* RGUIUIFollowDistance::GetTargetTransform() const {
    return targetTransform.Get();
}

void RGUIUIFollowDistance::SetTargetTransform(host::Transform* value) {
    targetTransform = value;
    // Clearing the target leaves the scale for now; the next CheckDistance sets it back to full
    // size.
    if (!value) return;
    lastTargetPos = value->GetPosition();
    // At once, because a fade from the size of the former target would mean nothing for the new
    // one.
    UpdateScale(true);
}

// The attach name.

void RGUIUIAttachName::Release() {
    item = {};
    target = nullptr;
    parent = nullptr;
    textComponent = nullptr;
    // Far from ordinary positions, so the first Place counts as a move even for a target at the
    // origin.
    lastCaclPos = {-99999, -99999, -99999};
}

void RGUIUIAttachName::ReadInPool(int index) {
    item = RGUIUIAttachNameComDataPool::GetItem(*this, index);
}

host::Transform* RGUIUIAttachName::GetTarget() const {
    return target.Get();
}

void RGUIUIAttachName::SetTarget(host::Transform* value) {
    target = value;
}

host::Transform* RGUIUIAttachName::GetParent() const {
    return parent.Get();
}

void RGUIUIAttachName::SetParent(host::Transform* value) {
    parent = value;
}

void RGUIUIAttachName::OnLinkInNodeTree() {
    // A link that does not resolve keeps what is there, so a target given by SetTarget is not
    // wiped.
    if (host::Transform* linked = TransformOfLink(*node, item.targetLinkId)) target = linked;
    if (host::Transform* linked = TransformOfLink(*node, item.parentLinkId)) parent = linked;
    textComponent = node->comBlock ? node->comBlock->TryGetTextCom() : nullptr;
}

void RGUIUIAttachName::OnEnableInNodeTree() {
    Place();
    RGUIRunners::AddLateUpdate(this, 0);
}

void RGUIUIAttachName::OnDisableInNodeTree() {
    RGUIRunners::RemoveLateUpdate(this);
}

void RGUIUIAttachName::Place() {
    RGUIText* text = textComponent.Get();
    if (!text) return;
    // The text follows the target's active state, and this comes before the enabled test so that a
    // text switched off here can come on again. Without a target its own state stands.
    if (target) text->SetIsEnabled(target->GetGameObject()->GetActiveInHierarchy(), true);
    if (!text->IsEnabled()) return;
    if (target) {
        const Vector3 position = target->GetPosition();
        if (SqrMagnitude(position - lastCaclPos) >= kUnmovedSquare) {
            lastCaclPos = position;
            // This is the node's real parent in the scene, used to turn the world position into a
            // local one; at the root the two are the same.
            const host::Transform* own = GetTransform()->GetParent();
            GetTransform()->SetLocalPosition(own ? own->InverseTransformPoint(position) : position);
        }
    }
    // The parent field is just a source of scale and need not be the node's parent in the scene.
    // The scale is copied whenever the text is enabled, even if the target stood still.
    if (parent) GetTransform()->SetLocalScale(parent->GetLocalScale());
}

// The attach transform.

void RGUIAttachTransform::Release() {
    targetLinkId = -1;
    target = nullptr;
    offset = rotation = {};
}

void RGUIAttachTransform::ReadInPool(int index) {
    const AttachTransformItem& item = RGUIAttachTransformComDataPool::GetItem(*this, index);
    targetLinkId = item.targetLinkId;
    offset = item.offset.XYZ();
    rotation = item.rotation.XYZ();
}

void RGUIAttachTransform::OnLinkInNodeTree() {
    // An unresolved link leaves the target as it was, and without one OnLateUpdate does nothing.
    if (host::Transform* linked = TransformOfLink(*node, targetLinkId)) target = linked;
}

void RGUIAttachTransform::OnEnableInNodeTree() {
    RGUIRunners::AddLateUpdate(this, 0);
}

void RGUIAttachTransform::OnDisableInNodeTree() {
    RGUIRunners::RemoveLateUpdate(this);
}

host::Transform* RGUIAttachTransform::GetTarget() const {
    return target.Get();
}

void RGUIAttachTransform::SetTarget(host::Transform* value) {
    target = value;
}

void RGUIAttachTransform::OnLateUpdate() {
    if (!target) return;
    const Quaternion turn = target->GetRotation();
    // The offset turns with the target but is not scaled by it: for a target turned 90 degrees
    // about the vertical, an offset of (0, 0, 1) becomes (1, 0, 0) in the world. The extra
    // rotation is multiplied on the right, so it is applied in the target's own axes.
    GetTransform()->SetPositionAndRotation(target->GetPosition() + turn * offset, turn * Quaternion::Euler(rotation));
}

// The fight-scene follow.

void RGUIUIFightSceneFollow::Release() {
    item = {};
    target = nullptr;
    gameCamera = nullptr;
    canvas = nullptr;
}

void RGUIUIFightSceneFollow::ReadInPool(int index) {
    item = RGUIUIFightSceneFollowComDataPool::GetItem(*this, index);
}

void RGUIUIFightSceneFollow::OnLinkInNodeTree() {
    // Each of the three links is resolved by itself, and one that fails leaves its field unchanged
    // without stopping the others.
    if (host::Transform* linked = TransformOfLink(*node, item.targetLinkId)) target = linked;
    const RGUINode* cameraNode = node->GetLinkEntityNode(item.gameCameraLinkId);
    // The link names a node, so the host camera is reached through the camera component on it; a
    // node without that component gives none.
    const RGUICamera* camera = cameraNode ? cameraNode->GetCom<RGUICamera>() : nullptr;
    if (camera) gameCamera = camera->GetCamera();
    if (RGUICanvas* linked = CanvasOfLink(*node, item.canvasLinkId)) canvas = linked;
}

host::Camera* RGUIUIFightSceneFollow::GetCamera() const {
    return gameCamera.Get();
}

host::Transform* RGUIUIFightSceneFollow::GetTarget() const {
    return target.Get();
}

RGUICanvas* RGUIUIFightSceneFollow::GetCanvas() const {
    return canvas.Get();
}

}  // namespace skiff
