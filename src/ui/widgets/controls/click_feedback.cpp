/*
 * Answers presses and clicks on a node with a short scale tween or a sound. Scaling down depends
 * on the node's widget being interactable, while the release always tweens back to the resting
 * scale. The sound components turn string ids into text when their record is read, and at a click
 * hand that text to a function installed elsewhere, provided that it is set.
 */
#include "ui/widgets/controls/click_feedback.h"

#include "core/system_infos.h"
#include "host/scene/transform.h"
#include "host/tween/tweens.h"
#include "object/com_block.h"
#include "platform/bridge.h"
#include "ui/canvas/graphic.h"
#include "ui/widgets/controls/selectable.h"

namespace skiff {
namespace {

constexpr float kScaleSeconds = 0.05f;

}  // namespace

void RGUIButtonClickScale::OnAwakeInNodeTree() {
    // The node needs something that a pointer can hit: its own graphic if it has one, otherwise an
    // added block component.
    if (RGUIGraphic* graphic = RGUIGraphic::Of(node)) {
        graphic->SetRaycastTarget(true);
    } else {
        GetOrAddCom(ComType::UIBlock);
    }
}

void RGUIButtonClickScale::OnDisableInNodeTree() {
    // Set directly, because a tween from ScaleTo does not keep running on a disabled component.
    node->transform->SetLocalScale(Vector3::One() * settings.clickUpScale);
}

void RGUIButtonClickScale::OnPointerDown(host::PointerEvent&) {
    // A node without a selectable widget gives null here and is not scaled down.
    const auto* widget = dynamic_cast<const RGUISelectable*>(node->comBlock->TryGetSelectableCom());
    if (widget && widget->IsInteractable()) ScaleTo(settings.clickDownScale);
}

void RGUIButtonClickScale::ScaleTo(float scale) {
    // A tween that ran on after a disable would undo the return to the resting scale.
    host::Tweens::Scale(*node->transform, Vector3::One() * scale, kScaleSeconds)
        ->KeepWhile([self = Handle<RGUICom>(this)] { return self && self->IsActiveAndEnabled(); });
}

void RGUIButtonClickSound::ReadInPool(int index) {
    audioPath = rguiData->GetString(RGUIButtonClickSoundComDataPool::GetItem(*this, index).audioPathStrID);
}

void RGUIButtonClickSound::OnPointerClick(host::PointerEvent&) {
    if (SystemInfos::s_isAssetBundle && !audioPath.empty() && WebGLBridge::PlayAudioClip)
        WebGLBridge::PlayAudioClip(audioPath, false, {}, {});
}

void RGUIClickSound::ReadInPool(int index) {
    const ClickSoundItem& item = RGUIClickSoundComDataPool::GetItem(*this, index);
    abName = rguiData->GetString(item.abNameStrId);
    assetName = rguiData->GetString(item.assetNameStrId);
}

void RGUIClickSound::Release() {
    abName.clear();
    assetName.clear();
}

void RGUIClickSound::OnPointerClick(host::PointerEvent&) {
    // Calling an empty std::function throws, so a click before the scripts have set it is ignored.
    if (!abName.empty() && !assetName.empty() && OnClick) OnClick(abName, assetName);
}

}  // namespace skiff
