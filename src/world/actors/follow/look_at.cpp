#include "world/actors/follow/look_at.h"

#include "host/render/camera.h"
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

void RGUILookAtConstraint::OnLinkInNodeTree() {
    Link();
    Face();
}

Vector3 RGUIBillboard::GetAxis(Axis refAxis, const host::Camera* camera) {
    if (!camera) return Vector3::One();
    Vector3 forward = camera->GetTransform()->GetForward();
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
}

RGUINode* RGUIFazhen::GetAnimatorNode() const {
    return animatorNode.Get();
}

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
    if (playHook) playHook(*this, elapseTime, totalTime);
}

}  // namespace skiff
