#include "object/com_kinds.h"

#include <cassert>

#include "assets/sprites/resource_asset_attach.h"
#include "assets/sprites/sprite_attach.h"
#include "assets/sprites/sprite_renderer.h"
#include "host/render/camera.h"
#include "object/name_table.h"
#include "object/node_prefab_list.h"
#include "render/components/camera.h"
#include "render/components/camera_snapshot.h"
#include "render/components/light.h"
#include "render/components/line_renderer.h"
#include "render/components/material_attach.h"
#include "render/components/mesh_attach.h"
#include "render/components/mesh_filter.h"
#include "render/components/mesh_renderer.h"
#include "render/components/reflection_probe.h"
#include "render/components/reflection_probe_attach.h"
#include "render/components/volume.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/canvas_group.h"
#include "ui/canvas/canvas_renderer.h"
#include "ui/canvas/canvas_scaler.h"
#include "ui/canvas/event_trigger.h"
#include "ui/canvas/grey.h"
#include "ui/canvas/mask.h"
#include "ui/canvas/override_order.h"
#include "ui/canvas/raycaster.h"
#include "ui/canvas/rect_mask.h"
#include "ui/canvas/rect_transform.h"
#include "ui/canvas/transform.h"
#include "ui/text/emoji/emoji_text.h"
#include "ui/text/fonts/font_attach.h"
#include "ui/text/text_mesh.h"
#include "ui/text/text_modifiers.h"
#include "ui/widgets/controls/accordion.h"
#include "ui/widgets/controls/accordion_element.h"
#include "ui/widgets/controls/button.h"
#include "ui/widgets/controls/click_feedback.h"
#include "ui/widgets/controls/dropdown_ex.h"
#include "ui/widgets/controls/slider.h"
#include "ui/widgets/controls/toggle.h"
#include "ui/widgets/effects/async_create_policy.h"
#include "ui/widgets/effects/delay_set_disactive.h"
#include "ui/widgets/effects/float_tween.h"
#include "ui/widgets/effects/fps_sampler.h"
#include "ui/widgets/effects/gradient.h"
#include "ui/widgets/effects/rotators.h"
#include "ui/widgets/effects/shadow.h"
#include "ui/widgets/effects/tweener.h"
#include "ui/widgets/effects/ui_block.h"
#include "ui/widgets/images/circle_image.h"
#include "ui/widgets/images/image_attach.h"
#include "ui/widgets/images/raw_image_attach.h"
#include "ui/widgets/input/click_effect.h"
#include "ui/widgets/input/input_field.h"
#include "ui/widgets/input/joystick.h"
#include "ui/widgets/input/limit_char.h"
#include "ui/widgets/input/pass_click.h"
#include "ui/widgets/input/web_input.h"
#include "ui/widgets/layout/circle_layout_group.h"
#include "ui/widgets/layout/content_size_fitter.h"
#include "ui/widgets/layout/direction_layout_group.h"
#include "ui/widgets/layout/flow_layout_group.h"
#include "ui/widgets/layout/grid_layout_group.h"
#include "ui/widgets/layout/layout_element.h"
#include "ui/widgets/layout/radial_layout_group.h"
#include "ui/widgets/screen/adapters.h"
#include "ui/widgets/scroll/cell_view.h"
#include "ui/widgets/scroll/list_page_scroll.h"
#include "ui/widgets/scroll/list_simple_delegate.h"
#include "ui/widgets/scroll/loop_scroll_view.h"
#include "ui/widgets/scroll/page_view.h"
#include "ui/widgets/scroll/recycling_scroller.h"
#include "ui/widgets/scroll/scroll_rect.h"
#include "ui/widgets/scroll/scrollbar.h"

