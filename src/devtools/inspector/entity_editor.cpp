#include "devtools/inspector/entity_editor.h"

#include "core/system_infos.h"
#include "devtools/inspector/editor_gui_layout.h"
#include "object/core.h"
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

/// The key suffix of each panel's flag, in the order of `RGUIEntityPanel`.
constexpr std::string_view kKeySuffixes[] = {
    "NodeGUI",
    "TransformRGUI",
    "RectTransformRGUI",
    "CanvasRGUI",
    "MeshFilterGUI",
    "RendererGUI",
    "RBatchDraw",
    "CanvasRendererGUI",
    "ImageGUI",
    "CircleImage",
    "RawImageGUI",
    "CircleRawImage",
    "TextGUI",
    "RectMask2DGUI",
    "Mask2DGUI",
    "GridLayoutGroupGUI",
    "LayoutElementGUI",
    "ShadowGUI",
    "OutlineGUI",
    "ScrollRectGUI",
    "GraphicRaycasterGUI",
    "ButtonGUI",
    "ToggleGroupGUI",
    "ToggleGUI",
    "SliderGUI",
    "CanvasScalerGUI",
    "CanvasGroupGUI",
    "NameTableGUI",
    "ImageAttachGUI",
    "RawImageAttachGUI",
    "FontAttachGUI",
    "InputFieldGUI",
    "UIBlockGUI",
    "UIGradientGUI",
    "RecyclingScrollerGUI",
    "ListViewSimpleDelegateGUI",
    "ListViewCellsGUI",
    "buttonClickScaleGUI",
    "TextExpandGUI",
    "TextSpacingGUI",
    "ButtonClickSoundGUI",
    "ListViewPageScrollGUI",
    "PageViewGUI",
    "PageViewSimpleDelegateGUI",
    "OverrideOrderGUI",
    "UIGreyGUI",
    "EventTriggerListenerGUIGUI",
    "FloatTweenGUI",
    "RotateFloatTweenGUI",
    "DelaySetDisactiveGUI",
    "TweenerGUI",
    "EmojiTextGUI",
    "SelfRotate",
    "UIFlippable",
    "VerticalText",
    "NodePrefabList",
    "SkeletonGraphic",
    "SkeletonGhostRenderer",
    "UIFollowDistance",
    "loopScrollViewIsFoldoutGUI",
    "LetterSpacing",
    "UIFollowTarget",
    "UIAttachName",
    "UIAttachTransform",
    "UIJoystick",
    "ClickManager",
    "TextInputLimitChar",
    "CameraShake",
    "UICameraSnapshotK7",
    "ReflectionProbeAttach",
    "ContentSizeFitterGUI",
    "SafeAreaAdpater",
    "accordionFoldout",
    "accordionElementFoldout",
    "PassPointerClickEvent",
    "FlowLayoutGroup2",
    "RadialLayoutGroup",
    "DropDown",
    "CameraFollow",
    "DropDownEx",
    "Scrollbar",
    "PreserveAnimatorOnDisable",
    "GameObjectAttach",
    "MeshAttach",
    "ResolutionAdapter",
    "MaterialAttachGUI",
    "ActorAnimControllerGUI",
    "SrpEffectGUI",
    "AttachObject",
    "ActorRenderGUI",
    "AvatarAttachGUI",
    "ChangeSkinGUI",
    "ActorAttachmentGUI",
    "EffectControlGUI",
    "UI3DModel",
    "SpriteAttach",
    "MeshParticleRenderer",
    "ResolutionImageAdapter",
    "UIMouseClickIsFoldout",
    "FPSSamplerIsFoldout",
    "ShadowProjector",
    "AnimatorEventDispatcher",
    "AnimatorAttach",
    "ClickSound",
    "TimelineAssetAttach",
    "CGController",
    "ShapeMeshAttachGUI",
    "UIEffect",
    "LookAtConstraint",
    "moveableObjectFoldoutGUI",
    "avatarOffsetFoldoutGUI",
    "fightSceneObjFoldoutGUI",
    "asyncCreateFoldoutGUI",
    "uiFightSceneFollowFoldoutGUI",
    "uiSceneCameraFollowFoldoutGUI",
    "clickableFoldoutGUI",
    "clickableObjectFoldoutGUI",
    "circleLayoutGroupFoldoutGUI",
    "MulParticleRendererCPU",
    "GPUSkinRenderers",
    "GPUSkinPlayer",
    "MulMeshRendererCPU",
    "ResourceAssetAttach",
    "SpriteRenderer",
    "LineRenderer",
    "RMeshCollider",
    "Animator",
    "BlockRPolygon",
    "RPolygonCollider2D",
    "CGAnimationPlayer",
    "Volume",
    "Projector",
    "TextMesh",
};
static_assert(std::size(kKeySuffixes) == kRGUIEntityPanelCount);

