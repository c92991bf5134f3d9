#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "host/scene/component.h"
#include "host/scene/transform.h"

namespace skiff::host {

/// A named node of the scene, with a transform and any other components.
///
/// The scene holds it until it is destroyed, so a plain pointer is good until then; keep a `Ref` where it may be
/// destroyed meanwhile. Destroying it disables its subtree, then destroys its children and its components.
class GameObject final : public NamedObject {
public:
    /// A new, active object: the last child of `parent`, or a root of the scene.
    static GameObject* Create(std::string_view name, Transform* parent = nullptr);
    /// An active object by name, or by a path "a/b" whose first name may be anywhere; "/a/b" starts at a root.
    /// A trailing "/" is allowed.
    static GameObject* Find(std::string_view path);
    static GameObject* FindWithTag(std::string_view tag);

    /// A deep copy with the same names and local pose, under `parent`. Its behaviours wake once it is whole.
    /// Null if one of them destroyed it.
    GameObject* Clone(Transform* parent = nullptr) const;

    Transform* GetTransform() const { return transform.GetEvenIfDestroyed(); }

    /// "Untagged" until set.
    const std::string& GetTag() const;
    void SetTag(std::string_view value);
    int GetLayer() const { return layer; }
    /// A layer outside 0 to 31 is refused, with a log line.
    void SetLayer(int value);

    bool GetActiveSelf() const { return isActiveSelf; }
    bool GetActiveInHierarchy() const { return isActiveInHierarchy; }
    /// The whole subtree has its new activity before any behaviour hears of it. Parents hear before their children.
    void SetActive(bool value);

    /// Lets a root, with all below it, survive scene loads. It has no effect on a child.
    void MakePersistent();

    /// Wakes and enables a behaviour at once if the object is active. Null if that destroyed it.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        const Ref<T> component = MakeRef<T>(std::forward<Args>(args)...);
        Attach(*component);
        return component.Get();
    }
    /// The first component that is a `T` or derives from it. `T` may be an interface.
    template <class T>
    T* GetComponent() const {
        for (const Ref<Component>& component : components) {
            if (T* found = dynamic_cast<T*>(component.Get())) return found;
        }
        return nullptr;
    }
    template <class T>
    T* GetOrAddComponent() {
        T* found = GetComponent<T>();
        return found ? found : AddComponent<T>();
    }
    /// The first component of exactly this type.
    Component* GetComponentOfType(const std::type_info& type) const;
    /// In the order they were added, the transform first. Adding or destroying one invalidates the span.
    std::span<const Ref<Component>> GetComponents() const { return components.GetSpan(); }

    // These searches include this object.
    template <class T>
    T* GetComponentInParent() const {
        for (Transform* above = GetTransform(); above && !IsDestroyed(); above = above->GetParent()) {
            if (T* found = above->GetGameObject()->GetComponent<T>()) return found;
        }
        return nullptr;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        for (const GameObject* below = this; below; below = below->GetNextInSubtree(*this, includeInactive)) {
            if (T* found = below->GetComponent<T>()) return found;
        }
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        for (const GameObject* below = this; below; below = below->GetNextInSubtree(*this, includeInactive)) {
            for (const Ref<Component>& component : below->components) {
                if (T* found = dynamic_cast<T*>(component.Get())) out.push_back(found);
            }
        }
    }
    /// The next object in a walk of `root`'s subtree that has parents first; null at its end.
    GameObject* GetNextInSubtree(const GameObject& root, bool includeInactive = true) const;

    /// Tells this object's behaviours.
    void NotifyRectDimensionsChanged() { Notify(&Behaviour::OnRectTransformDimensionsChange); }
    /// Tells the whole subtree.
    void NotifyCanvasHierarchyChanged() { NotifySubtree(&Behaviour::OnCanvasHierarchyChanged); }

private:
    friend class Component;
    friend class Transform;

    using Notification = void (Behaviour::*)();

    static constexpr int kTagBits = 25;

    /// The components in the order they were added. The first two live in the object itself, which is all that most
    /// objects have: a pool of thousands made ahead then costs no allocation beside each object.
    class ComponentList {
    public:
        ComponentList() {}
        ComponentList(const ComponentList&) = delete;
        ComponentList& operator=(const ComponentList&) = delete;
        ~ComponentList();

        const Ref<Component>* begin() const { return items; }
        const Ref<Component>* end() const { return items + count; }
        std::size_t size() const { return count; }
        const Ref<Component>& operator[](std::size_t index) const { return items[index]; }
        std::span<const Ref<Component>> GetSpan() const { return {items, count}; }

        void Add(Component& component);
        /// Keeps the order of the others.
        void Remove(const Component& component);

    private:
        static constexpr uint32_t kInlineCount = 2;

        bool IsInline() const { return items == inlineItems; }
        uint32_t GetCapacity() const { return IsInline() ? kInlineCount : heapCapacity; }

        Ref<Component>* items = inlineItems;
        // Once the items have moved to the heap, the room they had here holds the size of their new array.
        union {
            Ref<Component> inlineItems[kInlineCount];
            uint32_t heapCapacity;
        };
        // Last, so that the owner's own small fields can fill the padding after it.
        uint32_t count = 0;
    };

    /// Behaviours gathered before any of them is told, so that handlers can change the scene freely.
    /// Audiences share one stack, and so must end in the reverse order of their making.
    class Audience {
    public:
        Audience();
        Audience(Audience&& other) noexcept;
        ~Audience();
        void Add(const GameObject& object);
        void Tell(Notification notification) const;

    private:
        std::size_t begin;
        std::size_t count = 0;
    };

    explicit GameObject(std::string_view name);
    void FreeResources() override;

    void Attach(Component& component);
    /// Brings the subtree's inherited activity up to date, and gives the behaviours that have yet to hear of it.
    Audience RefreshActivity();
    void Notify(Notification notification) const;
    void NotifySubtree(Notification notification) const;
    GameObject* CopySubtree(Transform* parent, bool isActive) const;

    Ref<Transform> transform;
    [[no_unique_address]] ComponentList components;
    // These fill the padding after the components, which keeps an object in the shared-object allocator's 96-byte
    // blocks: a pool makes tens of thousands of them ahead.
    /// Tags are few and kept for good, so an object holds the number of its own.
    uint32_t tag : kTagBits = 0;
    uint32_t layer : 5 = 0;
    uint32_t isActiveSelf : 1 = true;
    uint32_t isActiveInHierarchy : 1 = true;
};

}  // namespace skiff::host
