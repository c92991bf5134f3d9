/*
 * Carries a rider along with its mount. Link ids read from the pool become transforms when the
 * tree is linked; mounting then picks one of them and a point on the mount, and each late update
 * moves the node to follow that point. The late update is registered only between enable and
 * disable, and does nothing unless the mount, its point and the rider's attach transform are all
 * set. Disabling drops the point but keeps the mount, so following resumes only after mounting
 * again.
 */
#include "world/actors/actor_attachment.h"

#include <stdexcept>

#include "host/animation/controller.h"
#include "host/scene/transform.h"
#include "object/entity.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "object/runners.h"
#include "world/actors/actor_render.h"

namespace skiff {
namespace {

struct AnimatorIds {
    int status = host::StringToHash("status");
    int speed = host::StringToHash("speed");
    int mount = host::StringToHash("mount");
    int mountDown = host::StringToHash("MountDown");
};

// The names are hashed once, on the first call, and the same ids serve all riders.
const AnimatorIds& GetIds() {
    static const AnimatorIds ids;
    return ids;
}

// The layers that riding blends in, which dismounting takes out again.
constexpr int kRidingLayers[] = {2, 3};

}  // namespace

void RGUIActorAttachment::Release() {
    attachPointIDs.clear();
    prof = 0;
    attachPoints.clear();
    animator = nullptr;
    mount = nullptr;
    mountAnimator = nullptr;
    mountAttach = nullptr;
    mountPoint = nullptr;
    enable = true;
    isFightMount = false;
    isPartner = false;
}

void RGUIActorAttachment::ReadInPool(int index) {
    const ActorAttachmentItem& item = RGUIActorAttachmentComDataPool::GetItem(*this, index);
    attachPointIDs = item.attachPointIDs;
    prof = item.prof;
}

void RGUIActorAttachment::OnLinkInNodeTree() {
    attachPoints.clear();
    for (const int16_t linkId : attachPointIDs) {
        // A link without a node still adds a null entry, so that fixed indices such as 8 and 5
        // keep matching the data's order.
        const RGUINode* linked = node->GetLinkEntityNode(linkId);
        attachPoints.emplace_back(linked ? linked->transform : nullptr);
    }
}

void RGUIActorAttachment::OnAwakeInNodeTree() {
    animator = GetGameObject()->GetComponent<host::Animator>();
}

void RGUIActorAttachment::OnEnableInNodeTree() {
    RGUIRunners::AddLateUpdate(this, 0);
}

void RGUIActorAttachment::OnDisableInNodeTree() {
    mountPoint = nullptr;
    RGUIRunners::RemoveLateUpdate(this);
}

host::Transform* RGUIActorAttachment::GetAttachPoint(int index) const {
    if (index >= 0 && index < static_cast<int>(attachPoints.size())) return attachPoints[index].Get();
    return node->transform;
}

void RGUIActorAttachment::AddMount(host::GameObject* mountObject, bool partner, std::string_view pointKey) {
    // Comes first because it may dismount, which sets the `mount` parameter to false, and because
    // it throws for no mount, leaving the flag and the parameter below untouched.
    Mount(mountObject, partner, pointKey, kMountAttachIndex);
    isFightMount = false;
    if (animator) animator->SetBool(GetIds().mount, true);
}

void RGUIActorAttachment::AddFightMount(host::GameObject* mountObject, bool partner, std::string_view pointKey) {
    Mount(mountObject, partner, pointKey, kFightMountAttachIndex);
    isFightMount = true;
    if (animator) animator->SetBool(GetIds().mount, true);
}

void RGUIActorAttachment::Mount(host::GameObject* mountObject, bool partner, std::string_view pointKey,
                                int attachIndex) {
    // This also clears `mountPoint`, which the null test further down relies on to notice that the
    // new mount offered no point.
    if (mount) RemoveMount();
    mount = mountObject;
    // Riding nothing would leave the animator in its riding state with nothing to follow.
    if (!mountObject) throw std::invalid_argument("AddMount: there is no mount to ride");
    mountAnimator = mountObject->GetComponent<host::Animator>();
    isPartner = partner;
    if (const RGUINode* mountNode = RGUINodeTree::GetNodeInGo(mountObject)) {
        if (auto* render = mountNode->GetCom<RGUIActorRender>()) {
            if (host::GameObject* point = render->FindNode(pointKey)) mountPoint = point->GetTransform();
        }
    }
    // Reached when the mount has no node, no render component or no object named `pointKey`: its
    // own transform then serves.
    if (!mountPoint) mountPoint = mountObject->GetTransform();
    // Without a point of its own, the rider keeps the one of an earlier mount: dismounting does not clear it.
    if (attachIndex < static_cast<int>(attachPoints.size())) mountAttach = attachPoints[attachIndex];
    if (!mountAttach) mountAttach = node->transform;
}

void RGUIActorAttachment::RemoveMount() {
    if (mount) {
        mount = nullptr;
        isPartner = false;
        // Late updates place the node in world space, so its local position has to be zeroed to
        // bring it back to its parent.
        node->transform->SetLocalPositionAndRotation({}, {});
        if (animator && animator->IsActiveAndEnabled() && animator->GetLayerCount() > 1) {
            animator->SetBool(GetIds().mount, false);
            if (enable) animator->SetTrigger(GetIds().mountDown);
            for (const int layer : kRidingLayers) animator->SetLayerWeight(layer, 0);
        }
    }
    mountPoint = nullptr;
}

void RGUIActorAttachment::OnLateUpdate() {
    if (!mountPoint || !mountAttach || !mount) return;
    host::Transform& self = *node->transform;
    // With the node at x 10 and its attach point at 9.5, the offset is 0.5; a mount point at x 20
    // puts the node at 20.5 and so the attach point exactly on 20.
    const Vector3 offset = self.GetPosition() - mountAttach->GetPosition();
    const Vector3 local = self.GetLocalPosition();
    // Only x and z are tested, never the height. An offset x of -9500 fails, and the rider is then
    // set on the point without any offset.
    const bool isInRange = offset.x > -kOffsetRange && offset.z > -kOffsetRange && local.x > -kOffsetRange &&
                           local.x < kOffsetRange && local.z > -kOffsetRange && local.z < kOffsetRange;
    const Vector3 point = mountPoint->GetPosition();
    self.SetPosition(!isFightMount && isInRange ? point + offset : point);
    // The rider's animator is the source and the mount's the copy; a partner's mount is left to
    // animate by itself, as a fight mount is.
    if (animator && mountAnimator && !isFightMount && !isPartner) {
        mountAnimator->SetInteger(GetIds().status, animator->GetInteger(GetIds().status));
        mountAnimator->SetFloat(GetIds().speed, animator->GetFloat(GetIds().speed));
    }
}

}  // namespace skiff
