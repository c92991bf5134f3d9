#pragma once

#include <string_view>
#include <vector>

#include "devtools/inspector/debug_window.h"
#include "host/base/enum_names.h"
#include "object/com_type.h"
#include "object/entity.h"

namespace skiff {

class RGUIEntity;
class RGUINode;

/// The panels of the entity editor, in the order in which they are drawn. The grid-layout flag also opens the
/// direction-layout panel, which has none of its own.
SKIFF_ENUM(RGUIEntityPanel, int, Node, Transform, RectTransform, Canvas, Image, Text, RectMask2D, Mask, GridLayoutGroup,
           LayoutElement, Button, Slider, CanvasGroup, InputField, GraphicRaycaster, UIBlock, EventTriggerListener,
           RotateFloatTween, UITweener, NodePrefabList, ClickManager, SafeAreaAdpater, PassPointerClickEvent,
           UIMouseClick, AnimatorEventDispatcher, MoveableObject, FightSceneObj, ClickableObject, RPolygonCollider2D,
           CGAnimationPlayer);
inline constexpr int kRGUIEntityPanelCount = 30;

/// Draws one engine entity inside the object inspector: its ids, its node, then one collapsible panel per kind of
/// component that the node carries, in a fixed order. Open states live in memory, apply to every entity shown and
/// survive a change of selection. Written-back rows hand the widget's result to the component on every pass.
class RGUIRuntimeEntityEdtior {
public:
    RGUIRuntimeEntityEdtior();

    /// Stores the entity, and opens the rows of the entity section, which has no header.
    void Init(RGUIEntity* value);
    void OnInspectorGUI();
    void EntityGUI();
    void NodeGUI();
    // One a component kind, in the order drawn. Those of the node, the canvas and the masks:
    void TransformGUI();
    void RectTransformGUI();
    void CanvasGUI();
    void RectMask2DGUI();
    void MaskGUI();
    void CanvasGroupGUI();
    // Of texts, images, layouts and lists:
    void ImageGUI();
    void TextGUI();
    void GridLayoutGroupGUI();
    void DirectionLayoutGroupGUI();
    void LayoutElementGUI();
    void ButtonGUI();
    // Of controls and input:
    void SliderGUI();
    void InputFieldGUI();

    RGUIEntity* entity = nullptr;
    RGUIRuntimeDebugWindow::SavedBool& Flag(RGUIEntityPanel panel) { return flags[ToUnderlying(panel)]; }

    /// The component of a kind on the entity's node, when it is of class `T`.
    template <class T>
    T* FindCom(ComType kind) const;
    /// A panel of a kind that shows its switch only.
    void EnabledOnlyGUI(RGUIEntityPanel panel, ComType kind, std::string_view header);
    /// The header of a panel on its flag; gives whether it is open.
    bool BeginPanel(RGUIEntityPanel panel, std::string_view header);
    /// A written-back row may release the node, which ends this entity's pass.
    bool IsNodeGone() const;

private:
    /// The bits that the UI pass reads and clears, from the parent path change to the layout change.
    static constexpr int32_t kRefreshBits = 0xFC;

    std::vector<RGUIRuntimeDebugWindow::SavedBool> flags;
    int nodeId = 0;
};

template <class T>
T* RGUIRuntimeEntityEdtior::FindCom(ComType kind) const {
    return dynamic_cast<T*>(entity ? entity->GetCom(kind) : nullptr);
}

}  // namespace skiff
