#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <stack>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

namespace skiff {

namespace detail {
void LogRepeatedRelease();
void LogRepeatedPush();
}  // namespace detail

/// Recycles default-constructible objects, last released first. The pool owns every object it made, handed out or not,
/// and their memory stays where it is for as long as the pool lives. Objects are made one at a time, side by side in
/// chunks that grow with the pool, so that the objects of one kind that a frame walks lie together rather than among
/// everything else on the heap. Only a `Get` that needs a new chunk allocates. Main thread only.
template <class T>
class ObjectPool {
public:
    /// `actionOnRelease` runs on each object as it comes back; a member such as `&Item::Clear` will do.
    explicit ObjectPool(std::function<void(T&)> actionOnRelease = {}) : m_ActionOnRelease(std::move(actionOnRelease)) {}
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;
    ~ObjectPool() {
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            const int made = i + 1 == chunks.size() ? lastChunkUsed : chunks[i].capacity;
            std::destroy_n(chunks[i].slots.get(), made);
        }
    }

    /// Never null. A reused object is as the release action left it. Should a new object's constructor throw, the
    /// pool is as it was before the call.
    T* Get() {
        if (m_Stack.empty()) {
            T* made = MakeSlot().GetObject();
            ++newCount;
            return made;
        }
        T* element = m_Stack.back();
        m_Stack.pop_back();
        Slot::Of(element).isPooled = false;
        ++newCount;
        return element;
    }

    /// `element` must have come from this pool's Get. Null is ignored; a second release is logged and ignored, so that
    /// one object never gets two users.
    void Release(T* element) {
        if (!element) return;
        if (std::exchange(Slot::Of(element).isPooled, true)) return detail::LogRepeatedRelease();
        if (m_ActionOnRelease) m_ActionOnRelease(*element);
        m_Stack.push_back(element);
        --newCount;
    }

    /// Replaces each pooled object by a new one, which frees whatever it held. Objects in use are not touched.
    /// Should a constructor throw, its slot stays empty for good and the objects not yet replaced stay pooled.
    void Clear() {
        // A destructor may release further objects into this pool.
        std::vector<T*> pooled = std::exchange(m_Stack, {});
        m_Stack.reserve(slotCapacity);
        for (std::size_t i = 0; i < pooled.size(); ++i) {
            Slot& slot = Slot::Of(pooled[i]);
            slot.Unmake();
            try {
                slot.Make();
            } catch (...) {
                m_Stack.insert(m_Stack.end(), pooled.begin() + i + 1, pooled.end());
                throw;
            }
            m_Stack.push_back(pooled[i]);
        }
    }

    /// Objects handed out and not yet released.
    int GetNewCount() const { return newCount; }
    int GetPooledCount() const { return static_cast<int>(m_Stack.size()); }

private:
    struct Slot {
        Slot() { Make(); }
        Slot(const Slot&) = delete;
        ~Slot() { Unmake(); }

        static Slot& Of(T* element) { return *reinterpret_cast<Slot*>(element); }
        T* GetObject() { return std::launder(reinterpret_cast<T*>(storage)); }

        void Make() {
            new (storage) T();
            isMade = true;
        }
        void Unmake() {
            if (std::exchange(isMade, false)) std::destroy_at(GetObject());
        }

        alignas(T) std::byte storage[sizeof(T)];
        bool isPooled = false;
        /// False only where a constructor threw while `Clear` remade the object.
        bool isMade = false;
    };

    /// Room for slots, which are made in it one by one.
    struct Chunk {
        struct Free {
            void operator()(Slot* slots) const { ::operator delete (slots, std::align_val_t{alignof(Slot)}); }
        };
        using Slots = std::unique_ptr<Slot, Free>;
        Slots slots;
        int capacity = 0;
    };

    /// A pool of a few objects keeps to a few slots; a large one gets chunks of about this size.
    static constexpr std::size_t kLargestChunkBytes = std::size_t{64} << 10;
    static constexpr int kFirstChunkSlots = 4;
    static constexpr int kLargestChunkSlots =
        std::max<int>(kFirstChunkSlots, static_cast<int>(kLargestChunkBytes / sizeof(Slot)));

    Slot& MakeSlot() {
        if (chunks.empty() || lastChunkUsed == chunks.back().capacity) {
            const int capacity =
                chunks.empty() ? kFirstChunkSlots : std::min(chunks.back().capacity * 2, kLargestChunkSlots);
            void* memory = ::operator new (sizeof(Slot) * capacity, std::align_val_t{alignof(Slot)});
            chunks.push_back({.slots = typename Chunk::Slots(static_cast<Slot*>(memory)), .capacity = capacity});
            lastChunkUsed = 0;
            slotCapacity += capacity;
            // Room to take every object back, so that a release never allocates: it often comes in a frame that
            // allocates nothing else, such as the one in which a cache lets go of what it held.
            m_Stack.reserve(slotCapacity);
        }
        // Counted once made: a constructor that throws leaves no slot for the destructor to unmake.
        Slot& slot = *new (chunks.back().slots.get() + lastChunkUsed) Slot();
        ++lastChunkUsed;
        return slot;
    }

    std::vector<T*> m_Stack;
    std::function<void(T&)> m_ActionOnRelease;
    std::vector<Chunk> chunks;
    /// Slots made in the last chunk.
    int lastChunkUsed = 0;
    std::size_t slotCapacity = 0;
    int newCount = 0;
};

/// The process-wide pool of one container type. Containers come out empty and keep their storage between uses.
template <class Container>
class ContainerPool {
public:
    struct Releaser {
        void operator()(Container* container) const { Release(container); }
    };
    /// A pooled container that goes back by itself.
    using Lease = std::unique_ptr<Container, Releaser>;

    static Container* Get() { return GetPool().Get(); }
    static void Release(Container* toRelease) { GetPool().Release(toRelease); }
    static Lease Borrow() { return Lease(Get()); }

private:
    static void Empty(Container& container) {
        if constexpr (requires { container.clear(); }) {
            container.clear();
        } else if constexpr (requires { container.Clear(); }) {
            container.Clear();
        } else {
            while (!container.empty()) container.pop();
        }
    }

    static ObjectPool<Container>& GetPool() {
        // Never destroyed: other statics give their containers back while the process exits.
        static auto* const s_ListPool = new ObjectPool<Container>(&Empty);
        return *s_ListPool;
    }
};

template <class T>
using ListPool = ContainerPool<std::vector<T>>;

template <class T>
using StackPool = ContainerPool<std::stack<T, std::vector<T>>>;

/// A stack of pointers that refuses one it already holds.
template <class T>
class UniqueStack {
public:
    int Count() const { return static_cast<int>(stack.size()); }

    /// Null is ignored; an item already held is logged and refused.
    void Push(T item) {
        if (!item) return;
        if (!set.insert(item).second) return detail::LogRepeatedPush();
        stack.push_back(std::move(item));
    }

    /// Null when the stack is empty.
    T Pop() {
        if (stack.empty()) return T();
        T item = std::move(stack.back());
        stack.pop_back();
        set.erase(item);
        return item;
    }

    void Clear() {
        stack.clear();
        set.clear();
    }

private:
    std::vector<T> stack;
    std::unordered_set<T> set;
};

}  // namespace skiff
