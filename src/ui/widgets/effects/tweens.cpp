/*
 * Starts tweens on texts, sliders, layout elements, images, graphics, shadows and rects. They are
 * all made by two templates: TweenProperty, which reads its own start and makes the component the
 * target, and TweenValue, which is given its start. Both go through SetRGUIInfo to KeepWhileAlive,
 * which ties the tween to a node. Initialize adds the same tie to the host's transform tweens, so
 * it has to run before those are made.
 */
#include "ui/widgets/effects/tweens.h"

#include "host/scene/game_object.h"
#include "object/node_tree.h"
#include "ui/canvas/rect_transform.h"
#include "ui/text/text_graphic.h"
#include "ui/widgets/controls/slider.h"
#include "ui/widgets/effects/shadow.h"
#include "ui/widgets/images/image_graphic.h"
#include "ui/widgets/layout/layout_element.h"

namespace skiff {
namespace {

using Element = RGUILayoutElement;
using host::Tweener;

// The id is taken now and checked along with the handle, so that a node which has since been given
// another id counts as gone. Without a node the tween comes back unbound and nothing here ends it
// early.
host::Tween* KeepWhileAlive(host::Tween* tween, RGUINode* node) {
    if (!node) return tween;
    return tween->KeepWhile(
        [bound = Handle(node), id = node->nodeId] { return bound && bound->IsNodeValid(id) && !bound->IsDestroy(); });
}

void BindTransformTween(host::Tween& tween, host::Transform& transform) {
    RGUITweens::SetRGUIInfo(&tween, transform.GetGameObject());
}

// Supplies the second argument of SetValue, which a tween's setter has no way to pass.
void SetSliderValue(RGUISlider& slider, float value) {
    slider.SetValue(value, true);
}

// Joins two float properties into one vector, so that a single tween, with one target and one
// duration, drives both. The accessors are template arguments, which leaves the lambdas nothing to
// capture.
template <auto GetWidth, auto GetHeight, auto SetWidth, auto SetHeight>
Tweener* TweenSize(Element& element, Vector2 endValue, float duration, bool snapping) {
    const auto get = [](Element& from) { return Vector2((from.*GetWidth)(), (from.*GetHeight)()); };
    const auto set = [](Element& to, Vector2 size) {
        (to.*SetWidth)(size.x);
        (to.*SetHeight)(size.y);
    };
    return RGUITweens::TweenProperty(element, get, set, endValue, duration, snapping);
}

Tweener* TweenAnchoredPosition(host::Transform& target, Vector2 end, host::TweenAxes axes, float duration,
                               bool snapping) {
    const RGUINode* node = RGUINodeTree::GetNodeInGo(target.GetGameObject());
    // Callers get null here, so they must check before they chain further settings.
    if (!node || !node->rectTransform) return nullptr;
    const auto set = [](RGUIRectTransform& rect, Vector2 value) { rect.SetAnchoredPosition(value); };
    // The node's rect is the tween's target, as for any tween of a rect, so that a kill by the rect reaches it.
    Tweener* tween = RGUITweens::TweenProperty(*node->rectTransform, &RGUIRectTransform::GetAnchoredPosition, set, end,
                                               duration, snapping);
    // Limits the tween to the given axes; the end value's other component is then only a filler.
    tween->SetAxes(axes);
    return tween;
}

}  // namespace

void RGUITweens::Initialize() {
    // Removing first keeps a repeated call from binding each tween twice.
    host::Tweens::OnTransformTween().Remove<&BindTransformTween>();
    host::Tweens::OnTransformTween().Add<&BindTransformTween>();
}

host::Tween* RGUITweens::SetRGUIInfo(host::Tween* tween, const RGUICom& component) {
    return KeepWhileAlive(tween, component.node);
}

host::Tween* RGUITweens::SetRGUIInfo(host::Tween* tween, const host::GameObject* object) {
    return KeepWhileAlive(tween, RGUINodeTree::GetNodeInGo(object));
}

// Counts in int64_t, so no fractions reach the text and large amounts are not squeezed through a
// float.
Tweener* RGUITweens::DoNumberTo(RGUIText& text, int64_t from, int64_t to, float duration, Action complete) {
    const auto show = [](RGUIText& target, int64_t value) { target.SetText(std::to_string(value)); };
    return TweenValue(text, show, from, to, duration, std::move(complete));
}

// The text is never written here; it only lends its node, whose end also ends the reports.
Tweener* RGUITweens::DoFloatNumberTo(RGUIText& text, float from, float to, float duration, Action complete,
                                     std::function<void(float)> onUpdate) {
    const auto report = [onUpdate = std::move(onUpdate)](RGUIText&, float value) {
        // Calling an empty std::function would throw.
        if (onUpdate) onUpdate(value);
    };
    return TweenValue(text, report, from, to, duration, std::move(complete));
}

Tweener* RGUITweens::DOValue(RGUISlider& slider, float endValue, float duration, bool snapping) {
    return TweenProperty(slider, &RGUISlider::GetValue, SetSliderValue, endValue, duration, snapping);
}

// With fromNow the slider is read during this call, whereas DOValue reads it at the tween's first
// step. Having no target, this tween is not reached by a kill that goes by the slider.
Tweener* RGUITweens::DoValueLiner(RGUISlider& slider, float from, float to, float duration, Action complete,
                                  bool fromNow) {
    Tweener* tween =
        TweenValue(slider, SetSliderValue, fromNow ? slider.GetValue() : from, to, duration, std::move(complete));
    tween->SetEase(host::Ease::Linear);
    return tween;
}

// Like the other two size tweens, takes x as the width and y as the height.
Tweener* RGUITweens::DOMinSize(Element& element, Vector2 endValue, float duration, bool snapping) {
    return TweenSize<&Element::GetMinWidth, &Element::GetMinHeight, &Element::SetMinWidth, &Element::SetMinHeight>(
        element, endValue, duration, snapping);
}

Tweener* RGUITweens::DOPreferredSize(Element& element, Vector2 endValue, float duration, bool snapping) {
    return TweenSize<&Element::GetPreferredWidth, &Element::GetPreferredHeight, &Element::SetPreferredWidth,
                     &Element::SetPreferredHeight>(element, endValue, duration, snapping);
}

Tweener* RGUITweens::DOFlexibleSize(Element& element, Vector2 endValue, float duration, bool snapping) {
    return TweenSize<&Element::GetFlexibleWidth, &Element::GetFlexibleHeight, &Element::SetFlexibleWidth,
                     &Element::SetFlexibleHeight>(element, endValue, duration, snapping);
}

// An end of 1.5 becomes 1, so the whole duration is spent on the way to a full image.
Tweener* RGUITweens::DOFillAmount(RGUIImage& image, float endValue, float duration) {
    return TweenProperty(image, &RGUIImage::GetFillAmount, &RGUIImage::SetFillAmount, Clamp01(endValue), duration);
}

// Alpha is the fourth component of a colour, hence the W axis; the end colour's red, green and
// blue do not count.
Tweener* RGUITweens::DOFade(RGUIGraphic& graphic, float endValue, float duration) {
    return DOColor(graphic, Color::Clear().WithAlpha(endValue), duration)->SetAxes(host::TweenAxes::W);
}

Tweener* RGUITweens::DOColor(RGUIGraphic& graphic, Color endValue, float duration) {
    return TweenProperty(graphic, &RGUIGraphic::GetColor, &RGUIGraphic::SetColor, endValue, duration);
}

// Each step goes through Change, so from the first one on the shadow has left its record and its
// graphic's mesh is made anew for every value.
Tweener* RGUITweens::DoEffectDistance(RGUIShadow& shadow, Vector2 from, Vector2 to, float duration, Action complete) {
    return TweenValue(shadow, &RGUIShadow::SetEffectDistance, from, to, duration, std::move(complete));
}

// The colours are stored as they come, so both must already be in the colour space that is
// rendered in.
Tweener* RGUITweens::DoEffectColor(RGUIShadow& shadow, Color from, Color to, float duration, Action complete) {
    return TweenValue(shadow, &RGUIShadow::SetEffectColor, from, to, duration, std::move(complete));
}

// The four numbers are the parts of a quaternion, not angles.
void TransformExtensions::SetRotation(host::Transform& root, float x, float y, float z, float w) {
    root.SetRotation({x, y, z, w});
}

Tweener* TransformExtensions::DOAnchorPos(host::Transform& target, float x, float y, float duration, bool snapping) {
    return TweenAnchoredPosition(target, {x, y}, host::TweenAxes::All, duration, snapping);
}

// The 0 for y is not a destination, as the axis limit leaves y out.
Tweener* TransformExtensions::DOAnchorPosX(host::Transform& target, float endValue, float duration, bool snapping) {
    return TweenAnchoredPosition(target, {endValue, 0}, host::TweenAxes::X, duration, snapping);
}

Tweener* TransformExtensions::DOAnchorPosY(host::Transform& target, float endValue, float duration, bool snapping) {
    return TweenAnchoredPosition(target, {0, endValue}, host::TweenAxes::Y, duration, snapping);
}

}  // namespace skiff
