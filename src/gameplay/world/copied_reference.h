#pragma once

#include <string>

#include "host/scene/transform.h"

namespace skiff::Vantrel {

/// How a copied component takes over a reference to an object. When the object lies in the subtree being copied, the
/// copy names the object's copy; otherwise it names the object itself. The subtree is still being copied while
/// `CopyOnto` runs, so the copy's object is found by its path once the copy wakes.
class CopiedReference {
public:
    /// In `CopyOnto` of `original`'s component, for the component made on `copy`, which is given `target` as it stands.
    static CopiedReference Take(host::Transform* target, const host::Transform& original, host::Transform& copy);

    /// Points `field` at the copy's object, when the reference waits for one; once.
    void Resolve(Ref<host::Transform>& field);
    /// The reference that the copied component starts with.
    Ref<host::Transform> GetStart() const { return start; }

private:
    Ref<host::Transform> start;
    /// Where the path begins in the copy, and the child names that lead from there.
    Ref<host::Transform> base;
    std::string path;
};

}  // namespace skiff::Vantrel
