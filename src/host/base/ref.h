#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <utility>

namespace skiff {

/// Base of objects that a callback or a component may outlive. Main thread only: the count is not atomic.
///
/// `Destroy` frees what the object stands for; its memory stays until the last `Ref` goes. An object that loses its
/// last `Ref` is destroyed first, so `FreeResources` is the one place to let go of things. Make one with `MakeRef`.
class RefCounted {
public:
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    /// Runs `FreeResources` once. References still test true while it runs, and false ever after.
    void Destroy();
    bool IsDestroyed() const { return life == Life::Destroyed; }
    /// True from the moment `Destroy` begins.
    bool IsBeingDestroyed() const { return life != Life::Alive; }

    /// How many `Ref`s there are. Not to be confused with the use counts of assets and bundles.
    int GetHolderCount() const { return holders; }
    void AddHolder() { ++holders; }
    void RemoveHolder() {
        if (--holders == 0) Delete();
    }

    // Shared objects count towards the runtime's reserved memory.
    static void* operator new(std::size_t size);
    static void operator delete(void* memory, std::size_t size);
    /// For a type aligned to more than 16 bytes, up to a cache line: it lies on a multiple of its alignment.
    static void* operator new(std::size_t size, std::align_val_t alignment);
    static void operator delete(void* memory, std::size_t size, std::align_val_t alignment);

protected:
    RefCounted() = default;
    virtual ~RefCounted() = default;

    /// Frees the resource and drops the object's own references.
    virtual void FreeResources() {}
    /// For a pool that hands a destroyed object out again. Every `Ref` to it tests true once more.
    void Revive() { life = Life::Alive; }
    /// Runs once the object counts as destroyed.
    virtual void AfterDestroy() {}

private:
    enum class Life : uint8_t { Alive, Destroying, Destroyed };

    void Delete();

    int holders = 0;
    Life life = Life::Alive;
};

/// A counted pointer that tests false, and equals `nullptr`, once its object is destroyed.
/// `T` may be incomplete wherever the reference is only held, copied or tested.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* pointer) : object(pointer) { Hold(); }
    Ref(const Ref& other) : object(other.object) { Hold(); }
    Ref(Ref&& other) noexcept : object(std::exchange(other.object, nullptr)) {}
    template <std::derived_from<T> U>
    Ref(const Ref<U>& other) : Ref(other.GetEvenIfDestroyed()) {}
    ~Ref() {
        if (object) object->RemoveHolder();
    }

    Ref& operator=(Ref other) noexcept {
        std::swap(object, other.object);
        return *this;
    }

    explicit operator bool() const { return object && !object->IsDestroyed(); }
    /// Null when empty or destroyed.
    T* Get() const { return *this ? static_cast<T*>(object) : nullptr; }
    T* GetEvenIfDestroyed() const { return static_cast<T*>(object); }
    /// The object even when it is destroyed, unlike `Get`: its memory lasts as long as this reference, so a member
    /// reached through a dead reference is safe to call, but finds the resource freed and the object's own references
    /// dropped, as `FreeResources` left them. Null only for an empty reference.
    T* operator->() const { return static_cast<T*>(object); }
    /// As `operator->`: the object, destroyed or not, of a reference that is not empty.
    T& operator*() const { return *static_cast<T*>(object); }

    // Two references to objects compare by identity, destroyed or not; an empty one equals one whose object is
    // destroyed, as it equals `nullptr`. Containers key on identity alone (see `std::equal_to` below), so a reference
    // stays a valid key after its object is destroyed.
    bool operator==(const Ref& other) const {
        return object == other.object || (!object && !other) || (!other.object && !*this);
    }
    bool IsSameObject(const Ref& other) const { return object == other.object; }
    bool operator==(const T* other) const {
        if (!other) return !*this;
        return object == other || (!object && static_cast<const RefCounted*>(other)->IsDestroyed());
    }
    bool operator==(std::nullptr_t) const { return !*this; }
    std::size_t Hash() const { return std::hash<const void*>()(object); }

private:
    void Hold() {
        if (object) object->AddHolder();
    }

    RefCounted* object = nullptr;
};

/// The constructor must not make and drop a `Ref` to its own object, which nobody holds yet.
template <class T, class... Args>
Ref<T> MakeRef(Args&&... args) {
    return Ref<T>(new T(std::forward<Args>(args)...));
}

/// Empty when the object is destroyed or is not a `T`.
template <class T, class U>
Ref<T> RefCast(const Ref<U>& ref) {
    return dynamic_cast<T*>(ref.Get());
}

/// The test that a `Ref` makes, for a plain pointer.
inline bool IsAlive(const RefCounted* object) {
    return object && !object->IsDestroyed();
}

}  // namespace skiff

template <class T>
struct std::hash<skiff::Ref<T>> {
    std::size_t operator()(const skiff::Ref<T>& ref) const { return ref.Hash(); }
};

template <class T>
struct std::equal_to<skiff::Ref<T>> {
    bool operator()(const skiff::Ref<T>& a, const skiff::Ref<T>& b) const { return a.IsSameObject(b); }
};
