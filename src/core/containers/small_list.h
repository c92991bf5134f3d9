#pragma once

#include <algorithm>
#include <utility>
#include <vector>

namespace skiff {

/// A list that inserts and removes by shifting and never complains: reads outside its storage give T(), and changes
/// at an index outside the list are ignored.
template <class T>
class RGUISmallList {
public:
    /// Elements in use. Callers only read it.
    int Count = 0;

    /// The bound is the storage, not the count: Clear leaves the old elements readable.
    T operator[](int index) const { return static_cast<size_t>(index) < data.size() ? begin()[index] : T(); }
    T First() const { return Count > 0 ? *begin() : T(); }
    T Last() const { return Count > 0 ? end()[-1] : T(); }

    void Clear() { Count = 0; }
    void Add(T item) { Insert(std::move(item), Count); }
    void AddStart(T item) { Insert(std::move(item), 0); }

    void Insert(T item, int index) {
        if (index < 0 || index > Count) return;
        if (Count == std::ssize(data)) ResizeArray();
        std::move_backward(begin() + index, end(), end() + 1);
        begin()[index] = std::move(item);
        ++Count;
    }

    /// Both return the removed element, or T() when there was none.
    T RemoveAt(int index) {
        if (index < 0 || index >= Count) return T();
        T removed = std::move(begin()[index]);
        *std::move(begin() + index + 1, end(), begin() + index) = T();
        --Count;
        return removed;
    }
    T Remove(const T& item) { return RemoveAt(static_cast<int>(std::find(begin(), end(), item) - begin())); }

    T* begin() { return data.data(); }
    T* end() { return data.data() + Count; }
    const T* begin() const { return data.data(); }
    const T* end() const { return data.data() + Count; }

private:
    static constexpr size_t kFirstLength = 64;

    void ResizeArray() { data.resize(std::max(kFirstLength, 2 * data.size())); }

    std::vector<T> data;
};

}  // namespace skiff
