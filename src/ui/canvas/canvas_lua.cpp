#include "host/lua/binding.h"
#include "host/render/camera.h"
#include "host/tween/tween.h"
#include "object/com_kinds.h"
#include "object/node_tree.h"
#include "render/objects/material.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/canvas_group.h"
#include "ui/canvas/canvas_manager.h"
#include "ui/canvas/event_trigger.h"
#include "ui/canvas/graphic.h"
#include "ui/canvas/grey.h"
#include "ui/canvas/override_order.h"
#include "ui/canvas/rect_transform.h"
#include "ui/canvas/rect_transform_utility.h"

namespace skiff {
namespace {

void BindCanvases(lua::State& state) {
    lua::Class<RenderableCanvasBase, RGUICom>(state, "RenderableCanvasBase");
    lua::Class<RGUICanvas, RenderableCanvasBase>(state, ComKinds::LuaClass<RGUICanvas>())
        .Property<&RGUICanvas::GetWorldCamera, &RGUICanvas::SetWorldCamera>("worldCamera")
        .Property<&RGUICanvas::GetOverrideSorting, &RGUICanvas::SetOverrideSorting>("overrideSorting")
        .Property<&RGUICanvas::GetSortingOrder, &RGUICanvas::SetSortingOrder>("sortingOrder")
        .Field<&RGUICanvas::isMainView>("isMainView")
        .Method<&RGUICanvas::SetOptimizeBatchSorting>("SetOptimizeBatchSorting")
        .Defaults(false)
        .StaticField<&RGUICanvas::enableSortingOptimize>("enableSortingOptimize");
    lua::Class<RGUICanvasGroup, RGUICom>(state, ComKinds::LuaClass<RGUICanvasGroup>())
        .Property<&RGUICanvasGroup::GetAlpha, &RGUICanvasGroup::SetAlpha>("alpha")
        .Field<&RGUICanvasGroup::interactable>("interactable")
        .Field<&RGUICanvasGroup::blocksRaycasts>("blocksRaycasts")
        .Method<&RGUICanvasGroup::DoAlpha>("DoAlpha");
    lua::Library(state, "RGUICanvasManager")
        .Function<&RGUICanvasManager::DisableFullScreenRendererOptimize>("DisableFullScreenRendererOptimize");

    lua::Class<RGUIOverrideOrder, RGUICom>(state, ComKinds::LuaClass<RGUIOverrideOrder>());
    lua::Class<RGUIOverrideOrderGroupMgr>(state, "RGUIOverrideOrderGroupMgr")
        .StaticProperty<&RGUIOverrideOrderGroupMgr::Instance>("Instance")
        .Method<&RGUIOverrideOrderGroupMgr::SetGroupCanvasOrderInterval>("SetGroupCanvasOrderInterval");
}

void BindGraphics(lua::State& state) {
    lua::Class<RGUIGraphic, RGUICom>(state, "DizEredor.WebGL.RGUIGraphic")
        .Property<&RGUIGraphic::GetColor, &RGUIGraphic::SetColor>("color")
        .Property<&RGUIGraphic::GetRaycastTarget, &RGUIGraphic::SetRaycastTarget>("raycastTarget")
        .Property<&RGUIGraphic::GetMaterial, &RGUIGraphic::SetMaterial>("material")
        .Method<&RGUIGraphic::SetUseOverrideCanvas>("SetUseOverrideCanvas")
        .Method<&RGUIGraphic::SetNativeSize>("SetNativeSize")
        .Method<&RGUIGraphic::SetMaterialFloat>("SetMaterialFloat");
    lua::Class<RGUIGrey, RGUICom>(state, ComKinds::LuaClass<RGUIGrey>())
        .Method<&RGUIGrey::SetIsGrey>("SetIsGrey")
        .Method<&RGUIGrey::GetIsGrey>("GetIsGrey")
        .Method<&RGUIGrey::Release>("Release");
}

void BindEventTriggers(lua::State& state) {
    using Trigger = RGUIEventTrigger;
    using Listener = RGUIEventTriggerListener;
    lua::Class<Trigger, RGUICom>(state, "DizEredor.WebGL.RGUIEventTrigger")
        .Property<&Trigger::GetTriggers, &Trigger::SetTriggers>("triggers")
        .Method<&Trigger::OnBeginDrag>("OnBeginDrag")
        .Method<&Trigger::OnDrag>("OnDrag")
        .Method<&Trigger::OnDrop>("OnDrop")
        .Method<&Trigger::OnEndDrag>("OnEndDrag")
        .Method<&Trigger::OnCancel>("OnCancel");
    lua::Class<Trigger::Entry>(state, "DizEredor.WebGL.RGUIEventTrigger.Entry")
        .Constructor()
        .Field<&Trigger::Entry::eventID>("eventID")
        .Event<&Trigger::Entry::callback>("callback");
    lua::Class<Listener, Trigger>(state, ComKinds::LuaClass<Listener>())
        .AddListener<&Listener::BeginDragEvent>("AddBeginDragListener")
        .AddListener<&Listener::DragEvent>("AddDragListener")
        .AddListener<&Listener::DropEvent>("AddDropListener")
        .AddListener<&Listener::EndDragEvent>("AddEndDragListener")
        .AddListener<&Listener::MoveEvent>("AddMoveListener")
        .AddListener<&Listener::PointerClickEvent>("AddPointerClickListener")
        .AddListener<&Listener::PointerDownEvent>("AddPointerDownListener")
        .AddListener<&Listener::PointerEnterEvent>("AddPointerEnterListener")
        .AddListener<&Listener::PointerExitEvent>("AddPointerExitListener")
        .AddListener<&Listener::PointerUpEvent>("AddPointerUpListener");
}

std::pair<bool, Vector2> ScreenPointToLocalPoint(const RGUIRectTransform* rect, Vector2 screenPoint,
                                                 const host::Camera* camera, lua::Value /*placeholder*/) {
    const std::optional<Vector2> point =
        RGUIRectTransformUtility::ScreenPointToLocalPointInRectangle(rect, screenPoint, camera);
    return {point.has_value(), point.value_or(Vector2())};
}

void BindRectUtility(lua::State& state) {
    using Utility = RGUIRectTransformUtility;
    lua::Library(state, "OrvelEngine.RectTransformUtility")
        .Function("RectangleContainsScreenPoint",
                  [](RGUIRectTransform& rect, Vector2 point, std::optional<const host::Camera*> camera,
                     std::optional<Vector4> offset) {
                      return Utility::RectangleContainsScreenPoint(&rect, point, camera.value_or(nullptr),
                                                                   offset.value_or(Vector4()));
                  })
        .Function<&ScreenPointToLocalPoint>("ScreenPointToLocalPointInRectangle")
        .Function("ScreenPointToLocalPointInRectangle",
                  [](host::Transform& transform, Vector2 point, const host::Camera* camera, lua::Value placeholder) {
                      const RGUINode* node = RGUINodeTree::GetNodeInGo(transform.GetGameObject());
                      return ScreenPointToLocalPoint(node ? node->rectTransform : nullptr, point, camera, placeholder);
                  })
        .Function<&Utility::ScreenPointToRay>("ScreenPointToRay")
        .Function("WorldToScreenPoint", [](const host::Camera* camera, Vector3 point) {
            return (camera ? camera->WorldToScreenPoint(point) : point).XY();
        });
}

}  // namespace

void BindCanvas(lua::State& state) {
    BindCanvases(state);
    BindGraphics(state);
    BindEventTriggers(state);
    BindRectUtility(state);
}

}  // namespace skiff
