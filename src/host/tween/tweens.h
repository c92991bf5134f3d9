#pragma once

#include <concepts>
#include <type_traits>

#include "host/math/color.h"
#include "host/math/quaternion.h"
#include "host/tween/tween.h"

namespace skiff::host {

class Transform;

/// `Shortest` turns each Euler angle by at most half a turn, and `Unwrapped` by as much as the numbers say.
/// The other two add the angles to the start, about the world's axes or the object's own.
SKIFF_ENUM(RotateMode, int, Shortest, Unwrapped, AddWorld, AddLocal);
/// The waypoints of a Bezier path come in threes: two control points, then the point that the piece ends on.
SKIFF_ENUM(PathType, int, Linear, CatmullRom, CubicBezier);
/// How an object on a path turns: not at all, with z ahead, with x ahead in the xy plane, or that but never upside
/// down.
SKIFF_ENUM(PathMode, int, KeepRotation, Face3D, FaceTopDown, FaceSideways);

template <class T>
concept Tweenable = FloatVector<T> || std::same_as<T, float> || std::same_as<T, int64_t> || std::same_as<T, Color> ||
    std::same_as<T, Quaternion>;

/// Makes tweens and plays them, after each frame's update. It joins the frame loop when first used.
/// Durations are seconds of scaled time. Getters are first called at the tween's first step.
class Tweens {
public:
    template <class T>
    using Getter = std::function<std::type_identity_t<T>()>;
    template <class T>
    using Setter = std::function<void(std::type_identity_t<T>)>;

    template <Tweenable T>
    static Tweener* To(Getter<T> get, Setter<T> set, T end, float duration);
    template <Tweenable T>
    static Tweener* FromTo(Setter<T> set, T start, T end, float duration) {
        return To([start] { return start; }, std::move(set), end, duration);
    }
    static Tweener* ToRotation(Getter<Quaternion> get, Setter<Quaternion> set, Vector3 eulerAngles, float duration,
                               RotateMode mode = RotateMode::Shortest);
    static Tweener* Create(std::unique_ptr<TweenChannel> channel, float duration);
    static Sequence* CreateSequence();
    static Tween* DelayedCall(float seconds, Tween::Callback callback);

    // The transform is the target of these, and they die with it.
    static Tweener* Move(Transform& transform, Vector3 end, float duration);
    static Tweener* LocalMove(Transform& transform, Vector3 end, float duration);
    static Tweener* Scale(Transform& transform, Vector3 end, float duration);
    static Tweener* Rotate(Transform& transform, Vector3 end, float duration, RotateMode mode = RotateMode::Shortest);
    static Tweener* LocalRotate(Transform& transform, Vector3 end, float duration,
                                RotateMode mode = RotateMode::Shortest);
    /// From where the transform is through the waypoints, at an even speed.
    static Tweener* Path(Transform& transform, std::vector<Vector3> waypoints, float duration,
                         PathType type = PathType::Linear, PathMode mode = PathMode::KeepRotation);
    static Tweener* LocalPath(Transform& transform, std::vector<Vector3> waypoints, float duration,
                              PathType type = PathType::Linear, PathMode mode = PathMode::KeepRotation);
    /// Told of each of those as it is made, so that whoever pools scene objects can add a `KeepWhile`.
    static Event<Tween&, Transform&>& OnTransformTween();

    // These act on the tweens whose target or id is the key, leave those inside sequences alone, and give their number.
    static int Kill(const TweenKey& key, bool complete = false);
    static int Complete(const TweenKey& key);
    static int Pause(const TweenKey& key);
    static int PlayForward(const TweenKey& key);
    static int PlayBackwards(const TweenKey& key);
    static bool IsTweening(const TweenKey& key);
    static int KillAll(bool complete = false);
    /// Playing or paused, those inside sequences too.
    static int GetCount();

private:
    struct State;

    static State& GetState();
    static void Update();
    static void Recycle();
    static int ForEach(const TweenKey* key, const std::function<void(Tween&)>& action);
};

}  // namespace skiff::host
