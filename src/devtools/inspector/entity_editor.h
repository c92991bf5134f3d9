#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "devtools/inspector/debug_window.h"
#include "host/base/enum_names.h"
#include "object/com_type.h"
#include "object/entity.h"

namespace skiff {

class RGUIEntity;
class RGUINode;
struct ComKind;

/// The entity editor's panels, one row each, in the order they are drawn. Adding a panel is its row here and its draw
/// function in the file of `panels/` that holds its group; a kind whose panel is its switch and its fields has
/// `.Panel<&Class::item>()` on its row in `object/com_kinds.cpp` instead, and is drawn after these. A row is one of:
/// - `PANEL(name, key, draw)`: a panel of its own, whose open state is saved under the key;
/// - `SHARED(draw)`: one that opens on the flag of the panel before it;
/// - `ENABLED_ONLY(kind, key)`: a panel of the component's switch only, headed by the kind's name.
// clang-format off
#define SKIFF_ENTITY_PANELS(PANEL, SHARED, ENABLED_ONLY) \
    PANEL(Transform, "TransformRGUI", TransformGUI) \
    PANEL(RectTransform, "RectTransformRGUI", RectTransformGUI) \
    PANEL(Canvas, "CanvasRGUI", CanvasGUI) \
    PANEL(MeshFilter, "MeshFilterGUI", MeshFilterGUI) \
    PANEL(Renderer, "RendererGUI", RendererGUI) \
    PANEL(RBatchDraw, "RBatchDraw", RBatchDrawGUI) \
    PANEL(CanvasRenderer, "CanvasRendererGUI", CanvasRendererGUI) \
    PANEL(Image, "ImageGUI", ImageGUI) \
    PANEL(CircleImage, "CircleImage", CircleImageGUI) \
    PANEL(RawImage, "RawImageGUI", RawImageGUI) \
    PANEL(CircleRawImage, "CircleRawImage", CircleRawImageGUI) \
    PANEL(Text, "TextGUI", TextGUI) \
    PANEL(RectMask2D, "RectMask2DGUI", RectMask2DGUI) \
    PANEL(Mask, "Mask2DGUI", MaskGUI) \
    PANEL(GridLayoutGroup, "GridLayoutGroupGUI", GridLayoutGroupGUI) \
    SHARED(DirectionLayoutGroupGUI) \
    PANEL(LayoutElement, "LayoutElementGUI", LayoutElementGUI) \
    PANEL(Shadow, "ShadowGUI", ShadowGUI) \
    PANEL(Outline, "OutlineGUI", OutlineGUI) \
    PANEL(ScrollRect, "ScrollRectGUI", ScrollRectGUI) \
    ENABLED_ONLY(GraphicRaycaster, "GraphicRaycasterGUI") \
    PANEL(Button, "ButtonGUI", ButtonGUI) \
    PANEL(ToggleGroup, "ToggleGroupGUI", ToggleGroupGUI) \
    PANEL(Toggle, "ToggleGUI", ToggleGUI) \
    PANEL(Slider, "SliderGUI", SliderGUI) \
    PANEL(CanvasScaler, "CanvasScalerGUI", CanvasScalerGUI) \
    PANEL(CanvasGroup, "CanvasGroupGUI", CanvasGroupGUI) \
    PANEL(NameTable, "NameTableGUI", UINameTableGUI) \
    PANEL(ImageAttach, "ImageAttachGUI", ImageAttachGUI) \
    PANEL(RawImageAttach, "RawImageAttachGUI", RawImageAttachGUI) \
    PANEL(FontAttach, "FontAttachGUI", FontAttachGUI) \
    PANEL(InputField, "InputFieldGUI", InputFieldGUI) \
    ENABLED_ONLY(UIBlock, "UIBlockGUI") \
    PANEL(UIGradient, "UIGradientGUI", UIGradientGUI) \
    PANEL(RecyclingScroller, "RecyclingScrollerGUI", RecyclingScrollerGUI) \
    PANEL(ListViewSimpleDelegate, "ListViewSimpleDelegateGUI", ListViewSimpleDelegateGUI) \
    PANEL(ListViewCell, "ListViewCellsGUI", ListViewCellGUI) \
    PANEL(ButtonClickScale, "buttonClickScaleGUI", ButtonClickScaleGUI) \
    PANEL(TextExpand, "TextExpandGUI", TextExpandGUI) \
    PANEL(TextSpacing, "TextSpacingGUI", TextSpacingGUI) \
    PANEL(ButtonClickSound, "ButtonClickSoundGUI", ButtonClickSoundGUI) \
    PANEL(ListViewPageScroll, "ListViewPageScrollGUI", ListViewPageScrollGUI) \
    PANEL(PageView, "PageViewGUI", PageViewGUI) \
    PANEL(PageViewSimpleDelegate, "PageViewSimpleDelegateGUI", PageViewSimpleDelegateGUI) \
    PANEL(OverrideOrder, "OverrideOrderGUI", OverrideOrderGUI) \
    PANEL(UIGrey, "UIGreyGUI", UIGreyGUI) \
    ENABLED_ONLY(EventTriggerListener, "EventTriggerListenerGUIGUI") \
    PANEL(FloatTween, "FloatTweenGUI", FloatTweenGUI) \
    ENABLED_ONLY(RotateFloatTween, "RotateFloatTweenGUI") \
    PANEL(DelaySetDisactive, "DelaySetDisactiveGUI", DelaySetDisactiveGUI) \
    ENABLED_ONLY(UITweener, "TweenerGUI") \
    PANEL(EmojiText, "EmojiTextGUI", EmojiTextGUI) \
    PANEL(SelfRotate, "SelfRotate", SelfRotateGUI) \
    PANEL(UIFlippable, "UIFlippable", UIFlippableGUI) \
    PANEL(VerticalText, "VerticalText", VerticalTextGUI) \
    ENABLED_ONLY(NodePrefabList, "NodePrefabList") \
    PANEL(SkeletonGraphic, "SkeletonGraphic", SkeletonGraphicGUI) \
    PANEL(SkeletonGhostRenderer, "SkeletonGhostRenderer", SkeletonGhostRendererGUI) \
    PANEL(UIFollowDistance, "UIFollowDistance", UIFollowDistanceGUI) \
    PANEL(LoopScrollView, "loopScrollViewIsFoldoutGUI", LoopScrollViewGUI) \
    PANEL(LetterSpacing, "LetterSpacing", LetterSpacingGUI) \
    PANEL(UIFollowTarget, "UIFollowTarget", UIFollowTargetGUI) \
    PANEL(UIAttachName, "UIAttachName", UIAttachNameGUI) \
    PANEL(UIAttachTransform, "UIAttachTransform", UIAttachTransformGUI) \
    PANEL(UIJoystick, "UIJoystick", UIJoystickGUI) \
    ENABLED_ONLY(ClickManager, "ClickManager") \
    PANEL(TextInputLimitChar, "TextInputLimitChar", TextInputLimitCharGUI) \
    PANEL(CameraShake, "CameraShake", CameraShaderGUI) \
    PANEL(UICameraSnapshotK7, "UICameraSnapshotK7", UICameraSnapshotK7GUI) \
    PANEL(ReflectionProbeAttach, "ReflectionProbeAttach", ReflectionProbeAttachGUI) \
    PANEL(ContentSizeFitter, "ContentSizeFitterGUI", ContentSizeFitterIsFoldoutGUI) \
    ENABLED_ONLY(SafeAreaAdpater, "SafeAreaAdpater") \
    PANEL(Accordion, "accordionFoldout", AccordionGUI) \
    PANEL(AccordionElement, "accordionElementFoldout", AccordionElementGUI) \
    ENABLED_ONLY(PassPointerClickEvent, "PassPointerClickEvent") \
    PANEL(FlowLayoutGroup2, "FlowLayoutGroup2", FlowLayoutGroup2GUI) \
    PANEL(RadialLayoutGroup, "RadialLayoutGroup", RadialLayoutGroupGUI) \
    PANEL(DropDown, "DropDown", DropdownGUI) \
    PANEL(CameraFollow, "CameraFollow", CameraFollowGUI) \
    PANEL(DropDownEx, "DropDownEx", DropdownExGUI) \
    PANEL(Scrollbar, "Scrollbar", DropdownScrollbar) \
    PANEL(PreserveAnimatorOnDisable, "PreserveAnimatorOnDisable", PreserveAnimatorOnDisableGUI) \
    PANEL(GameObjectAttach, "GameObjectAttach", GameObjectAttachGUI) \
    PANEL(MeshAttach, "MeshAttach", MeshAttachGUI) \
    PANEL(ResolutionAdapter, "ResolutionAdapter", ResolutionAdapterGUI) \
    PANEL(MaterialAttach, "MaterialAttachGUI", MaterialAttachGUI) \
    PANEL(ActorAnimController, "ActorAnimControllerGUI", ActorAnimControllerGUI) \
    PANEL(SRPEffect, "SrpEffectGUI", SrpEffectGUI) \
    PANEL(AttachObject, "AttachObject", AttachObjectGUI) \
    PANEL(ActorRender, "ActorRenderGUI", ActorRenderGUI) \
    PANEL(AvatarAttach, "AvatarAttachGUI", AvatarAttachGUI) \
    PANEL(ChangeSkin, "ChangeSkinGUI", ChangeSkinGUI) \
    PANEL(ActorAttachment, "ActorAttachmentGUI", ActorAttachmentGUI) \
    PANEL(EffectControl, "EffectControlGUI", EffectControlGUI) \
    PANEL(UI3DModel, "UI3DModel", UI3DModelGUI) \
    PANEL(SpriteAttach, "SpriteAttach", SpriteAttachGUI) \
    PANEL(MeshParticleRenderer, "MeshParticleRenderer", MeshParticleRendererGUI) \
    PANEL(ResolutionImageAdapter, "ResolutionImageAdapter", ResolutionImageAdapterGUI) \
    ENABLED_ONLY(UIMouseClick, "UIMouseClickIsFoldout") \
    PANEL(FPSSampler, "FPSSamplerIsFoldout", FPSSamplerGUI) \
    PANEL(ShadowProjector, "ShadowProjector", ShadowProjectorGUI) \
    ENABLED_ONLY(AnimatorEventDispatcher, "AnimatorEventDispatcher") \
    PANEL(AnimationAttach, "AnimatorAttach", AniamtionAttachGUI) \
    PANEL(ClickSound, "ClickSound", ClickSoundGUI) \
    PANEL(TimelineAssetAttach, "TimelineAssetAttach", TimelineAssetAttachGUI) \
    PANEL(CGController, "CGController", CGControllerGUI) \
    PANEL(ShapeMeshAttach, "ShapeMeshAttachGUI", ShapeMeshAttachGUI) \
    PANEL(UIEffect, "UIEffect", UIEffectGUI) \
    PANEL(LookAtConstraint, "LookAtConstraint", LookAtConstraintGUI) \
    ENABLED_ONLY(MoveableObject, "moveableObjectFoldoutGUI") \
    PANEL(AvatarOffset, "avatarOffsetFoldoutGUI", AvatarOffsetGUI) \
    ENABLED_ONLY(FightSceneObj, "fightSceneObjFoldoutGUI") \
    PANEL(AsyncCreatePolicy, "asyncCreateFoldoutGUI", AsyncCreatePolicyGUI) \
    PANEL(UIFightSceneFollow, "uiFightSceneFollowFoldoutGUI", UIFightSceneFollowGUI) \
    PANEL(UISceneCameraFollow, "uiSceneCameraFollowFoldoutGUI", UISceneCameraFollowGUI) \
    PANEL(Clickable, "clickableFoldoutGUI", ClickableGUI) \
    ENABLED_ONLY(ClickableObject, "clickableObjectFoldoutGUI") \
    PANEL(CircleLayoutGroup, "circleLayoutGroupFoldoutGUI", CircleLayoutGroupGUI) \
    PANEL(MulParticleRendererCPU, "MulParticleRendererCPU", MulParticleRendererGUI) \
    PANEL(GPUSkinRenderers, "GPUSkinRenderers", GPUSkinRendererGUI) \
    PANEL(GPUSkinPlayer, "GPUSkinPlayer", GPUSkinPlayerGUI) \
    PANEL(MulMeshRendererCPU, "MulMeshRendererCPU", MulMeshRendererCPUGUI) \
    PANEL(ResourceAssetAttach, "ResourceAssetAttach", ResourceAssetAttachGUI) \
    PANEL(SpriteRenderer, "SpriteRenderer", SpriteRendererGUI) \
    PANEL(LineRenderer, "LineRenderer", LineRendererGUI) \
    PANEL(RMeshCollider, "RMeshCollider", RMeshColliderGUI) \
    PANEL(Animator, "Animator", AnimatorGUI) \
    PANEL(BlockPolygon, "BlockRPolygon", BlockPolygonGUI) \
    ENABLED_ONLY(RPolygonCollider2D, "RPolygonCollider2D") \
    ENABLED_ONLY(CGAnimationPlayer, "CGAnimationPlayer") \
    PANEL(Volume, "Volume", VolumeGUI) \
    PANEL(Projector, "Projector", ProjectorGUI) \
    PANEL(TextMesh, "TextMesh", TextMeshGUI)
// clang-format on

#define SKIFF_ENTITY_PANEL_NAME(name, ...) , name
#define SKIFF_ENTITY_PANEL_ONE(...) +1
#define SKIFF_ENTITY_PANEL_NONE(...)

/// The open-state flags of the entity editor: the node section's, then one a panel of the table, in its order.
SKIFF_ENUM(RGUIEntityPanel, int,
           Node SKIFF_ENTITY_PANELS(SKIFF_ENTITY_PANEL_NAME, SKIFF_ENTITY_PANEL_NONE, SKIFF_ENTITY_PANEL_NAME));
inline constexpr int kRGUIEntityPanelCount =
    1 SKIFF_ENTITY_PANELS(SKIFF_ENTITY_PANEL_ONE, SKIFF_ENTITY_PANEL_NONE, SKIFF_ENTITY_PANEL_ONE);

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
    /// One row for an asset's guid string id: the id and the asset's name; nothing for an id below 1.
    static void GuidStrIdGUI(std::string_view name, int guidStrId);
    // The draw function of each panel of the table.
#define SKIFF_ENTITY_PANEL_DRAW(name, key, draw) void draw();
#define SKIFF_ENTITY_SHARED_DRAW(draw) void draw();
    SKIFF_ENTITY_PANELS(SKIFF_ENTITY_PANEL_DRAW, SKIFF_ENTITY_SHARED_DRAW, SKIFF_ENTITY_PANEL_NONE)
#undef SKIFF_ENTITY_PANEL_DRAW
#undef SKIFF_ENTITY_SHARED_DRAW

    RGUIEntity* entity = nullptr;
    RGUIRuntimeDebugWindow::SavedBool& Flag(RGUIEntityPanel panel) {
        return flags[ToUnderlying(panel)];
    }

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
    /// The open state of the panel that a kind's row makes from its fields.
    RGUIRuntimeDebugWindow::SavedBool& KindFlag(const ComKind& row);

private:
    /// The panels that the kinds' rows make from their fields, after the table's.
    void FieldPanelsGUI();

    /// The bits that the UI pass reads and clears, from the parent path change to the layout change.
    static constexpr int32_t kRefreshBits = 0xFC;

    std::vector<RGUIRuntimeDebugWindow::SavedBool> flags;
    /// By kind; made as each kind's panel is first drawn.
    std::vector<std::pair<ComType, RGUIRuntimeDebugWindow::SavedBool>> kindFlags;
    int nodeId = 0;
};

template <class T>
T* RGUIRuntimeEntityEdtior::FindCom(ComType kind) const {
    return dynamic_cast<T*>(entity ? entity->GetCom(kind) : nullptr);
}

}  // namespace skiff
