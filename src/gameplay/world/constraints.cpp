/*
 * Places or turns an object from its target late in the frame, and gives copies a target that is
 * settled when they wake.
 */
#include "gameplay/world/constraints.h"

#include "host/render/copy_settings.h"
#include "host/scene/game_object.h"

namespace skiff::Vantrel {

void FollowConstraint::LateUpdate() {
    if (!target) return;
    const Quaternion turn = target->GetRotation();
    // The offset is in the target's axes: with the target turned half round about up, (0, 0, 2)
    // lands at 2 along negative world z.
    GetTransform()->SetPositionAndRotation(target->GetPosition() + turn * offset, turn * Quaternion::Euler(rotation));
}

void FollowConstraint::CopyOnto(host::GameObject& copy) const {
    FollowConstraint& made = host::AddStoredCopy(*this, copy);
    // For a target inside the copied subtree the start is null, which replaces the stored
    // reference to the original's target until `Awake` resolves the path.
    made.copied = CopiedReference::Take(target.Get(), *GetTransform(), *copy.GetTransform());
    made.target = made.copied.GetStart();
    made.SetEnabled(GetEnabled());
}

void LookAtConstraint::LateUpdate() {
    if (target) GetTransform()->LookAt(target->GetPosition(), Vector3::Up());
}

void LookAtConstraint::CopyOnto(host::GameObject& copy) const {
    LookAtConstraint& made = host::AddStoredCopy(*this, copy);
    made.copied = CopiedReference::Take(target.Get(), *GetTransform(), *copy.GetTransform());
    made.target = made.copied.GetStart();
    made.SetEnabled(GetEnabled());
}

}  // namespace skiff::Vantrel
