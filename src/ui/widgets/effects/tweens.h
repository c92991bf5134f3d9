#pragma once

#include <functional>

#include "host/tween/tweens.h"
#include "object/com.h"

namespace skiff {

class RGUIGraphic;
class RGUIImage;
class RGUILayoutElement;
class RGUIShadow;
class RGUISlider;
class RGUIText;

/// Tweens of components' properties. Each is bound to its component's node, and dies with it without a callback, so
/// none can write into a component that has been used again. Durations are seconds; callbacks may be empty.
class RGUITweens {
public:
    using Action = std::function<void()>;

    /// Binds the host's transform tweens too, from here on.
    static void Initialize();

    static host::Tween* SetRGUIInfo(host::Tween* tween, const RGUICom& component);
    /// Nothing for an object without a node.
    static host::Tween* SetRGUIInfo(host::Tween* tween, const host::GameObject* object);

    /// From the property's value at the tween's first step. The component is the tween's target.
    template <class Com, class Value, class Get, class Set>
    static host::Tweener* TweenProperty(Com& com, Get get, Set set, Value end, float duration, bool snapping = false) {
        host::Tweener* tween =
            host::Tweens::To<Value>([&com, get] { return std::invoke(get, com); },
                                    [&com, set](Value value) { std::invoke(set, com, value); }, end, duration);
        SetRGUIInfo(tween->SetSnapping(snapping)->SetTarget(&com), com);
        return tween;
    }

    /// From a given value, without a target.
    template <class Com, class Value, class Set>
    static host::Tweener* TweenValue(Com& com, Set set, Value from, Value to, float duration, Action complete) {
        host::Tweener* tween =
            host::Tweens::FromTo<Value>([&com, set](Value value) { std::invoke(set, com, value); }, from, to, duration);
        SetRGUIInfo(tween->OnComplete(std::move(complete)), com);
        return tween;
    }

    /// Counts in plain digits.
    static host::Tweener* DoNumberTo(RGUIText& text, int64_t from, int64_t to, float duration, Action complete);
    /// Leaves the text to `onUpdate`.
    static host::Tweener* DoFloatNumberTo(RGUIText& text, float from, float to, float duration, Action complete,
                                          std::function<void(float)> onUpdate);

    static host::Tweener* DOValue(RGUISlider& slider, float endValue, float duration, bool snapping);
    /// At an even speed; with `fromNow`, from the slider's value instead of `from`.
    static host::Tweener* DoValueLiner(RGUISlider& slider, float from, float to, float duration, Action complete,
                                       bool fromNow);

    static host::Tweener* DOMinSize(RGUILayoutElement& element, Vector2 endValue, float duration, bool snapping);
    static host::Tweener* DOPreferredSize(RGUILayoutElement& element, Vector2 endValue, float duration, bool snapping);
    static host::Tweener* DOFlexibleSize(RGUILayoutElement& element, Vector2 endValue, float duration, bool snapping);
    static host::Tweener* DOFillAmount(RGUIImage& image, float endValue, float duration);
    static host::Tweener* DOColor(RGUIGraphic& graphic, Color endValue, float duration);
    /// Of the alpha only.
    static host::Tweener* DOFade(RGUIGraphic& graphic, float endValue, float duration);

    static host::Tweener* DoEffectDistance(RGUIShadow& shadow, Vector2 from, Vector2 to, float duration,
                                           Action complete);
    static host::Tweener* DoEffectColor(RGUIShadow& shadow, Color from, Color to, float duration, Action complete);
};

/// What scripts do to the rect transform behind a host transform. The tweens are null where there is none.
class TransformExtensions {
public:
    static void SetRotation(host::Transform& root, float x, float y, float z, float w);
    static host::Tweener* DOAnchorPos(host::Transform& target, float x, float y, float duration, bool snapping);
    static host::Tweener* DOAnchorPosX(host::Transform& target, float endValue, float duration, bool snapping);
    static host::Tweener* DOAnchorPosY(host::Transform& target, float endValue, float duration, bool snapping);
};

}  // namespace skiff
