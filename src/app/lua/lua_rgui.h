#pragma once

#include <vector>

#include "host/scene/scene_lua.h"

namespace skiff {

class RGUICom;

/// Answers scripts' questions about components and the hierarchy: from the node tree for an object that has a node, and
/// from the host otherwise. Scripts name components by the host's classes and by shells, which two tables turn into
/// kinds.
class LuaRGUI {
public:
    /// One of the engine's components, one of the host's, or neither.
    struct Component {
        RGUICom* com = nullptr;
        host::Component* hostComponent = nullptr;
    };

    /// Builds the tables, for the switches as they are now.
    static void Register();
    static bool IsRGUIEngineOpen();

    static Component GetComponent(host::GameObject& go, lua::Type type);
    static Component GetOrAddComponent(host::GameObject& go, lua::Type type);
    static Component GetComponentInChildren(host::GameObject& go, lua::Type type, bool includeInactive);
    static Component GetComponentInParent(host::GameObject& go, lua::Type type, bool includeInactive);
    static std::vector<Component> GetComponentsInChildren(host::GameObject& go, lua::Type type, bool includeInactive);
    static std::vector<Component> GetComponentsInParent(host::GameObject& go, lua::Type type, bool includeInactive);

    static host::GameObject* CreateGameObject(std::string_view name, std::span<const lua::Type> types);
    static host::GameObject* GameObjectInstantiate(host::GameObject& prefab, host::Transform* parent);
    /// An object without a node is left as it is.
    static void SetActive(host::GameObject& go, bool isActive);
    static void SetLayer(host::GameObject& go, int layer);

    static void TransformSetParent(host::Transform& transform, host::Transform* parent, bool worldPositionStays);
    // Null for an object without a node.
    static host::Transform* TransformGetParent(const host::Transform& transform);
    static host::Transform* TransformFind(const host::Transform& transform, std::string_view path);
    /// Among the descendants only.
    static host::Transform* TransformFindByName(const host::Transform& transform, std::string_view name);
};

}  // namespace skiff