using Editor = RGUIRuntimeEntityEdtior;

/// One step of the fixed order: a panel of its own, or one that shows only the component's switch.
struct Step {
    void (Editor::*draw)() = nullptr;
    RGUIEntityPanel panel = RGUIEntityPanel::Node;
    ComType kind = ComType::Transform;
    std::string_view header;
};

constexpr Step Own(void (Editor::*draw)()) {
    return {draw};
}

constexpr Step EnabledOnly(RGUIEntityPanel panel, ComType kind, std::string_view header) {
    return {nullptr, panel, kind, header};
}

/// The panels in the order they are drawn; each draws nothing for a kind that the node lacks.
constexpr Step kSteps[] = {
    Own(&Editor::TransformGUI),
    Own(&Editor::RectTransformGUI),
    Own(&Editor::CanvasGUI),
    Own(&Editor::MeshFilterGUI),
    Own(&Editor::RendererGUI),
    Own(&Editor::RBatchDrawGUI),
    Own(&Editor::CanvasRendererGUI),
    Own(&Editor::ImageGUI),
    Own(&Editor::CircleImageGUI),
    Own(&Editor::RawImageGUI),
    Own(&Editor::CircleRawImageGUI),
    Own(&Editor::TextGUI),
    Own(&Editor::RectMask2DGUI),
    Own(&Editor::MaskGUI),
    Own(&Editor::GridLayoutGroupGUI),
    Own(&Editor::DirectionLayoutGroupGUI),
    Own(&Editor::LayoutElementGUI),
    Own(&Editor::ShadowGUI),
    Own(&Editor::OutlineGUI),
    Own(&Editor::ScrollRectGUI),
    EnabledOnly(RGUIEntityPanel::GraphicRaycaster, ComType::GraphicRaycaster, "GraphicRaycaster"),
    Own(&Editor::ButtonGUI),
    Own(&Editor::ToggleGroupGUI),
    Own(&Editor::ToggleGUI),
    Own(&Editor::SliderGUI),
    Own(&Editor::CanvasScalerGUI),
    Own(&Editor::CanvasGroupGUI),
    Own(&Editor::UINameTableGUI),
    Own(&Editor::ImageAttachGUI),
    Own(&Editor::RawImageAttachGUI),
    Own(&Editor::FontAttachGUI),
    Own(&Editor::InputFieldGUI),
    EnabledOnly(RGUIEntityPanel::UIBlock, ComType::UIBlock, "UIBlock"),
    Own(&Editor::UIGradientGUI),
    Own(&Editor::RecyclingScrollerGUI),
    Own(&Editor::ListViewSimpleDelegateGUI),
    Own(&Editor::ListViewCellGUI),
    Own(&Editor::ButtonClickScaleGUI),
    Own(&Editor::TextExpandGUI),
    Own(&Editor::TextSpacingGUI),
    Own(&Editor::ButtonClickSoundGUI),
    Own(&Editor::ListViewPageScrollGUI),
    Own(&Editor::PageViewGUI),
    Own(&Editor::PageViewSimpleDelegateGUI),
    Own(&Editor::OverrideOrderGUI),
    Own(&Editor::UIGreyGUI),
    EnabledOnly(RGUIEntityPanel::EventTriggerListener, ComType::EventTriggerListener, "EventTriggerListener"),
    Own(&Editor::FloatTweenGUI),
    EnabledOnly(RGUIEntityPanel::RotateFloatTween, ComType::RotateFloatTween, "RotateFloatTween"),
    Own(&Editor::DelaySetDisactiveGUI),
    EnabledOnly(RGUIEntityPanel::UITweener, ComType::UITweener, "UITweener"),
    Own(&Editor::EmojiTextGUI),
    Own(&Editor::SelfRotateGUI),
    Own(&Editor::UIFlippableGUI),
    Own(&Editor::VerticalTextGUI),
    EnabledOnly(RGUIEntityPanel::NodePrefabList, ComType::NodePrefabList, "NodePrefabList"),
    Own(&Editor::SkeletonGraphicGUI),
    Own(&Editor::SkeletonGhostRendererGUI),
    Own(&Editor::UIFollowDistanceGUI),
    Own(&Editor::LoopScrollViewGUI),
    Own(&Editor::LetterSpacingGUI),
    Own(&Editor::UIFollowTargetGUI),
    Own(&Editor::UIAttachNameGUI),
    Own(&Editor::UIAttachTransformGUI),
    Own(&Editor::UIJoystickGUI),
    EnabledOnly(RGUIEntityPanel::ClickManager, ComType::ClickManager, "ClickManager"),
    Own(&Editor::TextInputLimitCharGUI),
    Own(&Editor::CameraShaderGUI),
    Own(&Editor::UICameraSnapshotK7GUI),
    Own(&Editor::ReflectionProbeAttachGUI),
    Own(&Editor::ContentSizeFitterIsFoldoutGUI),
    EnabledOnly(RGUIEntityPanel::SafeAreaAdpater, ComType::SafeAreaAdpater, "SafeAreaAdpater"),
    Own(&Editor::AccordionGUI),
    Own(&Editor::AccordionElementGUI),
    EnabledOnly(RGUIEntityPanel::PassPointerClickEvent, ComType::PassPointerClickEvent, "PassPointerClickEvent"),
    Own(&Editor::FlowLayoutGroup2GUI),
    Own(&Editor::RadialLayoutGroupGUI),
    Own(&Editor::DropdownGUI),
    Own(&Editor::CameraFollowGUI),
    Own(&Editor::DropdownExGUI),
    Own(&Editor::DropdownScrollbar),
    Own(&Editor::PreserveAnimatorOnDisableGUI),
    Own(&Editor::GameObjectAttachGUI),
    Own(&Editor::MeshAttachGUI),
    Own(&Editor::ResolutionAdapterGUI),
    Own(&Editor::MaterialAttachGUI),
    Own(&Editor::ActorAnimControllerGUI),
    Own(&Editor::SrpEffectGUI),
    Own(&Editor::AttachObjectGUI),
    Own(&Editor::ActorRenderGUI),
    Own(&Editor::AvatarAttachGUI),
    Own(&Editor::ChangeSkinGUI),
    Own(&Editor::ActorAttachmentGUI),
    Own(&Editor::EffectControlGUI),
    Own(&Editor::UI3DModelGUI),
    Own(&Editor::SpriteAttachGUI),
    Own(&Editor::MeshParticleRendererGUI),
    Own(&Editor::ResolutionImageAdapterGUI),
    EnabledOnly(RGUIEntityPanel::UIMouseClick, ComType::UIMouseClick, "UIMouseClick"),
    Own(&Editor::FPSSamplerGUI),
    Own(&Editor::ShadowProjectorGUI),
    EnabledOnly(RGUIEntityPanel::AnimatorEventDispatcher, ComType::AnimatorEventDispatcher, "AnimatorEventDispatcher"),
    Own(&Editor::AniamtionAttachGUI),
    Own(&Editor::ClickSoundGUI),
    Own(&Editor::TimelineAssetAttachGUI),
    Own(&Editor::CGControllerGUI),
    Own(&Editor::ShapeMeshAttachGUI),
    Own(&Editor::UIEffectGUI),
    Own(&Editor::LookAtConstraintGUI),
    EnabledOnly(RGUIEntityPanel::MoveableObject, ComType::MoveableObject, "MoveableObject"),
    Own(&Editor::AvatarOffsetGUI),
    EnabledOnly(RGUIEntityPanel::FightSceneObj, ComType::FightSceneObj, "FightSceneObj"),
    Own(&Editor::AsyncCreatePolicyGUI),
    Own(&Editor::UIFightSceneFollowGUI),
    Own(&Editor::UISceneCameraFollowGUI),
    Own(&Editor::ClickableGUI),
    EnabledOnly(RGUIEntityPanel::ClickableObject, ComType::ClickableObject, "ClickableObject"),
    Own(&Editor::CircleLayoutGroupGUI),
    Own(&Editor::MulParticleRendererGUI),
    Own(&Editor::GPUSkinRendererGUI),
    Own(&Editor::GPUSkinPlayerGUI),
    Own(&Editor::MulMeshRendererCPUGUI),
    Own(&Editor::ResourceAssetAttachGUI),
    Own(&Editor::SpriteRendererGUI),
    Own(&Editor::LineRendererGUI),
    Own(&Editor::RMeshColliderGUI),
    Own(&Editor::AnimatorGUI),
    Own(&Editor::BlockPolygonGUI),
    EnabledOnly(RGUIEntityPanel::RPolygonCollider2D, ComType::RPolygonCollider2D, "RPolygonCollider2D"),
    EnabledOnly(RGUIEntityPanel::CGAnimationPlayer, ComType::CGAnimationPlayer, "CGAnimationPlayer"),
    Own(&Editor::VolumeGUI),
    Own(&Editor::ProjectorGUI),
    Own(&Editor::TextMeshGUI),
};

}  // namespace

RGUIRuntimeEntityEdtior::RGUIRuntimeEntityEdtior() {
    for (const std::string_view suffix : kKeySuffixes)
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
