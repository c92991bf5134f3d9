/*
 * Stores a group's alpha and switches, and tells the canvas renderers of its node and everything
 * below when the effective alpha changes. SetAlpha, the enable hooks and DoAlpha's tween all end
 * in SendCanvasGroupChanged; Apply and Release write state without telling anyone.
 */
#include "ui/canvas/canvas_group.h"

#include "host/tween/tweens.h"
#include "object/node.h"
#include "ui/canvas/canvas_renderer.h"

namespace skiff {
namespace {

void TellRenderers(const RGUINode& node) {
    if (node.canvasRenderer) node.canvasRenderer->OnCanvasGroupChanged();
    for (const RGUINode* child = node.firstChild; child; child = child->nextBrother) TellRenderers(*child);
}

}  // namespace

void RGUICanvasGroup::Apply(const CanvasGroupItem& item) {
    m_Alpha = Clamp01(item.alpha);
    interactable = item.interactable;
    blocksRaycasts = item.blocksRaycasts;
    ignoreParentGroups = item.ignoreParentGroups;
}

void RGUICanvasGroup::Release() {
    Apply({.interactable = false, .blocksRaycasts = false});
    m_AlphaWhenBroatcast = 1;
}

void RGUICanvasGroup::SetAlpha(float value) {
    m_Alpha = Clamp01(value);
    SendCanvasGroupChanged();
}

void RGUICanvasGroup::SendCanvasGroupChanged() {
    const float inEffect = isEnabled ? m_Alpha : 1;
    // The activity test comes first, so an inactive node keeps the value last sent. Going from 1
    // to 0.5 walks the subtree once; setting 0.5 again walks nothing.
    if (IsNodeActive() && std::exchange(m_AlphaWhenBroatcast, inEffect) != inEffect) TellRenderers(*node);
}

host::Tweener* RGUICanvasGroup::DoAlpha(float initial, float to, float duration) {
    const Handle<RGUICanvasGroup> group = this;
    host::Tweener* tween =
        host::Tweens::FromTo<float>([group](float alpha) { group->SetAlpha(alpha); }, initial, to, duration);
    tween->SetTarget(this);
    tween->KeepWhile([group] { return static_cast<bool>(group); });
    return tween;
}

}  // namespace skiff
