#pragma once

#include <initializer_list>
#include <string_view>

#include "host/scene/transform.h"

namespace skiff::Vantrel {

/// Setters by components, and searches of a hierarchy by path or by name, on host transforms.
struct TransformExtensions {
    static void SetPosition(host::Transform& transform, float x, float y, float z) { transform.SetPosition({x, y, z}); }
    static void SetLocalPosition(host::Transform& transform, float x, float y, float z) {
        transform.SetLocalPosition({x, y, z});
    }
    static void SetLocalScale(host::Transform& transform, float x, float y, float z) {
        transform.SetLocalScale({x, y, z});
    }

    /// Each part of the "/"-separated path picks the first direct child of exactly that name, and only that child is
    /// searched further. The empty path is `trans` itself; a missing part gives null.
    static host::Transform* FindHard(host::Transform& trans, std::string_view path);
    /// Depth first, `trans` itself first, then each child's subtree in child order: the first whose name is any of
    /// `names`.
    static host::Transform* FindByName(host::Transform& trans, std::initializer_list<std::string_view> names);
    static host::Transform* FindByName(host::Transform& trans, std::string_view name) {
        return FindByName(trans, {name});
    }
    static host::Transform* FindByName(host::Transform& trans, std::string_view name1, std::string_view name2) {
        return FindByName(trans, {name1, name2});
    }
    static host::Transform* FindByName(host::Transform& trans, std::string_view name1, std::string_view name2,
                                       std::string_view name3) {
        return FindByName(trans, {name1, name2, name3});
    }
};

}  // namespace skiff::Vantrel
