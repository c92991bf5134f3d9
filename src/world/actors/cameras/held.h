#pragma once

#include "host/base/ref.h"
#include "object/node.h"
#include "object/node_tree.h"

namespace skiff {

/// A host component that a component follows or looks through but does not own: a target, a camera, a focal point.
/// Scene objects of nodes are pooled, so the object of a node that was destroyed lives on for the node's next use; a
/// component held here counts as gone once its object is destroyed, or once the node it was on when it was given is
/// destroyed or released.
template <class T>
class Held {
public:
    Held() = default;
    Held(std::nullptr_t) {}
    Held(T* value) : object(value) {
        const RGUINode* found = value ? RGUINodeTree::GetNodeInGo(value->GetGameObject()) : nullptr;
        node = const_cast<RGUINode*>(found);
        isOnNode = found != nullptr;
    }

    /// Null once it is gone.
    T* Get() const {
        if (!object || (isOnNode && (!node || node->IsDie()))) return nullptr;
        return object.Get();
    }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Get(); }
    /// The object while it exists at all, for undoing what was done to it.
    T* GetObject() const { return object.Get(); }
    bool Is(const T* other) const { return object.Get() == other && other; }

private:
    Ref<T> object;
    Handle<RGUINode> node;
    bool isOnNode = false;
};

}  // namespace skiff
