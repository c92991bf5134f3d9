#include "host/scene/game_object.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>

#include "host/base/log.h"
#include "host/base/text.h"
#include "host/scene/layers.h"
#include "host/scene/scene.h"

namespace skiff::host {

static_assert(sizeof(GameObject) == 96, "a scene object fits the shared-object allocator's 96-byte blocks");
static_assert(Layers::kCount == 32, "a scene object keeps its layer in five bits");

namespace {

constinit std::vector<Ref<Behaviour>> audienceStack;

/// Every tag that was ever set, by number; the first is the default.
struct Tags {
    std::deque<std::string> names{"Untagged"};
    StringMap<uint32_t> numbers{{"Untagged", 0}};
};

Tags& GetTags() {
    static Tags& tags = *new Tags;
    return tags;
}

/// Empty once `limit` tags are known and `name` is not one of them.
std::optional<uint32_t> InternTag(std::string_view name, std::size_t limit) {
    Tags& tags = GetTags();
    if (const auto found = tags.numbers.find(name); found != tags.numbers.end()) return found->second;
    if (tags.names.size() >= limit) return std::nullopt;
    const auto number = static_cast<uint32_t>(tags.names.size());
    tags.numbers.emplace(std::string(name), number);
    tags.names.emplace_back(name);
    return number;
}

template <class Match>
GameObject* FindActive(bool isRootsOnly, Match match) {
    for (const SceneKind scene : {SceneKind::Loaded, SceneKind::Persistent}) {
        for (Transform* root = Scene::GetFirstRoot(scene); root; root = root->GetNextSibling()) {
            GameObject* object = root->GetGameObject();
            while (object && object->GetActiveInHierarchy()) {
                if (GameObject* found = match(*object)) return found;
                object = isRootsOnly ? nullptr : object->GetNextInSubtree(*root->GetGameObject(), false);
            }
        }
    }
    return nullptr;
}

}  // namespace

GameObject::Audience::Audience() : begin(audienceStack.size()) {}

GameObject::Audience::Audience(Audience&& other) noexcept : begin(other.begin), count(std::exchange(other.count, 0)) {}

GameObject::Audience::~Audience() {
    for (; count > 0; --count) {
        const Ref<Behaviour> last = std::move(audienceStack.back());
        audienceStack.pop_back();
    }
}

void GameObject::Audience::Add(const GameObject& object) {
    for (const Ref<Component>& component : object.components) {
        if (!component->isBehaviour) continue;
        audienceStack.emplace_back(static_cast<Behaviour*>(component.GetEvenIfDestroyed()));
        ++count;
    }
}

void GameObject::Audience::Tell(Notification notification) const {
    for (std::size_t i = begin; i < begin + count; ++i) {
        if (Behaviour* behaviour = audienceStack[i].Get()) RunGuarded([&] { (behaviour->*notification)(); });
    }
}

// With its first two components inside, an object still takes a block of the size that it took with them apart.
static_assert(sizeof(GameObject) <= 112);

GameObject::ComponentList::~ComponentList() {
    std::destroy_n(items, count);
    if (!IsInline()) ::operator delete(items);
}

void GameObject::ComponentList::Add(Component& component) {
    if (const uint32_t capacity = GetCapacity(); count == capacity) {
        const uint32_t grown = capacity * 2;
        auto* moved = static_cast<Ref<Component>*>(::operator new(grown * sizeof(Ref<Component>)));
        std::uninitialized_move_n(items, count, moved);
        std::destroy_n(items, count);
        if (!IsInline()) ::operator delete(items);
        items = moved;
        std::construct_at(&heapCapacity, grown);
    }
    std::construct_at(items + count, &component);
    ++count;
}

void GameObject::ComponentList::Remove(const Component& component) {
    Ref<Component>* const last = items + count;
    Ref<Component>* const found =
        std::find_if(items, last, [&](const Ref<Component>& held) { return held.GetEvenIfDestroyed() == &component; });
    if (found == last) return;
    std::move(found + 1, last, found);
    std::destroy_at(last - 1);
    --count;
}

GameObject::GameObject(std::string_view name) : NamedObject(name), transform(new Transform) {
    Attach(*transform);
}

GameObject* GameObject::Create(std::string_view name, Transform* parent) {
    const Ref<GameObject> object = new GameObject(name);
    object->AddHolder();  // the scene's, until the object is destroyed
    object->transform->Link(Scene::GetRootList(SceneKind::Loaded));
    object->transform->SetParent(parent, false);
    return object.Get();
}

GameObject* GameObject::Find(std::string_view path) {
    const bool isFromRoot = path.starts_with('/');
    if (isFromRoot) path.remove_prefix(1);
    const std::string_view first = path.substr(0, path.find('/'));
    const std::string_view rest = path.substr(std::min(first.size() + 1, path.size()));

    return FindActive(isFromRoot, [&](GameObject& object) -> GameObject* {
        const Transform* found = object.GetName() == first ? object.transform->Find(rest) : nullptr;
        return found && found->GetGameObject()->isActiveInHierarchy ? found->GetGameObject() : nullptr;
    });
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    return FindActive(false, [tag](GameObject& object) { return object.GetTag() == tag ? &object : nullptr; });
}

GameObject* GameObject::Clone(Transform* parent) const {
    if (IsBeingDestroyed()) return nullptr;
    // The copy is made as a root, since `parent` may be inside the subtree that is being copied.
    const bool isActive = isActiveSelf;
    const Ref<GameObject> copy = CopySubtree(nullptr, false);
    copy->transform->SetParent(parent, false);
    copy->SetActive(isActive);
    return copy.Get();
}

GameObject* GameObject::CopySubtree(Transform* parent, bool isActive) const {
    GameObject* copy = Create(GetName(), parent);
    copy->SetActive(isActive);
    copy->layer = layer;
    copy->tag = tag;
    copy->transform->SetLocalPositionAndRotation(transform->localPosition, transform->localRotation);
    copy->transform->SetLocalScale(transform->localScale);

    for (const Transform* child = transform->GetFirstChild(); child; child = child->GetNextSibling()) {
        child->gameObject->CopySubtree(copy->GetTransform(), child->gameObject->isActiveSelf);
    }
    for (const Ref<Component>& component : components) component->CopyOnto(*copy);
    return copy;
}

const std::string& GameObject::GetTag() const {
    return GetTags().names[tag];
}

void GameObject::SetTag(std::string_view value) {
    if (value == GetTag()) return;
    const std::optional<uint32_t> number = InternTag(value, std::size_t{1} << kTagBits);
    if (!number) {
        Log::Error("[GameObject] '{0}' cannot be tagged '{1}': {2} tags are in use", GetName(), value,
                   std::size_t{1} << kTagBits);
        return;
    }
    tag = *number;
}

void GameObject::SetLayer(int value) {
    if (value < 0 || value >= Layers::kCount) {
        Log::Error("[GameObject] '{0}' cannot be on layer {1}: layers run from 0 to 31", GetName(), value);
        return;
    }
    layer = static_cast<uint32_t>(value);
}

void GameObject::SetActive(bool value) {
    if (IsBeingDestroyed() || GetActiveSelf() == value) return;
    isActiveSelf = value;
    RefreshActivity().Tell(&Behaviour::SyncActivity);
}

GameObject::Audience GameObject::RefreshActivity() {
    Audience changed;
    for (Transform* below = GetTransform(); below;) {
        GameObject& object = *below->gameObject;
        const bool isActive = object.isActiveSelf && !object.IsBeingDestroyed() &&
                              (!below->parent || below->parent->gameObject->isActiveInHierarchy);
        const bool isSame = object.GetActiveInHierarchy() == isActive;
        object.isActiveInHierarchy = isActive;
        if (!isSame) changed.Add(object);
        below = below->GetNextInSubtree(GetTransform(), isSame);
    }
    return changed;
}

void GameObject::MakePersistent() {
    if (transform->parent || IsBeingDestroyed()) return;
    transform->Unlink();
    transform->Link(Scene::GetRootList(SceneKind::Persistent));
}

void GameObject::Attach(Component& component) {
    if (IsBeingDestroyed()) return component.Destroy();
    component.gameObject = this;
    component.transform = GetTransform();
    components.Add(component);
    if (component.isBehaviour) static_cast<Behaviour&>(component).SyncActivity();
}

Component* GameObject::GetComponentOfType(const std::type_info& type) const {
    for (const Ref<Component>& held : components) {
        if (Component* component = held.Get(); component && typeid(*component) == type) return component;
    }
    return nullptr;
}

GameObject* GameObject::GetNextInSubtree(const GameObject& root, bool includeInactive) const {
    const Transform* below = transform->GetNextInSubtree(root.GetTransform());
    while (below && !includeInactive && !below->gameObject->isActiveInHierarchy) {
        below = below->GetNextInSubtree(root.GetTransform(), true);
    }
    return below ? below->gameObject : nullptr;
}

void GameObject::Notify(Notification notification) const {
    Audience audience;
    audience.Add(*this);
    audience.Tell(notification);
}

void GameObject::NotifySubtree(Notification notification) const {
    Audience audience;
    for (const GameObject* below = this; below; below = below->GetNextInSubtree(*this)) audience.Add(*below);
    audience.Tell(notification);
}

void GameObject::FreeResources() {
    RefreshActivity().Tell(&Behaviour::SyncActivity);

    while (Transform* child = transform->GetLastChild()) {
        // A child whose own destruction led here is cut loose, and finishes when control returns to it.
        child->gameObject->IsBeingDestroyed() ? child->Reattach(nullptr) : child->gameObject->Destroy();
    }
    while (components.size() > 1) {
        const Ref<Component> component = components[1];
        // The same goes for a component.
        component->IsBeingDestroyed() ? component->Component::FreeResources() : component->Destroy();
    }

    const Ref<GameObject> parent = transform->parent ? transform->parent->gameObject : nullptr;
    transform->Unlink();
    transform->parent = nullptr;
    transform->Component::FreeResources();
    transform->Destroy();
    RemoveHolder();
    if (parent && !parent->IsBeingDestroyed()) parent->Notify(&Behaviour::OnTransformChildrenChanged);
}

}  // namespace skiff::host
