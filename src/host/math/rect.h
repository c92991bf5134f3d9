#pragma once

#include <string>

#include "host/math/vector.h"

namespace skiff {

/// An upright rectangle, from its bottom-left corner. `==` is exact.
struct Rect {
    constexpr Rect() = default;
    constexpr Rect(float x, float y, float width, float height) : x(x), y(y), width(width), height(height) {}
    constexpr Rect(Vector2 position, Vector2 size) : Rect(position.x, position.y, size.x, size.y) {}

    static constexpr Rect MinMax(float xMin, float yMin, float xMax, float yMax) {
        return {xMin, yMin, xMax - xMin, yMax - yMin};
    }

    constexpr float GetXMin() const { return x; }
    constexpr float GetYMin() const { return y; }
    constexpr float GetXMax() const { return x + width; }
    constexpr float GetYMax() const { return y + height; }
    constexpr Vector2 GetMin() const { return {x, y}; }
    constexpr Vector2 GetMax() const { return {GetXMax(), GetYMax()}; }
    constexpr Vector2 GetSize() const { return {width, height}; }
    constexpr Vector2 GetCenter() const { return {x + width / 2, y + height / 2}; }

    /// The left and bottom edges are inside, the right and top edges are not.
    constexpr bool Contains(Vector2 p) const { return p.x >= x && p.x < GetXMax() && p.y >= y && p.y < GetYMax(); }
    /// Touching is not overlapping.
    constexpr bool Overlaps(const Rect& r) const {
        return r.GetXMax() > x && r.x < GetXMax() && r.GetYMax() > y && r.y < GetYMax();
    }
    constexpr bool operator==(const Rect&) const = default;

    float x = 0, y = 0, width = 0, height = 0;
};

std::string ToText(const Rect& rect);

}  // namespace skiff
