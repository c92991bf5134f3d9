/*
 * Makes tweens that move, scale and rotate a transform or send it along a path. Each public
 * function picks world or local accessors and passes through Bind, which ties the tween to the
 * transform's life. Vectors and rotations use the general channels of Tweens, while paths have
 * their own PathChannel, which sets position and rotation together. Start values are read when the
 * tween begins, not when it is made.
 */
#include "host/scene/transform.h"
#include "host/tween/path.h"
#include "host/tween/tweens.h"

namespace skiff::host {
namespace {

Quaternion Facing(Vector3 direction, PathMode mode) {
    if (mode == PathMode::Face3D) return Quaternion::LookRotation(direction);
    // Facing sideways to the left turns the object by 180 degrees about y and measures the slope
    // on the mirrored direction, so it does not end up upside down. Direction (-1, 1) gives a
    // slope of 45, not 135.
    const bool isMirrored = mode == PathMode::FaceSideways && direction.x < 0;
    const float slope = std::atan2(direction.y, isMirrored ? -direction.x : direction.x) * kRad2Deg;
    return Quaternion::Euler(0, isMirrored ? 180 : 0, slope);
}

// Of the options it heeds only isRelative and isReversed; axes and snapping have no effect on a
// path.
class PathChannel final : public TweenChannel {
public:
    PathChannel(Transform& transform, std::vector<Vector3> waypoints, PathType type, PathMode mode, bool isLocal)
        : transform(transform), points(std::move(waypoints)), type(type), mode(mode), isLocal(isLocal) {}

    void Begin(const TweenOptions& options) override {
        const Vector3 start = isLocal ? transform.GetLocalPosition() : transform.GetPosition();
        if (options.isRelative) {
            // Each waypoint is an offset from the start, not from the waypoint before it. The
            // start is inserted only afterwards, or it would be shifted too.
            for (Vector3& point : points) point += start;
        }
        // TweenPath expects the start as its first point. For CubicBezier the caller's waypoints
        // thus come in threes: two controls and an end.
        points.insert(points.begin(), start);
        path = TweenPath(points, type);
    }

    void Write(double amount, const TweenOptions& options) override {
        const auto [position, direction] = path.GetPlace(static_cast<float>(amount));
        isLocal ? transform.SetLocalPosition(position) : transform.SetPosition(position);
        // A direction of zero gives nothing to face, so the rotation stays as it is.
        if (mode == PathMode::KeepRotation || direction == Vector3::Zero()) return;
        // A reversed tween walks from the end to the start, against the direction that the path
        // reports.
        const Quaternion rotation = Facing(options.isReversed ? -direction : direction, mode);
        isLocal ? transform.SetLocalRotation(rotation) : transform.SetRotation(rotation);
    }

private:
    Transform& transform;
    std::vector<Vector3> points;
    PathType type;
    PathMode mode;
    bool isLocal;
    TweenPath path;
};

/// The condition also keeps the transform's memory, so the channel may refer to it plainly.
Tweener* Bind(Transform& transform, Tweener* tween) {
    tween->SetTarget(&transform)->KeepWhile([held = Ref<Transform>(&transform)] { return static_cast<bool>(held); });
    // Listeners run once the target and condition are set, but before the caller chains its own
    // settings, which can therefore override theirs.
    Tweens::OnTransformTween().Invoke(*tween, transform);
    return tween;
}

// The accessors are bound to a plain pointer, which is valid for as long as the condition set in
// Bind holds the transform.
template <auto Get, auto Set>
Tweener* TweenVector(Transform& transform, Vector3 end, float duration) {
    return Bind(transform,
                Tweens::To(std::bind_front(Get, &transform), std::bind_front(Set, &transform), end, duration));
}

template <auto Get, auto Set>
Tweener* TweenRotation(Transform& transform, Vector3 end, float duration, RotateMode mode) {
    return Bind(transform, Tweens::ToRotation(std::bind_front(Get, &transform), std::bind_front(Set, &transform), end,
                                              duration, mode));
}

}  // namespace

Tweener* Tweens::Move(Transform& transform, Vector3 end, float duration) {
    return TweenVector<&Transform::GetPosition, &Transform::SetPosition>(transform, end, duration);
}

Tweener* Tweens::LocalMove(Transform& transform, Vector3 end, float duration) {
    return TweenVector<&Transform::GetLocalPosition, &Transform::SetLocalPosition>(transform, end, duration);
}

Tweener* Tweens::Scale(Transform& transform, Vector3 end, float duration) {
    return TweenVector<&Transform::GetLocalScale, &Transform::SetLocalScale>(transform, end, duration);
}

// The end is given in Euler angles, and mode decides whether they are a goal or a turn to add.
Tweener* Tweens::Rotate(Transform& transform, Vector3 end, float duration, RotateMode mode) {
    return TweenRotation<&Transform::GetRotation, &Transform::SetRotation>(transform, end, duration, mode);
}

Tweener* Tweens::LocalRotate(Transform& transform, Vector3 end, float duration, RotateMode mode) {
    return TweenRotation<&Transform::GetLocalRotation, &Transform::SetLocalRotation>(transform, end, duration, mode);
}

Tweener* Tweens::Path(Transform& transform, std::vector<Vector3> waypoints, float duration, PathType type,
                      PathMode mode) {
    // The flag at the end selects world space here and local space in LocalPath; it governs both
    // reading the start and writing.
    return Bind(transform,
                Create(std::make_unique<PathChannel>(transform, std::move(waypoints), type, mode, false), duration));
}

Tweener* Tweens::LocalPath(Transform& transform, std::vector<Vector3> waypoints, float duration, PathType type,
                           PathMode mode) {
    return Bind(transform,
                Create(std::make_unique<PathChannel>(transform, std::move(waypoints), type, mode, true), duration));
}

}  // namespace skiff::host
