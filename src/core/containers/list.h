#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/containers/object_pool.h"

namespace skiff {

/// Blocks in use and blocks waiting in a pool, with their accounted bytes.
struct RListMemCounters {
    int totalCountUsing = 0;
    int64_t totalSizeUsing = 0;
    int totalCountInPool = 0;
    int64_t totalSizeInPool = 0;

    bool operator==(const RListMemCounters&) const = default;
};

/// The sums over all element types. WebGLMemory publishes them, and zeroes them when the game stops.
inline RListMemCounters managedMemTotals;

namespace detail {
void LogOversizedBlock(const std::type_info& type, int capacity, int poolIndex);
void LogForeignEmptyBlock(const std::type_info& type);
}  // namespace detail

/// The free blocks of one element type, in powers of two from 4 to 65536 elements. They are kept for the life of the
/// process. Main thread only.
template <class T>
class RListMemPool {
public:
    static constexpr int minCapacity = 4;
    static constexpr std::span<T> sharedEmptyBlock{};
    /// Bytes accounted for each element.
    static inline int itemByteSize = 4;
    static inline RListMemCounters counters;

    /// A block of at least `capacity` elements, which may still hold an earlier user's values.
    static std::span<T> Get(int capacity) {
        if (capacity < 1) return sharedEmptyBlock;
        const int index = CalcPoolIndex(capacity);
        const auto length = static_cast<size_t>(index < 0 ? capacity : 1 << index);
        if (index < 0 || GetPool(index).empty()) {
            Account(length, 1, 0);
            return {new T[length](), length};
        }
        Account(length, 1, -1);
        T* block = GetPool(index).back();
        GetPool(index).pop_back();
        return {block, length};
    }

    /// Takes back a whole block that Get handed out.
    static void Release(std::span<T> block) {
        if (!block.data()) return;
        const int index = CalcPoolIndex(static_cast<int>(block.size()));
        if (index == 0) return detail::LogForeignEmptyBlock(typeid(T));
        if (index < 0) {
            Account(block.size(), -1, 0);
            delete[] block.data();
            return;
        }
        // A pooled block must not keep shared objects alive.
        if constexpr (!std::is_trivially_destructible_v<T>) {
            for (T& element : block) element = T();
        }
        Account(block.size(), -1, 1);
        GetPool(index).push_back(block.data());
    }

private:
    static constexpr int kLastPoolIndex = 16;

    static int CalcPoolIndex(int capacity) {
        if (capacity < 1) return 0;
        const auto index = static_cast<int>(std::bit_width(static_cast<unsigned>(std::max(capacity, minCapacity) - 1)));
        if (index <= kLastPoolIndex) return index;
        detail::LogOversizedBlock(typeid(T), capacity, index);
        return -1;
    }

    static std::vector<T*>& GetPool(int index) {
        // Never destroyed: static lists give their blocks back while the process exits.
        static auto* const pools = new std::array<std::vector<T*>, kLastPoolIndex + 1>();
        return (*pools)[static_cast<size_t>(index)];
    }

    static void Account(size_t length, int usingChange, int pooledChange) {
        const int64_t size = static_cast<int64_t>(length) * itemByteSize;
        for (RListMemCounters* target : {&counters, &managedMemTotals}) {
            target->totalCountUsing += usingChange;
            target->totalSizeUsing += usingChange * size;
            target->totalCountInPool += pooledChange;
            target->totalSizeInPool += pooledChange * size;
        }
    }
};

/// A growable array on pooled blocks: once the pool is warm it grows and shrinks without allocating. It gives its block
/// back when it goes. Adding invalidates iterators.
template <class T>
class RList {
public:
    RList() = default;
    explicit RList(int capacity) : array(RListMemPool<T>::Get(capacity)) {}
    RList(RList&& other) noexcept : array(std::exchange(other.array, {})), count(std::exchange(other.count, 0)) {}
    RList& operator=(RList other) noexcept {
        std::swap(array, other.array);
        std::swap(count, other.count);
        return *this;
    }
    ~RList() { Release(); }

    int Count() const { return count; }
    int GetCapacity() const { return static_cast<int>(array.size()); }
    /// The whole block, for sorting or filling in place. Only the first Count() elements are in use.
    std::span<T> GetUnsafeArray() { return array; }

    /// The bound of both is the block, not the count. Outside it a read gives T() and a write is ignored.
    const T& operator[](int index) const {
        static const T kDefault{};
        return IsInBlock(index) ? array.data()[index] : kDefault;
    }
    void Set(int index, T item) {
        if (IsInBlock(index)) array.data()[index] = std::move(item);
    }

    void Add(T item) {
        if (count == GetCapacity()) SetCapacity(std::max(2, 2 * count));
        array.data()[count++] = std::move(item);
    }

    /// Grows the block to at least `capacity`; never shrinks it.
    void SetCapacity(int capacity) {
        if (capacity <= GetCapacity()) return;
        const std::span<T> grown = RListMemPool<T>::Get(capacity);
        std::move(begin(), end(), grown.data());
        RListMemPool<T>::Release(std::exchange(array, grown));
    }

    /// Empties the list and keeps the block, and what it holds unless `isClearArrary` asks for the elements in use to
    /// be reset: the indexer still reads them. What they own goes when the block goes back to the pool.
    void Clear(bool isClearArrary = false) {
        if (isClearArrary) {
            for (T& element : *this) element = T();
        }
        count = 0;
    }

    /// Empties the list and gives the block back. The list stays usable.
    void Release(bool isClearArrary = false) {
        Clear(isClearArrary);
        RListMemPool<T>::Release(std::exchange(array, {}));
    }

    T* begin() { return array.data(); }
    T* end() { return array.data() + count; }
    const T* begin() const { return array.data(); }
    const T* end() const { return array.data() + count; }

private:
    bool IsInBlock(int index) const { return static_cast<size_t>(index) < array.size(); }

    std::span<T> array;
    int count = 0;
};

/// Whole lists for reuse. A released list gives its block back to RListMemPool.
template <class T>
class RListPool {
public:
    static RList<T>* Get(int capacity) {
        RList<T>* list = ContainerPool<RList<T>>::Get();
        list->SetCapacity(capacity);
        return list;
    }

    static void Release(RList<T>* list) {
        if (list) list->Release();
        ContainerPool<RList<T>>::Release(list);
    }
};

}  // namespace skiff
