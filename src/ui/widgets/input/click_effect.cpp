/*
 * Shows a short effect at the pointer when a press lands on the UI. While the component is
 * enabled, every update looks for a new press, and one that hits the UI releases the previous
 * request and starts loading the next template. The instance arrives through a callback, is placed
 * on the canvas plane, and goes with its own animation event or the next press. The request id
 * ties these steps together, and 0 means none.
 */
#include "ui/widgets/input/click_effect.h"

#include "assets/instance_pools.h"
#include "host/input/event_system.h"
#include "host/input/input.h"
#include "object/entity.h"
#include "object/node.h"
#include "object/runners.h"
#include "platform/bridge.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/rect_transform.h"
#include "ui/canvas/rect_transform_utility.h"
#include "world/animation/animator/animator.h"

namespace skiff {
namespace {

using host::EventSystem;
using host::Input;

constexpr std::string_view kEffectBundle = "misc/clickeffect";
constexpr std::string_view kEffectNames[] = {"clickeffect1.prefab", "clickeffect2.prefab", "clickeffect3.prefab"};

bool IsTouchBegan() {
    if (WebGLBridge::isUseWebGLTouch)
        return WebGLBridge::GetWebGLTouchCount() > 0 &&
               WebGLBridge::GetWebGLGetTouchPhase(0) == host::TouchPhase::Began;
    const auto touches = Input::GetTouches();
    return !touches.empty() && touches.front().phase == host::TouchPhase::Began;
}

// The touch list is checked as well as the bridge's count, because they are separate sources and
// `front` needs a non-empty list.
bool IsPointerOverGameObject() {
    if (!WebGLBridge::isUseWebGLTouch) return EventSystem::IsPointerOverGameObject();
    const auto touches = Input::GetTouches();
    return WebGLBridge::GetWebGLTouchCount() > 0 && !touches.empty() &&
           EventSystem::IsPointerOverGameObject(touches.front().fingerId);
}

}  // namespace

void RGUIUIMouseClick::OnEnableInNodeTree() {
    RGUIRunners::AddUpdate(this);
}

void RGUIUIMouseClick::OnDisableInNodeTree() {
    RGUIRunners::RemoveUpdate(this);
}

// Mouse and touch share one condition, so a press that both report in the same frame starts one
// effect, not two.
void RGUIUIMouseClick::OnUpdate() {
    const bool isPressed = Input::GetMouseButtonDown(host::PointerButton::Left) || IsTouchBegan();
    if (isPressed && IsPointerOverGameObject()) ShowClickEffect();
}

void RGUIUIMouseClick::ShowClickEffect() {
    GameObjects::Release(effectId);
    const std::string_view name = kEffectNames[index];
    // Steps 0, 1, 2 and back to 0, since (2 + 1) % 3 is 0.
    index = (index + 1) % std::size(kEffectNames);

    // The load may end after this component is gone, hence the handle. The request then has no
    // owner left and is released at once.
    const auto complete = [self = Handle<RGUIUIMouseClick>(this)](int id, host::GameObject* instance) {
        if (!self) return GameObjects::Release(id);
        if (instance) self->OnCreateEffectComplete(*instance);
    };
    effectId = GameObjects::Create(kEffectBundle, name, true, complete, LoadPriority::Normal, GetTransform());
}

void RGUIUIMouseClick::OnCreateEffectComplete(host::GameObject& instance) {
    host::Transform& transform = *instance.GetTransform();
    transform.SetLocalScale({1, 1, 1});
    const RGUIEntity* entity = RGUIEntity::Of(&instance);
    if (auto* animator = entity ? entity->GetCom<RGUIAnimator>() : nullptr) {
        // The effect goes when its animation says that it is over, and the next press has nothing left to take away.
        animator->ListenEvent("exit", [self = Handle<RGUIUIMouseClick>(this), id = effectId](
                                          std::string_view, const host::AnimatorStateInfo*) {
            // A newer press may have stored another id. If this effect is 7 and the field holds 8,
            // the 8 stays for the next press to release.
            if (self && self->effectId == id) self->effectId = 0;
            GameObjects::Release(id);
        });
    }

    const RGUICanvas* canvas = node->GetCanvas();
    if (!canvas) return;
    const std::optional<Vector3> point = RGUIRectTransformUtility::ScreenPointToWorldPointInRectangle(
        canvas->node->rectTransform, Input::GetMousePosition(), canvas->GetCamera());
    if (!point) return;

    // The effect hangs under this node, which need not sit at the canvas's origin.
    Vector3 position = GetTransform()->InverseTransformPoint(*point);
    position.z = 0;
    RGUIRectTransform* rect = entity ? entity->GetCom<RGUIRectTransform>() : nullptr;
    rect ? rect->SetLocalPosition(position) : transform.SetLocalPosition(position);
}

void RGUIUIMouseClick::Release() {
    effectId = 0;
    index = 0;
}

}  // namespace skiff
