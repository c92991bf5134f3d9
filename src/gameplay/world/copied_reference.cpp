#include "gameplay/world/copied_reference.h"

#include <vector>

#include "host/scene/game_object.h"

namespace skiff::Vantrel {
namespace {

int DepthOf(const host::Transform& transform) {
    int depth = 0;
    for (const host::Transform* above = transform.GetParent(); above; above = above->GetParent()) ++depth;
    return depth;
}

}  // namespace

CopiedReference CopiedReference::Take(host::Transform* target, const host::Transform& original, host::Transform& copy) {
    CopiedReference reference;
    reference.start = target;
    if (!target) return reference;
    // The nearest common ancestor of the component's object and the target, and the names down to the target.
    const host::Transform* common = &original;
    int levels = 0;
    while (common && !target->IsChildOf(common)) {
        common = common->GetParent();
        ++levels;
    }
    // The copy is made as a root: an ancestor that lies above it was not copied.
    if (!common || levels > DepthOf(copy)) return reference;
    std::vector<std::string_view> names;
    for (const host::Transform* at = target; at != common; at = at->GetParent())
        names.push_back(at->GetGameObject()->GetName());
    host::Transform* base = &copy;
    for (int i = 0; i < levels; ++i) base = base->GetParent();
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        reference.path += (reference.path.empty() ? "" : "/") + std::string(*name);
    reference.start = nullptr;
    reference.base = base;
    return reference;
}

void CopiedReference::Resolve(Ref<host::Transform>& field) {
    if (const Ref<host::Transform> from = std::exchange(base, nullptr)) field = from->Find(path);
}

}  // namespace skiff::Vantrel
