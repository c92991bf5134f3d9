/*
 * Turns the progress of a tween into values and hands them to a setter. A channel reads its start
 * value in Begin, fixes its end value there, and from then on Write computes each value from those
 * two, so rounding errors do not build up from step to step. ValueChannel picks the Blend or
 * BlendAxes overload for its type, while RotationChannel works on Euler angles and builds a
 * quaternion last. The Tweens functions at the end wrap a channel and pass it to Create.
 */
#include <cmath>
#include <limits>

#include "host/tween/tweens.h"

namespace skiff::host {
namespace {

// Blend is exact at both ends, and Offset makes a relative end value absolute.

float Blend(float start, float end, double amount, const TweenOptions& options) {
    // The blend runs in double and is narrowed once. An amount outside 0 to 1 extrapolates, as
    // incremental loops and overshooting eases need.
    const float value = static_cast<float>(std::lerp(double{start}, double{end}, amount));
    return options.snapping ? Round(value) : value;
}

int64_t Saturate(long double value) {
    using Limits = std::numeric_limits<int64_t>;
    // The negated test also sends NaN to the minimum, so llrint never sees it.
    if (!(value > static_cast<long double>(Limits::min()))) return Limits::min();
    // Where long double is no wider than double, the maximum converts to 2^63, which does not fit
    // in int64_t. Hence the comparison is >= and returns the limit itself.
    return value >= static_cast<long double>(Limits::max()) ? Limits::max() : std::llrint(value);
}

int64_t Blend(int64_t start, int64_t end, double amount, const TweenOptions&) {
    // The ends are returned untouched, because large integers may lose digits in long double.
    if (amount == 0 || amount == 1) return amount == 0 ? start : end;
    // Widening before the subtraction keeps end - start from overflowing when the two lie far
    // apart.
    const auto wideStart = static_cast<long double>(start);
    return Saturate(wideStart + (static_cast<long double>(end) - wideStart) * amount);
}

Quaternion Blend(Quaternion start, Quaternion end, double amount, const TweenOptions&) {
    return amount == 1 ? end : Quaternion::Slerp(start, end, static_cast<float>(amount));
}

/// The axes that the options leave out come from `current`.
template <FloatVector V>
V BlendAxes(V current, V start, V end, double amount, const TweenOptions& options) {
    // V is taken to be nothing but packed floats. Bit 0 of the axes stands for component 0, and so
    // on: with axes X and Z, current (7, 8, 9), start 0, end 10 and amount 0.5, the result is (5,
    // 8, 5).
    for (int axis = 0; axis < static_cast<int>(sizeof(V) / sizeof(float)); ++axis) {
        if (HasAny(options.axes, static_cast<TweenAxes>(1 << axis))) {
            current[axis] = Blend(start[axis], end[axis], amount, options);
        }
    }
    return current;
}

Color BlendAxes(Color current, Color start, Color end, double amount, const TweenOptions& options) {
    return Color(BlendAxes(current.ToVector4(), start.ToVector4(), end.ToVector4(), amount, options));
}

template <class T>
T Offset(T start, T offset) {
    return start + offset;
}

int64_t Offset(int64_t start, int64_t offset) {
    return Saturate(static_cast<long double>(start) + static_cast<long double>(offset));
}

// The offset goes on the right, so it turns about the axes of the start rotation, as AddLocal does
// below.
Quaternion Offset(Quaternion start, Quaternion offset) {
    return start * offset;
}

template <Tweenable T>
class ValueChannel final : public TweenChannel {
public:
    ValueChannel(Tweens::Getter<T> get, Tweens::Setter<T> set, T end)
        : get(std::move(get)), set(std::move(set)), end(end) {}

    void Begin(const TweenOptions& options) override {
        start = get();
        // This overwrites the end value, so a second Begin would add the start again.
        // Tween::BeginOnce sees to it that there is only one.
        if (options.isRelative) end = Offset(start, end);
    }

