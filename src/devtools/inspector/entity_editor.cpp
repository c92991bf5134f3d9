#include "devtools/inspector/entity_editor.h"

#include "core/system_infos.h"
#include "devtools/inspector/editor_gui_layout.h"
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
    "ImageGUI",
    "TextGUI",
    "RectMask2DGUI",
    "Mask2DGUI",
    "GridLayoutGroupGUI",
    "LayoutElementGUI",
    "ButtonGUI",
    "SliderGUI",
    "CanvasGroupGUI",
    "InputFieldGUI",
    "GraphicRaycasterGUI",
    "UIBlockGUI",
    "EventTriggerListenerGUIGUI",
    "RotateFloatTweenGUI",
    "TweenerGUI",
    "NodePrefabList",
    "ClickManager",
    "SafeAreaAdpater",
    "PassPointerClickEvent",
    "UIMouseClickIsFoldout",
    "AnimatorEventDispatcher",
    "moveableObjectFoldoutGUI",
    "fightSceneObjFoldoutGUI",
    "clickableObjectFoldoutGUI",
    "RPolygonCollider2D",
    "CGAnimationPlayer",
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
    Own(&Editor::ImageGUI),
    Own(&Editor::TextGUI),
    Own(&Editor::RectMask2DGUI),
    Own(&Editor::MaskGUI),
    Own(&Editor::GridLayoutGroupGUI),
    Own(&Editor::DirectionLayoutGroupGUI),
    Own(&Editor::LayoutElementGUI),
    EnabledOnly(RGUIEntityPanel::GraphicRaycaster, ComType::GraphicRaycaster, "GraphicRaycaster"),
    Own(&Editor::ButtonGUI),
    Own(&Editor::SliderGUI),
    Own(&Editor::CanvasGroupGUI),
    Own(&Editor::InputFieldGUI),
    EnabledOnly(RGUIEntityPanel::UIBlock, ComType::UIBlock, "UIBlock"),
    EnabledOnly(RGUIEntityPanel::EventTriggerListener, ComType::EventTriggerListener, "EventTriggerListener"),
    EnabledOnly(RGUIEntityPanel::RotateFloatTween, ComType::RotateFloatTween, "RotateFloatTween"),
    EnabledOnly(RGUIEntityPanel::UITweener, ComType::UITweener, "UITweener"),
    EnabledOnly(RGUIEntityPanel::NodePrefabList, ComType::NodePrefabList, "NodePrefabList"),
    EnabledOnly(RGUIEntityPanel::ClickManager, ComType::ClickManager, "ClickManager"),
    EnabledOnly(RGUIEntityPanel::SafeAreaAdpater, ComType::SafeAreaAdpater, "SafeAreaAdpater"),
    EnabledOnly(RGUIEntityPanel::PassPointerClickEvent, ComType::PassPointerClickEvent, "PassPointerClickEvent"),
    EnabledOnly(RGUIEntityPanel::UIMouseClick, ComType::UIMouseClick, "UIMouseClick"),
    EnabledOnly(RGUIEntityPanel::AnimatorEventDispatcher, ComType::AnimatorEventDispatcher, "AnimatorEventDispatcher"),
    EnabledOnly(RGUIEntityPanel::MoveableObject, ComType::MoveableObject, "MoveableObject"),
    EnabledOnly(RGUIEntityPanel::FightSceneObj, ComType::FightSceneObj, "FightSceneObj"),
    EnabledOnly(RGUIEntityPanel::ClickableObject, ComType::ClickableObject, "ClickableObject"),
    EnabledOnly(RGUIEntityPanel::RPolygonCollider2D, ComType::RPolygonCollider2D, "RPolygonCollider2D"),
    EnabledOnly(RGUIEntityPanel::CGAnimationPlayer, ComType::CGAnimationPlayer, "CGAnimationPlayer"),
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
    EditorGUILayout::IntField("componentGroupId", entity->comBlock ? entity->componentGroupId : 0);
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
            node.flag = node.flag | static_cast<RGUINodeFlag>(kRefreshBits);
            RGUINodeTree::SetDirty(&node);
        }
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

}  // namespace skiff
