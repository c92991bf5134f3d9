/*
 * Draws the inspector section of one engine entity: its ids first, then its node, then its
 * component panels. The compile-time table kSteps fixes the panel order and supplies the key
 * suffixes, which the constructor turns into folded flags indexed by panel. Each pass of
 * OnInspectorGUI records the node's id, walks the table and finishes with the panels that kinds
 * build from their own fields. Before each component panel it asks IsNodeGone, because an earlier
 * row may have released the node. The header groups begun here are ended whether they are open or
 * folded.
 */
#include "devtools/inspector/entity_editor.h"

#include <algorithm>
#include <cassert>

#include "core/system_infos.h"
#include "devtools/inspector/editor_gui_layout.h"
#include "object/com_core.h"
#include "object/com_kinds.h"
#include "object/entity.h"
#include "object/node.h"
#include "object/node_tree.h"
#include "ui/canvas/rect_transform.h"

namespace skiff {
namespace {

using Layout = host::GuiLayout;
using EditorGUILayout = RGUIRuntimeDebugWindow::EditorGUILayout;

// Joined with a suffix to make a flag's key, as in "RGUIEntityEdtior.ImageGUI".
constexpr std::string_view kKeyPrefix = "RGUIEntityEdtior.";

// Gives null both for a missing node and for a node without a game object, so callers can pass an
// absent link without testing it.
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
    // Null marks a switch-only step; only then are `kind` and `header` read.
    void (Editor::*draw)() = nullptr;
    // A shared step leaves this at Node, and it is not read there: the empty suffix skips the step
    // in the key loops, and a step with a draw function is called without its panel.
    RGUIEntityPanel panel = RGUIEntityPanel::Node;
    /// Empty for a step that shares the flag of another.
    std::string_view keySuffix;
    ComType kind = ComType::Transform;
    std::string_view header;
};

constexpr Step Own(RGUIEntityPanel panel, std::string_view keySuffix, void (Editor::*draw)()) {
    return {draw, panel, keySuffix};
}

// The panel enum and the panel count expand a shared row to nothing, so such a step adds no flag.
constexpr Step Shares(void (Editor::*draw)()) {
    return {draw};
}

constexpr Step EnabledOnly(RGUIEntityPanel panel, std::string_view keySuffix, ComType kind, std::string_view header) {
    return {nullptr, panel, keySuffix, kind, header};
}

/// The panels in the order they are drawn, each with its flag's key; each draws nothing for a kind that the node lacks.
#define SKIFF_OWN_STEP(name, key, draw) Own(P::name, key, &Editor::draw),
#define SKIFF_SHARED_STEP(draw) Shares(&Editor::draw),
// One name serves as flag, component kind and header text: ENABLED_ONLY(UIBlock, "UIBlockGUI")
// needs a UIBlock in both enums and is headed "UIBlock".
#define SKIFF_ENABLED_ONLY_STEP(kind, key) EnabledOnly(P::kind, key, ComType::kind, #kind),
constexpr Step kSteps[] = {SKIFF_ENTITY_PANELS(SKIFF_OWN_STEP, SKIFF_SHARED_STEP, SKIFF_ENABLED_ONLY_STEP)};
#undef SKIFF_OWN_STEP
#undef SKIFF_SHARED_STEP
#undef SKIFF_ENABLED_ONLY_STEP

/// Every flag but the node section's is the key of exactly one step, and no two flags are saved under one key.
constexpr bool IsEachFlagKeyedOnce() {
    // The node section has no step to supply its key, so its slot is filled here; an empty slot
    // means a flag not keyed yet.
    std::string_view keys[kRGUIEntityPanelCount] = {kNodeKeySuffix};
    for (const Step& step : kSteps) {
        // A panel row with an empty key is skipped too, but its slot then stays empty and fails
        // the check below.
        if (step.keySuffix.empty()) continue;
        if (!keys[ToUnderlying(step.panel)].empty()) return false;
        keys[ToUnderlying(step.panel)] = step.keySuffix;
    }
    for (int a = 0; a < kRGUIEntityPanelCount; ++a) {
        if (keys[a].empty()) return false;
        // Comparing with earlier slots only still covers each pair once: 1 with 0, then 2 with 0
        // and 1.
        for (int b = 0; b < a; ++b) {
            if (keys[a] == keys[b]) return false;
        }
    }
    return true;
}
// The constructor fills its slots without checking them; a gap would leave a flag whose key is the
// bare prefix.
static_assert(IsEachFlagKeyedOnce());

/// The rows of a panel made from a kind's fields: a row a field, each of the widget that its value takes.
class FieldRows final : public FieldShower {
public:
    // The widgets' results are dropped in all of these rows, so the fields are shown but cannot be
    // edited here.
    void Bool(std::string_view name, bool value) override { EditorGUILayout::ToggleLeft(name, value); }
    void Number(std::string_view name, int64_t value) override { EditorGUILayout::LongField(name, value); }
    void Float(std::string_view name, float value) override { EditorGUILayout::FloatField(name, value); }
    void Floats(std::string_view name, std::span<const float> values) override {
        switch (values.size()) {
            case 2: EditorGUILayout::Vector2Field(name, {values[0], values[1]}); break;
            case 3: EditorGUILayout::Vector3Field(name, {values[0], values[1], values[2]}); break;
            // Reads four values, so a span that is not 2 or 3 long must hold at least four.
            default: EditorGUILayout::Vector4Field(name, {values[0], values[1], values[2], values[3]});
        }
    }
    void Text(std::string_view name, std::string_view text) override { EditorGUILayout::LabelField(name, text); }
};

}  // namespace

