#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace skiff {

/// Base of objects that live in storage that never moves or shrinks (see `Storage`), and are used again and again.
class Pooled {
public:
    Pooled() = default;
    Pooled(const Pooled&) = delete;
    Pooled& operator=(const Pooled&) = delete;
    virtual ~Pooled() = default;

    bool IsInUse() const { return generation % 2 == 0; }
    uint32_t GetGeneration() const { return generation; }

    // `Storage` calls these. A pool that keeps a free list of its own calls them as objects leave and enter it.
    void BeginUse() { generation += generation % 2; }
    void EndUse() { generation |= 1; }

private:
    friend class UntypedStorage;

    uint32_t generation = 0;
};

/// A pointer to a pooled object that goes dead at its release, and never reaches the object's next user.
/// `T` may be incomplete wherever the handle is only held, copied or tested.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* pointer) {
        Pooled* pooled = pointer;
        if (pooled && pooled->IsInUse()) {
            object = pooled;
            generation = pooled->GetGeneration();
        }
    }
    template <std::derived_from<T> U>
    Handle(const Handle<U>& other) : Handle(other.Get()) {}

    explicit operator bool() const { return object && object->GetGeneration() == generation; }
    /// Null once the object was released.
    T* Get() const { return *this ? static_cast<T*>(object) : nullptr; }
    /// Null once the object was released, so a member reached through a dead handle is a null dereference, never a
    /// call on the object's next user. Test the handle first wherever the object may have gone.
    T* operator->() const { return Get(); }
    /// Only on a handle that tests true.
    T& operator*() const { return *Get(); }

    bool operator==(const Handle&) const = default;
    bool operator==(const T* other) const { return Get() == other; }
    bool operator==(std::nullptr_t) const { return !*this; }
    std::size_t Hash() const { return std::hash<const void*>()(object); }

private:
    Pooled* object = nullptr;
    uint32_t generation = 0;
};

}  // namespace skiff

template <class T>
struct std::hash<skiff::Handle<T>> {
    std::size_t operator()(const skiff::Handle<T>& handle) const { return handle.Hash(); }
};
