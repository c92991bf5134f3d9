#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace skiff {

/// First in, first out, without an allocation once it has grown to its load.
template <class T>
class ReusedQueue {
public:
    bool IsEmpty() const { return head == items.size(); }
    int GetCount() const { return static_cast<int>(items.size() - head); }
    const T& Peek() const { return items[head]; }
    void Push(T item) { items.push_back(std::move(item)); }

    T Pop() {
        T item = std::move(items[head++]);
        if (head * 2 >= items.size()) {
            items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(head));
            head = 0;
        }
        return item;
    }

private:
    std::vector<T> items;
    std::size_t head = 0;
};

/// One container for each depth of the tree, however deep that gets. Indexing a new depth moves the others.
template <class Container>
class ByDepth {
public:
    Container& operator[](int depth) {
        if (depth > GetMaxDepth()) levels.resize(static_cast<std::size_t>(depth) + 1);
        return levels[depth];
    }
    /// Null for a depth never indexed, without making room for it.
    Container* Find(int depth) {
        return depth >= 0 && depth < std::ssize(levels) ? &levels[static_cast<std::size_t>(depth)] : nullptr;
    }
    /// The deepest that was ever indexed, or -1.
    int GetMaxDepth() const { return static_cast<int>(levels.size()) - 1; }
    void Clear() { levels.clear(); }

private:
    std::vector<Container> levels;
};

}  // namespace skiff
