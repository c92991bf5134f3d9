#pragma once

#include "gameplay/world/copied_reference.h"
#include "host/bundle/field_archive.h"
#include "host/scene/component.h"
#include "host/scene/transform.h"

namespace skiff::Vantrel {

/// Keeps its object at an offset from a target, turned with it, after the frame's updates.
class FollowConstraint final : public host::Behaviour {
public:
    FollowConstraint() : Behaviour(Ticking::Yes) {}

    /// Turned with the target's rotation, not scaled. In a template, an object of it by path; a copy follows the
    /// copy of a target that was copied with it.
    Ref<host::Transform> target;
    Vector3 offset;
    /// Euler angles in degrees, after the target's rotation.
    Vector3 rotation;
    SKIFF_FIELDS(target, offset, rotation);

protected:
    void Awake() override { copied.Resolve(target); }
    void LateUpdate() override;
    void CopyOnto(host::GameObject& copy) const override;

private:
    /// A copy's target, found once the copy is whole.
    CopiedReference copied;
};

/// Turns its object's forward axis to a target after the frame's updates.
class LookAtConstraint final : public host::Behaviour {
public:
    LookAtConstraint() : Behaviour(Ticking::Yes) {}

    Ref<host::Transform> target;
    SKIFF_FIELDS(target);

protected:
    void Awake() override { copied.Resolve(target); }
    void LateUpdate() override;
    void CopyOnto(host::GameObject& copy) const override;

private:
    CopiedReference copied;
};

}  // namespace skiff::Vantrel
