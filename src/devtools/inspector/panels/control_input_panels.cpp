#include "devtools/inspector/editor_gui_layout.h"
#include "devtools/inspector/entity_editor.h"
#include "object/node.h"
#include "ui/text/text.h"
#include "ui/widgets/controls/slider.h"
#include "ui/widgets/input/input_field.h"

// The panels of controls and text input.

namespace skiff {
namespace {

using EditorGUILayout = RGUIRuntimeDebugWindow::EditorGUILayout;

host::GameObject* ObjectOf(const RGUINode* node) {
    return node ? node->GetGameObject() : nullptr;
}

}  // namespace

void RGUIRuntimeEntityEdtior::SliderGUI() {
    auto* slider = FindCom<RGUISlider>(ComType::Slider);
    if (!slider) return;
    if (BeginPanel(RGUIEntityPanel::Slider, "Slider")) {
        EditorGUILayout::ToggleLeft("enabled", slider->IsEnabled());
        RGUISlider::InspectorInfo info;
        slider->GetInspectorInfo(info);
        EditorGUILayout::ToggleLeft("interactable", info.interactable);
        EditorGUILayout::EnumPopup("direction", info.direction);
        EditorGUILayout::ObjectField("fillRectNode", ObjectOf(info.fillRectNode));
        EditorGUILayout::ObjectField("handleRectNode", ObjectOf(info.handleRectNode));
        EditorGUILayout::FloatField("minValue", info.minValue);
        EditorGUILayout::FloatField("maxValue", info.maxValue);
        EditorGUILayout::ToggleLeft("wholeNumbers", info.wholeNumbers);
        // The slider corrects a value out of its range or between whole numbers at once, and says so.
        slider->SetValue(EditorGUILayout::FloatField("value", info.value), true);
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

void RGUIRuntimeEntityEdtior::InputFieldGUI() {
    auto* input = FindCom<RGUIInputField>(ComType::InputField);
    if (!input) return;
    if (BeginPanel(RGUIEntityPanel::InputField, "InputField")) {
        EditorGUILayout::ToggleLeft("enabled", input->IsEnabled());
        const RGUIText* text = input->GetTextComponent();
        EditorGUILayout::ObjectField("textNode", ObjectOf(text ? text->node : nullptr));
        input->SetText(EditorGUILayout::TextField("text", input->GetText()));
        if (IsNodeGone()) return EditorGUILayout::EndFoldoutHeaderGroup();
        EditorGUILayout::IntField("characterLimit", input->GetCharacterLimit());
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

}  // namespace skiff
