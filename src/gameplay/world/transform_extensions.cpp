/*
 * Searches a transform's hierarchy, either step by step along a path or through the whole subtree
 * for one of several names.
 */
#include "gameplay/world/transform_extensions.h"

#include <algorithm>

#include "host/base/text.h"
#include "host/scene/game_object.h"

namespace skiff::Vantrel {

host::Transform* TransformExtensions::FindHard(host::Transform& trans, std::string_view path) {
    if (path.empty()) return &trans;
    host::Transform* at = &trans;
    // There is no way back: if the first child "a" lacks a "b", "a/b" gives null even when a
    // second "a" has one.
    for (const std::string_view part : Split(path, '/')) {
        host::Transform* child = at->GetFirstChild();
        while (child && child->GetGameObject()->GetName() != part) child = child->GetNextSibling();
        if (!child) return nullptr;
        at = child;
    }
    return at;
}

host::Transform* TransformExtensions::FindByName(host::Transform& trans,
                                                 std::initializer_list<std::string_view> names) {
    // A walk with parents first is the depth-first order.
    for (host::Transform* at = &trans; at; at = at->GetNextInSubtree(&trans)) {
        const std::string& name = at->GetGameObject()->GetName();
        // The hierarchy decides, not the order of `names`: a later name found earlier in the walk
        // wins.
        if (std::ranges::find(names, std::string_view(name)) != names.end()) return at;
    }
    return nullptr;
}

}  // namespace skiff::Vantrel
