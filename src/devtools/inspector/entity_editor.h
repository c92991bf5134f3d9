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

/// The open-state flags of the entity editor: the node section's, then one a panel in the order drawn. The
/// direction-layout panel has none of its own and opens with the grid-layout one.
// clang-format off
SKIFF_ENUM(RGUIEntityPanel, int,
    Node, Transform, RectTransform, Canvas, MeshFilter, Renderer, RBatchDraw, CanvasRenderer, Image,
    CircleImage, RawImage, CircleRawImage, Text, RectMask2D, Mask, GridLayoutGroup, LayoutElement, Shadow,
    Outline, ScrollRect, GraphicRaycaster, Button, ToggleGroup, Toggle, Slider, CanvasScaler, CanvasGroup,
    NameTable, ImageAttach, RawImageAttach, FontAttach, InputField, UIBlock, UIGradient, RecyclingScroller,
    ListViewSimpleDelegate, ListViewCell, ButtonClickScale, TextExpand, TextSpacing, ButtonClickSound,
    ListViewPageScroll, PageView, PageViewSimpleDelegate, OverrideOrder, UIGrey, EventTriggerListener,
    FloatTween, RotateFloatTween, DelaySetDisactive, UITweener, EmojiText, SelfRotate, UIFlippable,
    VerticalText, NodePrefabList, SkeletonGraphic, SkeletonGhostRenderer, UIFollowDistance, LoopScrollView,
    LetterSpacing, UIFollowTarget, UIAttachName, UIAttachTransform, UIJoystick, ClickManager,
    TextInputLimitChar, CameraShake, UICameraSnapshotK7, ReflectionProbeAttach, ContentSizeFitter,
    SafeAreaAdpater, Accordion, AccordionElement, PassPointerClickEvent, FlowLayoutGroup2, RadialLayoutGroup,
    DropDown, CameraFollow, DropDownEx, Scrollbar, PreserveAnimatorOnDisable, GameObjectAttach, MeshAttach,
    ResolutionAdapter, MaterialAttach, ActorAnimController, SRPEffect, AttachObject, ActorRender,
    AvatarAttach, ChangeSkin, ActorAttachment, EffectControl, UI3DModel, SpriteAttach, MeshParticleRenderer,
    ResolutionImageAdapter, UIMouseClick, FPSSampler, ShadowProjector, AnimatorEventDispatcher,
    AnimationAttach, ClickSound, TimelineAssetAttach, CGController, ShapeMeshAttach, UIEffect,
    LookAtConstraint, MoveableObject, AvatarOffset, FightSceneObj, AsyncCreatePolicy, UIFightSceneFollow,
    UISceneCameraFollow, Clickable, ClickableObject, CircleLayoutGroup, MulParticleRendererCPU,
    GPUSkinRenderers, GPUSkinPlayer, MulMeshRendererCPU, ResourceAssetAttach, SpriteRenderer, LineRenderer,
    RMeshCollider, Animator, BlockPolygon, RPolygonCollider2D, CGAnimationPlayer, Volume, Projector, TextMesh);