namespace skiff {
namespace {

// One line for each kind, in any order.
// clang-format off
constexpr ComKind kKinds[] = {
    // The tree itself
    Kind<RGUITransform, RGUITransformDataPool>().Wrapping<host::Transform>(),
    Kind<RGUIRectTransform, RGUIRectTransformDataPool>(),
    Kind<RGUINameTable, RGUINameTableComDataPool>(),
    Kind<RGUINodePrefabList>(),

    // Meshes, materials, lights and cameras
    Kind<RGUIMeshFilter, RGUIMeshFilterComDataPool>().Wrapping<host::MeshFilter>(),
    Kind<RGUIMeshRenderer, RGUIMeshRendererComDataPool>().Wrapping<host::MeshRenderer>(),
    Kind<RGUICamera, RGUICameraComDataPool>().Wrapping<host::Camera>(),
    Kind<RGUILight, RGUILightComDataPool>().Wrapping<host::Light>(),
    Kind<RGUILineRenderer, RGUILineRendererComDataPool>(),
    Kind<RGUIMeshAttach, RGUIMeshAttachComDataPool>(),
    Kind<RGUIMaterialAttach, RGUIMaterialAttachComDataPool>(),
    Kind<RGUIVolume, RGUIVolumeComDataPool>().Wrapping<host::Volume>(),
    Kind<RGUIReflectionProbe, RGUIReflectionProbeComDataPool>().Wrapping<host::ReflectionProbe>(),
    Kind<RGUIReflectionProbeAttach, RGUIReflectionProbeAttachComDataPool>(),
    Kind<RGUIUICameraSnapshotK7, RGUIUICameraSnapshotK7ComDataPool>(),

    // Sprites and assets
    Kind<RGUISpriteRenderer, RGUISpriteRendererComDataPool>(),
    Kind<RGUISpriteAttach, RGUISpriteAttachComDataPool>(),
    Kind<RGUIResourceAssetAttach, RGUIResourceAssetAttachComDataPool>(),

    // Canvases, masks and events
    Kind<RGUICanvasRenderer>(),
    Kind<RGUICanvas, RGUICanvasComDataPool>(),
    Kind<RGUICanvasGroup, RGUICanvasGroupComDataPool>(),
    Kind<RGUICanvasScaler, RGUICanvasScalerComDataPool>(),
    Kind<RGUIRectMask2D, RGUIRectMask2DComDataPool>(),
    Kind<RGUIMask, RGUIMaskComDataPool>(),
    Kind<RGUIOverrideOrder, RGUIOverrideOrderComDataPool>(),
    Kind<RGUIGraphicRaycaster>(),
    Kind<RGUIGrey>(),
    Kind<RGUIEventTriggerListener>(),
    Kind<RGUIPassPointerClickEvent>(),
    Kind<RGUIUIMouseClick>(),

    // Dropdowns and accordions
    Kind<RGUIDropdown, RGUIDropDownComDataPool>(),
    Kind<RGUIDropdownEx, RGUIDropDownExComDataPool>(),
    Kind<RGUIDropdownItem>(),
    Kind<RGUIAccordion, RGUIAccordionComDataPool>(),
    Kind<RGUIAccordionElement, RGUIAccordionElementComDataPool>(),

    // Small behaviours
    Kind<RGUIDelaySetDisactive, RGUIDelaySetDisactiveComDataPool>(),
    Kind<RGUIAsyncCreatePolicy, RGUIAsyncCreatePolicyDataPool>(),
    Kind<RGUIFPSSampler, RGUIFPSSamplerComDataPool>(),
    Kind<RGUIFloatTween, RGUIFloatTweenComDataPool>(),

    // Mesh effects, entrances and blockers
    Kind<RGUIShadow, RGUIShadowComDataPool>(),
    Kind<RGUIOutline, RGUIOutlineComDataPool>(),
    Kind<RGUIUIGradient, RGUIUIGradientComDataPool>(),
    Kind<RGUIUIFlippable, RGUIUIFlippableComDataPool>(),
    Kind<RGUITweener, RGUITweenerComDataPool>(),
    Kind<RGUIRotateThis, RGUIRotateThisComDataPool>(),
    Kind<RGUISelfRotate, RGUISelfRotateComDataPool>(),
    Kind<RGUIRotateFloatTween>(),
    Kind<RGUIUIBlock, RGUIUIBlockComDataPool>(),

    // Texts
    Kind<RGUIText, RGUITextComDataPool>(),
    Kind<RGUIEmojiText, RGUIEmojiTextComDataPool>(),
    Kind<RGUITextMesh, RGUITextMeshComDataPool>(),
    Kind<RGUIFontAttach, RGUIFontAttachComDataPool>(),
    Kind<RGUITextExpand, RGUITextExpandComDataPool>(),
    Kind<RGUITextSpacing, RGUITextSpacingComDataPool>(),
    Kind<RGUILetterSpacing, RGUILetterSpacingComDataPool>(),
    Kind<RGUIVerticalText, RGUIVerticalTextComDataPool>(),

    // Images, layouts and base controls
    Kind<RGUIImage, RGUIImageComDataPool>(),
    Kind<RGUIRawImage, RGUIRawImageComDataPool>(),
    Kind<RGUICircleImage, RGUICircleImageComDataPool>(),
    Kind<RGUICircleRawImage, RGUICircleRawImageComDataPool>(),
    Kind<RGUIImageAttach, RGUIImageAttachComDataPool>(),
    Kind<RGUIRawImageAttach, RGUIRawImageAttachComDataPool>(),
    Kind<RGUILayoutElement, RGUILayoutElementComDataPool>(),
    Kind<RGUIDirectionLayoutGroup, RGUIDirectionLayoutGroupComDataPool>(),
    Kind<RGUIGridLayoutGroup, RGUIGridLayoutGroupComDataPool>(),
    Kind<RGUIFlowLayoutGroup2, RGUIFlowLayoutGroup2ComDataPool>(),
    Kind<RGUICircleLayoutGroup, RGUICircleLayoutGroupComDataPool>(),
    Kind<RGUIRadialLayoutGroup, RGUIRadialLayoutGroupComDataPool>(),
    Kind<RGUIContentSizeFitter, RGUIContentSizeFitterComDataPool>(),
    Kind<RGUIButton, RGUIButtonComDataPool>(),
    Kind<RGUIToggle, RGUIToggleComDataPool>(),
    Kind<RGUIToggleGroup, RGUIToggleGroupComDataPool>(),
    Kind<RGUIButtonClickScale, RGUIButtonClickScaleComDataPool>(),
    Kind<RGUIButtonClickSound, RGUIButtonClickSoundComDataPool>(),
    Kind<RGUIClickSound, RGUIClickSoundComDataPool>(),

    // Lists and scrollers
    Kind<RGUIScrollRect, RGUIScrollRectComDataPool>(),
    Kind<RGUIScrollbar, RGUIScrollbarComDataPool>(),
    Kind<RGUIRecyclingScroller, RGUIRecyclingScrollerComDataPool>(),
    Kind<RGUIListViewSimpleDelegate, RGUIListViewSimpleDelegateComDataPool>(),
    Kind<RGUIListViewCell>(),
    Kind<RGUIPageView, RGUIPageViewComDataPool>(),
    Kind<RGUIPageViewSimpleDelegate, RGUIPageViewSimpleDelegateComDataPool>(),
    Kind<RGUIListViewPageScroll, RGUIListViewPageScrollComDataPool>(),
    Kind<RGUILoopScrollView, RGUILoopScrollViewComDataPool>(),

    // Controls, tweens and mesh effects
    Kind<RGUISafeAreaAdpater>(),
    Kind<RGUIResolutionAdapter, RGUIResolutionAdapterComDataPool>(),
    Kind<RGUIResolutionImageAdapter, RGUIResolutionImageAdapterComDataPool>(),
    Kind<RGUISlider, RGUISliderComDataPool>(),
    Kind<RGUIInputField, RGUIInputFieldComDataPool>(),
    Kind<RGUITextInputLimitChar, RGUITextInputLimitCharComDataPool>(),
    Kind<RGUIWXInputField>(),
    Kind<RGUIWebGLInput>(),
    Kind<RGUIWebGLInputMobile>(),
    Kind<RGUIUIJoystick, RGUIUIJoystickComDataPool>(),
};
// clang-format on

using KindTable = std::array<ComKind, kComTypeCount + 1>;

KindTable& GetTable() {
    static KindTable table = [] {
        KindTable byKind;
        for (const ComKind& row : kKinds) {
            assert(!byKind[ToUnderlying(row.kind)].construct && "two rows of one kind: is a kComType inherited?");
            byKind[ToUnderlying(row.kind)] = row;
        }
        return byKind;
    }();
    return table;
}

}  // namespace

const ComKind* ComKinds::Find(ComType kind) {
    const ComKind& row = GetTable()[ToUnderlying(std::min(kind, ComType::Max))];
    return row.construct ? &row : nullptr;
}

void ComKinds::Replace(const ComKind& row) {
    GetTable()[ToUnderlying(row.kind)] = row;
}

}  // namespace skiff
