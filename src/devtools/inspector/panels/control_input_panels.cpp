/*
 * Draws the inspector's foldout panels for UI controls, text input, visual effects and screen
 * adapters, one method per kind of component. On a drawing pass a method finds its component, has
 * it fill a local InspectorInfo and shows that snapshot row by row. Among the fields drawn
 * directly here, an edit reaches the component only where the field's result goes into a setter:
 * the slider's value, the input field's text and the gradient's switch. The slider and input field
 * panels open and close their foldout by hand, while the others pass a row callback to Panel.
 */
#include "devtools/inspector/editor_gui_layout.h"
#include "devtools/inspector/entity_editor.h"
#include "devtools/inspector/panels/panel_rows.h"
#include "object/node.h"
#include "ui/canvas/canvas_scaler.h"
#include "ui/text/text_graphic.h"
#include "ui/widgets/controls/slider.h"
#include "ui/widgets/effects/rotators.h"
#include "ui/widgets/effects/shadow.h"
#include "ui/widgets/effects/ui_gradient.h"
#include "ui/widgets/images/raw_image.h"
#include "ui/widgets/images/raw_image_attach.h"
#include "ui/widgets/input/input_field.h"
#include "ui/widgets/input/joystick.h"
#include "ui/widgets/layout/radial_layout_group.h"
#include "ui/widgets/screen/adapters.h"
#include "ui/widgets/scroll/page_view.h"

// The panels of controls and text input.

namespace skiff {
namespace {

using namespace inspector_rows;

/// The shadow and the outline: the colour and offset of their copies.
void TintedCopiesRows(const RGUITintedCopies& copies) {
    // The parameter is the base that both effects share, so one function serves the Shadow and the
    // Outline panel. It is a const reference: these rows can read the effect, but cannot call a
    // setter that changes it.
    EnabledRow(copies);
    RGUITintedCopies::InspectorInfo info;
    copies.GetInspectorInfo(info);
    // The results of both fields are dropped. A colour picked or an offset typed here does not
    // reach the effect, and the next pass shows the effect's own values again.
    EditorGUILayout::ColorField("effectColor", info.color);
    EditorGUILayout::Vector2Field("effectDistance", info.effectDistance);
}

}  // namespace

// Draws nothing when the entity has no slider. Otherwise the value row is the one row that writes:
// its setter runs on each pass while the panel is open, edited or not, so an untouched field hands
// back the value read at the start of the same pass. A closed panel neither reads nor writes the
// slider.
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
        // The limits and the whole-number switch are for display, as their results are dropped.
        // Nothing is clamped on this side either: with a range of 0 to 1, a typed 5 goes to
        // SetValue as 5, and the slider itself applies its limits.
        EditorGUILayout::FloatField("minValue", info.minValue);
        EditorGUILayout::FloatField("maxValue", info.maxValue);
        EditorGUILayout::ToggleLeft("wholeNumbers", info.wholeNumbers);
        // The slider corrects a value out of its range or between whole numbers at once, and says so.
        slider->SetValue(EditorGUILayout::FloatField("value", info.value), true);
    }
    // Stands outside the if because the header group has to be closed for a folded panel too;
    // moving it inside would leave the group open whenever the panel is shut.
    EditorGUILayout::EndFoldoutHeaderGroup();
}

