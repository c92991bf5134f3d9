/*
 * Lets scripts search for and add components by a class chosen at run time, and binds the scene
 * graph's types to Lua. Component searches all go through Collect, which steps between objects
 * with NextInReach and stops at a limit. Adding looks the class up in a table that
 * SetComponentFactory fills, so a class must be registered before a script can add it. BindScene
 * registers the script members, which mostly forward to the host's own getters, setters and
 * methods.
 */
#include "host/scene/scene_lua.h"

#include <algorithm>
#include <typeindex>
#include <unordered_map>

#include "host/lua/binding.h"
#include "host/scene/layers.h"

namespace skiff::host {
namespace {

// Keyed by the exact class: one derived from a registered class needs an entry of its own.
std::unordered_map<std::type_index, Component* (*)(GameObject&)> factories;

// Children hands the activity filter to the object's own walk, while Parents climbs one level at a
// time and leaves that filter to Collect. Self gets null at once, which ends the search after the
// first object.
const GameObject* NextInReach(const GameObject& current, const GameObject& start, Reach reach, bool includeInactive) {
    if (reach == Reach::Children) return current.GetNextInSubtree(start, includeInactive);
    const Transform* parent = reach == Reach::Parents ? current.GetTransform()->GetParent() : nullptr;
    return parent ? parent->GetGameObject() : nullptr;
}

// Except with Parents, `start` is searched even when it is inactive. Results keep the order of the
// walk.
std::vector<Component*> Collect(const GameObject& start, lua::Type type, Reach reach, bool includeInactive,
                                std::size_t limit) {
    std::vector<Component*> found;
    for (const GameObject* object = &start; object; object = NextInReach(*object, start, reach, includeInactive)) {
        // The climb goes on past an inactive object, because one above it can still be active.
        // With A active, B inactive below it and C below B, a search from C looks only in A.
        if (reach == Reach::Parents && !includeInactive && !object->GetActiveInHierarchy()) continue;
        for (const Ref<Component>& component : object->GetComponents()) {
            if (component && lua::IsInstance(*component, type)) found.push_back(component.Get());
            // A limit of 1 returns at the first match; SIZE_MAX is never reached and so means no
            // limit.
            if (found.size() == limit) return found;
        }
    }
    return found;
}

void BindObjects(lua::State& state) {
    lua::Class<Object>(state, "OrvelEngine.Object")
        .Property<&Object::GetName, &Object::SetName>("name")
        .Method<&Object::GetInstanceId>("GetInstanceID")
        .Method("ToString", [](Object& self) { return self.GetName(); })
        .Function("MakePersistent", [](GameObject& object) { object.MakePersistent(); });

    // The activity flags are bound without setters, so these properties are read-only to a script.
    lua::Class<GameObject, Object>(state, "OrvelEngine.GameObject")
        .Property<&GameObject::GetTransform>("transform")
        .Property("gameObject", [](GameObject& self) { return &self; })
        .Property<&GameObject::GetActiveSelf>("activeSelf")
        .Property<&GameObject::GetActiveInHierarchy>("activeInHierarchy")
        .Property<&GameObject::GetTag, &GameObject::SetTag>("tag")
        .Function<&GameObject::Find>("Find")
        .Function<&GameObject::FindWithTag>("FindWithTag");

    lua::Class<Component, Object>(state, "OrvelEngine.Component")
        .Property<&Component::GetGameObject>("gameObject")
        .Property<&Component::GetTransform>("transform");

    lua::Class<Behaviour, Component>(state, "OrvelEngine.Behaviour")
        .Property<&Behaviour::GetEnabled, &Behaviour::SetEnabled>("enabled")
        .Property<&Behaviour::IsActiveAndEnabled>("isActiveAndEnabled");

    lua::Library(state, "OrvelEngine.LayerMask")
        .Function<&Layers::NameToLayer>("NameToLayer")
        .Function<&Layers::LayerToName>("LayerToName");
}

void BindTransform(lua::State& state) {
    using T = Transform;
    lua::Enum<Space>(state, "OrvelEngine.Space");
    // `Defaults` belongs to the method just before it and fills the last parameter when a script
    // leaves it out. The values are repeated here because a pointer to a member function does not
    // carry the defaults of its declaration.
    lua::Class<T, Component>(state, "OrvelEngine.Transform")
        .Property<&T::GetLocalPosition, &T::SetLocalPosition>("localPosition")
        .Property<&T::GetLocalRotation, &T::SetLocalRotation>("localRotation")
        .Property<&T::GetLocalEulerAngles, &T::SetLocalEulerAngles>("localEulerAngles")
        .Property<&T::GetLocalScale, &T::SetLocalScale>("localScale")
        .Property<&T::GetPosition, &T::SetPosition>("position")
        .Property<&T::GetRotation, &T::SetRotation>("rotation")
        .Property<&T::GetEulerAngles, &T::SetEulerAngles>("eulerAngles")
        .Property<&T::GetLossyScale>("lossyScale")
        .Property<&T::GetRight, &T::SetRight>("right")
        .Property<&T::GetUp, &T::SetUp>("up")
        .Property<&T::GetForward, &T::SetForward>("forward")
        .Property<&T::GetHasChanged, &T::SetHasChanged>("hasChanged")
        .Property<&T::GetChildCount>("childCount")
        .Property<&T::GetRoot>("root")
        .Method("SetLocalPosition",
                [](T& self, float x, float y, float z) {
                    self.SetLocalPosition({x, y, z});
                })
        .Method("SetLocalScale",
                [](T& self, float x, float y, float z) {
                    self.SetLocalScale({x, y, z});
                })
        .Method("SetPosition",
                [](T& self, float x, float y, float z) {
                    self.SetPosition({x, y, z});
                })
        .Method<&T::SetPositionAndRotation>("SetPositionAndRotation")
        .Method<&T::Translate>("Translate")
        .Defaults(Space::Self)
        .Method("Rotate", [](T& self, Vector3 angles, Space space) { self.Rotate(angles, space); })
        .Defaults(Space::Self)
        .Method("Rotate", [](T& self, Vector3 axis, float angle, Space space) { self.Rotate(axis, angle, space); })
        .Defaults(Space::Self)
        .Method<&T::RotateAround>("RotateAround")
        .Method<&T::LookAt>("LookAt")
        .Defaults(Vector3::Up())
        .Method("LookAt", [](T& self, const T& target, Vector3 up) { self.LookAt(target.GetPosition(), up); })
        .Defaults(Vector3::Up())
        .Method<&T::TransformPoint>("TransformPoint")
        .Method<&T::TransformVector>("TransformVector")
        .Method<&T::TransformDirection>("TransformDirection")
        .Method<&T::InverseTransformPoint>("InverseTransformPoint")
        .Method<&T::InverseTransformVector>("InverseTransformVector")
        .Method<&T::InverseTransformDirection>("InverseTransformDirection")
        .Method<&T::GetChild>("GetChild")
        .Method<&T::GetSiblingIndex>("GetSiblingIndex")
        .Method<&T::IsChildOf>("IsChildOf");
}

}  // namespace

std::vector<Component*> FindComponents(const GameObject& object, lua::Type type, Reach reach, bool includeInactive) {
    return Collect(object, type, reach, includeInactive, SIZE_MAX);
}

Component* FindComponent(const GameObject& object, lua::Type type, Reach reach, bool includeInactive) {
    const std::vector<Component*> found = Collect(object, type, reach, includeInactive, 1);
    return found.empty() ? nullptr : found.front();
}

Component* AddComponent(GameObject& object, lua::Type type) {
    // A class without a native type ends the same way as one that was never registered: with null.
    const auto factory = type.Native() ? factories.find(*type.Native()) : factories.end();
    return factory == factories.end() ? nullptr : factory->second(object);
}

Component* GetOrAddComponent(GameObject& object, lua::Type type) {
    // The default reach is Self, so relatives do not count, but a component of a derived class
    // does and prevents the addition.
    Component* found = FindComponent(object, type);
    return found ? found : AddComponent(object, type);
}

void SetComponentFactory(const std::type_info& type, Component* (*add)(GameObject&)) {
    factories[type] = add;
}

Transform* FindByName(Transform& root, std::span<const std::string_view> names) {
    Transform* transform = &root;
    // Parents come before children, and the order of `names` does not matter: with the names "b"
    // and "a", a root "a" above a child "b" is itself the result. Inactive transforms count too.
    while (transform && std::ranges::find(names, transform->GetName()) == names.end()) {
        transform = transform->GetNextInSubtree(&root);
    }
    return transform;
}

}  // namespace skiff::host

namespace skiff {

/// The members that change or search the hierarchy are the application's to add, since its node tree must agree.
void BindScene(lua::State& state) {
    host::BindObjects(state);
    host::BindTransform(state);
}

}  // namespace skiff
