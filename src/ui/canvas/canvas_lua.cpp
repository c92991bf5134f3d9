/*
 * Registers the canvas, graphic, event trigger and rect transform types with a Lua state, through
 * two entry points, BindCanvas and BindRectTransform. Most of the work is choosing which C++ call
 * a script member reaches. For rect transforms, layout members go to the rect itself, while pose
 * members are mostly forwarded to the host transform by Host, and reordering goes through the
 * node. The adapters read self.node and its transform without a null check, so a rect must be
 * attached to a node before scripts use it.
 */
#include "host/lua/binding.h"
#include "host/render/camera.h"
#include "host/scene/game_object.h"
#include "host/tween/tween.h"
#include "object/com_kinds.h"
#include "object/node_tree.h"
#include "render/objects/material_object.h"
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
    // RenderableCanvasBase is registered just above because this class names it as its base. The
    // Defaults call belongs to the method before it, and supplies false when a script leaves out
    // the last argument.
    lua::Class<RGUICanvas, RenderableCanvasBase>(state, ComKinds::LuaClass<RGUICanvas>())
        .Property<&RGUICanvas::GetCamera, &RGUICanvas::SetCamera>("worldCamera")
        .Property<&RGUICanvas::GetOverrideSorting, &RGUICanvas::SetOverrideSorting>("overrideSorting")
        .Property<&RGUICanvas::GetSortingOrder, &RGUICanvas::SetSortingOrder>("sortingOrder")
        .Field<&RGUICanvas::isMainView>("isMainView")
        .Method<&RGUICanvas::SetOptimizeBatchSorting>("SetOptimizeBatchSorting")
        .Defaults(false)
        .StaticField<&RGUICanvas::enableSortingOptimize>("enableSortingOptimize");
    // Alpha is a property so that a script's write passes through SetAlpha, which clamps it and
    // informs the renderers: writing 1.5 stores 1. The two switches are plain fields, and writing
    // them notifies nobody. The switch ignoreParentGroups is not bound here.
    lua::Class<RGUICanvasGroup, RGUICom>(state, ComKinds::LuaClass<RGUICanvasGroup>())
        .Property<&RGUICanvasGroup::GetAlpha, &RGUICanvasGroup::SetAlpha>("alpha")
        .Field<&RGUICanvasGroup::interactable>("interactable")
        .Field<&RGUICanvasGroup::blocksRaycasts>("blocksRaycasts")
        .Method<&RGUICanvasGroup::DoAlpha>("DoAlpha");
    lua::Library(state, "RGUICanvasManager")
        .Function<&RGUICanvasManager::DisableFullScreenRendererOptimize>("DisableFullScreenRendererOptimize");

    // No members are added here, so through this registration scripts get the type and what it
    // takes from RGUICom.
    lua::Class<RGUIOverrideOrder, RGUICom>(state, ComKinds::LuaClass<RGUIOverrideOrder>());
    lua::Class<RGUIOverrideOrderGroupMgr>(state, "RGUIOverrideOrderGroupMgr")
        .StaticProperty<&RGUIOverrideOrderGroupMgr::Instance>("Instance")
        .Method<&RGUIOverrideOrderGroupMgr::SetGroupCanvasOrderInterval>("SetGroupCanvasOrderInterval");
}