// Shows the input field and writes its text back on each pass while the panel is open. The order
// matters: the snapshot is taken first, then the text is set, and only then is the node checked,
// because setting the text is the step after which the node may no longer exist.
void RGUIRuntimeEntityEdtior::InputFieldGUI() {
    auto* input = FindCom<RGUIInputField>(ComType::InputField);
    if (!input) return;
    if (BeginPanel(RGUIEntityPanel::InputField, "InputField")) {
        EditorGUILayout::ToggleLeft("enabled", input->IsEnabled());
        RGUIInputField::InspectorInfo info;
        input->GetInspectorInfo(info);
        EditorGUILayout::ObjectField("textNode", ObjectOf(info.textNode));
        EditorGUILayout::ObjectField("placeholderNode", ObjectOf(info.placeholderNode));
        input->SetText(EditorGUILayout::TextField("text", info.text));
        // With the node gone there is nothing left to show, so the remaining row is skipped. This
        // return also skips the closing call at the end of the method, so it has to close the
        // header group itself.
        if (IsNodeGone()) return EditorGUILayout::EndFoldoutHeaderGroup();
        EditorGUILayout::IntField("characterLimit", info.characterLimit);
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

void RGUIRuntimeEntityEdtior::ShadowGUI() {
    // The same row function serves the outline below; only the component type, the panel id and
    // the title differ.
    Panel<RGUIShadow>(RGUIEntityPanel::Shadow, ComType::Shadow, "Shadow", TintedCopiesRows);
}

void RGUIRuntimeEntityEdtior::OutlineGUI() {
    Panel<RGUIOutline>(RGUIEntityPanel::Outline, ComType::Outline, "Outline", TintedCopiesRows);
}

void RGUIRuntimeEntityEdtior::RawImageAttachGUI() {
    Panel<RGUIRawImageAttach>(RGUIEntityPanel::RawImageAttach, ComType::RawImageAttach, "RawImageAttach",
                              [](RGUIRawImageAttach& attach) {
                                  EnabledRow(attach);
                                  RGUIRawImageAttach::InspectorInfo info;
                                  attach.GetInspectorInfo(info);
                                  // Labels rather than text fields, so the bundle and asset names
                                  // cannot be edited even for the length of a pass.
                                  EditorGUILayout::LabelField("bundleName", info.bundleName);
                                  EditorGUILayout::LabelField("assetName", info.assetName);
                              });
}

void RGUIRuntimeEntityEdtior::UIGradientGUI() {
    Panel<RGUIUIGradient>(RGUIEntityPanel::UIGradient, ComType::UIGradient, "UIGradient", [](RGUIUIGradient& gradient) {
        // The switch is written back on each pass, before the snapshot is taken, so the rows below
        // are read from a gradient that already has its new state. The mode, direction and colour
        // rows only display.
        gradient.SetIsEnabled(EditorGUILayout::ToggleLeft("enabled", gradient.IsEnabled()), true);
        RGUIUIGradient::InspectorInfo info;
        gradient.GetInspectorInfo(info);
        EditorGUILayout::EnumPopup("gradientMode", info.gradientMode);
        EditorGUILayout::EnumPopup("gradientDirection", info.gradientDirection);
        EditorGUILayout::EnumPopup("colorMode", info.colorMode);
        EditorGUILayout::ColorField("vertex1", info.vertex1);
        EditorGUILayout::ColorField("vertex2", info.vertex2);
    });
}

void RGUIRuntimeEntityEdtior::PageViewGUI() {
    Panel<RGUIPageView>(RGUIEntityPanel::PageView, ComType::PageView, "PageView", [](RGUIPageView& view) {
        EnabledRow(view);
        RGUIPageView::InspectorInfo info;
        view.GetInspectorInfo(info);
        // The direction is shown as text instead of a popup: the enum is turned into its
        // underlying number, and the enum's table gives the text for that number. The result is
        // dropped, so typing here changes no direction.
        EditorGUILayout::TextField(
            "PageDirection", GetEnumInfo<RGUIPageView::PageDirectionEnum>().ToText(ToUnderlying(info.pageDirection)));
    });
}

void RGUIRuntimeEntityEdtior::PageViewSimpleDelegateGUI() {
    Panel<RGUIPageViewSimpleDelegate>(RGUIEntityPanel::PageViewSimpleDelegate, ComType::PageViewSimpleDelegate,
                                      "PageViewSimpleDelegate", [](RGUIPageViewSimpleDelegate& list) {
                                          EnabledRow(list);
                                          RGUIPageViewSimpleDelegate::InspectorInfo info;
                                          list.GetInspectorInfo(info);
                                          // Unlike the labels of the RawImageAttach panel these
                                          // are text fields, but they are no more writable, since
                                          // what they return is not used.
                                          EditorGUILayout::TextField("bundleName", info.bundleName);
                                          EditorGUILayout::TextField("assetName", info.assetName);
                                          EditorGUILayout::ObjectField("cellPrefab", info.cellPrefab);
                                      });
}

void RGUIRuntimeEntityEdtior::SelfRotateGUI() {
    Panel<RGUISelfRotate>(RGUIEntityPanel::SelfRotate, ComType::SelfRotate, "SelfRotate", [](RGUISelfRotate& rotate) {
        EnabledRow(rotate);
        RGUISelfRotate::InspectorInfo info;
        rotate.GetInspectorInfo(info);
        // The one speed vector is split into a row for each axis. The rows show the configured
        // speed, not the node's current rotation, and a typed number is not written back.
        EditorGUILayout::FloatField("x", info.speed.x);
        EditorGUILayout::FloatField("y", info.speed.y);
        EditorGUILayout::FloatField("z", info.speed.z);
    });
}

void RGUIRuntimeEntityEdtior::UIFlippableGUI() {
    Panel<RGUIUIFlippable>(RGUIEntityPanel::UIFlippable, ComType::UIFlippable, "UIFlippable",
                           [](RGUIUIFlippable& flippable) {
                               EnabledRow(flippable);
                               RGUIUIFlippable::InspectorInfo info;
                               flippable.GetInspectorInfo(info);
                               EditorGUILayout::ToggleLeft("horizontal", info.horizontal);
                               EditorGUILayout::ToggleLeft("veritical", info.veritical);
                           });
}

void RGUIRuntimeEntityEdtior::UIJoystickGUI() {
    Panel<RGUIUIJoystick>(RGUIEntityPanel::UIJoystick, ComType::UIJoystick, "UIJoystick", [](RGUIUIJoystick& stick) {
        EnabledRow(stick);
        RGUIUIJoystick::InspectorInfo info;
        stick.GetInspectorInfo(info);
        // From here down the rows come from the snapshot taken above and their results are
        // dropped, so the joystick cannot be tuned from this panel.
        EditorGUILayout::FloatField("radius", info.radius);
        EditorGUILayout::EnumPopup("mode", info.mode);
        EditorGUILayout::FloatField("eventInterval", info.eventInterval);
        EditorGUILayout::ToggleLeft("rotateBg", info.isRotateBg);
        EditorGUILayout::ToggleLeft("isAutoFade", info.isAutoFade);
        EditorGUILayout::FloatField("dynamicRange", info.dynamicRange);
        EditorGUILayout::FloatField("dynamicRangeY", info.dynamicRangeY);
        EditorGUILayout::FloatField("leftBorder", info.leftBorder);
        EditorGUILayout::FloatField("downBorder", info.downBorder);
    });
}

void RGUIRuntimeEntityEdtior::RadialLayoutGroupGUI() {
    Panel<RGUIRadialLayoutGroup>(RGUIEntityPanel::RadialLayoutGroup, ComType::RadialLayoutGroup, "RadialLayoutGroup",
                                 [](RGUIRadialLayoutGroup& group) {
                                     EnabledRow(group);
                                     RGUIRadialLayoutGroup::InspectorInfo info;
                                     group.GetInspectorInfo(info);
                                     // The distance and the angles are shown as the group reports
                                     // them, with no conversion or wrapping here. Changing one in
                                     // the panel does not trigger a new layout, because nothing is
                                     // handed back to the group.
                                     EditorGUILayout::FloatField("distance", info.distance);
                                     EditorGUILayout::FloatField("minAngle", info.minAngle);
                                     EditorGUILayout::FloatField("maxAngle", info.maxAngle);
                                     EditorGUILayout::FloatField("startAngle", info.startAngle);
                                 });
}

void RGUIRuntimeEntityEdtior::ResolutionAdapterGUI() {
    Panel<RGUIResolutionAdapter>(RGUIEntityPanel::ResolutionAdapter, ComType::ResolutionAdapter, "ResolutionAdapter",
                                 [](RGUIResolutionAdapter& adapter) {
                                     EnabledRow(adapter);
                                     RGUIResolutionAdapter::InspectorInfo info;
                                     adapter.GetInspectorInfo(info);
                                     // Without a scaler the panel ends after the enabled row,
                                     // since the two rows below are read from the scaler and not
                                     // from the adapter. The return leaves only this callback, so
                                     // whatever Panel does after its rows still runs.
                                     if (!info.scaler) return;
                                     EditorGUILayout::Vector2Field("referenceResolution",
                                                                   info.scaler->GetReferenceResolution());
                                     EditorGUILayout::FloatField("matchWidthOrHeight", info.scaler->matchWidthOrHeight);
                                 });
}

void RGUIRuntimeEntityEdtior::ResolutionImageAdapterGUI() {
    Panel<RGUIResolutionImageAdapter>(RGUIEntityPanel::ResolutionImageAdapter, ComType::ResolutionImageAdapter,
                                      "ResolutionImageAdapter", [](RGUIResolutionImageAdapter& adapter) {
                                          EnabledRow(adapter);
                                          RGUIResolutionImageAdapter::InspectorInfo info;
                                          adapter.GetInspectorInfo(info);
                                          EditorGUILayout::ToggleLeft("limit_scale", info.limit_scale);
                                          // The row shows the texture of the raw image, not the
                                          // raw image component. When there is no raw image, null
                                          // is passed instead, which avoids the call through a
                                          // null pointer and still keeps the row in the panel.
                                          REngineEditorGUILayout::ObjectField(
                                              "rawimage", info.rawimage ? info.rawimage->GetTexture() : nullptr,
                                              RObjectType::Texture);
                                      });
}

}  // namespace skiff
