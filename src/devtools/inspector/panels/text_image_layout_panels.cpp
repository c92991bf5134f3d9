#include "assets/sprites/sprite.h"
#include "devtools/inspector/editor_gui_layout.h"
#include "devtools/inspector/entity_editor.h"
#include "render/objects/texture.h"
#include "ui/text/text.h"
#include "ui/widgets/controls/button.h"
#include "ui/widgets/images/image.h"
#include "ui/widgets/layout/direction_layout_group.h"
#include "ui/widgets/layout/grid_layout_group.h"
#include "ui/widgets/layout/layout_element.h"

// The panels of texts, images, layouts and lists.

namespace skiff {
namespace {

using EditorGUILayout = RGUIRuntimeDebugWindow::EditorGUILayout;

Vector4 PaddingRow(const RectOffset& padding) {
    return EditorGUILayout::Vector4Field("padding",
                                         Vector4(static_cast<float>(padding.left), static_cast<float>(padding.right),
                                                 static_cast<float>(padding.top), static_cast<float>(padding.bottom)));
}

/// The rows that every drawn UI component shares, after its own first ones; the override pair is handed back.
void OverrideCanvasRows(RGUIGraphic& graphic, const RGUIGraphic::InspectorInfo& info) {
    EditorGUILayout::FloatField("canvasRendererAlpha", info.canvasRendererAlpha);
    const bool use = EditorGUILayout::ToggleLeft("useOverrideCanvas", info.useOverrideCanvas);
    const int order = EditorGUILayout::IntField("overrideCanvasOrder", info.overrideCanvasOrder);
    graphic.SetUseOverrideCanvas(use, order);
}

}  // namespace

void RGUIRuntimeEntityEdtior::ImageGUI() {
    auto* image = FindCom<RGUIImage>(ComType::Image);
    if (!image) return;
    if (BeginPanel(RGUIEntityPanel::Image, "Image")) {
        EditorGUILayout::ToggleLeft("enabled", image->IsEnabled());
        RGUIImage::InspectorInfo info;
        image->GetInspectorInfo(info);
        EditorGUILayout::ToggleLeft("maskable", info.maskable);
        EditorGUILayout::ToggleLeft("maskStencilable", info.maskStencilable);
        EditorGUILayout::ToggleLeft("raycastTarget", info.raycastTarget);
        image->SetColor(EditorGUILayout::ColorField("Color", info.color));
        if (!info.sprite) EditorGUILayout::ObjectField("sprite", nullptr);
        EditorGUILayout::EnumPopup("type", info.type);
        if (info.type == RGUIImage::Type::Filled) {
            EditorGUILayout::FloatField("fillAmount", info.fillAmount);
            EditorGUILayout::EnumPopup("fillMethod", info.fillMethod);
        }
        if (IsNodeGone()) return EditorGUILayout::EndFoldoutHeaderGroup();
        OverrideCanvasRows(*image, info);
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

void RGUIRuntimeEntityEdtior::TextGUI() {
    auto* text = FindCom<RGUIText>(ComType::Text);
    if (!text) return;
    if (BeginPanel(RGUIEntityPanel::Text, "Text")) {
        EditorGUILayout::ToggleLeft("enabled", text->IsEnabled());
        RGUIText::InspectorInfo info;
        text->GetInspectorInfo(info);
        EditorGUILayout::ToggleLeft("maskable", info.maskable);
        EditorGUILayout::ToggleLeft("maskStencilable", info.maskStencilable);
        EditorGUILayout::ToggleLeft("raycastTarget", info.raycastTarget);
        EditorGUILayout::ToggleLeft("bestFit", info.settings.bestFit);
        text->SetLineSpacing(EditorGUILayout::FloatField("lineSpacing", info.settings.lineSpacing));
        // A listener of the text may release the node.
        text->SetText(EditorGUILayout::TextArea(info.text));
        if (IsNodeGone()) return EditorGUILayout::EndFoldoutHeaderGroup();
        text->SetColor(EditorGUILayout::ColorField("Color", info.color));
        EditorGUILayout::ObjectField("Font", info.settings.font.Get());
        text->SetFontSize(EditorGUILayout::IntField("FontSize", info.settings.fontSize));
        EditorGUILayout::EnumPopup("Alignment", info.settings.anchor);
        OverrideCanvasRows(*text, info);
        text->SetEnableSdf(EditorGUILayout::ToggleLeft("enableSdf", info.enableSdf), true);
        EditorGUILayout::ToggleLeft("useSdfText", text->GetUseSdfText());
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

void RGUIRuntimeEntityEdtior::GridLayoutGroupGUI() {
    auto* grid = FindCom<RGUIGridLayoutGroup>(ComType::GridLayoutGroup);
    if (!grid) return;
    if (BeginPanel(RGUIEntityPanel::GridLayoutGroup, "GridLayoutGroup")) {
        EditorGUILayout::ToggleLeft("enabled", grid->IsEnabled());
        RGUIGridLayoutGroup::InspectorInfo info;
        grid->GetInspectorInfo(info);
        PaddingRow(info.padding);
        EditorGUILayout::Vector2Field("cellSize", info.settings.cellSize);
        EditorGUILayout::Vector2Field("spacing", info.settings.spacing);
        EditorGUILayout::EnumPopup("startCorner", info.settings.startCorner);
        EditorGUILayout::EnumPopup("startAxis", info.settings.startAxis);
        EditorGUILayout::EnumPopup("childAlignment", info.settings.childAlignment);
        EditorGUILayout::EnumPopup("constraint", info.settings.constraint);
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

void RGUIRuntimeEntityEdtior::DirectionLayoutGroupGUI() {
    auto* group = FindCom<RGUIDirectionLayoutGroup>(ComType::DirectionLayoutGroup);
    if (!group) return;
    // It has no flag of its own: the grid panel's opens it too.
    if (BeginPanel(RGUIEntityPanel::GridLayoutGroup, "DirectionLayoutGroup")) {
        EditorGUILayout::ToggleLeft("enabled", group->IsEnabled());
        RGUIDirectionLayoutGroup::InspectorInfo info;
        group->GetInspectorInfo(info);
        const DirectionLayoutGroupItem& s = info.settings;
        EditorGUILayout::ToggleLeft("vertical", s.isVertical);
        PaddingRow(info.padding);
        EditorGUILayout::FloatField("spacing", s.spacing);
        EditorGUILayout::EnumPopup("childAlignment", s.childAlignment);
        EditorGUILayout::ToggleLeft("reverseArrangement", s.reverseArrangement);
        EditorGUILayout::ToggleLeft("childControlWidth", s.childControl[0]);
        EditorGUILayout::ToggleLeft("childControlHeight", s.childControl[1]);
        EditorGUILayout::ToggleLeft("childScaleWidth", s.childScale[0]);
        EditorGUILayout::ToggleLeft("childScaleHeight", s.childScale[1]);
        EditorGUILayout::ToggleLeft("childForceExpandWidth", s.childForceExpand[0]);
        EditorGUILayout::ToggleLeft("childForceExpandHeight", s.childForceExpand[1]);
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

void RGUIRuntimeEntityEdtior::LayoutElementGUI() {
    auto* element = FindCom<RGUILayoutElement>(ComType::LayoutElement);
    if (!element) return;
    if (BeginPanel(RGUIEntityPanel::LayoutElement, "LayoutElement")) {
        EditorGUILayout::ToggleLeft("enabled", element->IsEnabled());
        EditorGUILayout::Toggle("ignoreLayout", element->IsIgnoreLayout());
        EditorGUILayout::FloatField("minWidth", element->GetMinWidth());
        EditorGUILayout::FloatField("minHeight", element->GetMinHeight());
        EditorGUILayout::FloatField("preferredWidth", element->GetPreferredWidth());
        EditorGUILayout::FloatField("preferredHeight", element->GetPreferredHeight());
        EditorGUILayout::FloatField("flexibleWidth", element->GetFlexibleWidth());
        EditorGUILayout::FloatField("flexibleHeight", element->GetFlexibleHeight());
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

void RGUIRuntimeEntityEdtior::ButtonGUI() {
    auto* button = FindCom<RGUIButton>(ComType::Button);
    if (!button) return;
    if (BeginPanel(RGUIEntityPanel::Button, "Button")) {
        EditorGUILayout::ToggleLeft("enabled", button->IsEnabled());
        EditorGUILayout::ToggleLeft("interactable", button->IsInteractable());
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

}  // namespace skiff
