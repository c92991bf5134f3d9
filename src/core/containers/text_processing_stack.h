#pragma once

#include <algorithm>
#include <memory>
#include <utility>

namespace skiff {

/// The values set by nested rich-text tags, over a default in slot 0. Copies share their slots, which makes saving
/// layout state cheap: restoring a copy restores the depth, not slots that were overwritten since.
template <class T>
class RGUISdfTextProcessingStack {
public:
    /// Without slots until SetDefault.
    RGUISdfTextProcessingStack() = default;
    explicit RGUISdfTextProcessingStack(int capacity)
        : itemStack(std::make_shared<T[]>(static_cast<size_t>(capacity))), m_Capacity(capacity) {}
    /// Over slots that the caller made, and may share with other stacks.
    RGUISdfTextProcessingStack(std::shared_ptr<T[]> stack, int length)
        : itemStack(std::move(stack)), m_Capacity(itemStack ? length : 0) {}

    int GetIndex() const { return index; }
    void Clear() { index = 0; }

    /// Drops everything above the default.
    void SetDefault(T item) {
        if (m_Capacity == 0) *this = RGUISdfTextProcessingStack(kDefaultCapacity);
        itemStack[0] = std::move(item);
        index = 1;
    }

    /// Lost when the stack is full.
    void Add(T item) {
        if (index < m_Capacity) itemStack[index++] = std::move(item);
    }

    /// Pops one level, never the default, and returns the value now in effect.
    T Remove() {
        if (m_Capacity == 0) return T();
        index = std::max(index - 1, 1);
        return itemStack[index - 1];
    }

private:
    static constexpr int kDefaultCapacity = 4;

    std::shared_ptr<T[]> itemStack;
    int index = 0;
    int m_Capacity = 0;
};

}  // namespace skiff