// Suffixes are first placed by panel number and only then turned into flags, because Flag() uses
// that number as the index. All flags start folded.
RGUIRuntimeEntityEdtior::RGUIRuntimeEntityEdtior() {
    std::vector<std::string_view> suffixes(kRGUIEntityPanelCount);
    suffixes[ToUnderlying(RGUIEntityPanel::Node)] = kNodeKeySuffix;
    for (const Step& step : kSteps) {
        if (!step.keySuffix.empty()) suffixes[ToUnderlying(step.panel)] = step.keySuffix;
    }
    for (const std::string_view suffix : suffixes)
        flags.emplace_back(std::string(kKeyPrefix) + std::string(suffix), false);
}

// The widget gets the stored state and its answer is stored at once, so a click takes effect in
// the same pass. The group must be ended even when this gives false.
bool RGUIRuntimeEntityEdtior::BeginPanel(RGUIEntityPanel panel, std::string_view header) {
    RGUIRuntimeDebugWindow::SavedBool& flag = Flag(panel);
    flag.value = EditorGUILayout::BeginFoldoutHeaderGroup(flag.value, header);
    return flag.value;
}

void RGUIRuntimeEntityEdtior::EndPanel() {
    EditorGUILayout::EndFoldoutHeaderGroup();
}

// The node's id is not taken here but at the start of each pass, so an entity may get its node
// after this call.
void RGUIRuntimeEntityEdtior::Init(RGUIEntity* value) {
    entity = value;
    EditorGUILayout::isFoldout = true;
}

// The node is asked about the id that the pass began with, not about the one it holds now.
bool RGUIRuntimeEntityEdtior::IsNodeGone() const {
    return !entity || !entity->node || !entity->node->IsNodeValid(nodeId);
}

void RGUIRuntimeEntityEdtior::OnInspectorGUI() {
    if (!SystemInfos::s_isGamePlaying || !entity || !entity->node) return;
    // Must come before the first IsNodeGone call, which would otherwise test the id of an earlier
    // pass.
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
    FieldPanelsGUI();
}

// Goes through the kind numbers from 0 up and skips a kind without a row, without a field list or
// without a component on this entity.
void RGUIRuntimeEntityEdtior::FieldPanelsGUI() {
    for (int kind = 0; kind < kComTypeCount; ++kind) {
        if (IsNodeGone()) return;
        const ComKind* row = ComKinds::Find(static_cast<ComType>(kind));
        if (!row || !row->showFields) continue;
        const RGUICom* com = entity->GetCom(row->kind);
        if (!com) continue;
        // This points into `kindFlags`, which may move when a new kind is added, so it is not kept
        // beyond this iteration.
        RGUIRuntimeDebugWindow::SavedBool& flag = KindFlag(*row);
        flag.value = EditorGUILayout::BeginFoldoutHeaderGroup(flag.value, row->Name());
        if (flag.value) {
            EditorGUILayout::ToggleLeft("enabled", com->IsEnabled());
            FieldRows rows;
            row->showFields(*com, rows);
        }
        EndPanel();
    }
}

