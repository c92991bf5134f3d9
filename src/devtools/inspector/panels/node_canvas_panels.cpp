/*
 * Draws the inspector's foldout panels for the node tree's transforms, canvases, masks, renderers
 * and asset attachments, and edits a few of their values in place. A panel method finds its
 * component and, while the foldout is open, reads the state and draws a row for each value. Fields
 * wrapped in a setter write back on every such pass, changed or not; the other fields drawn
 * directly here drop their result and only display. Some methods open and close the foldout
 * themselves, the rest hand a row callback to Panel. File-local helpers boil force-off flags down
 * to the single reason a row can show.
 */
#include "assets/sprites/resource_asset_attach.h"
#include "assets/sprites/sprite_attach.h"
#include "assets/sprites/sprite_renderer.h"
#include "devtools/inspector/editor_gui_layout.h"
#include "devtools/inspector/entity_editor.h"
#include "devtools/inspector/panels/panel_rows.h"
#include "loading/database.h"
#include "object/com_block.h"
#include "object/entity.h"
#include "object/name_table.h"
#include "object/node.h"
#include "render/components/line_renderer.h"
#include "render/components/material_attach.h"
#include "render/components/mesh_attach.h"
#include "render/components/mesh_filter.h"
#include "render/components/render_object_fields.h"
#include "render/components/renderer.h"
#include "render/objects/material_object.h"
#include "render/objects/mesh.h"
#include "render/pipeline/types.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/canvas_group.h"
#include "ui/canvas/canvas_renderer.h"
#include "ui/canvas/canvas_scaler.h"
#include "ui/canvas/graphic.h"
#include "ui/canvas/graphic_mesh.h"
#include "ui/canvas/grey.h"
#include "ui/canvas/mask.h"
#include "ui/canvas/override_order.h"
#include "ui/canvas/rect_mask.h"
#include "ui/canvas/rect_transform.h"

// The panels of the node tree's own components, the canvases and the masks.

