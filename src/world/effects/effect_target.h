#pragma once

#include "host/base/handle.h"
#include "host/base/ref.h"

namespace skiff {

namespace host {
class Transform;
}
class RGUINode;

/// A transform that an effect follows or flies to. A pooled node's object outlives the node and goes to its next user,
/// so a node's transform is held through the node as well, and is lost with it.
class RGUIEffectTarget {
public:
    void Set(host::Transform* transform);
    /// Null once the transform, or the node that it belonged to, is gone.
    host::Transform* Get() const;

private:
    Ref<host::Transform> transform;
    Handle<RGUINode> node;
    bool isNodeTransform = false;
};

}  // namespace skiff