    void Write(double amount, const TweenOptions& options) override {
        // With all axes chosen every component is overwritten, so the getter need not be called.
        // Otherwise the value is read anew at each step, so that changes made elsewhere to the
        // other axes are kept.
        if constexpr (FloatVector<T> || std::same_as<T, Color>) {
            set(BlendAxes(options.axes == TweenAxes::All ? start : get(), start, end, amount, options));
        } else {
            set(Blend(start, end, amount, options));
        }
    }

private:
    Tweens::Getter<T> get;
    Tweens::Setter<T> set;
    T start{};
    T end;
};

class RotationChannel final : public TweenChannel {
public:
    RotationChannel(Tweens::Getter<Quaternion> get, Tweens::Setter<Quaternion> set, Vector3 angles, RotateMode mode)
        : get(std::move(get)), set(std::move(set)), endAngles(angles), mode(mode) {}

    void Begin(const TweenOptions& options) override {
        start = get();
        // In these modes endAngles is the turn to add, not an orientation to reach, so it is left
        // as given.
        if (mode == RotateMode::AddWorld || mode == RotateMode::AddLocal) return;
        startAngles = start.GetEulerAngles();
        if (options.isRelative) {
            endAngles += startAngles;
        } else if (mode == RotateMode::Shortest) {
            // The remainder lies between -180 and 180. From 350 to 10 the difference is -340, the
            // remainder 20 and the new end 370, so the value turns 20 degrees forward instead of
            // 340 back.
            for (int axis = 0; axis < 3; ++axis) {
                endAngles[axis] = startAngles[axis] + std::remainder(endAngles[axis] - startAngles[axis], kFullTurn);
            }
        }
    }

    void Write(double amount, const TweenOptions& options) override {
        // Axes left out stay at startAngles, and are not read anew as in ValueChannel. Snapping
        // rounds the angles to whole degrees before the quaternion is made.
        const Quaternion turn = Quaternion::Euler(BlendAxes(startAngles, startAngles, endAngles, amount, options));
        set(mode == RotateMode::AddWorld ? turn * start : mode == RotateMode::AddLocal ? start * turn : turn);
    }

private:
    static constexpr float kFullTurn = 360;

    Tweens::Getter<Quaternion> get;
    Tweens::Setter<Quaternion> set;
    Quaternion start;
    Vector3 startAngles;
    Vector3 endAngles;
    RotateMode mode;
};

}  // namespace

template <Tweenable T>
Tweener* Tweens::To(Getter<T> get, Setter<T> set, T end, float duration) {
    return Create(std::make_unique<ValueChannel<T>>(std::move(get), std::move(set), end), duration);
}

// The body of To is visible only here, so each type that callers use needs an instantiation in
// this list, or it fails to link.
template Tweener* Tweens::To(Getter<float>, Setter<float>, float, float);
template Tweener* Tweens::To(Getter<int64_t>, Setter<int64_t>, int64_t, float);
template Tweener* Tweens::To(Getter<Vector2>, Setter<Vector2>, Vector2, float);
template Tweener* Tweens::To(Getter<Vector3>, Setter<Vector3>, Vector3, float);
template Tweener* Tweens::To(Getter<Vector4>, Setter<Vector4>, Vector4, float);
template Tweener* Tweens::To(Getter<Color>, Setter<Color>, Color, float);
template Tweener* Tweens::To(Getter<Quaternion>, Setter<Quaternion>, Quaternion, float);

// The end is passed as angles because a quaternion cannot tell a turn of 720 degrees from none.
Tweener* Tweens::ToRotation(Getter<Quaternion> get, Setter<Quaternion> set, Vector3 eulerAngles, float duration,
                            RotateMode mode) {
    return Create(std::make_unique<RotationChannel>(std::move(get), std::move(set), eulerAngles, mode), duration);
}

}  // namespace skiff::host
