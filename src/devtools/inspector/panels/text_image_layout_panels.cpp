/*
 * Draws the inspector's foldout panels for texts, images, layouts, scrolling lists and a range of
 * control and effect components. Each panel method deals with one component type: the component
 * fills a local InspectorInfo, and the rows are drawn from that copy. Some methods call FindCom,
 * BeginPanel and the closing call themselves, while the others hand Panel a captureless lambda
 * that draws the rows. Values go back to the component in the image, text and emoji text panels
 * alone, where a field's returned value is passed to a setter; elsewhere it is dropped, so the row
 * just displays. Because a setter can lead to the node's release, those three panels test
 * IsNodeGone partway through and close early.
 */
#include <fmt/format.h>

#include "assets/sprites/sprite.h"
#include "devtools/inspector/editor_gui_layout.h"
#include "devtools/inspector/entity_editor.h"
#include "devtools/inspector/panels/panel_rows.h"
#include "render/objects/material_object.h"
#include "render/objects/texture_object.h"
#include "ui/canvas/rect_transform.h"
#include "ui/text/emoji/emoji_text.h"
#include "ui/text/fonts/font_attach.h"
#include "ui/text/text_graphic.h"
#include "ui/text/text_mesh.h"
#include "ui/text/text_modifiers.h"
#include "ui/widgets/controls/accordion.h"
#include "ui/widgets/controls/accordion_element.h"
#include "ui/widgets/controls/button.h"
#include "ui/widgets/controls/click_feedback.h"
#include "ui/widgets/controls/dropdown_ex.h"
#include "ui/widgets/controls/toggle.h"
#include "ui/widgets/effects/async_create_policy.h"
#include "ui/widgets/effects/block_polygon.h"
#include "ui/widgets/effects/delay_set_disactive.h"
#include "ui/widgets/effects/float_tween.h"
#include "ui/widgets/effects/fps_sampler.h"
#include "ui/widgets/images/circle_image.h"
#include "ui/widgets/images/image_attach.h"
#include "ui/widgets/images/image_graphic.h"
#include "ui/widgets/input/limit_char.h"
#include "ui/widgets/layout/circle_layout_group.h"
#include "ui/widgets/layout/content_size_fitter.h"
#include "ui/widgets/layout/direction_layout_group.h"
#include "ui/widgets/layout/flow_layout_group.h"
#include "ui/widgets/layout/grid_layout_group.h"
#include "ui/widgets/layout/layout_element.h"
#include "ui/widgets/scroll/cell_view.h"
#include "ui/widgets/scroll/list_page_scroll.h"
#include "ui/widgets/scroll/list_simple_delegate.h"
#include "ui/widgets/scroll/loop_scroll_view.h"
#include "ui/widgets/scroll/recycling_scroller.h"
#include "ui/widgets/scroll/scroll_rect.h"
#include "ui/widgets/scroll/scrollbar.h"
#include "world/animation/animator/animator.h"

// The panels of texts, images, layouts and lists.