namespace skiff {
namespace {

using namespace inspector_rows;
using Layout = host::GuiLayout;
using EditorGUI = RGUIRuntimeDebugWindow::EditorGUI;

/// The first row of most panels: the component's switch, handed back.
void EnabledWrittenRow(RGUICom& com) {
    // The setter runs whenever the row is drawn. If the user did not touch the toggle, it returns
    // the state just read and the same state is written again.
    com.SetIsEnabled(EditorGUILayout::ToggleLeft("enabled", com.IsEnabled()), true);
}

/// The renderer's reason: the lowest of the first ten force-off bits, none when none of them is set.
RGUIRenderer::RenderingReason LowestReason(int forceRendererOffFlag) {
    // Bits from 10 upwards are ignored: a flag of 1024 has only bit 10 set and gives None.
    constexpr int kReasonBits = 10;
    for (int bit = 0; bit < kReasonBits; ++bit) {
        // The position of the bit, not its mask, is the enum's value. A flag of 12 has bits 2 and
        // 3 set, so the loop stops at 2 and returns the reason numbered 2; bit 3 goes unreported.
        // The enum must therefore stay numbered in the order of the bits.
        if (forceRendererOffFlag & (1 << bit)) return static_cast<RGUIRenderer::RenderingReason>(bit);
    }
    return RGUIRenderer::RenderingReason::None;
}

/// Why the entity's graphics are not drawn: of the last graphic in block order that has a type, its first.
std::optional<ForceRenderingOffType> ForceOffTypeOf(const RGUIEntity& entity) {
    // Two rules meet here: within one graphic the lowest type wins, but between graphics the last
    // one wins. Say the first graphic has types 1 and 3, the second has none and the third has
    // type 2: found becomes 1, stays 1, and ends as 2.
    std::vector<RGUICom*> coms;
    entity.GetComs(coms);
    std::optional<ForceRenderingOffType> found;
    for (const RGUICom* com : coms) {
        const auto* graphic = dynamic_cast<const RGUIGraphic*>(com);
        // Components that are not graphics have no such types, and a failed cast gives null, so
        // they are passed over.
        if (!graphic) continue;
        // Max is the exclusive end of the range and is never asked about itself.
        for (int type = 0; type < ToUnderlying(ForceRenderingOffType::Max); ++type) {
            if (graphic->GetIsForceRenderingOff(static_cast<ForceRenderingOffType>(type))) {
                found = static_cast<ForceRenderingOffType>(type);
                // Leaves only the loop over types. The loop over components goes on, so a later
                // graphic can still replace the result.
                break;
            }
        }
    }
    // Stays empty when no graphic is forced off, which lets the caller tell that case apart from
    // the type numbered 0.
    return found;
}

}  // namespace

// Shows the host transform behind the node's Transform component. If the host component is of
// another type, the cast gives null and the row is drawn with no object. The row is for display,
// as its result is dropped.
void RGUIRuntimeEntityEdtior::TransformGUI() {
    RGUICom* com = entity->GetCom(ComType::Transform);
    if (!com) return;
    if (BeginPanel(RGUIEntityPanel::Transform, "RGUITransform"))
        EditorGUILayout::ObjectField("transform", dynamic_cast<host::Transform*>(com->GetComponent()));
    EditorGUILayout::EndFoldoutHeaderGroup();
}

// Edits the rectangle's layout values directly. The setters run on each pass while the panel is
// open, and the recursive update at the end runs only on a pass in which the button returns true.
void RGUIRuntimeEntityEdtior::RectTransformGUI() {
    auto* rect = dynamic_cast<RGUIRectTransform*>(entity->GetCom(ComType::RectTransform));
    if (!rect) return;
    if (BeginPanel(RGUIEntityPanel::RectTransform, "RGUIRectTransform")) {
        Vector2 anchorMin, anchorMax, anchoredPosition, sizeDelta, pivot;
        // The five values are read together before the first setter runs. Each field therefore
        // starts from the state at the beginning of the pass, even if one setter were to affect a
        // value that a later row shows.
        rect->GetInspectorInfo(anchorMin, anchorMax, anchoredPosition, sizeDelta, pivot);
        rect->SetAnchoredPosition(EditorGUILayout::Vector2Field("anchoredPosition", anchoredPosition));
        rect->SetSizeDelta(EditorGUILayout::Vector2Field("sizeDelta", sizeDelta));
        rect->SetAnchorMin(EditorGUILayout::Vector2Field("anchorMin", anchorMin));
        rect->SetAnchorMax(EditorGUILayout::Vector2Field("anchorMax", anchorMax));
        rect->SetPivot(EditorGUILayout::Vector2Field("pivot", pivot));
        // Asked for after the setters, not taken from the values read above, so it follows this
        // pass's edits. The rectangle itself is derived and is not written back.
        EditorGUILayout::RectField("rect", rect->GetRect());
        // An open panel lays its subtree out anew every pass.
        if (Layout::Button("重新计算LocalPosition", {.height = 30})) rect->UpdatePosAndRectRecursive(false, true);
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

// Of the rows below the switch, only overrideSorting and useTextOrderOptimize go back to the
// canvas. The rest, the sorting order and render mode among them, can be looked at but not changed
// here.
void RGUIRuntimeEntityEdtior::CanvasGUI() {
    auto* canvas = FindCom<RGUICanvas>(ComType::Canvas);
    if (!canvas) return;
    if (BeginPanel(RGUIEntityPanel::Canvas, "RGUICanvas")) {
        EnabledWrittenRow(*canvas);
        float planeDistance = 0, scaleFactor = 0;
        bool forceRenderOff = false, useTextOrderOptimize = false;
        canvas->GetInspectorInfo(planeDistance, scaleFactor, forceRenderOff, useTextOrderOptimize);
        EditorGUILayout::EnumPopup("renderMode", canvas->GetRenderMode());
        // Written before the sorting order is read, so the next row asks a canvas that already has
        // the new setting.
        canvas->SetOverrideSorting(EditorGUILayout::Toggle("overrideSorting", canvas->GetOverrideSorting()));
        EditorGUILayout::IntField("sortingOrder", canvas->GetSortingOrder());
        EditorGUILayout::FloatField("planeDistance", planeDistance);
        // A canvas may have no root; the node is then passed on as null instead of being read
        // through a null pointer.
        RGUICanvas* root = canvas->GetRootCanvas();
        EditorGUILayout::ObjectField("rootCanvas", TransformOf(root ? root->node : nullptr));
        EditorGUILayout::ToggleLeft("isRootCanvas", canvas->IsRootCanvas());
        EditorGUILayout::ToggleLeft("forceRenderOff", forceRenderOff);
        EditorGUILayout::FloatField("scaleFactor", scaleFactor);
        canvas->SetUseTextOrderOptimize(EditorGUILayout::Toggle("useTextOrderOptimize", useTextOrderOptimize));
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

void RGUIRuntimeEntityEdtior::RectMask2DGUI() {
    auto* mask = FindCom<RGUIRectMask2D>(ComType::RectMask2D);
    if (!mask) return;
    // The switch is this panel's only row. The call below closes the header group whether or not
    // the panel is open.
    if (BeginPanel(RGUIEntityPanel::RectMask2D, "RectMask2D")) EnabledWrittenRow(*mask);
    EditorGUILayout::EndFoldoutHeaderGroup();
}

void RGUIRuntimeEntityEdtior::MaskGUI() {
    auto* mask = FindCom<RGUIMask>(ComType::Mask);
    if (!mask) return;
    if (BeginPanel(RGUIEntityPanel::Mask, "Mask")) {
        EnabledWrittenRow(*mask);
        // Read straight from the component's field and not written back, unlike the switch above
        // it.
        EditorGUILayout::ToggleLeft("showMaskGraphic", mask->showMaskGraphic);
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

void RGUIRuntimeEntityEdtior::CanvasGroupGUI() {
    auto* group = FindCom<RGUICanvasGroup>(ComType::CanvasGroup);
    if (!group) return;
    if (BeginPanel(RGUIEntityPanel::CanvasGroup, "CanvasGroup")) {
        // Here the switch is only shown, in contrast to the canvas and mask panels, which write it
        // back.
        EditorGUILayout::ToggleLeft("enabled", group->IsEnabled());
        // The one value of the group that can be edited here. The number goes to the setter as
        // typed, with no clamping on this side.
        group->SetAlpha(EditorGUILayout::FloatField("alpha", group->GetAlpha()));
        EditorGUILayout::ToggleLeft("interactable", group->interactable);
        EditorGUILayout::ToggleLeft("blocksRaycasts", group->blocksRaycasts);
        EditorGUILayout::ToggleLeft("ignoreParentGroups", group->ignoreParentGroups);
    }
    EditorGUILayout::EndFoldoutHeaderGroup();
}

void RGUIRuntimeEntityEdtior::MeshFilterGUI() {
    // Looked up in the node's block itself.
    const RGUIComBlock* block = entity->node->comBlock;
    // A node may have no component block, and the block may have no mesh filter; both cases end in
    // null and the panel is not drawn. The node itself is not checked, so the entity must have one
    // when this runs.
    const auto* filter = block ? dynamic_cast<RGUIMeshFilter*>(block->GetCom(ComType::MeshFilter)) : nullptr;
    if (!filter) return;
    if (BeginPanel(RGUIEntityPanel::MeshFilter, "MeshFilter"))
        REngineEditorGUILayout::ObjectField("mesh", filter->GetSharedMesh(), RObjectType::Mesh);
    EndPanel();
}

void RGUIRuntimeEntityEdtior::RendererGUI() {
    const RGUIComBlock* block = entity->node->comBlock;
    // Asks the block for its renderer instead of naming a component type, so the panel does not
    // depend on which kind of renderer the node carries.
    RGUIRenderer* renderer = block ? block->TryGetRendererCom() : nullptr;
    if (!renderer) return;
    if (BeginPanel(RGUIEntityPanel::Renderer, "Renderer")) {
        EditorGUILayout::ToggleLeft("forceRenderingOff", renderer->GetForceRenderingOff());
        EditorGUILayout::TextField("sortingLayerName", renderer->GetSortingLayerName());
        EditorGUILayout::IntField("sortingOrder", renderer->GetSortingOrder());
        // The mask is cast to its flags enum so that the field can show it as a set of flags
        // instead of a bare number.
        EditorGUILayout::EnumFlagsField("renderingLayerMask",
                                        static_cast<RenderingLayerMask>(renderer->GetRenderingLayerMask()));
        // A renderer can be forced off for several reasons at once, but this row shows only the
        // lowest. After that one is cleared, the next pass may show another.
        EditorGUILayout::EnumPopup("reason", LowestReason(renderer->GetForceRenderingOffFlag()));
        EditorGUILayout::ToggleLeft("isVisible", renderer->IsVisible());
        REngineEditorGUILayout::ObjectField("material", renderer->GetSharedMaterial(), RObjectType::Material);
    }
    EndPanel();
}

// A second panel on the same renderer as the one above, showing its batching data. It has its own
// panel id and its own foldout.
void RGUIRuntimeEntityEdtior::RBatchDrawGUI() {
    const RGUIComBlock* block = entity->node->comBlock;
    RGUIRenderer* renderer = block ? block->TryGetRendererCom() : nullptr;
    if (!renderer) return;
    if (BeginPanel(RGUIEntityPanel::RBatchDraw, "RBatchDraw")) {
        // A const reference into the renderer, not a copy: the rows show the live values and
        // cannot change them through it.
        const RBatchRendererData& data = renderer->batchData;
        REngineEditorGUILayout::ObjectField("mesh", data.mesh.Get(), RObjectType::Mesh);
        EditorGUILayout::IntField("cullingSlotIndex", data.cullingSlotIndex);
        EditorGUILayout::LongField("sortingOrder1", data.batchSortingOrder1);
        EditorGUILayout::LongField("sortingOrder2", data.batchSortingOrder2);
        EditorGUILayout::LongField("sortingOrder3", data.batchSortingOrder3);
        EditorGUILayout::ToggleLeft("isVisibleInMonitor", data.IsVisibleInMonitor());
    }
    EndPanel();
}

void RGUIRuntimeEntityEdtior::CanvasRendererGUI() {
    auto* renderer = FindCom<RGUICanvasRenderer>(ComType::CanvasRenderer);
    if (!renderer) return;
    if (BeginPanel(RGUIEntityPanel::CanvasRenderer, "CanvasRenderer")) {
        // Taken from the entity's graphics, since the canvas renderer is not what holds the
        // force-off types. It is worked out only while the panel is open, because it walks through
        // all the components of the entity.
        const std::optional<ForceRenderingOffType> forceOff = ForceOffTypeOf(*entity);
        // Without a mesh the vertex rows are left out, and the panel goes on with the material.
        if (RGUIGraphicMesh* mesh = renderer->GetMesh()) {
            EditorGUILayout::IntField("VertexCount", mesh->vertexCount);
            // A mesh can exist with no vertices. Vertex 0 is read only when there is one;
            // otherwise a default vertex fills the three rows, so the count of 0 is what tells an
            // empty mesh from a real first vertex.
            const RGUIVertex first = mesh->vertexCount > 0 ? mesh->GetVertex(0) : RGUIVertex{};
            EditorGUILayout::Vector4Field("VertexPosition", first.position);
            EditorGUILayout::ColorField("VertexColor", first.color);
            EditorGUILayout::Vector4Field("VertexUV", first.uv);
        }
        REngineEditorGUILayout::ObjectField("material", renderer->GetMaterial(), RObjectType::Material);
        EditorGUILayout::ToggleLeft("cull", renderer->GetCull());
        // Both branches draw a row under the same label, so the panel keeps its shape when nothing
        // is forced off.
        if (forceOff) {
            EditorGUILayout::EnumPopup("forcenRendereringOffType", *forceOff);
        } else {
            EditorGUILayout::LabelField("forcenRendereringOffType", "None");
        }
        // The clip flag and the clip rectangle belong to the node, not to the renderer. The
        // rectangle is shown even when the flag is off, so read the two rows together.
        EditorGUILayout::ToggleLeft("isUseClipRect", entity->node->HasFlag(RGUINodeFlag::UseRectMas2DClipRect));
        EditorGUILayout::RectField("clipRect", entity->node->clipRect);
        EditorGUILayout::ColorField("color", renderer->GetColor());
        // The depth is cast because the row is a float field. A float holds whole numbers exactly
        // up to 16777216, so larger depths could be shown rounded.
        EditorGUILayout::FloatField("absoluteDepth", static_cast<float>(renderer->GetAbsoluteDepth()));
    }
    EndPanel();
}

void RGUIRuntimeEntityEdtior::CanvasScalerGUI() {
    Panel<RGUICanvasScaler>(RGUIEntityPanel::CanvasScaler, ComType::CanvasScaler, "CanvasScaler",
                            [](RGUICanvasScaler& scaler) {
                                EnabledRow(scaler);
                                // Read directly from the scaler's public fields, so no snapshot is
                                // needed; the results are dropped.
                                EditorGUILayout::Vector2Field("referenceResolution", scaler.referenceResolution);
                                EditorGUILayout::FloatField("matchWidthOrHeight", scaler.matchWidthOrHeight);
                            });
}

void RGUIRuntimeEntityEdtior::UINameTableGUI() {
    Panel<RGUINameTable>(RGUIEntityPanel::NameTable, ComType::NameTable, "NameTable", [](RGUINameTable& table) {
        EnabledRow(table);
        std::vector<std::string_view> names;
        std::vector<RGUINode*> nodes;
        table.GetInspectorInfo(names, nodes);
        // The two lists are parallel: nodes[i] belongs to names[i]. The loop is bounded by the
        // names alone, so the table must fill in at least as many nodes. The names are views, so
        // their characters have to stay alive until the rows are drawn.
        for (std::size_t i = 0; i < names.size(); ++i) EditorGUILayout::ObjectField(names[i], ObjectOf(nodes[i]));
    });
}

void RGUIRuntimeEntityEdtior::OverrideOrderGUI() {
    Panel<RGUIOverrideOrder>(RGUIEntityPanel::OverrideOrder, ComType::UIOverrideOrder, "UIOverrideOrder",
                             [](RGUIOverrideOrder& order) {
                                 EnabledRow(order);
                                 // The three numbers start at 0 and are filled in by the
                                 // component. They are shown side by side as stored; the panel
                                 // does not work out the resulting order.
                                 int incOrder = 0, orderOffset = 0, forceOrder = 0;
                                 order.GetInspectorInfo(incOrder, orderOffset, forceOrder);
                                 EditorGUILayout::IntField("incOrder", incOrder);
                                 EditorGUILayout::IntField("orderOffset", orderOffset);
                                 EditorGUILayout::IntField("forceOrder", forceOrder);
                             });
}

void RGUIRuntimeEntityEdtior::UIGreyGUI() {
    Panel<RGUIGrey>(RGUIEntityPanel::UIGrey, ComType::UIGrey, "UIGrey", [](RGUIGrey& grey) {
        EnabledRow(grey);
        bool isGrey = false;
        grey.GetInspectorInfo(isGrey);
        EditorGUILayout::ToggleLeft("isGrey", isGrey);
    });
}

// Draws one line with an asset's number and the name it resolves to. It is called from the
// captureless callback of the mesh panel, so it has to stay a static member.
void RGUIRuntimeEntityEdtior::GuidStrIdGUI(std::string_view name, int guidStrId) {
    // Numbers below 1 count as no asset and draw nothing. The return comes before BeginHorizontal,
    // so no group is left open.
    if (guidStrId < 1) return;
    const std::optional<WebGLDatabase::AssetPath> path = WebGLDatabase::GuidToPath(guidStrId);
    EditorGUILayout::BeginHorizontal();
    EditorGUILayout::LabelField(name);
    EditorGUILayout::TextField("", std::to_string(guidStrId));
    EditorGUILayout::LabelField("Asset:");
    // A number the database does not know still gets its line: the number is shown and the asset
    // name is left empty. That makes an unresolved number visible, while an unset one has no line
    // at all.
    EditorGUILayout::TextField("", path ? path->assetName : std::string_view());
    EditorGUILayout::EndHorizontal();
}

void RGUIRuntimeEntityEdtior::MeshAttachGUI() {
    Panel<RGUIMeshAttach>(RGUIEntityPanel::MeshAttach, ComType::MeshAttach, "MeshAttach", [](RGUIMeshAttach& attach) {
        EnabledRow(attach);
        RGUIMeshAttach::InspectorInfo info;
        attach.GetInspectorInfo(info);
        EditorGUILayout::EnumPopup("LodEnableMethod", info.lodEnableMethod);
        EditorGUILayout::IntField("MeshItems", static_cast<int>(info.meshs.size()));
        // An item takes between one and four lines: its renderer, then a line for each of the
        // three numbers that is set. With only guidStrId set, for example, the two Lod lines are
        // missing.
        for (const RGUIMeshAttach::RGUIMeshItem& item : info.meshs) {
            EditorGUILayout::ObjectField(ObjectOf(item.renderer.Get()));
            GuidStrIdGUI("guidStrId", item.guidStrId);
            GuidStrIdGUI("guidStrIdLod1", item.guidStrIdLod1);
            GuidStrIdGUI("guidStrIdLod2", item.guidStrIdLod2);
        }
    });
}

void RGUIRuntimeEntityEdtior::MaterialAttachGUI() {
    Panel<RGUIMaterialAttach>(
        RGUIEntityPanel::MaterialAttach, ComType::MaterialAttach, "MaterialAttach", [](RGUIMaterialAttach& attach) {
            EnabledRow(attach);
            RGUIMaterialAttach::InspectorInfo info;
            attach.GetInspectorInfo(info);
            // Renderers and materials are separate lists and are drawn one after the other. The
            // materialId shown on the lines of both is what lets a reader match a renderer with a
            // material.
            for (const RGUIMaterialAttach::InspectorInfo::Renderer& item : info.renderers) {
                // Opened and closed within one turn of the loop, so that each item gets a line of
                // its own. The calls must stay paired.
                EditorGUILayout::BeginHorizontal();
                REngineEditorGUILayout::RGUIRendererField({}, item.renderer, ComType::MeshRenderer);
                EditorGUILayout::IntField("materialId", item.materialId);
                EditorGUILayout::EndHorizontal();
            }
            for (const RGUIMaterialAttach::MaterialItem& item : info.materials) {
                EditorGUILayout::BeginHorizontal();
                REngineEditorGUILayout::ObjectField(item.material.Get(), RObjectType::Material);
                EditorGUILayout::IntField("materialId", item.materialId);
                EditorGUILayout::ToggleLeft("isAutoEnable", item.isAutoEnable);
                EditorGUILayout::EndHorizontal();
            }
        });
}

void RGUIRuntimeEntityEdtior::SpriteAttachGUI() {
    Panel<RGUISpriteAttach>(RGUIEntityPanel::SpriteAttach, ComType::SpriteAttach, "SpriteAttach",
                            [](RGUISpriteAttach& attach) {
                                EnabledRow(attach);
                                RGUISpriteAttach::InspectorInfo info;
                                attach.GetInspectorInfo(info);
                                // The names are shown next to the sprite, so a reader can compare
                                // what was asked for with what the component now holds. None of
                                // the three is written back here.
                                EditorGUILayout::TextField("bundleName", info.bundleName);
                                EditorGUILayout::TextField("assetName", info.assetName);
                                SpriteRow(info.sprite);
                            });
}

void RGUIRuntimeEntityEdtior::ResourceAssetAttachGUI() {
    Panel<RGUIResourceAssetAttach>(RGUIEntityPanel::ResourceAssetAttach, ComType::ResourceAssetAttach,
                                   "ResourceAssetAttach", [](RGUIResourceAssetAttach& attach) {
                                       EnabledRow(attach);
                                       RGUIResourceAssetAttach::InspectorInfo info;
                                       attach.GetInspectorInfo(info);
                                       // This component names its asset by name and type alone, so
                                       // there is no bundle row as in the SpriteAttach panel.
                                       EditorGUILayout::TextField("assetName", info.assetName);
                                       EditorGUILayout::EnumPopup("assetType", info.assetType);
                                   });
}

void RGUIRuntimeEntityEdtior::SpriteRendererGUI() {
    Panel<RGUISpriteRenderer>(
        RGUIEntityPanel::SpriteRenderer, ComType::SpriteRenderer, "SpriteRenderer", [](RGUISpriteRenderer& renderer) {
            EnabledRow(renderer);
            RGUISpriteRenderer::InspectorInfo info;
            renderer.GetInspectorInfo(info);
            // A renderer may have no sprite yet. Only the texture row depends on it; the flips
            // below can be set either way.
            if (const RGUISprite* sprite = renderer.GetSprite())
                REngineEditorGUILayout::ObjectField("texture", sprite->texture.Get(), RObjectType::Texture);
            // A change rebuilds the sprite's quad.
            renderer.SetFlipX(EditorGUILayout::Toggle("flipX", info.flipX));
            // Both flips come from the snapshot taken before the first setter. They are handed
            // back on each pass while the panel is open, mostly with the value they already had.
            renderer.SetFlipY(EditorGUILayout::Toggle("flipY", info.flipY));
        });
}

void RGUIRuntimeEntityEdtior::LineRendererGUI() {
    Panel<RGUILineRenderer>(RGUIEntityPanel::LineRenderer, ComType::LineRenderer, "LineRenderer",
                            [](RGUILineRenderer& line) {
                                EnabledRow(line);
                                // Read once and used for both the row and the loop, so the number
                                // shown matches the rows below it. A count of 3 gives rows
                                // labelled 0, 1 and 2; a count of 0 gives none.
                                const int count = line.GetPositionCount();
                                EditorGUILayout::IntField("positionCount", count);
                                // The indent level is static state shared by whatever is drawn
                                // afterwards. It must be lowered again after the loop, or each
                                // pass would push the later rows further to the right.
                                ++EditorGUI::indentLevel;
                                for (int i = 0; i < count; ++i)
                                    EditorGUILayout::Vector3Field(std::to_string(i), line.GetPosition(i));
                                --EditorGUI::indentLevel;
                            });
}

}  // namespace skiff
