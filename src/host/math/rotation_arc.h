#pragma once

#include <array>
#include <cmath>
#include <limits>

#include "host/math/quaternion.h"

namespace skiff {

/// sin x for 0 <= x <= pi/2 by its series to the x^11 term, within 6e-8 there. The terms are summed in pairs, which
/// keeps the chain of dependent products short.
[[gnu::always_inline]] inline float SinOfArc(float x) {
    const float y = x * x, y2 = y * y;
    const float low = 1 + y * (-1.0f / 6), middle = 1.0f / 120 + y * (-1.0f / 5040),
                high = 1.0f / 362880 + y * (-1.0f / 39916800);
    return x * (low + y2 * (middle + y2 * high));
}

/// acos x for 0 <= x <= 1: a fitted polynomial of degree 7 times sqrt(1 - x), within 3e-7 in single precision.
inline float AcosOfArc(float x) {
    const float x2 = x * x;
    const float p01 = 1.5707963050f + x * -0.2145988016f, p23 = 0.0889789874f + x * -0.0501743046f,
                p45 = 0.0308918810f + x * -0.0170881256f, p67 = 0.0066700901f + x * -0.0012624911f;
    return std::sqrt(1 - x) * (p01 + x2 * (p23 + x2 * (p45 + x2 * p67)));
}

/// The shorter arc between two unit rotations, measured once. `At(t)`, with t clamped to 0..1, is the slerp by
/// polynomials: within 5e-7 of the exact one and as near unit length, and not normalised. For the poses of a clip that
/// many players blend each frame at their own times, and for any blend whose result is normalised once where it is set.
struct RotationArc {
    RotationArc() = default;
    RotationArc(Quaternion from, Quaternion to) : from(from.ToVector4()), to(to.ToVector4()) {
        float cosAngle = Dot(this->from, this->to);
        if (cosAngle < 0) {
            this->to = -this->to;
            cosAngle = -cosAngle;
        }
        // Below about 5e-4 rad the chord strays from the arc by less than 1e-7.
        isLinear = cosAngle > 1.0f - std::numeric_limits<float>::epsilon();
        if (!isLinear) {
            angle = AcosOfArc(cosAngle);
            inverseSin = 1 / SinOfArc(angle);
        }
    }

    /// Always inlined, so that the blends of several bones overlap.
    [[gnu::always_inline]] Quaternion At(float t) const {
        t = Clamp01(t);
        if (isLinear) return Quaternion(from + (to - from) * t);
        return Quaternion(from * (SinOfArc((1 - t) * angle) * inverseSin) + to * (SinOfArc(t * angle) * inverseSin));
    }

    Vector4 from;
    /// On the side of the shorter arc.
    Vector4 to;
    /// From 0 to pi/2.
    float angle = 0;
    float inverseSin = 1;
    /// So near that the chord is taken for the arc.
    bool isLinear = true;
};

/// The slerps of many pairs of unit rotations by one fraction, along the shorter arc. The weight of each end,
/// sin(s angle) / sin(angle) for s = t or 1 - t, is a series in the arc's cosine whose coefficients depend on s alone:
/// they are worked out once, and a pair then costs its dot product and two short chains of products, with no arc
/// cosine, sine or division. Seven terms are enough up to an arc of 45 degrees; a wider pair is measured as a
/// `RotationArc`. Within 5e-7 of the exact slerp either way, as near unit length, and not normalised. For a fade that
/// blends every bone of a character by the same progress.
class SlerpByFraction {
public:
    /// `t` is clamped to 0..1.
    explicit SlerpByFraction(float t) : t(Clamp01(t)) {
        const float rest = 1 - this->t;
        for (int i = 0; i < kTerms; ++i) {
            toTerms[i] = (this->t * this->t - kSquares[i]) * kInverseScales[i];
            fromTerms[i] = (rest * rest - kSquares[i]) * kInverseScales[i];
        }
    }

    [[gnu::always_inline]] Quaternion operator()(Quaternion from, Quaternion to) const {
        const Vector4 a = from.ToVector4();
        Vector4 b = to.ToVector4();
        float cosAngle = Dot(a, b);
        if (cosAngle < 0) {
            b = -b;
            cosAngle = -cosAngle;
        }
        if (cosAngle < kLeastCosine) return RotationArc(from, to).At(t);
        const float below = cosAngle - 1;
        float toWeight = 1, fromWeight = 1;
        for (int i = kTerms - 1; i >= 0; --i) {
            toWeight = 1 + toTerms[i] * below * toWeight;
            fromWeight = 1 + fromTerms[i] * below * fromWeight;
        }
        return Quaternion(a * ((1 - t) * fromWeight) + b * (t * toWeight));
    }

private:
    static constexpr int kTerms = 7;
    /// The coefficients are (s^2 - n^2) / (n(2n + 1)) for n = 1 to 7, from tables without a division: every fading
    /// player works them out every frame.
    static constexpr std::array<float, kTerms> kSquares{1, 4, 9, 16, 25, 36, 49};
    static constexpr std::array<float, kTerms> kInverseScales{1.0f / 3,  1.0f / 10, 1.0f / 21, 1.0f / 36,
                                                              1.0f / 55, 1.0f / 78, 1.0f / 105};
    /// cos 45 degrees, a little above.
    static constexpr float kLeastCosine = 0.7072f;
    float t;
    std::array<float, kTerms> fromTerms{}, toTerms{};
};

}  // namespace skiff
