#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace skiff {

/// A growing list whose first element lives in the list itself, for records that nearly always hold one: the
/// requesters of a download, the completions of a transfer. Only a second element takes a heap block. Elements are
/// read by index; adding may move every element but the first.
template <class T>
class FirstInlineVector {
public:
    FirstInlineVector() = default;
    FirstInlineVector(FirstInlineVector&& other) noexcept
        : first(std::move(other.first)), rest(std::move(other.rest)), count(std::exchange(other.count, 0)) {
        other.rest.clear();
    }
    FirstInlineVector& operator=(FirstInlineVector&& other) noexcept {
        first = std::move(other.first);
        rest = std::move(other.rest);
        other.rest.clear();
        count = std::exchange(other.count, 0);
        return *this;
    }

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }

    T& operator[](std::size_t index) { return index == 0 ? first : rest[index - 1]; }
    const T& operator[](std::size_t index) const { return index == 0 ? first : rest[index - 1]; }

    void push_back(T value) {
        if (count == 0)
            first = std::move(value);
        else
            rest.push_back(std::move(value));
        ++count;
    }

private:
    T first{};
    std::vector<T> rest;
    std::size_t count = 0;
};

}  // namespace skiff