void BindGraphics(lua::State& state) {
    // Colour, raycast target and material are bound through their getters and setters rather than
    // as fields, so a write from a script runs the same code as a write from C++.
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
    // Must stay ahead of the listener below, which names this class as its base.
    lua::Class<Trigger, RGUICom>(state, "DizEredor.WebGL.RGUIEventTrigger")
        .Property<&Trigger::GetTriggers, &Trigger::SetTriggers>("triggers")
        .Method<&Trigger::OnBeginDrag>("OnBeginDrag")
        .Method<&Trigger::OnDrag>("OnDrag")
        .Method<&Trigger::OnDrop>("OnDrop")
        .Method<&Trigger::OnEndDrag>("OnEndDrag")
        .Method<&Trigger::OnCancel>("OnCancel");
    // The constructor lets scripts build entries of their own, with an eventID and a callback.
    lua::Class<Trigger::Entry>(state, "DizEredor.WebGL.RGUIEventTrigger.Entry")
        .Constructor()
        .Field<&Trigger::Entry::eventID>("eventID")
        .Event<&Trigger::Entry::callback>("callback");
    // Each AddListener line ties one event member of the listener to the script method that
    // subscribes to it. A new event needs its own line here, since nothing is picked up from the
    // class by itself.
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

// Gives scripts two results in place of an out parameter: whether the conversion worked, and the
// point. The last argument is accepted so that calls which pass something there still match, and
// its value is ignored.
std::pair<bool, Vector2> ScreenPointToLocalPoint(const RGUIRectTransform* rect, Vector2 screenPoint,
                                                 const host::Camera* camera, lua::Value /*placeholder*/) {
    const std::optional<Vector2> point =
        RGUIRectTransformUtility::ScreenPointToLocalPointInRectangle(rect, screenPoint, camera);
    // On failure the point is a default Vector2, so a script has to look at the flag and not at
    // the point to tell a miss from a real result.
    return {point.has_value(), point.value_or(Vector2())};
}

void BindRectUtility(lua::State& state) {
    using Utility = RGUIRectTransformUtility;
    lua::Library(state, "OrvelEngine.RectTransformUtility")
        // In three forms, so that a call that fits none is refused by the member's full name.
        .Function("RectangleContainsScreenPoint",
                  [](RGUIRectTransform& rect, Vector2 point) {
                      // The shorter forms fill in a null camera and a default offset, so that all
                      // three end in the same utility call.
                      return Utility::RectangleContainsScreenPoint(&rect, point, nullptr, Vector4());
                  })
        .Function("RectangleContainsScreenPoint",
                  [](RGUIRectTransform& rect, Vector2 point, const host::Camera* camera) {
                      return Utility::RectangleContainsScreenPoint(&rect, point, camera, Vector4());
                  })
        .Function("RectangleContainsScreenPoint",
                  [](RGUIRectTransform& rect, Vector2 point, const host::Camera* camera, Vector4 offset) {
                      return Utility::RectangleContainsScreenPoint(&rect, point, camera, offset);
                  })
        .Function<&ScreenPointToLocalPoint>("ScreenPointToLocalPointInRectangle")
        .Function("ScreenPointToLocalPointInRectangle",
                  [](host::Transform& transform, Vector2 point, const host::Camera* camera, lua::Value placeholder) {
                      // This form accepts a plain host transform and looks up the node on its game
                      // object. When there is none, a null rect is passed on, not an error raised
                      // here.
                      const RGUINode* node = RGUINodeTree::GetNodeInGo(transform.GetGameObject());
                      return ScreenPointToLocalPoint(node ? node->rectTransform : nullptr, point, camera, placeholder);
                  })
        .Function<&Utility::ScreenPointToRay>("ScreenPointToRay")
        .Function("WorldToScreenPoint", [](const host::Camera* camera, Vector3 point) {
            // Without a camera the point is taken to be in screen space already and only loses its
            // z: (3, 4, 5) gives (3, 4).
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

// The rect transform: its layout, pose, moves and hierarchy.
namespace {

using R = RGUIRectTransform;
using T = host::Transform;
using Binding = lua::Class<R, RGUICom>;
using host::Space;

/// A member of the host transform, as a function of the rect transform.
template <auto Member, class... Args>
auto Host(R& self, Args... args) {
    // Args has to be spelled out where a member with parameters is bound, as in
    // Host<&T::SetParent, T*, bool>, because the binding needs the address of one concrete
    // function. The call goes straight to the host transform and passes by the rect's and the
    // node's own methods, so use it only where those need not take part.
    return (self.node->transform->*Member)(args...);
}

/// A setter as scripts use it, which gives way to a layout.
template <auto Set, class V>
void Undriven(R& self, V value) {
    (self.*Set)(value, false);
}

template <auto Get>
std::vector<Vector3> Corners(R& self) {
    // The getter fills a list made here. It is a new one per call, so a script may keep or change
    // the result without touching an earlier one.
    std::vector<Vector3> corners(4);
    (self.*Get)(corners);
    return corners;
}

/// A script that moves a node reaches its rect, its node's links, its transform and the flags of the children.
void ListReadAhead(const R& rect, lua::ReadAhead& ahead) {
    // The rect is listed whole, but only one cache line of the node and selected bytes of the
    // transforms. Members that scripts come to use often may lie outside these ranges.
    ahead.Add({&rect, sizeof rect});
    ahead.Add({rect.node, kCacheLineSize});
    // A rect may have no node, or a node no transform; then the listing ends here.
    if (const T* transform = rect.node ? rect.node->transform : nullptr) {
        ahead.Add(transform->GetPoseBytes());
        const T* first = transform->GetFirstChild();
        if (first) ahead.Add(first->GetMarkBytes());
        // An only child is both first and last, and is listed once. With no children both pointers
        // are null and so equal, which is why last needs no null check of its own. Keep the
        // comparison if this is rearranged.
        if (const T* last = transform->GetLastChild(); last != first) ahead.Add(last->GetMarkBytes());
    }
}

void BindLayout(Binding& rect) {
    rect.ReadsAhead<&ListReadAhead>();
    // The first six setters go through Undriven, which passes false as the second argument.
    // Assigning sizeDelta thus equals calling SetSizeDelta with the flag left out. The setters
    // from anchoredPosition3D on take no such flag and are bound directly, and the last two
    // properties are read-only.
    rect.Property<&R::GetAnchorMin, &Undriven<&R::SetAnchorMin, Vector2>>("anchorMin")
        .Property<&R::GetAnchorMax, &Undriven<&R::SetAnchorMax, Vector2>>("anchorMax")
        .Property<&R::GetSizeDelta, &Undriven<&R::SetSizeDelta, Vector2>>("sizeDelta")
        .Property<&R::GetAnchoredPosition, &Undriven<&R::SetAnchoredPosition, Vector2>>("anchoredPosition")
        .Property<&R::GetLocalPosition, &Undriven<&R::SetLocalPosition, Vector3>>("localPosition")
        .Property<&R::GetPosition, &Undriven<&R::SetPosition, Vector3>>("position")
        .Property<&R::GetAnchoredPosition3D, &R::SetAnchoredPosition3D>("anchoredPosition3D")
        .Property<&R::GetPivot, &R::SetPivot>("pivot")
        .Property<&R::GetOffsetMin, &R::SetOffsetMin>("offsetMin")
        .Property<&R::GetOffsetMax, &R::SetOffsetMax>("offsetMax")
        .Property<&R::GetRect>("rect")
        .Property<&R::GetParentRectTransform>("parentRectTransform");

    // The methods expose the flag that the properties fix at false. A script that must write a
    // value even though a layout drives it passes true as the last argument.
    rect.Method<&R::SetAnchorMin>("SetAnchorMin").Defaults(false);
    rect.Method<&R::SetAnchorMax>("SetAnchorMax").Defaults(false);
    rect.Method<&R::SetSizeDelta>("SetSizeDelta").Defaults(false);
    rect.Method<&R::SetAnchoredPosition>("SetAnchoredPosition").Defaults(false);
    // Takes loose numbers, unlike the localPosition property, so the script need not build a
    // vector. The flag comes fourth, after z.
    rect.Method("SetLocalPosition",
                [](R& self, float x, float y, float z, bool ignoreDriven) {
                    self.SetLocalPosition({x, y, z}, ignoreDriven);
                })
        .Defaults(false);
    rect.Method("SetPosition",
                [](R& self, float x, float y, float z, bool ignoreDriven) {
                    self.SetPosition({x, y, z}, ignoreDriven);
                })
        .Defaults(false);
    rect.Method("SetAnchoredPosition3D", [](R& self, float x, float y, float z) {
        self.SetAnchoredPosition3D({x, y, z});
    });

    // Many of these repeat a property above as a method. Both names are bound to the same C++
    // member, so a change of behaviour belongs in that member and not in one of the bindings.
    rect.Method<&R::SetPivot>("SetPivot")
        .Method<&R::SetOffsetMin>("SetOffsetMin")
        .Method<&R::SetOffsetMax>("SetOffsetMax")
        .Method<&R::SetInsetAndSizeFromParentEdge>("SetInsetAndSizeFromParentEdge")
        .Method<&R::SetSizeWithCurrentAnchors>("SetSizeWithCurrentAnchors")
        .Method<&R::SetLocalPositionAndRotation>("SetLocalPositionAndRotation")
        .Method<&R::SetPositionAndRotation>("SetPositionAndRotation")
        .Method<&R::GetAnchoredPosition>("GetAnchoredPosition")
        .Method<&R::GetAnchoredPosition3D>("GetAnchoredPosition3D")
        .Method<&R::GetSizeDelta>("GetSizeDelta")
        .Method<&R::GetOffsetMin>("GetOffsetMin")
        .Method<&R::GetOffsetMax>("GetOffsetMax")
        .Method<&R::GetRect>("GetRect")
        .Method<&R::GetParentSize>("GetParentSize")
        .Method<&Corners<&R::GetLocalCorners>>("GetLocalCorners")
        .Method<&Corners<&R::GetWorldCorners>>("GetWorldCorners")
        .Method<&R::GetWorldCenterX>("GetWorldCenterX")
        .Method<&R::GetWorldCenterY>("GetWorldCenterY");
}

// Scale and rotation are written straight to the host transform. Position is missing from this
// list on purpose of routing: BindLayout binds it to the rect's own setters, which take the layout
// flag. The last three properties have no setter and are read-only.
void BindPose(Binding& rect) {
    rect.Property<&Host<&T::GetLocalScale>, &Host<&T::SetLocalScale, Vector3>>("localScale")
        .Property<&Host<&T::GetEulerAngles>, &Host<&T::SetEulerAngles, Vector3>>("eulerAngles")
        .Property<&Host<&T::GetLocalEulerAngles>, &Host<&T::SetLocalEulerAngles, Vector3>>("localEulerAngles")
        .Property<&Host<&T::GetRotation>, &Host<&T::SetRotation, Quaternion>>("rotation")
        .Property<&Host<&T::GetLocalRotation>, &Host<&T::SetLocalRotation, Quaternion>>("localRotation")
        .Property<&Host<&T::GetRight>, &Host<&T::SetRight, Vector3>>("right")
        .Property<&Host<&T::GetUp>, &Host<&T::SetUp, Vector3>>("up")
        .Property<&Host<&T::GetForward>, &Host<&T::SetForward, Vector3>>("forward")
        .Property<&Host<&T::GetLossyScale>>("lossyScale")
        .Property<&Host<&T::GetLocalToWorldMatrix>>("localToWorldMatrix")
        .Property<&Host<&T::GetWorldToLocalMatrix>>("worldToLocalMatrix");

    // Returns two values to the script. The position is asked of the rect and the rotation of the
    // host transform, matching where the single properties read them.
    rect.Method("GetLocalPositionAndRotation",
                [](R& self) { return std::pair(self.GetLocalPosition(), self.GetTransform()->GetLocalRotation()); });
    rect.Method("GetPositionAndRotation",
                [](R& self) { return std::pair(self.GetPosition(), self.GetTransform()->GetRotation()); });
    rect.Method<&Host<&T::TransformPoint, Vector3>>("TransformPoint");
    // A second form under the same name, told apart by its arguments: three numbers instead of one
    // vector.
    rect.Method("TransformPoint", [](R& self, float x, float y, float z) {
        return self.GetTransform()->TransformPoint({x, y, z});
    });
    rect.Method<&Host<&T::InverseTransformPoint, Vector3>>("InverseTransformPoint");
    rect.Method("InverseTransformPoint", [](R& self, float x, float y, float z) {
        return self.GetTransform()->InverseTransformPoint({x, y, z});
    });
}

/// Along the axes of another transform.
void TranslateAlong(R& self, Vector3 offset, const T& axes) {
    // The offset is first turned from the other transform's axes into world space, so Translate
    // must be told World, or self's own rotation would be applied on top. If the right of axes
    // points along world up, an offset of (2, 0, 0) moves self by (0, 2, 0).
    self.GetTransform()->Translate(axes.TransformDirection(offset), Space::World);
}

void BindMoves(Binding& rect) {
    rect.Method<&Host<&T::LookAt, Vector3, Vector3>>("LookAt").Defaults(Vector3::Up());
    // The target's position is read once, at the call. The node does not follow a target that
    // moves later; the script has to call again.
    rect.Method("LookAt",
                [](R& self, const T& target, Vector3 up) { self.GetTransform()->LookAt(target.GetPosition(), up); })
        .Defaults(Vector3::Up());

    // The three forms of Rotate take an angle vector, three angles, or an axis with one angle. All
    // of them turn about the node's own axes unless a space is given.
    rect.Method("Rotate", [](R& self, Vector3 angles, Space space) { self.GetTransform()->Rotate(angles, space); })
        .Defaults(Space::Self);
    rect.Method("Rotate",
                [](R& self, float x, float y, float z, Space space) {
                    self.GetTransform()->Rotate({x, y, z}, space);
                })
        .Defaults(Space::Self);
    rect.Method("Rotate", [](R& self, Vector3 axis, float angle,
                             Space space) { self.GetTransform()->Rotate(axis, angle, space); })
        .Defaults(Space::Self);
    // Takes radians while Rotate takes degrees, hence the factor: half of pi arrives as 90. It is
    // the one rotation here that does so.
    rect.Method("RotateAroundLocal",
                [](R& self, Vector3 axis, float radians) { self.GetTransform()->Rotate(axis, radians * kRad2Deg); });

    rect.Method<&Host<&T::Translate, Vector3, Space>>("Translate").Defaults(Space::Self);
    rect.Method("Translate",
                [](R& self, float x, float y, float z, Space space) {
                    self.GetTransform()->Translate({x, y, z}, space);
                })
        .Defaults(Space::Self);
    // With a transform in place of a space, the offset follows that transform's axes. It is
    // required in both of these forms, so a call without it falls to the Self forms above.
    rect.Method<&TranslateAlong>("Translate");
    rect.Method("Translate", [](R& self, float x, float y, float z, const T& axes) {
        TranslateAlong(self, {x, y, z}, axes);
    });
}

std::vector<T*> GetChildren(R& self) {
    std::vector<T*> children;
    // Collects the children in sibling order before the script sees any of them, so a loop that
    // reparents or reorders children still walks the list as it was. Entries are host transforms,
    // not rects, and a childless node gives an empty list.
    for (T* child = self.GetTransform()->GetFirstChild(); child; child = child->GetNextSibling())
        children.push_back(child);
    return children;
}

void BindHierarchy(Binding& rect) {
    // Assigning the property calls the host's SetParent with the parent alone, so whether the
    // world position is kept is left to that function.
    rect.Property(
        "parent", [](R& self) { return self.GetTransform()->GetParent(); },
        [](R& self, T* parent) { self.GetTransform()->SetParent(parent); });
    rect.Property<&Host<&T::GetRoot>>("root").Property<&Host<&T::GetChildCount>>("childCount");

    rect.Method<&Host<&T::SetParent, T*, bool>>("SetParent").Defaults(true);
    // When the new parent is a rect, the change goes from node to node through SetTransformParent,
    // whereas the form above, given a host transform, calls the host directly. Both keep the world
    // position unless the script passes false.
    rect.Method("SetParent",
                [](R& self, R& parent, bool worldPositionStays) {
                    self.node->SetTransformParent(parent.node, worldPositionStays);
                })
        .Defaults(true);
    // Reads such as GetSiblingIndex come from the host transform, but the three calls that reorder
    // go through the node. Keep new reordering calls on that route too.
    rect.Method<&Host<&T::GetChild, int>>("GetChild")
        .Method<&R::GetChildRectTransform>("GetChildRectTransform")
        .Method<&GetChildren>("GetEnumerator")
        .Method<&Host<&T::GetSiblingIndex>>("GetSiblingIndex")
        .Method("SetSiblingIndex", [](R& self, int index) { self.node->SetTransformSiblingIndex(index); })
        .Method("SetAsFirstSibling", [](R& self) { self.node->SetTransformAsFirstSibling(); })
        .Method("SetAsLastSibling", [](R& self) { self.node->SetTransformAsLastSibling(); });
}

}  // namespace

void BindRectTransform(lua::State& state) {
    lua::Enum<R::Axis>(state, "OrvelEngine.RectTransform.Axis");
    lua::Enum<R::Edge>(state, "OrvelEngine.RectTransform.Edge");
    // One binding object is handed by reference to all four helpers, so their members land on the
    // same script class.
    Binding rect(state, ComKinds::LuaClass<R>());
    BindLayout(rect);
    BindPose(rect);
    BindMoves(rect);
    BindHierarchy(rect);
}

}  // namespace skiff
