#pragma once

// The scene graph's operations for a class that a script names at run time.

#include <span>
#include <string_view>
#include <vector>

#include "host/lua/reference.h"
#include "host/scene/game_object.h"

namespace skiff::host {

/// Where a search for components looks, beginning with the object itself.
enum class Reach { Self, Children, Parents };

/// The components of the class or of one derived from it. Inactive relatives are passed over unless asked for.
std::vector<Component*> FindComponents(const GameObject& object, lua::Type type, Reach reach, bool includeInactive);
Component* FindComponent(const GameObject& object, lua::Type type, Reach reach = Reach::Self,
                         bool includeInactive = false);

/// Null for a class that scripts may not add.
Component* AddComponent(GameObject& object, lua::Type type);
Component* GetOrAddComponent(GameObject& object, lua::Type type);

void SetComponentFactory(const std::type_info& type, Component* (*add)(GameObject&));
/// Lets scripts add components of this class.
template <class T>
void AllowAddComponent() {
    SetComponentFactory(typeid(T), [](GameObject& object) -> Component* { return object.AddComponent<T>(); });
}

/// The first transform of the subtree, `root` included, that has one of the names.
Transform* FindByName(Transform& root, std::span<const std::string_view> names);

}  // namespace skiff::host