namespace skiff {
namespace {

using namespace inspector_rows;

/// The rows that every drawn UI component shares, after its own first ones; the override pair is handed back.
void OverrideCanvasRows(RGUIGraphic& graphic, const RGUIGraphic::InspectorInfo& info) {
    // The alpha is displayed and its returned value dropped, while the two rows after it are
    // editable. Both have to be drawn before the setter runs, because it takes the flag and the
    // order together. The setter runs on every pass that draws these rows, whether or not anything
    // was edited, so callers must know that the graphic still exists.
    EditorGUILayout::FloatField("canvasRendererAlpha", info.canvasRendererAlpha);
    const bool use = EditorGUILayout::ToggleLeft("useOverrideCanvas", info.useOverrideCanvas);
    const int order = EditorGUILayout::IntField("overrideCanvasOrder", info.overrideCanvasOrder);
    graphic.SetUseOverrideCanvas(use, order);
}

/// "{0}/{1}": a texture's name and its instance id, when it is live.
void TextureTextRow(std::string_view label, const RTexture* texture) {
    // The name and the id are read from the texture itself, so the liveness test has to come
    // first. When it fails, nothing is drawn, not even the label, and the panel is one row
    // shorter. A live texture named "atlas" with id 42 gives "atlas/42".
    if (IsAlive(texture))
        EditorGUILayout::TextField(label, fmt::format("{0}/{1}", texture->GetName(), texture->GetInstanceID()));
}

// Asks the graphic for its texture at the moment of drawing instead of taking it from an info
// filled earlier, so setters that ran before this row can show in it. The graphic must still exist
// when this is called.
void MainTextureRow(RGUIGraphic& graphic) {
    TextureTextRow("MainTexture", graphic.GetMainTexture());
}

// Shared by the image and the circle image, whose info is accepted here as an image info.
void FillRows(const RGUIImage::InspectorInfo& info) {
    // The fill values are shown for the Filled type alone; for other types the two rows are left
    // out, so the number of rows in the panel depends on the image's type.
    if (info.type != RGUIImage::Type::Filled) return;
    EditorGUILayout::FloatField("fillAmount", info.fillAmount);
    EditorGUILayout::EnumPopup("fillMethod", info.fillMethod);
}

/// The rows of the toggle and of the accordion element, with the content row between the group and the animator.
void ToggleRows(const RGUIToggle::InspectorInfo& info, const RGUINode* const* content) {
    // None of the returned values are used, so flipping interactable or isOn here does not reach
    // the toggle.
    EditorGUILayout::ToggleLeft("interactable", info.interactable);
    EditorGUILayout::ToggleLeft("isOn", info.isOn);
    // ObjectOf turns a null node into a null object, so a toggle without a graphic or a group
    // still gets its row, just with nothing in it.
    EditorGUILayout::ObjectField("graphicNode", ObjectOf(info.graphicNode));
    EditorGUILayout::ObjectField("groupNode", ObjectOf(info.groupNode));
    // The double pointer tells two cases apart. A null outer pointer means that the component has
    // no content at all, and the row is left out; a non-null outer pointer to a null node means
    // that content is possible but unset, and the row is drawn empty.
    if (content) EditorGUILayout::ObjectField("contentNode", ObjectOf(*content));
    EditorGUILayout::ObjectField("animator", ObjectOf(info.animator));
    EditorGUILayout::TextField("stateName", info.stateName);
    // Naming RGUINode fixes the span type, so a container of nodes can convert to it; template
    // deduction does not look through such a conversion. Three nodes give four rows here: the
    // count 3, then one object row for each node.
    NodeListRows<RGUINode>("activeNodes", info.actives);
    NodeListRows<RGUINode>("deactiveNodes", info.deactives);
}

/// The selected index and the options, whose popup changes nothing.
void DropdownRows(const RGUIDropdown::InspectorInfo& info) {
    // The same index feeds both rows: first as a plain number, then as the popup's current choice.
    // The number stays readable even where the index matches no option text. Infos of both
    // dropdown kinds are passed in here.
    EditorGUILayout::IntField("selected", info.selected);
    EditorGUILayout::Popup(info.selected, info.optionTexts);
}

// A template because the simple list delegate and the loop scroll view each have an InspectorInfo
// of their own. It needs nothing of Info but the three members named below, so renaming one of
// them in either info breaks the build here.
template <class Info>
void CellTemplateRows(const Info& info) {
    EditorGUILayout::LabelField("cellAbName", info.cellAbName);
    EditorGUILayout::LabelField("cellAssetName", info.cellAssetName);
    EditorGUILayout::ObjectField("cellPrefab", info.cellPrefab);
}

}  // namespace

// The panel is written out by hand because it writes to the image and must be able to stop in the
// middle. Its order matters: the rows that need just the info come first, then the node test, then
// the rows that use the image again.
void RGUIRuntimeEntityEdtior::ImageGUI() {
    auto* image = FindCom<RGUIImage>(ComType::Image);
    // Returning here needs no closing call, since BeginPanel has not run yet. From BeginPanel on,
    // every path must reach EndFoldoutHeaderGroup, including the one where the foldout is closed.
    if (!image) return;
    if (BeginPanel(RGUIEntityPanel::Image, "Image")) {
        EditorGUILayout::ToggleLeft("enabled", image->IsEnabled());
        // The info is filled once, before any setter runs, and only when the foldout is open. The
        // rows drawn from it describe the image as it was at the start of this pass.
        RGUIImage::InspectorInfo info;
        image->GetInspectorInfo(info);
        EditorGUILayout::ToggleLeft("maskable", info.maskable);
        REngineEditorGUILayout::ObjectField(info.material, RObjectType::Material);
        EditorGUILayout::ToggleLeft("maskStencilable", info.maskStencilable);
        EditorGUILayout::ToggleLeft("raycastTarget", info.raycastTarget);
        // An editable row: the field is given the current colour, and what it returns is set on
        // the image on each pass while the panel is open.
        image->SetColor(EditorGUILayout::ColorField("Color", info.color));
        SpriteRow(info.sprite);
        EditorGUILayout::EnumPopup("type", info.type);
        FillRows(info);
        // The image pointer was looked up at the top and is not looked up again, so it must not be
        // used once the node is gone. The early exit still closes the foldout group; leaving
        // without that would unbalance the layout calls of whatever is drawn next. Returning the
        // call's result is allowed because both it and this method are void.
        if (IsNodeGone()) return EditorGUILayout::EndFoldoutHeaderGroup();
        // Sets the override pair on the image, so it has to stay behind the node test.
        OverrideCanvasRows(*image, info);
        MainTextureRow(*image);
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

// Edits more than any other panel here: line spacing, text, colour, font size, the override canvas
// pair and the SDF flag all go back to the text. The remaining rows are for display. The setters
// run in the order of the rows, and the node test follows the one that can release the node.
void RGUIRuntimeEntityEdtior::TextGUI() {
    auto* text = FindCom<RGUIText>(ComType::Text);
    if (!text) return;
    if (BeginPanel(RGUIEntityPanel::Text, "Text")) {
        EditorGUILayout::ToggleLeft("enabled", text->IsEnabled());
        RGUIText::InspectorInfo info;
        // Filled before the first setter, so rows further down that read the info show the values
        // from before this pass's edits.
        text->GetInspectorInfo(info);
        EditorGUILayout::ToggleLeft("maskable", info.maskable);
        EditorGUILayout::ToggleLeft("maskStencilable", info.maskStencilable);
        EditorGUILayout::ToggleLeft("raycastTarget", info.raycastTarget);
        EditorGUILayout::ToggleLeft("bestFit", info.settings.bestFit);
        // The returned spacing is set at once, even when it is unchanged. This comes before the
        // text is set, so both changes are made in the same pass.
        text->SetLineSpacing(EditorGUILayout::FloatField("lineSpacing", info.settings.lineSpacing));
        // A listener of the text may release the node.
        text->SetText(EditorGUILayout::TextArea(info.text));
        // Everything below uses the text pointer again, so this test must stay directly after
        // SetText. Moving a setter or a getter of the text between the two would use a component
        // that may already have been released.
        if (IsNodeGone()) return EditorGUILayout::EndFoldoutHeaderGroup();
        text->SetColor(EditorGUILayout::ColorField("Color", info.color));
        EditorGUILayout::ObjectField("Font", info.settings.font.Get());
        // Editable here, whereas the emoji text panel shows the same value as a plain label.
        text->SetFontSize(EditorGUILayout::IntField("FontSize", info.settings.fontSize));
        EditorGUILayout::EnumPopup("Alignment", info.settings.anchor);
        // The info of the text is passed where the graphic's info is expected, which lets texts
        // and images share these rows and the write of the override pair.
        OverrideCanvasRows(*text, info);
        // Setting the flag comes before the two rows below on purpose of order: they ask the text
        // itself, not the info, so they show its state after this call. If they moved up, they
        // would lag one pass behind a change made here.
        text->SetEnableSdf(EditorGUILayout::ToggleLeft("enableSdf", info.enableSdf), true);
        EditorGUILayout::ToggleLeft("useSdfText", text->GetUseSdfText());
        REngineEditorGUILayout::ObjectField("material", text->GetMaterial(), RObjectType::Material);
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

// Display only: no setter is called, so nothing in this body calls for a node test between the
// rows, and a single closing call at the end serves both the open and the closed foldout.
void RGUIRuntimeEntityEdtior::GridLayoutGroupGUI() {
    auto* grid = FindCom<RGUIGridLayoutGroup>(ComType::GridLayoutGroup);
    if (!grid) return;
    if (BeginPanel(RGUIEntityPanel::GridLayoutGroup, "GridLayoutGroup")) {
        EditorGUILayout::ToggleLeft("enabled", grid->IsEnabled());
        RGUIGridLayoutGroup::InspectorInfo info;
        grid->GetInspectorInfo(info);
        // The padding is drawn as one four-part row. Its order is left, right, top, bottom, so a
        // padding of left 10, right 20, top 5 and bottom 0 reads 10, 20, 5, 0.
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

// Covers horizontal and vertical groups with one panel; the vertical row tells which of the two is
// being looked at. No value is written back.
void RGUIRuntimeEntityEdtior::DirectionLayoutGroupGUI() {
    auto* group = FindCom<RGUIDirectionLayoutGroup>(ComType::DirectionLayoutGroup);
    if (!group) return;
    // It has no flag of its own: the grid panel's opens it too.
    if (BeginPanel(RGUIEntityPanel::GridLayoutGroup, "DirectionLayoutGroup")) {
        EditorGUILayout::ToggleLeft("enabled", group->IsEnabled());
        RGUIDirectionLayoutGroup::InspectorInfo info;
        group->GetInspectorInfo(info);
        // A reference into the local info, not a second copy. It holds for the rest of this block
        // because info lives just as long.
        const DirectionLayoutGroupItem& s = info.settings;
        EditorGUILayout::ToggleLeft("vertical", s.isVertical);
        PaddingRow(info.padding);
        EditorGUILayout::FloatField("spacing", s.spacing);
        EditorGUILayout::EnumPopup("childAlignment", s.childAlignment);
        EditorGUILayout::ToggleLeft("reverseArrangement", s.reverseArrangement);
        // In these three pairs index 0 is the width and index 1 is the height. With childControl
        // at true, false the rows read childControlWidth on and childControlHeight off. The labels
        // must keep following the index if the pairs are reordered.
        EditorGUILayout::ToggleLeft("childControlWidth", s.childControl[0]);
        EditorGUILayout::ToggleLeft("childControlHeight", s.childControl[1]);
        EditorGUILayout::ToggleLeft("childScaleWidth", s.childScale[0]);
        EditorGUILayout::ToggleLeft("childScaleHeight", s.childScale[1]);
        EditorGUILayout::ToggleLeft("childForceExpandWidth", s.childForceExpand[0]);
        EditorGUILayout::ToggleLeft("childForceExpandHeight", s.childForceExpand[1]);
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

// Each size is a pair that is split over two rows, x as the width and y as the height. A minSize
// of (100, 40) shows as minWidth 100 and minHeight 40. The values are shown as the element reports
// them, with no check or special wording for sizes that are unset.
void RGUIRuntimeEntityEdtior::LayoutElementGUI() {
    auto* element = FindCom<RGUILayoutElement>(ComType::LayoutElement);
    if (!element) return;
    if (BeginPanel(RGUIEntityPanel::LayoutElement, "LayoutElement")) {
        EditorGUILayout::ToggleLeft("enabled", element->IsEnabled());
        RGUILayoutElement::InspectorInfo info;
        element->GetInspectorInfo(info);
        EditorGUILayout::Toggle("ignoreLayout", info.ignoreLayout);
        EditorGUILayout::FloatField("minWidth", info.minSize.x);
        EditorGUILayout::FloatField("minHeight", info.minSize.y);
        EditorGUILayout::FloatField("preferredWidth", info.preferredSize.x);
        EditorGUILayout::FloatField("preferredHeight", info.preferredSize.y);
        EditorGUILayout::FloatField("flexibleWidth", info.flexibleSize.x);
        EditorGUILayout::FloatField("flexibleHeight", info.flexibleSize.y);
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

// Two rows, both for display: switching interactable here does not change the button, because the
// returned value is dropped.
void RGUIRuntimeEntityEdtior::ButtonGUI() {
    auto* button = FindCom<RGUIButton>(ComType::Button);
    if (!button) return;
    if (BeginPanel(RGUIEntityPanel::Button, "Button")) {
        EditorGUILayout::ToggleLeft("enabled", button->IsEnabled());
        RGUIButton::InspectorInfo info;
        button->GetInspectorInfo(info);
        EditorGUILayout::ToggleLeft("interactable", info.interactable);
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

}  // namespace skiff

namespace skiff {

// Shows much the same rows as the image panel, but edits nothing. The lambda captures nothing, so
// it has no access to the editor's own methods such as IsNodeGone; a setter added here that could
// release the node would need the hand-written form that ImageGUI uses.
void RGUIRuntimeEntityEdtior::CircleImageGUI() {
    Panel<RGUICircleImage>(RGUIEntityPanel::CircleImage, ComType::CircleImage, "CircleImage",
                           [](RGUICircleImage& image) {
                               EnabledRow(image);
                               RGUICircleImage::InspectorInfo info;
                               image.GetInspectorInfo(info);
                               EditorGUILayout::ToggleLeft("maskable", info.maskable);
                               REngineEditorGUILayout::ObjectField(info.material, RObjectType::Material);
                               EditorGUILayout::ToggleLeft("maskStencilable", info.maskStencilable);
                               EditorGUILayout::ToggleLeft("raycastTarget", info.raycastTarget);
                               // The returned colour is dropped, unlike in the image panel, so
                               // picking another one leaves the circle image as it is.
                               EditorGUILayout::ColorField("Color", info.color);
                               SpriteRow(info.sprite);
                               EditorGUILayout::EnumPopup("type", info.type);
                               EditorGUILayout::IntField("segmentCount", info.segmentCount);
                               EditorGUILayout::IntField("fillPercent", info.fillPercent);
                               // Draws nothing unless the type is Filled. The fillPercent row
                               // above is separate from this and is shown for every type.
                               FillRows(info);
                               MainTextureRow(image);
                           });
}

// The texture is reached in two ways: the first two rows take it from the info, while the last
// asks the graphic for its main texture. Either text row is missing when its texture is not live,
// so the number of rows can vary.
void RGUIRuntimeEntityEdtior::RawImageGUI() {
    Panel<RGUIRawImage>(RGUIEntityPanel::RawImage, ComType::RawImage, "RawImage", [](RGUIRawImage& image) {
        EnabledRow(image);
        RGUIRawImage::InspectorInfo info;
        image.GetInspectorInfo(info);
        REngineEditorGUILayout::ObjectField(info.texture, RObjectType::Texture);
        TextureTextRow("MainTexture", info.texture);
        EditorGUILayout::ColorField("Color", info.color);
        REngineEditorGUILayout::ObjectField(info.material, RObjectType::Material);
        // The override pair is drawn directly instead of through OverrideCanvasRows, because that
        // helper would also write the pair back. Here both values are for reading.
        EditorGUILayout::ToggleLeft("useOverrideCanvas", info.useOverrideCanvas);
        EditorGUILayout::IntField("overrideCanvasOrder", info.overrideCanvasOrder);
        EditorGUILayout::ToggleLeft("raycastTarget", info.raycastTarget);
        MainTextureRow(image);
    });
}

// A smaller set than the raw image panel: it has no text row for the texture, no override pair and
// no raycast row, but adds the two values that belong to the circle shape.
void RGUIRuntimeEntityEdtior::CircleRawImageGUI() {
    Panel<RGUICircleRawImage>(RGUIEntityPanel::CircleRawImage, ComType::CircleRawImage, "CircleRawImage",
                              [](RGUICircleRawImage& image) {
                                  EnabledRow(image);
                                  RGUICircleRawImage::InspectorInfo info;
                                  image.GetInspectorInfo(info);
                                  REngineEditorGUILayout::ObjectField(info.texture, RObjectType::Texture);
                                  EditorGUILayout::ColorField("Color", info.color);
                                  REngineEditorGUILayout::ObjectField(info.material, RObjectType::Material);
                                  EditorGUILayout::IntField("segmentCount", info.segmentCount);
                                  EditorGUILayout::IntField("fillPercent", info.fillPercent);
                              });
}

void RGUIRuntimeEntityEdtior::ScrollRectGUI() {
    Panel<RGUIScrollRect>(RGUIEntityPanel::ScrollRect, ComType::ScrollRect, "ScrollRect", [](RGUIScrollRect& scroll) {
        EnabledRow(scroll);
        RGUIScrollRect::InspectorInfo info;
        scroll.GetInspectorInfo(info);
        // The content is a component, not a node, so it has to be tested before its node is read.
        // The null branch takes the node's pointer type, which selects the overload for nodes. A
        // missing content, a null node or a node without a scene object all end as a null
        // transform, and the row is drawn in each case.
        EditorGUILayout::ObjectField("content", TransformOf(info.contentNode ? info.contentNode->node : nullptr));
        EditorGUILayout::ToggleLeft("horizontal", info.horizontal);
        EditorGUILayout::ToggleLeft("vertical", info.vertical);
        EditorGUILayout::EnumPopup("movementType", info.movementType);
        EditorGUILayout::FloatField("elasticity", info.elasticity);
        EditorGUILayout::ToggleLeft("inertia", info.inertia);
        EditorGUILayout::FloatField("decelerationRate", info.decelerationRate);
        EditorGUILayout::FloatField("scrollSensitivity", info.scrollSensitivity);
    });
}

// Shows the group's two flags and not its member toggles. The link is visible from the other side,
// in the groupNode row of each toggle.
void RGUIRuntimeEntityEdtior::ToggleGroupGUI() {
    Panel<RGUIToggleGroup>(RGUIEntityPanel::ToggleGroup, ComType::ToggleGroup, "ToggleGroup",
                           [](RGUIToggleGroup& group) {
                               EnabledRow(group);
                               RGUIToggleGroup::InspectorInfo info;
                               group.GetInspectorInfo(info);
                               EditorGUILayout::ToggleLeft("needDefaultSelectNotify", info.needDefaultSelectNotify);
                               EditorGUILayout::ToggleLeft("allowSwitchOff", info.allowSwitchOff);
                           });
}

void RGUIRuntimeEntityEdtior::ToggleGUI() {
    Panel<RGUIToggle>(RGUIEntityPanel::Toggle, ComType::Toggle, "Toggle", [](RGUIToggle& toggle) {
        EnabledRow(toggle);
        RGUIToggle::InspectorInfo info;
        toggle.GetInspectorInfo(info);
        // A plain toggle has no content node, so null is passed and the contentNode row is left
        // out altogether. The accordion element passes an address instead.
        ToggleRows(info, nullptr);
    });
}

// The names are drawn as labels, so they can be read but offer no input. The panel shows which
// asset is asked for, not the sprite or texture that came of it.
void RGUIRuntimeEntityEdtior::ImageAttachGUI() {
    Panel<RGUIImageAttach>(RGUIEntityPanel::ImageAttach, ComType::ImageAttach, "ImageAttach",
                           [](RGUIImageAttach& attach) {
                               EnabledRow(attach);
                               RGUIImageAttach::InspectorInfo info;
                               attach.GetInspectorInfo(info);
                               EditorGUILayout::LabelField("bundleName", info.bundleName);
                               EditorGUILayout::LabelField("assetName", info.assetName);
                           });
}

// The label says type, while the value comes from the info's fontType.
void RGUIRuntimeEntityEdtior::FontAttachGUI() {
    Panel<RGUIFontAttach>(RGUIEntityPanel::FontAttach, ComType::FontAttach, "FontAttach", [](RGUIFontAttach& attach) {
        EnabledRow(attach);
        RGUIFontAttach::InspectorInfo info;
        attach.GetInspectorInfo(info);
        EditorGUILayout::EnumPopup("type", info.fontType);
    });
}

// The longest panel here, and all of it for display. One GetInspectorInfo call supplies every row
// below the first, so the settings and the changing values, such as isValueChanging and
// calcSnapTime, belong to the same moment and can be compared with each other.
void RGUIRuntimeEntityEdtior::RecyclingScrollerGUI() {
    Panel<RGUIRecyclingScroller>(RGUIEntityPanel::RecyclingScroller, ComType::RecyclingScroller, "RecyclingScroller",
                                 [](RGUIRecyclingScroller& scroller) {
                                     EnabledRow(scroller);
                                     RGUIRecyclingScroller::InspectorInfo s;
                                     scroller.GetInspectorInfo(s);
                                     EditorGUILayout::EnumPopup("scrollDirection", s.scrollDirection);
                                     EditorGUILayout::FloatField("spacing", s.spacing);
                                     PaddingRow(s.padding);
                                     EditorGUILayout::ToggleLeft("loop", s.loop);
                                     EditorGUILayout::EnumPopup("scrollbarVisibility", s.scrollbarVisibility);
                                     EditorGUILayout::ToggleLeft("snapping", s.snapping);
                                     EditorGUILayout::FloatField("snapVelocityThreshold", s.snapVelocityThreshold);
                                     EditorGUILayout::FloatField("snapWatchOffset", s.snapWatchOffset);
                                     EditorGUILayout::FloatField("snapJumpToOffset", s.snapJumpToOffset);
                                     EditorGUILayout::FloatField("snapCellCenterOffset", s.snapCellCenterOffset);
                                     EditorGUILayout::ToggleLeft("snapUseCellSpacing", s.snapUseCellSpacing);
                                     EditorGUILayout::EnumPopup("snapTweenType", s.snapTweenType);
                                     EditorGUILayout::FloatField("snapTweenTime", s.snapTweenTime);
                                     EditorGUILayout::FloatField("pivot", s.pivot);
                                     EditorGUILayout::EnumPopup("textAnchor", s.textAnchor);
                                     EditorGUILayout::ToggleLeft("snapJumpToCenter", s.snapJumpToCenter);
                                     EditorGUILayout::ToggleLeft("isNeedCallSnap", s.isNeedCallSnap);
                                     EditorGUILayout::ToggleLeft("isValueChanging", s.isValueChanging);
                                     EditorGUILayout::FloatField("calcSnapTime", s.calcSnapTime);
                                     EditorGUILayout::FloatField("limitCallSanpTime", s.limitCallSanpTime);
                                 });
}

// Below the enabled row this panel consists wholly of the cell template rows, which it shares with
// the loop scroll view. A row added to CellTemplateRows appears in both panels.
void RGUIRuntimeEntityEdtior::ListViewSimpleDelegateGUI() {
    Panel<RGUIListViewSimpleDelegate>(RGUIEntityPanel::ListViewSimpleDelegate, ComType::ListViewSimpleDelegate,
                                      "ListViewSimpleDelegate", [](RGUIListViewSimpleDelegate& list) {
                                          EnabledRow(list);
                                          RGUIListViewSimpleDelegate::InspectorInfo info;
                                          list.GetInspectorInfo(info);
                                          CellTemplateRows(info);
                                      });
}

// Shows the cell's place in two ways, as cellIndex and as dataIndex. They are separate values in
// the info and are displayed side by side without being compared, so a difference between them is
// left for the reader to notice.
void RGUIRuntimeEntityEdtior::ListViewCellGUI() {
    Panel<RGUIListViewCell>(RGUIEntityPanel::ListViewCell, ComType::ListViewCell, "ListViewCell",
                            [](RGUIListViewCell& cell) {
                                EnabledRow(cell);
                                RGUIListViewCell::InspectorInfo info;
                                cell.GetInspectorInfo(info);
                                EditorGUILayout::LabelField("cellIdentifier", info.cellIdentifier);
                                EditorGUILayout::IntField("cellIndex", info.cellIndex);
                                EditorGUILayout::IntField("dataIndex", info.dataIndex);
                                EditorGUILayout::ToggleLeft("active", info.active);
                            });
}

// Both scales are shown as stored. Changing a number in the row does not reach the component,
// since the returned value is not used.
void RGUIRuntimeEntityEdtior::ButtonClickScaleGUI() {
    Panel<RGUIButtonClickScale>(RGUIEntityPanel::ButtonClickScale, ComType::ButtonClickScale, "ButtonClickScale",
                                [](RGUIButtonClickScale& scale) {
                                    EnabledRow(scale);
                                    RGUIButtonClickScale::InspectorInfo info;
                                    scale.GetInspectorInfo(info);
                                    EditorGUILayout::FloatField("clickUpScale", info.clickUpScale);
                                    EditorGUILayout::FloatField("clickDownScale", info.clickDownScale);
                                });
}

// The panel flag and the component type come from separate enums and are spelled differently here,
// TextExpand against UITextExpand. The first stands for the foldout, the second for the lookup, so
// they cannot be swapped. Unlike most panels it has no enabled row.
void RGUIRuntimeEntityEdtior::TextExpandGUI() {
    Panel<RGUITextExpand>(RGUIEntityPanel::TextExpand, ComType::UITextExpand, "TextExpand", [](RGUITextExpand& expand) {
        RGUITextExpand::InspectorInfo info;
        expand.GetInspectorInfo(info);
        EditorGUILayout::FloatField("fitWidth", info.fitWidth);
    });
}

// Follows the text expand panel: the component type carries a UI prefix that the panel flag lacks,
// and there is no enabled row. The row labelled spacing reads the info's textSpacing.
void RGUIRuntimeEntityEdtior::TextSpacingGUI() {
    Panel<RGUITextSpacing>(RGUIEntityPanel::TextSpacing, ComType::UITextSpacing, "TextSpacing",
                           [](RGUITextSpacing& spacing) {
                               RGUITextSpacing::InspectorInfo info;
                               spacing.GetInspectorInfo(info);
                               EditorGUILayout::FloatField("spacing", info.textSpacing);
                               EditorGUILayout::EnumPopup("alignMode", info.alignMode);
                           });
}

// Has a single audioPath, in contrast to the click sound panel, which shows a pair of names. They
// are different component types with a flag each, so a node that has both gets both panels.
void RGUIRuntimeEntityEdtior::ButtonClickSoundGUI() {
    Panel<RGUIButtonClickSound>(RGUIEntityPanel::ButtonClickSound, ComType::ButtonClickSound, "ButtonClickSound",
                                [](RGUIButtonClickSound& sound) {
                                    EnabledRow(sound);
                                    RGUIButtonClickSound::InspectorInfo info;
                                    sound.GetInspectorInfo(info);
                                    EditorGUILayout::TextField("audioPath", info.audioPath);
                                });
}

// The page size is shown as a plain number for reading; no scrolling is started or changed from
// here.
void RGUIRuntimeEntityEdtior::ListViewPageScrollGUI() {
    Panel<RGUIListViewPageScroll>(RGUIEntityPanel::ListViewPageScroll, ComType::ListViewPageScroll,
                                  "ListViewPageScroll", [](RGUIListViewPageScroll& scroll) {
                                      EnabledRow(scroll);
                                      RGUIListViewPageScroll::InspectorInfo info;
                                      scroll.GetInspectorInfo(info);
                                      EditorGUILayout::IntField("PageCellNumber", info.pageCellNumber);
                                  });
}

// Shows the tween's stored values. Drawing the panel neither starts nor moves the tween, as no
// method but the two getters is called on it.
void RGUIRuntimeEntityEdtior::FloatTweenGUI() {
    Panel<RGUIFloatTween>(RGUIEntityPanel::FloatTween, ComType::FloatTween, "FloatTween", [](RGUIFloatTween& tween) {
        EnabledRow(tween);
        RGUIFloatTween::InspectorInfo info;
        tween.GetInspectorInfo(info);
        EditorGUILayout::FloatField("distance", info.distance);
        EditorGUILayout::ToggleLeft("isHor", info.isHor);
        EditorGUILayout::Vector3Field("originalPos", info.originalPos);
    });
}

// delayTime is the value that the component reports through its info. The panel does no counting
// of its own, so whether the number moves between passes is up to the component.
void RGUIRuntimeEntityEdtior::DelaySetDisactiveGUI() {
    Panel<RGUIDelaySetDisactive>(RGUIEntityPanel::DelaySetDisactive, ComType::DelaySetDisactive, "DelaySetDisactive",
                                 [](RGUIDelaySetDisactive& delay) {
                                     EnabledRow(delay);
                                     RGUIDelaySetDisactive::InspectorInfo info;
                                     delay.GetInspectorInfo(info);
                                     EditorGUILayout::FloatField("delayTime", info.delayTime);
                                 });
}

// Written out by hand, like the text panel, because setting the text may end the node. Unlike
// there, the colour, the font size, the line spacing and the override pair are not edited: just
// the text and the SDF flag go back.
void RGUIRuntimeEntityEdtior::EmojiTextGUI() {
    auto* emoji = FindCom<RGUIEmojiText>(ComType::EmojiText);
    if (!emoji) return;
    if (BeginPanel(RGUIEntityPanel::EmojiText, "EmojiText")) {
        EnabledRow(*emoji);
        RGUIText::InspectorInfo info;
        // The qualified call picks the text's version, which fills the info that all texts have.
        // The emoji text has a GetInspectorInfo of its own for its extra values, called further
        // down with its own info type, so both calls are needed to fill the panel.
        emoji->RGUIText::GetInspectorInfo(info);
        EditorGUILayout::ToggleLeft("maskable", info.maskable);
        EditorGUILayout::ToggleLeft("maskStencilable", info.maskStencilable);
        EditorGUILayout::ToggleLeft("raycastTarget", info.raycastTarget);
        EditorGUILayout::ToggleLeft("bestFit", info.settings.bestFit);
        // The emoji text takes an empty text as the empty text and lays it out again every pass.
        emoji->SetText(EditorGUILayout::TextArea(info.text));
        // As in the text panel, this has to stay directly after SetText, since the rest of the
        // body uses the pointer again. It closes the panel with the same call that ends the normal
        // path.
        if (IsNodeGone()) return EndPanel();
        EditorGUILayout::ColorField("Color", info.color);
        EditorGUILayout::ObjectField("Font", info.settings.font.Get());
        // Drawn as a label, so the number has to be turned into a string first; a size of 24 is
        // shown as "24" and cannot be typed over.
        EditorGUILayout::LabelField("FontSize", std::to_string(info.settings.fontSize));
        EditorGUILayout::FloatField("canvasRendererAlpha", info.canvasRendererAlpha);
        // These two rows repeat the labels of OverrideCanvasRows but leave out its setter, so the
        // pair stays as it is.
        EditorGUILayout::ToggleLeft("useOverrideCanvas", info.useOverrideCanvas);
        EditorGUILayout::IntField("overrideCanvasOrder", info.overrideCanvasOrder);
        // The flag is set before the next row asks the emoji text whether it uses SDF, so that row
        // shows the result of this call and not the state from the start of the pass.
        emoji->SetEnableSdf(EditorGUILayout::ToggleLeft("enableSdf", info.enableSdf), true);
        EditorGUILayout::ToggleLeft("useSdfText", emoji->GetUseSdfText());
        // The second info is fetched after the text and the SDF flag were set, so its values can
        // already reflect those edits, while rows that read the first info still show the earlier
        // state.
        RGUIEmojiText::InspectorInfo own;
        emoji->GetInspectorInfo(own);
        EditorGUILayout::FloatField("iconScale", own.iconScale);
        EditorGUILayout::FloatField("bigIconScale", own.bigIconScale);
        EditorGUILayout::FloatField("textOffset", own.textOffset);
        EditorGUILayout::FloatField("textOffsetLine", own.textOffsetLine);
        EditorGUILayout::FloatField("emojiPaddingY", own.emojiPaddingY);
        EditorGUILayout::EnumPopup("Alignment", info.settings.anchor);
        EditorGUILayout::FloatField("workingRowWidth", own.workingRowWidth);
        REngineEditorGUILayout::ObjectField("Material", emoji->GetMaterial(), RObjectType::Material);
    }
    EndPanel();
}

// Draws the vertical text's own settings. Its text, font and colour are not among these rows.
void RGUIRuntimeEntityEdtior::VerticalTextGUI() {
    Panel<RGUIVerticalText>(RGUIEntityPanel::VerticalText, ComType::VerticalText, "VerticalText",
                            [](RGUIVerticalText& text) {
                                EnabledRow(text);
                                RGUIVerticalText::InspectorInfo info;
                                text.GetInspectorInfo(info);
                                EditorGUILayout::FloatField("spacing", info.spacing);
                                EditorGUILayout::EnumPopup("orientation", info.orientation);
                            });
}

// Combines the view's own scrolling values with the shared cell template rows. The template call
// comes last, so the bundle name, the asset name and the prefab end the panel.
void RGUIRuntimeEntityEdtior::LoopScrollViewGUI() {
    Panel<RGUILoopScrollView>(RGUIEntityPanel::LoopScrollView, ComType::LoopScrollView, "LoopScrollView",
                              [](RGUILoopScrollView& view) {
                                  EnabledRow(view);
                                  RGUILoopScrollView::InspectorInfo info;
                                  view.GetInspectorInfo(info);
                                  EditorGUILayout::ToggleLeft("isVertical", info.isVertical);
                                  EditorGUILayout::ToggleLeft("isPage", info.isPage);
                                  EditorGUILayout::FloatField("snapTweenTime", info.snapTweenTime);
                                  EditorGUILayout::FloatField("startSnapSpeed", info.startSnapSpeed);
                                  CellTemplateRows(info);
                              });
}

// A different component from the one in the text spacing panel, although both label their value
// spacing. This one has an enabled row and no alignment mode.
void RGUIRuntimeEntityEdtior::LetterSpacingGUI() {
    Panel<RGUILetterSpacing>(RGUIEntityPanel::LetterSpacing, ComType::LetterSpacing, "LetterSpacing",
                             [](RGUILetterSpacing& spacing) {
                                 EnabledRow(spacing);
                                 RGUILetterSpacing::InspectorInfo info;
                                 spacing.GetInspectorInfo(info);
                                 EditorGUILayout::FloatField("spacing", info.spacing);
                             });
}

// Shows the limit as stored; no text is counted or cut here.
void RGUIRuntimeEntityEdtior::TextInputLimitCharGUI() {
    Panel<RGUITextInputLimitChar>(RGUIEntityPanel::TextInputLimitChar, ComType::TextInputLimitChar,
                                  "TextInputLimitChar", [](RGUITextInputLimitChar& limit) {
                                      EnabledRow(limit);
                                      RGUITextInputLimitChar::InspectorInfo info;
                                      limit.GetInspectorInfo(info);
                                      EditorGUILayout::IntField("maxCharacters", info.maxCharacters);
                                  });
}

// Draws the whole content size fitter panel, in spite of a name that sounds like a question about
// the foldout. It returns nothing, so callers cannot learn the open state from it.
void RGUIRuntimeEntityEdtior::ContentSizeFitterIsFoldoutGUI() {
    Panel<RGUIContentSizeFitter>(RGUIEntityPanel::ContentSizeFitter, ComType::ContentSizeFitter, "ContentSizeFitter",
                                 [](RGUIContentSizeFitter& fitter) {
                                     EnabledRow(fitter);
                                     RGUIContentSizeFitter::InspectorInfo info;
                                     fitter.GetInspectorInfo(info);
                                     EditorGUILayout::EnumPopup("horizontalFit", info.horizontalFit);
                                     EditorGUILayout::EnumPopup("verticalFit", info.verticalFit);
                                 });
}

// These settings belong to the accordion as a whole. The state of its parts is shown by the
// accordion element panel, on the nodes that carry such an element.
void RGUIRuntimeEntityEdtior::AccordionGUI() {
    Panel<RGUIAccordion>(RGUIEntityPanel::Accordion, ComType::Accordion, "Accordion", [](RGUIAccordion& accordion) {
        EnabledRow(accordion);
        RGUIAccordion::InspectorInfo info;
        accordion.GetInspectorInfo(info);
        EditorGUILayout::FloatField("transitionDuration", info.transitionDuration);
        EditorGUILayout::EnumPopup("transitionType", info.transitionType);
    });
}

void RGUIRuntimeEntityEdtior::AccordionElementGUI() {
    Panel<RGUIAccordionElement>(RGUIEntityPanel::AccordionElement, ComType::AccordionElement, "AccordionElement",
                                [](RGUIAccordionElement& element) {
                                    EnabledRow(element);
                                    RGUIAccordionElement::InspectorInfo info;
                                    element.GetInspectorInfo(info);
                                    // The local gives ToggleRows something to take the address of.
                                    // That address is never null, so the contentNode row is drawn
                                    // even when the node is, and it is then empty. Passing the
                                    // node's own value on would lose that difference. The local
                                    // outlives the call, which keeps no hold on it.
                                    const RGUINode* content = info.contentNode;
                                    ToggleRows(info, &content);
                                });
}

// Mixes settings with workingRowWidth, which the emoji text panel also shows under the same label
// from its own info. The two rows read different components and need not agree.
void RGUIRuntimeEntityEdtior::FlowLayoutGroup2GUI() {
    Panel<RGUIFlowLayoutGroup2>(RGUIEntityPanel::FlowLayoutGroup2, ComType::FlowLayoutGroup2, "FlowLayoutGroup2",
                                [](RGUIFlowLayoutGroup2& group) {
                                    EnabledRow(group);
                                    RGUIFlowLayoutGroup2::InspectorInfo info;
                                    group.GetInspectorInfo(info);
                                    EditorGUILayout::Vector2Field("spacing", info.spacing);
                                    EditorGUILayout::EnumPopup("rowAlignment", info.rowAlignment);
                                    EditorGUILayout::EnumPopup("childAlignment", info.childAlignment);
                                    EditorGUILayout::FloatField("workingRowWidth", info.workingRowWidth);
                                    EditorGUILayout::FloatField("minRowWidth", info.minRowWidth);
                                });
}

// The enum names and the title are written DropDown, while the class is RGUIDropdown; a search for
// one spelling misses the other when case counts.
void RGUIRuntimeEntityEdtior::DropdownGUI() {
    Panel<RGUIDropdown>(RGUIEntityPanel::DropDown, ComType::DropDown, "DropDown", [](RGUIDropdown& dropdown) {
        EnabledRow(dropdown);
        RGUIDropdown::InspectorInfo info;
        dropdown.GetInspectorInfo(info);
        DropdownRows(info);
    });
}

void RGUIRuntimeEntityEdtior::DropdownExGUI() {
    Panel<RGUIDropdownEx>(RGUIEntityPanel::DropDownEx, ComType::DropDownEx, "DropDownEx", [](RGUIDropdownEx& dropdown) {
        EnabledRow(dropdown);
        RGUIDropdownEx::InspectorInfo info;
        dropdown.GetInspectorInfo(info);
        // The extended dropdown's info is accepted where the plain one is expected, so the first
        // rows match the plain panel exactly and the additions follow after them.
        DropdownRows(info);
        // Each list starts with its count, and its objects follow without labels. Two active and
        // one inactive object give 2, two rows, then 1, one row. The counts are what shows where
        // the second list begins, so an empty list still leaves its 0.
        ObjectListRows("activeGameObjects", info.activeGameObjects);
        ObjectListRows("inactiveGameObjects", info.inactiveGameObjects);
    });
}

// Draws the panel of any scrollbar component, not just one inside a dropdown: the lookup goes by
// the Scrollbar type and does not ask where the node sits.
void RGUIRuntimeEntityEdtior::DropdownScrollbar() {
    Panel<RGUIScrollbar>(RGUIEntityPanel::Scrollbar, ComType::Scrollbar, "Scrollbar", [](RGUIScrollbar& scrollbar) {
        EnabledRow(scrollbar);
        RGUIScrollbar::InspectorInfo info;
        scrollbar.GetInspectorInfo(info);
        EditorGUILayout::ToggleLeft("interactable", info.interactable);
        EditorGUILayout::EnumPopup("Direction", info.direction);
        EditorGUILayout::ObjectField("handleRect", info.handleRect);
        EditorGUILayout::FloatField("value", info.value);
        EditorGUILayout::FloatField("size", info.size);
        // The step count goes through a float field, hence the cast; 5 steps are shown as the
        // float 5. The label is numOfSteps, while the member is numberOfSteps.
        EditorGUILayout::FloatField("numOfSteps", static_cast<float>(info.numberOfSteps));
    });
}

// Shows the sampler's two settings. No measured frame rate is among the rows, so the panel cannot
// be used to read one.
void RGUIRuntimeEntityEdtior::FPSSamplerGUI() {
    Panel<RGUIFPSSampler>(RGUIEntityPanel::FPSSampler, ComType::FPSSampler, "FPSSampler", [](RGUIFPSSampler& sampler) {
        EnabledRow(sampler);
        RGUIFPSSampler::InspectorInfo info;
        sampler.GetInspectorInfo(info);
        EditorGUILayout::FloatField("samplePeriod", info.samplePeriod);
        EditorGUILayout::FloatField("thresholdDeltaTime", info.thresholdDeltaTime);
    });
}

// The sound is named by two strings, abName and assetName. Both are text fields whose returned
// values are dropped, so typing in them does not choose another sound.
void RGUIRuntimeEntityEdtior::ClickSoundGUI() {
    Panel<RGUIClickSound>(RGUIEntityPanel::ClickSound, ComType::ClickSound, "ClickSound", [](RGUIClickSound& sound) {
        EnabledRow(sound);
        RGUIClickSound::InspectorInfo info;
        sound.GetInspectorInfo(info);
        EditorGUILayout::TextField("abName", info.abName);
        EditorGUILayout::TextField("assetName", info.assetName);
    });
}

// The label apperType matches the spelling of the info's member, so one search finds both.
// fadeInTime is shown whatever the two types above are set to.
void RGUIRuntimeEntityEdtior::AsyncCreatePolicyGUI() {
    Panel<RGUIAsyncCreatePolicy>(RGUIEntityPanel::AsyncCreatePolicy, ComType::AsyncCreatePolicy, "AsyncCreatePolicy",
                                 [](RGUIAsyncCreatePolicy& policy) {
                                     EnabledRow(policy);
                                     RGUIAsyncCreatePolicy::InspectorInfo info;
                                     policy.GetInspectorInfo(info);
                                     EditorGUILayout::EnumPopup("createSpeedType", info.createSpeedType);
                                     EditorGUILayout::EnumPopup("apperType", info.apperType);
                                     EditorGUILayout::FloatField("fadeInTime", info.fadeInTime);
                                 });
}

// All rows are drawn for every mode, also those that may have no bearing on the current one.
// keepRadLenVal likewise appears whether keepRadLen is on or off, so a number in the panel does
// not prove that it is in use.
void RGUIRuntimeEntityEdtior::CircleLayoutGroupGUI() {
    Panel<RGUICircleLayoutGroup>(RGUIEntityPanel::CircleLayoutGroup, ComType::CircleLayoutGroup, "CircleLayoutGroup",
                                 [](RGUICircleLayoutGroup& group) {
                                     EnabledRow(group);
                                     RGUICircleLayoutGroup::InspectorInfo info;
                                     group.GetInspectorInfo(info);
                                     EditorGUILayout::EnumPopup("mode", info.mode);
                                     EditorGUILayout::FloatField("radius", info.radius);
                                     EditorGUILayout::FloatField("initAngle", info.initAngle);
                                     EditorGUILayout::Toggle("keepRadLen", info.keepRadLen);
                                     EditorGUILayout::FloatField("keepRadLenVal", info.keepRadLenVal);
                                     EditorGUILayout::FloatField("sectorAngle", info.sectorAngle);
                                     EditorGUILayout::Toggle("sectorAlignCenter", info.sectorAlignCenter);
                                     EditorGUILayout::Toggle("sectorClockwise", info.sectorClockwise);
                                 });
}

// The polygon is read through the general graphic info, of which just raycastTarget is displayed.
// The names differ by role: BlockPolygon is the panel flag, while the component type and the title
// are UIBlockRPolygon.
void RGUIRuntimeEntityEdtior::BlockPolygonGUI() {
    Panel<RGUIBlockRPolygon>(RGUIEntityPanel::BlockPolygon, ComType::UIBlockRPolygon, "UIBlockRPolygon",
                             [](RGUIBlockRPolygon& polygon) {
                                 EnabledRow(polygon);
                                 RGUIGraphic::InspectorInfo info;
                                 polygon.GetInspectorInfo(info);
                                 EditorGUILayout::ToggleLeft("raycastTarget", info.raycastTarget);
                             });
}

// For display, unlike the text panel: the text goes into a field whose returned value is dropped,
// so the mesh keeps its text. With no setter called here, there is also no node test. The font is
// shown by name, not as an object row.
void RGUIRuntimeEntityEdtior::TextMeshGUI() {
    Panel<RGUITextMesh>(RGUIEntityPanel::TextMesh, ComType::TextMesh, "TextMesh", [](RGUITextMesh& text) {
        EnabledRow(text);
        RGUITextMesh::InspectorInfo info;
        text.GetInspectorInfo(info);
        EditorGUILayout::TextField("text", info.text);
        EditorGUILayout::TextField("fontName", info.fontName);
    });
}

}  // namespace skiff
