/*
 * Slides a list of targets in from an offset, with an optional fade. Linking resolves the targets;
 * enabling only asks for an update, and the first update withdraws that request and plays the
 * entrance. Each start takes the target's present position as its end, so the order of steps in
 * Play matters.
 */
#include "ui/widgets/effects/tweener.h"

#include "object/runners.h"
#include "ui/canvas/canvas_group.h"
#include "ui/canvas/rect_transform.h"
#include "ui/widgets/effects/tweens.h"

namespace skiff {

Vector2 RGUITweenerItem::GetStart(Vector2 end) const {
    const auto offset = static_cast<float>(distance);
    switch (moveType) {
        case MoveTypeEnum::LeftToRight: return {end.x - offset, end.y};
        case MoveTypeEnum::RightToLeft: return {end.x + offset, end.y};
        case MoveTypeEnum::TopToDown: return {end.x, end.y + offset};
        case MoveTypeEnum::DownToTop: return {end.x, end.y - offset};
    }
    return {};
}

void RGUITweener::OnLinkInNodeTree() {
    targetNodes.clear();
    // A target that is not found must still take its place, because Play pairs the two lists by
    // index.
    for (const RGUITweenerItem& item : itemList) targetNodes.emplace_back(node->GetLinkEntityNode(item.targetRectID));
}

void RGUITweener::OnEnableInNodeTree() {
    RGUIRunners::AddUpdate(this);
}

void RGUITweener::OnDisableInNodeTree() {
    RGUIRunners::RemoveUpdate(this);
}

// A disable that comes before this update cancels the entrance.
void RGUITweener::OnUpdate() {
    RGUIRunners::RemoveUpdate(this);
    Play();
}

void RGUITweener::Release() {
    itemList = {};
    targetNodes.clear();
    tweenerList.clear();
}

void RGUITweener::Play() {
    // If they were not completed, a target bound for x 100 and caught at 85 would take 85 as its
    // new end.
    KillTweens(true);
    for (std::size_t i = 0; i < targetNodes.size(); ++i) {
        RGUINode* target = targetNodes[i].Get();
        if (target && !target->IsDie() && target->rectTransform) StartTween(itemList[i], *target);
    }
}

void RGUITweener::StartTween(const RGUITweenerItem& item, RGUINode& target) {
    RGUIRectTransform& rect = *target.rectTransform;
    const Vector2 end = rect.GetAnchoredPosition();
    const Vector2 start = item.GetStart(end);
    // Moved at once, so that the target does not wait at its end for the tween's first step.
    rect.SetAnchoredPosition(start);
    const auto run = [&]<class Com, class Value>(Com& com, auto set, Value from, Value to, host::Ease ease) {
        tweenerList.emplace_back(RGUITweens::TweenValue(com, set, from, to, item.moveTime, {})->SetEase(ease));
    };
    if (item.isAlpha) {
        RGUICanvasGroup& group = *target.GetOrAddCom<RGUICanvasGroup>();
        // The fade runs from 0 to 1, whatever alpha the group had before.
        group.SetAlpha(0);
        run(group, &RGUICanvasGroup::SetAlpha, 0.0f, 1.0f, item.alphaEase);
    }
    const auto move = [](RGUIRectTransform& moved, Vector2 position) { moved.SetAnchoredPosition(position); };
    run(rect, move, start, end, item.ease);
}

void RGUITweener::KillTweens(bool complete) {
    // The list is emptied before the first kill, so nothing that a kill sets off finds the old
    // handles in it.
    for (const Handle<host::Tween>& tween : std::exchange(tweenerList, {})) {
        if (tween) tween->Kill(complete);
    }
}

}  // namespace skiff