// clang-format on
inline constexpr int kRGUIEntityPanelCount = 133;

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
    void MeshFilterGUI();
    void RendererGUI();
    void RBatchDrawGUI();
    void CanvasRendererGUI();
    void CanvasScalerGUI();
    void UINameTableGUI();
    void OverrideOrderGUI();
    void UIGreyGUI();
    void MeshAttachGUI();
    void MaterialAttachGUI();
    void SpriteAttachGUI();
    void ResourceAssetAttachGUI();
    void SpriteRendererGUI();
    void LineRendererGUI();
    /// One row for an asset's guid string id: the id and the asset's name; nothing for an id below 1.
    static void GuidStrIdGUI(std::string_view name, int guidStrId);
    // Of texts, images, layouts and lists:
    void ImageGUI();
    void TextGUI();
    void GridLayoutGroupGUI();
    void DirectionLayoutGroupGUI();
    void LayoutElementGUI();
    void ButtonGUI();
    void CircleImageGUI();
    void RawImageGUI();
    void CircleRawImageGUI();
    void ScrollRectGUI();
    void ToggleGroupGUI();
    void ToggleGUI();
    void ImageAttachGUI();
    void FontAttachGUI();
    void RecyclingScrollerGUI();
    void ListViewSimpleDelegateGUI();
    void ListViewCellGUI();
    void ButtonClickScaleGUI();
    void TextExpandGUI();
    void TextSpacingGUI();
    void ButtonClickSoundGUI();
    void ListViewPageScrollGUI();
    void FloatTweenGUI();
    void DelaySetDisactiveGUI();
    void EmojiTextGUI();
    void VerticalTextGUI();
    void LoopScrollViewGUI();
    void LetterSpacingGUI();
    void TextInputLimitCharGUI();
    void ContentSizeFitterIsFoldoutGUI();
    void AccordionGUI();
    void AccordionElementGUI();
    void FlowLayoutGroup2GUI();
    void DropdownGUI();
    void DropdownExGUI();
    void DropdownScrollbar();
    void FPSSamplerGUI();
    void ClickSoundGUI();
    void AsyncCreatePolicyGUI();
    void CircleLayoutGroupGUI();
    void BlockPolygonGUI();
    void TextMeshGUI();
    // Of controls, input and mesh effects:
    void ShadowGUI();
    void OutlineGUI();
    void SliderGUI();
    void RawImageAttachGUI();
    void InputFieldGUI();
    void UIGradientGUI();
    void PageViewGUI();
    void PageViewSimpleDelegateGUI();
    void SelfRotateGUI();
    void UIFlippableGUI();
    void UIJoystickGUI();
    void RadialLayoutGroupGUI();
    void ResolutionAdapterGUI();
    void ResolutionImageAdapterGUI();
    // Of actors and cameras:
    void UIFollowDistanceGUI();
    void UIFollowTargetGUI();
    void UIAttachNameGUI();
    void UIAttachTransformGUI();
    void CameraShaderGUI();
    void UICameraSnapshotK7GUI();
    void ReflectionProbeAttachGUI();
    void CameraFollowGUI();
    void GameObjectAttachGUI();
    void AttachObjectGUI();
    void ActorRenderGUI();
    void ActorAttachmentGUI();
    void ShapeMeshAttachGUI();
    void LookAtConstraintGUI();
    void UIFightSceneFollowGUI();
    void UISceneCameraFollowGUI();
    void ClickableGUI();
    void VolumeGUI();
    void PreserveAnimatorOnDisableGUI();
    void ActorAnimControllerGUI();
    void AvatarAttachGUI();
    void ChangeSkinGUI();
    void UI3DModelGUI();
    void AvatarOffsetGUI();
    // Of animation, effects and physics:
    void SkeletonGraphicGUI();
    void SkeletonGhostRendererGUI();
    void SrpEffectGUI();
    void UIEffectGUI();
    void EffectControlGUI();
    void MeshParticleRendererGUI();
    void ShadowProjectorGUI();
    void AniamtionAttachGUI();
    void TimelineAssetAttachGUI();
    void CGControllerGUI();
    void MulParticleRendererGUI();
    void GPUSkinRendererGUI();
    void GPUSkinPlayerGUI();
    void MulMeshRendererCPUGUI();
    void RMeshColliderGUI();
    void AnimatorGUI();
    void ProjectorGUI();

    RGUIEntity* entity = nullptr;
    RGUIRuntimeDebugWindow::SavedBool& Flag(RGUIEntityPanel panel) { return flags[ToUnderlying(panel)]; }

    /// The component of a kind on the entity's node, when it is of class `T`.
    template <class T>
    T* FindCom(ComType kind) const;
    /// A panel of a kind that shows its switch only.
    void EnabledOnlyGUI(RGUIEntityPanel panel, ComType kind, std::string_view header);
    /// The header of a panel on its flag; gives whether it is open.
    bool BeginPanel(RGUIEntityPanel panel, std::string_view header);
    static void EndPanel();
    /// The pattern of every panel: the component of the kind when it is of class `T`, a header on the panel's flag,
    /// the rows while it is open, and the group's end either way.
    template <class T, class Rows>
    void Panel(RGUIEntityPanel panel, ComType kind, std::string_view header, Rows&& rows) {
        T* com = FindCom<T>(kind);
        if (!com) return;
        if (BeginPanel(panel, header)) rows(*com);
        EndPanel();
    }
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
