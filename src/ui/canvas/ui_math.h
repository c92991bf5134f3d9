/*
 * Small value helpers for UI geometry and colour: tolerant comparisons, a box that grows around
 * points, and gamma conversion. The box starts inside out, so that growing it needs no special
 * case for the first point.
 */
#pragma once

#include <limits>

#include "host/math/color.h"
#include "host/math/geometry.h"
#include "host/math/rect.h"

namespace skiff {

/// Comparisons component by component: to about six digits, or within a given distance.
struct RGUIMathEx {
    static bool Approximately(Vector2 lhs, Vector2 rhs) {
        // The qualifier is needed: the members of the same name hide the free function.
        return skiff::Approximately(lhs.x, rhs.x) && skiff::Approximately(lhs.y, rhs.y);
    }
    static bool Approximately(const Vector3& lhs, const Vector3& rhs) {
        return Approximately(lhs.XY(), rhs.XY()) && skiff::Approximately(lhs.z, rhs.z);
    }
    static bool Approximately(const Rect& lhs, const Rect& rhs) {
        return Approximately(lhs.GetMin(), rhs.GetMin()) && Approximately(lhs.GetSize(), rhs.GetSize());
    }
    // The comparison is strict, so a difference equal to the tolerance fails, and a tolerance of 0
    // matches nothing.
    static bool Approximately(float lhs, float rhs, float tolerance) { return std::abs(lhs - rhs) < tolerance; }
    static bool Approximately(Vector2 lhs, Vector2 rhs, float tolerance) {
        return Approximately(lhs.x, rhs.x, tolerance) && Approximately(lhs.y, rhs.y, tolerance);
    }
};

/// A box by its corners; empty unless given.
struct RGUIMinMaxAABB {
    static constexpr float kFar = std::numeric_limits<float>::infinity();

    constexpr RGUIMinMaxAABB() = default;
    // The corners are taken as given, without being put in order.
    constexpr RGUIMinMaxAABB(Vector3 min, Vector3 max) : m_Min(min), m_Max(max) {}
    explicit RGUIMinMaxAABB(const Bounds& bounds) : m_Min(bounds.GetMin()), m_Max(bounds.GetMax()) {}

    /// The empty box.
    static const RGUIMinMaxAABB zero;

    constexpr Vector3 min() const { return m_Min; }
    constexpr Vector3 max() const { return m_Max; }

    constexpr void Init() { *this = zero; }
    // Any finite point beats the infinities, so after (1, 2, 3) both corners are that point;
    // adding (4, 0, 3) then gives (1, 0, 3) and (4, 2, 3).
    constexpr void Encapsulate(Vector3 inPoint) {
        m_Min = Min(m_Min, inPoint);
        m_Max = Max(m_Max, inPoint);
    }

    Vector3 m_Min{kFar, kFar, kFar};
    Vector3 m_Max{-kFar, -kFar, -kFar};
};

// Defined out here because the type is incomplete inside its own body. Despite the name, it is not
// a box at the origin.
inline constexpr RGUIMinMaxAABB RGUIMinMaxAABB::zero{};

struct RGUIBatchUtility {
    /// The sRGB curve up to 1, and a plain power above it.
    static float GammaToLinearSpace(float value) {
        constexpr float kGamma = 2.2f;
        // Both branches give 1 at 1, so the curve has no jump there; 2 gives about 4.59.
        return value <= 1 ? GammaToLinear(value) : std::pow(value, kGamma);
    }
    static Color GammaToLinearSpace(Color color) {
        return {GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a};
    }
};

}  // namespace skiff
