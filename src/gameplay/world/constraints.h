#pragma once

#include "host/scene/component.h"
#include "host/scene/transform.h"

namespace skiff::Vantrel {

/// Keeps its object at an offset from a target, turned with it, after the frame's updates.
class FollowConstraint final : public host::Behaviour {
public:
    FollowConstraint() : Behaviour(Ticking::Yes) {}

    /// Turned with the target's rotation, not scaled.
    Ref<host::Transform> target;
    Vector3 offset;
    /// Euler angles in degrees, after the target's rotation.
    Vector3 rotation;

protected:
    void LateUpdate() override;
    void CopyOnto(host::GameObject& copy) const override;
};

/// Turns its object's forward axis to a target after the frame's updates.
class LookAtConstraint final : public host::Behaviour {
public:
    LookAtConstraint() : Behaviour(Ticking::Yes) {}

    Ref<host::Transform> target;

protected:
    void LateUpdate() override;
    void CopyOnto(host::GameObject& copy) const override;
};

}  // namespace skiff::Vantrel
