#include "devtools/inspector/editor_gui_layout.h"
#include "devtools/inspector/entity_editor.h"
#include "object/node.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/canvas_group.h"
#include "ui/canvas/mask.h"
#include "ui/canvas/rect_mask.h"
#include "ui/canvas/rect_transform.h"

// The panels of the node tree's own components, the canvases and the masks.

namespace skiff {
namespace {

using Layout = host::GuiLayout;
using EditorGUILayout = RGUIRuntimeDebugWindow::EditorGUILayout;

host::Transform* TransformOf(const RGUINode* node) {
    host::GameObject* object = node ? node->GetGameObject() : nullptr;
    return object ? object->GetTransform() : nullptr;
}

/// The first row of most panels: the component's switch, handed back.
void EnabledRow(RGUICom& com) {
    com.SetIsEnabled(EditorGUILayout::ToggleLeft("enabled", com.IsEnabled()), true);
}

}  // namespace

void RGUIRuntimeEntityEdtior::TransformGUI() {
    RGUICom* com = entity->GetCom(ComType::Transform);
    if (!com) return;
    if (BeginPanel(RGUIEntityPanel::Transform, "RGUITransform"))
        EditorGUILayout::ObjectField("transform", dynamic_cast<host::Transform*>(com->GetComponent()));
    EditorGUILayout::EndFoldoutHeaderGroup();
}

void RGUIRuntimeEntityEdtior::RectTransformGUI() {
    auto* rect = dynamic_cast<RGUIRectTransform*>(entity->GetCom(ComType::RectTransform));
    if (!rect) return;
    if (BeginPanel(RGUIEntityPanel::RectTransform, "RGUIRectTransform")) {
        rect->SetAnchoredPosition(EditorGUILayout::Vector2Field("anchoredPosition", rect->GetAnchoredPosition()));
        rect->SetSizeDelta(EditorGUILayout::Vector2Field("sizeDelta", rect->GetSizeDelta()));
        rect->SetAnchorMin(EditorGUILayout::Vector2Field("anchorMin", rect->GetAnchorMin()));
        rect->SetAnchorMax(EditorGUILayout::Vector2Field("anchorMax", rect->GetAnchorMax()));
        rect->SetPivot(EditorGUILayout::Vector2Field("pivot", rect->GetPivot()));
        EditorGUILayout::RectField("rect", rect->GetRect());
        // An open panel lays its subtree out anew every pass.
        if (Layout::Button("重新计算LocalPosition", {.height = 30})) rect->UpdatePosAndRectRecursive(false, true);
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

void RGUIRuntimeEntityEdtior::CanvasGUI() {
    auto* canvas = FindCom<RGUICanvas>(ComType::Canvas);
    if (!canvas) return;
    if (BeginPanel(RGUIEntityPanel::Canvas, "RGUICanvas")) {
        EnabledRow(*canvas);
        EditorGUILayout::EnumPopup("renderMode", canvas->GetRenderMode());
        canvas->SetOverrideSorting(EditorGUILayout::Toggle("overrideSorting", canvas->GetOverrideSorting()));
        EditorGUILayout::IntField("sortingOrder", canvas->GetSortingOrder());
        RGUICanvas* root = canvas->GetRootCanvas();
        EditorGUILayout::ObjectField("rootCanvas", TransformOf(root ? root->node : nullptr));
        EditorGUILayout::ToggleLeft("isRootCanvas", canvas->IsRootCanvas());
        EditorGUILayout::ToggleLeft("forceRenderOff", canvas->GetForceRenderOff());
        EditorGUILayout::FloatField("scaleFactor", canvas->GetScaleFactor());
        canvas->SetUseTextOrderOptimize(
            EditorGUILayout::Toggle("useTextOrderOptimize", canvas->GetUseTextOrderOptimize()));
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

void RGUIRuntimeEntityEdtior::RectMask2DGUI() {
    auto* mask = FindCom<RGUIRectMask2D>(ComType::RectMask2D);
    if (!mask) return;
    if (BeginPanel(RGUIEntityPanel::RectMask2D, "RectMask2D")) EnabledRow(*mask);
    EditorGUILayout::EndFoldoutHeaderGroup();
}

void RGUIRuntimeEntityEdtior::MaskGUI() {
    auto* mask = FindCom<RGUIMask>(ComType::Mask);
    if (!mask) return;
    if (BeginPanel(RGUIEntityPanel::Mask, "Mask")) {
        EnabledRow(*mask);
        EditorGUILayout::ToggleLeft("showMaskGraphic", mask->showMaskGraphic);
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

void RGUIRuntimeEntityEdtior::CanvasGroupGUI() {
    auto* group = FindCom<RGUICanvasGroup>(ComType::CanvasGroup);
    if (!group) return;
    if (BeginPanel(RGUIEntityPanel::CanvasGroup, "CanvasGroup")) {
        EditorGUILayout::ToggleLeft("enabled", group->IsEnabled());
        group->SetAlpha(EditorGUILayout::FloatField("alpha", group->GetAlpha()));
        EditorGUILayout::ToggleLeft("interactable", group->interactable);
        EditorGUILayout::ToggleLeft("blocksRaycasts", group->blocksRaycasts);
        EditorGUILayout::ToggleLeft("ignoreParentGroups", group->ignoreParentGroups);
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

}  // namespace skiff
