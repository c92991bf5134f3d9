/*
 * Places a node from another transform's position and rotation at each late update while it is
 * enabled, shifted by a stored local offset. The offset is the node's own local pose at awake,
 * until SetTransform replaces it with a preset read from the data pool. With nothing attached, the
 * node is left where it is.
 */
#include "world/actors/attach/attach_object.h"

#include <algorithm>

#include "host/scene/transform.h"
#include "object/node.h"
#include "object/runners.h"

namespace skiff {

void RGUIAttachObject::Release() {
    physiqueConfig.clear();
    attached = nullptr;
    localPosition = {};
    localRotation = {};
}

void RGUIAttachObject::ReadInPool(int index) {
    const AttachObjectItem& item = RGUIAttachObjectComDataPool::GetItem(*this, index);
    // Emptied first, so that a second read does not append to the earlier presets.
    physiqueConfig.clear();
    for (const AttachObjectItem::PhysiqueConfigItem& preset : item.physiqueConfigItems)
        physiqueConfig.push_back({preset.prof, preset.position, preset.rotation, preset.scale});
}

void RGUIAttachObject::OnAwakeInNodeTree() {
    localPosition = node->transform->GetLocalPosition();
    localRotation = node->transform->GetLocalRotation();
}

void RGUIAttachObject::OnEnableInNodeTree() {
    RGUIRunners::AddLateUpdate(this, 0);
}

void RGUIAttachObject::OnDisableInNodeTree() {
    RGUIRunners::RemoveLateUpdate(this);
}

void RGUIAttachObject::SetAttached(host::Transform* value) {
    attached = value;
}

const RGUIAttachObject::PhysiqueConfig* RGUIAttachObject::FindPreset(int prof) const {
    const auto found = std::ranges::find(physiqueConfig, prof, &PhysiqueConfig::Prof);
    return found != physiqueConfig.end() ? &*found : nullptr;
}

bool RGUIAttachObject::CheckHasProf(int prof) const {
    return FindPreset(prof) != nullptr;
}

void RGUIAttachObject::SetTransform(int prof) {
    const PhysiqueConfig* preset = FindPreset(prof);
    if (!preset) return;
    host::Transform& transform = *node->transform;
    const Quaternion rotation = Quaternion::Euler(preset->Rotation);
    transform.SetLocalPositionAndRotation(preset->Position, rotation);
    transform.SetLocalScale(preset->Scale);
    // Stored again, or the next late update would put the old offset back.
    localPosition = transform.GetLocalPosition();
    localRotation = rotation;
}

void RGUIAttachObject::OnLateUpdate() {
    if (!attached) return;
    const Quaternion rotation = attached->GetRotation();
    // Scaled before it is turned, since the offset lies along the followed transform's own axes: a
    // uniform scale of 2 makes (0, 1, 0) into (0, 2, 0), which the rotation then points.
    const Vector3 offset = attached->GetLossyScale() * localPosition;
    node->transform->SetPositionAndRotation(attached->GetPosition() + rotation * offset, rotation * localRotation);
}

}  // namespace skiff