// Finds the flag by a linear search and adds a folded one on first use. The returned reference
// holds only until the next kind is added.
RGUIRuntimeDebugWindow::SavedBool& RGUIRuntimeEntityEdtior::KindFlag(const ComKind& row) {
    for (auto& [kind, flag] : kindFlags) {
        if (kind == row.kind) return flag;
    }
    // A row's own panelKey takes the place of its name, so the key can differ from the header.
    std::string key = std::string(kKeyPrefix) + (row.panelKey.empty() ? row.Name() : std::string(row.panelKey));
    // Checked only in builds with asserts, and only against the table's flags, not against those
    // of other kinds.
    assert(std::ranges::none_of(flags, [&](const auto& flag) { return flag.key == key; }) &&
           "a kind's panel is keyed apart from the table's");
    return kindFlags.emplace_back(row.kind, RGUIRuntimeDebugWindow::SavedBool(std::move(key), false)).second;
}

// A missing component returns before the group is begun, so there is nothing to end. The switch is
// shown only: the toggle's result is not written back.
void RGUIRuntimeEntityEdtior::EnabledOnlyGUI(RGUIEntityPanel panel, ComType kind, std::string_view header) {
    RGUICom* com = entity->GetCom(kind);
    if (!com) return;
    if (BeginPanel(panel, header)) EditorGUILayout::ToggleLeft("enabled", com->IsEnabled());
    EditorGUILayout::EndFoldoutHeaderGroup();
}

void RGUIRuntimeEntityEdtior::EntityGUI() {
    EditorGUILayout::IntField("instanceId", entity->GetInstanceId());
    host::Transform* transform = entity->GetGameObject() ? entity->GetGameObject()->GetTransform() : nullptr;
    // 0 stands for an entity without a game object or transform.
    EditorGUILayout::IntField("transformInstanceId", transform ? transform->GetInstanceId() : 0);
    EditorGUILayout::TextField("goName", entity->goName);
    EditorGUILayout::TextField("abName", entity->GetAbName());
    EditorGUILayout::TextField("assetName", entity->GetAssetName());
    EditorGUILayout::IntField("rguiDataId", entity->GetRguiDataId());
    EditorGUILayout::IntField("treeId", entity->GetTreeId());
    // Without a component block the mask is shown as empty, whatever componentGroupId holds.
    EditorGUILayout::EnumFlagsField(
        "componentGroupId", static_cast<RGUICore::ComponentTypeMask>(entity->comBlock ? entity->componentGroupId : 0));
    EditorGUILayout::IntField("comblockId", entity->GetComblockId());
    EditorGUILayout::IntField("linkId", entity->linkId);
    EditorGUILayout::IntField("treeLinkInfoId", entity->treeLinkInfoId);
    EditorGUILayout::EnumFlagsField("createFlag", entity->createFlag);
}

// Dereferences the entity and its node unchecked, relying on OnInspectorGUI to have tested both in
// the same pass.
void RGUIRuntimeEntityEdtior::NodeGUI() {
    RGUIRuntimeDebugWindow::SavedBool& flag = Flag(RGUIEntityPanel::Node);
    flag.value = EditorGUILayout::BeginFoldoutHeaderGroup(flag.value, "Node");
    if (flag.value) {
        RGUINode& node = *entity->node;
        EditorGUILayout::IntField("nodeId", node.nodeId);
        EditorGUILayout::EnumFlagsField("flag", node.flag);
        EditorGUILayout::EnumPopup("activeState", node.activeState);
        EditorGUILayout::LabelField("depth", std::to_string(node.depth));
        // Linked nodes are shown through their transforms, so a link to a node without a game
        // object looks the same as no link.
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
        // kRefreshBits is 0xFC, which is bits 2 to 7, so bits 0 and 1 are not among those passed
        // on.
        if (Layout::Button("Refresh", {.height = static_cast<float>(EditorGUILayout::itemHeight)})) {
            // Only the change bits that the UI pass reads and clears: the state bits stay as they are.
            node.SetFlag(static_cast<RGUINodeFlag>(kRefreshBits));
            RGUINodeTree::SetDirty(&node);
        }
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

}  // namespace skiff
