#include "devtools/inspector/entity_editor.h"

#include "core/system_infos.h"
#include "devtools/inspector/editor_gui_layout.h"
#include "object/com_core.h"
#include "object/entity.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "ui/canvas/rect_transform.h"

namespace skiff {
namespace {

using Layout = host::GuiLayout;
using EditorGUILayout = RGUIRuntimeDebugWindow::EditorGUILayout;

constexpr std::string_view kKeyPrefix = "RGUIEntityEdtior.";

host::Transform* TransformOf(const RGUINode* node) {
    host::GameObject* object = node ? node->GetGameObject() : nullptr;
    return object ? object->GetTransform() : nullptr;
}

/// The node section's flag, which no step draws.
constexpr std::string_view kNodeKeySuffix = "NodeGUI";

using Editor = RGUIRuntimeEntityEdtior;
using P = RGUIEntityPanel;

/// One step of the fixed order: a panel of its own, on its flag and the flag's key suffix, one that shows only the
/// component's switch, or one that opens on the flag of the panel before it.
struct Step {
    void (Editor::*draw)() = nullptr;
    RGUIEntityPanel panel = RGUIEntityPanel::Node;
    /// Empty for a step that shares the flag of another.
    std::string_view keySuffix;
    ComType kind = ComType::Transform;
    std::string_view header;
};

constexpr Step Own(RGUIEntityPanel panel, std::string_view keySuffix, void (Editor::*draw)()) {
    return {draw, panel, keySuffix};
}

constexpr Step Shares(void (Editor::*draw)()) {
    return {draw};
}

constexpr Step EnabledOnly(RGUIEntityPanel panel, std::string_view keySuffix, ComType kind, std::string_view header) {
    return {nullptr, panel, keySuffix, kind, header};
}

/// The panels in the order they are drawn, each with its flag's key; each draws nothing for a kind that the node lacks.
constexpr Step kSteps[] = {
    Own(P::Transform, "TransformRGUI", &Editor::TransformGUI),
    Own(P::RectTransform, "RectTransformRGUI", &Editor::RectTransformGUI),
    Own(P::Canvas, "CanvasRGUI", &Editor::CanvasGUI),
    Own(P::MeshFilter, "MeshFilterGUI", &Editor::MeshFilterGUI),
    Own(P::Renderer, "RendererGUI", &Editor::RendererGUI),
    Own(P::RBatchDraw, "RBatchDraw", &Editor::RBatchDrawGUI),
    Own(P::CanvasRenderer, "CanvasRendererGUI", &Editor::CanvasRendererGUI),
    Own(P::Image, "ImageGUI", &Editor::ImageGUI),
    Own(P::CircleImage, "CircleImage", &Editor::CircleImageGUI),
    Own(P::RawImage, "RawImageGUI", &Editor::RawImageGUI),
    Own(P::CircleRawImage, "CircleRawImage", &Editor::CircleRawImageGUI),
    Own(P::Text, "TextGUI", &Editor::TextGUI),
    Own(P::RectMask2D, "RectMask2DGUI", &Editor::RectMask2DGUI),
    Own(P::Mask, "Mask2DGUI", &Editor::MaskGUI),
    Own(P::GridLayoutGroup, "GridLayoutGroupGUI", &Editor::GridLayoutGroupGUI),
    Shares(&Editor::DirectionLayoutGroupGUI),
    Own(P::LayoutElement, "LayoutElementGUI", &Editor::LayoutElementGUI),
    Own(P::Shadow, "ShadowGUI", &Editor::ShadowGUI),
    Own(P::Outline, "OutlineGUI", &Editor::OutlineGUI),
    Own(P::ScrollRect, "ScrollRectGUI", &Editor::ScrollRectGUI),
    EnabledOnly(P::GraphicRaycaster, "GraphicRaycasterGUI", ComType::GraphicRaycaster, "GraphicRaycaster"),
    Own(P::Button, "ButtonGUI", &Editor::ButtonGUI),
    Own(P::ToggleGroup, "ToggleGroupGUI", &Editor::ToggleGroupGUI),
    Own(P::Toggle, "ToggleGUI", &Editor::ToggleGUI),
    Own(P::Slider, "SliderGUI", &Editor::SliderGUI),
    Own(P::CanvasScaler, "CanvasScalerGUI", &Editor::CanvasScalerGUI),
    Own(P::CanvasGroup, "CanvasGroupGUI", &Editor::CanvasGroupGUI),
    Own(P::NameTable, "NameTableGUI", &Editor::UINameTableGUI),
    Own(P::ImageAttach, "ImageAttachGUI", &Editor::ImageAttachGUI),
    Own(P::RawImageAttach, "RawImageAttachGUI", &Editor::RawImageAttachGUI),
    Own(P::FontAttach, "FontAttachGUI", &Editor::FontAttachGUI),
    Own(P::InputField, "InputFieldGUI", &Editor::InputFieldGUI),
    EnabledOnly(P::UIBlock, "UIBlockGUI", ComType::UIBlock, "UIBlock"),
    Own(P::UIGradient, "UIGradientGUI", &Editor::UIGradientGUI),
    Own(P::RecyclingScroller, "RecyclingScrollerGUI", &Editor::RecyclingScrollerGUI),
    Own(P::ListViewSimpleDelegate, "ListViewSimpleDelegateGUI", &Editor::ListViewSimpleDelegateGUI),
    Own(P::ListViewCell, "ListViewCellsGUI", &Editor::ListViewCellGUI),
    Own(P::ButtonClickScale, "buttonClickScaleGUI", &Editor::ButtonClickScaleGUI),
    Own(P::TextExpand, "TextExpandGUI", &Editor::TextExpandGUI),
    Own(P::TextSpacing, "TextSpacingGUI", &Editor::TextSpacingGUI),
    Own(P::ButtonClickSound, "ButtonClickSoundGUI", &Editor::ButtonClickSoundGUI),
    Own(P::ListViewPageScroll, "ListViewPageScrollGUI", &Editor::ListViewPageScrollGUI),
    Own(P::PageView, "PageViewGUI", &Editor::PageViewGUI),
    Own(P::PageViewSimpleDelegate, "PageViewSimpleDelegateGUI", &Editor::PageViewSimpleDelegateGUI),
    Own(P::OverrideOrder, "OverrideOrderGUI", &Editor::OverrideOrderGUI),
    Own(P::UIGrey, "UIGreyGUI", &Editor::UIGreyGUI),
    EnabledOnly(P::EventTriggerListener, "EventTriggerListenerGUIGUI", ComType::EventTriggerListener,
                "EventTriggerListener"),
    Own(P::FloatTween, "FloatTweenGUI", &Editor::FloatTweenGUI),
    EnabledOnly(P::RotateFloatTween, "RotateFloatTweenGUI", ComType::RotateFloatTween, "RotateFloatTween"),
    Own(P::DelaySetDisactive, "DelaySetDisactiveGUI", &Editor::DelaySetDisactiveGUI),
    EnabledOnly(P::UITweener, "TweenerGUI", ComType::UITweener, "UITweener"),
    Own(P::EmojiText, "EmojiTextGUI", &Editor::EmojiTextGUI),
    Own(P::SelfRotate, "SelfRotate", &Editor::SelfRotateGUI),
    Own(P::UIFlippable, "UIFlippable", &Editor::UIFlippableGUI),
    Own(P::VerticalText, "VerticalText", &Editor::VerticalTextGUI),
    EnabledOnly(P::NodePrefabList, "NodePrefabList", ComType::NodePrefabList, "NodePrefabList"),
    Own(P::SkeletonGraphic, "SkeletonGraphic", &Editor::SkeletonGraphicGUI),
    Own(P::SkeletonGhostRenderer, "SkeletonGhostRenderer", &Editor::SkeletonGhostRendererGUI),
    Own(P::UIFollowDistance, "UIFollowDistance", &Editor::UIFollowDistanceGUI),
    Own(P::LoopScrollView, "loopScrollViewIsFoldoutGUI", &Editor::LoopScrollViewGUI),
    Own(P::LetterSpacing, "LetterSpacing", &Editor::LetterSpacingGUI),
    Own(P::UIFollowTarget, "UIFollowTarget", &Editor::UIFollowTargetGUI),
    Own(P::UIAttachName, "UIAttachName", &Editor::UIAttachNameGUI),
    Own(P::UIAttachTransform, "UIAttachTransform", &Editor::UIAttachTransformGUI),
    Own(P::UIJoystick, "UIJoystick", &Editor::UIJoystickGUI),
    EnabledOnly(P::ClickManager, "ClickManager", ComType::ClickManager, "ClickManager"),
    Own(P::TextInputLimitChar, "TextInputLimitChar", &Editor::TextInputLimitCharGUI),
    Own(P::CameraShake, "CameraShake", &Editor::CameraShaderGUI),
    Own(P::UICameraSnapshotK7, "UICameraSnapshotK7", &Editor::UICameraSnapshotK7GUI),
    Own(P::ReflectionProbeAttach, "ReflectionProbeAttach", &Editor::ReflectionProbeAttachGUI),
    Own(P::ContentSizeFitter, "ContentSizeFitterGUI", &Editor::ContentSizeFitterIsFoldoutGUI),
    EnabledOnly(P::SafeAreaAdpater, "SafeAreaAdpater", ComType::SafeAreaAdpater, "SafeAreaAdpater"),
    Own(P::Accordion, "accordionFoldout", &Editor::AccordionGUI),
    Own(P::AccordionElement, "accordionElementFoldout", &Editor::AccordionElementGUI),
    EnabledOnly(P::PassPointerClickEvent, "PassPointerClickEvent", ComType::PassPointerClickEvent,
                "PassPointerClickEvent"),
    Own(P::FlowLayoutGroup2, "FlowLayoutGroup2", &Editor::FlowLayoutGroup2GUI),
    Own(P::RadialLayoutGroup, "RadialLayoutGroup", &Editor::RadialLayoutGroupGUI),
    Own(P::DropDown, "DropDown", &Editor::DropdownGUI),
    Own(P::CameraFollow, "CameraFollow", &Editor::CameraFollowGUI),
    Own(P::DropDownEx, "DropDownEx", &Editor::DropdownExGUI),
    Own(P::Scrollbar, "Scrollbar", &Editor::DropdownScrollbar),
    Own(P::PreserveAnimatorOnDisable, "PreserveAnimatorOnDisable", &Editor::PreserveAnimatorOnDisableGUI),
    Own(P::GameObjectAttach, "GameObjectAttach", &Editor::GameObjectAttachGUI),
    Own(P::MeshAttach, "MeshAttach", &Editor::MeshAttachGUI),
    Own(P::ResolutionAdapter, "ResolutionAdapter", &Editor::ResolutionAdapterGUI),
    Own(P::MaterialAttach, "MaterialAttachGUI", &Editor::MaterialAttachGUI),
    Own(P::ActorAnimController, "ActorAnimControllerGUI", &Editor::ActorAnimControllerGUI),
    Own(P::SRPEffect, "SrpEffectGUI", &Editor::SrpEffectGUI),
    Own(P::AttachObject, "AttachObject", &Editor::AttachObjectGUI),
    Own(P::ActorRender, "ActorRenderGUI", &Editor::ActorRenderGUI),
    Own(P::AvatarAttach, "AvatarAttachGUI", &Editor::AvatarAttachGUI),
    Own(P::ChangeSkin, "ChangeSkinGUI", &Editor::ChangeSkinGUI),
    Own(P::ActorAttachment, "ActorAttachmentGUI", &Editor::ActorAttachmentGUI),
    Own(P::EffectControl, "EffectControlGUI", &Editor::EffectControlGUI),
    Own(P::UI3DModel, "UI3DModel", &Editor::UI3DModelGUI),
    Own(P::SpriteAttach, "SpriteAttach", &Editor::SpriteAttachGUI),
    Own(P::MeshParticleRenderer, "MeshParticleRenderer", &Editor::MeshParticleRendererGUI),
    Own(P::ResolutionImageAdapter, "ResolutionImageAdapter", &Editor::ResolutionImageAdapterGUI),
    EnabledOnly(P::UIMouseClick, "UIMouseClickIsFoldout", ComType::UIMouseClick, "UIMouseClick"),
    Own(P::FPSSampler, "FPSSamplerIsFoldout", &Editor::FPSSamplerGUI),
    Own(P::ShadowProjector, "ShadowProjector", &Editor::ShadowProjectorGUI),
    EnabledOnly(P::AnimatorEventDispatcher, "AnimatorEventDispatcher", ComType::AnimatorEventDispatcher,
                "AnimatorEventDispatcher"),
    Own(P::AnimationAttach, "AnimatorAttach", &Editor::AniamtionAttachGUI),
    Own(P::ClickSound, "ClickSound", &Editor::ClickSoundGUI),
    Own(P::TimelineAssetAttach, "TimelineAssetAttach", &Editor::TimelineAssetAttachGUI),
    Own(P::CGController, "CGController", &Editor::CGControllerGUI),
    Own(P::ShapeMeshAttach, "ShapeMeshAttachGUI", &Editor::ShapeMeshAttachGUI),
    Own(P::UIEffect, "UIEffect", &Editor::UIEffectGUI),
    Own(P::LookAtConstraint, "LookAtConstraint", &Editor::LookAtConstraintGUI),
    EnabledOnly(P::MoveableObject, "moveableObjectFoldoutGUI", ComType::MoveableObject, "MoveableObject"),
    Own(P::AvatarOffset, "avatarOffsetFoldoutGUI", &Editor::AvatarOffsetGUI),
    EnabledOnly(P::FightSceneObj, "fightSceneObjFoldoutGUI", ComType::FightSceneObj, "FightSceneObj"),
    Own(P::AsyncCreatePolicy, "asyncCreateFoldoutGUI", &Editor::AsyncCreatePolicyGUI),
    Own(P::UIFightSceneFollow, "uiFightSceneFollowFoldoutGUI", &Editor::UIFightSceneFollowGUI),
    Own(P::UISceneCameraFollow, "uiSceneCameraFollowFoldoutGUI", &Editor::UISceneCameraFollowGUI),
    Own(P::Clickable, "clickableFoldoutGUI", &Editor::ClickableGUI),
    EnabledOnly(P::ClickableObject, "clickableObjectFoldoutGUI", ComType::ClickableObject, "ClickableObject"),
    Own(P::CircleLayoutGroup, "circleLayoutGroupFoldoutGUI", &Editor::CircleLayoutGroupGUI),
    Own(P::MulParticleRendererCPU, "MulParticleRendererCPU", &Editor::MulParticleRendererGUI),
    Own(P::GPUSkinRenderers, "GPUSkinRenderers", &Editor::GPUSkinRendererGUI),
    Own(P::GPUSkinPlayer, "GPUSkinPlayer", &Editor::GPUSkinPlayerGUI),
    Own(P::MulMeshRendererCPU, "MulMeshRendererCPU", &Editor::MulMeshRendererCPUGUI),
    Own(P::ResourceAssetAttach, "ResourceAssetAttach", &Editor::ResourceAssetAttachGUI),
    Own(P::SpriteRenderer, "SpriteRenderer", &Editor::SpriteRendererGUI),
    Own(P::LineRenderer, "LineRenderer", &Editor::LineRendererGUI),
    Own(P::RMeshCollider, "RMeshCollider", &Editor::RMeshColliderGUI),
    Own(P::Animator, "Animator", &Editor::AnimatorGUI),
    Own(P::BlockPolygon, "BlockRPolygon", &Editor::BlockPolygonGUI),
    EnabledOnly(P::RPolygonCollider2D, "RPolygonCollider2D", ComType::RPolygonCollider2D, "RPolygonCollider2D"),
    EnabledOnly(P::CGAnimationPlayer, "CGAnimationPlayer", ComType::CGAnimationPlayer, "CGAnimationPlayer"),
    Own(P::Volume, "Volume", &Editor::VolumeGUI),
    Own(P::Projector, "Projector", &Editor::ProjectorGUI),
    Own(P::TextMesh, "TextMesh", &Editor::TextMeshGUI),
};

/// Every flag but the node section's is the key of exactly one step.
constexpr bool IsEachFlagKeyedOnce() {
    for (int panel = 1; panel < kRGUIEntityPanelCount; ++panel) {
        int keys = 0;
        for (const Step& step : kSteps) keys += !step.keySuffix.empty() && ToUnderlying(step.panel) == panel;
        if (keys != 1) return false;
    }
    return true;
}
static_assert(IsEachFlagKeyedOnce());

}  // namespace

RGUIRuntimeEntityEdtior::RGUIRuntimeEntityEdtior() {
    std::vector<std::string_view> suffixes(kRGUIEntityPanelCount);
    suffixes[ToUnderlying(RGUIEntityPanel::Node)] = kNodeKeySuffix;
    for (const Step& step : kSteps) {
        if (!step.keySuffix.empty()) suffixes[ToUnderlying(step.panel)] = step.keySuffix;
    }
    for (const std::string_view suffix : suffixes)
        flags.emplace_back(std::string(kKeyPrefix) + std::string(suffix), false);
}

bool RGUIRuntimeEntityEdtior::BeginPanel(RGUIEntityPanel panel, std::string_view header) {
    RGUIRuntimeDebugWindow::SavedBool& flag = Flag(panel);
    flag.value = EditorGUILayout::BeginFoldoutHeaderGroup(flag.value, header);
    return flag.value;
}

void RGUIRuntimeEntityEdtior::EndPanel() {
    EditorGUILayout::EndFoldoutHeaderGroup();
}

void RGUIRuntimeEntityEdtior::Init(RGUIEntity* value) {
    entity = value;
    EditorGUILayout::isFoldout = true;
}

bool RGUIRuntimeEntityEdtior::IsNodeGone() const {
    return !entity || !entity->node || !entity->node->IsNodeValid(nodeId);
}

void RGUIRuntimeEntityEdtior::OnInspectorGUI() {
    if (!SystemInfos::s_isGamePlaying || !entity || !entity->node) return;
    nodeId = entity->node->nodeId;
    EntityGUI();
    NodeGUI();
    for (const Step& step : kSteps) {
        if (IsNodeGone()) return;
        if (step.draw) {
            (this->*step.draw)();
        } else {
            EnabledOnlyGUI(step.panel, step.kind, step.header);
        }
    }
}

void RGUIRuntimeEntityEdtior::EnabledOnlyGUI(RGUIEntityPanel panel, ComType kind, std::string_view header) {
    RGUICom* com = entity->GetCom(kind);
    if (!com) return;
    if (BeginPanel(panel, header)) EditorGUILayout::ToggleLeft("enabled", com->IsEnabled());
    EditorGUILayout::EndFoldoutHeaderGroup();
}

void RGUIRuntimeEntityEdtior::EntityGUI() {
    EditorGUILayout::IntField("instanceId", entity->GetInstanceId());
    host::Transform* transform = entity->GetGameObject() ? entity->GetGameObject()->GetTransform() : nullptr;
    EditorGUILayout::IntField("transformInstanceId", transform ? transform->GetInstanceId() : 0);
    EditorGUILayout::TextField("goName", entity->goName);
    EditorGUILayout::TextField("abName", entity->GetAbName());
    EditorGUILayout::TextField("assetName", entity->GetAssetName());
    EditorGUILayout::IntField("rguiDataId", entity->GetRguiDataId());
    EditorGUILayout::IntField("treeId", entity->GetTreeId());
    EditorGUILayout::EnumFlagsField(
        "componentGroupId", static_cast<RGUICore::ComponentTypeMask>(entity->comBlock ? entity->componentGroupId : 0));
    EditorGUILayout::IntField("comblockId", entity->GetComblockId());
    EditorGUILayout::IntField("linkId", entity->linkId);
    EditorGUILayout::IntField("treeLinkInfoId", entity->treeLinkInfoId);
    EditorGUILayout::EnumFlagsField("createFlag", entity->createFlag);
}

void RGUIRuntimeEntityEdtior::NodeGUI() {
    RGUIRuntimeDebugWindow::SavedBool& flag = Flag(RGUIEntityPanel::Node);
    flag.value = EditorGUILayout::BeginFoldoutHeaderGroup(flag.value, "Node");
    if (flag.value) {
        RGUINode& node = *entity->node;
        EditorGUILayout::IntField("nodeId", node.nodeId);
        EditorGUILayout::EnumFlagsField("flag", node.flag);
        EditorGUILayout::EnumPopup("activeState", node.activeState);
        EditorGUILayout::LabelField("depth", std::to_string(node.depth));
        EditorGUILayout::ObjectField("parentNode", TransformOf(node.parent));
        EditorGUILayout::ObjectField("firstChildNode", TransformOf(node.firstChild));
        EditorGUILayout::ObjectField("lastChildNode", TransformOf(node.lastChild));
        EditorGUILayout::ObjectField("prevBrotherNode", TransformOf(node.prevBrother));
        EditorGUILayout::ObjectField("nextBrotherNode", TransformOf(node.nextBrother));
        EditorGUILayout::ObjectField("canvasNode", TransformOf(node.canvasNode));
        EditorGUILayout::ObjectField("logicRootNode", TransformOf(node.logicRootNode));
        EditorGUILayout::ToggleLeft("rectMask2DUseClipRect", node.HasFlag(RGUINodeFlag::UseRectMas2DClipRect));
        EditorGUILayout::ToggleLeft("rectMask2DVaildRect", node.HasFlag(RGUINodeFlag::RectMas2DVaildRect));
        EditorGUILayout::ToggleLeft("rectMask2DCull", node.HasFlag(RGUINodeFlag::RectMask2DCull));
        EditorGUILayout::IntField("linkChildrenCount", node.linkChildrenCount);
        EditorGUILayout::RectField("clipRect", node.clipRect);
        EditorGUILayout::ToggleLeft("isOffUILogic", node.HasFlag(RGUINodeFlag::OffUILogic));
        EditorGUILayout::ToggleLeft("isDirty", node.HasFlag(RGUINodeFlag::Dirty));
        if (Layout::Button("Refresh", {.height = static_cast<float>(EditorGUILayout::itemHeight)})) {
            // Only the change bits that the UI pass reads and clears: the state bits stay as they are.
            node.SetFlag(static_cast<RGUINodeFlag>(kRefreshBits));
            RGUINodeTree::SetDirty(&node);
        }
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

}  // namespace skiff
