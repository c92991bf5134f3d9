/*
 * Keeps a graphic's mesh, material and raycaster registration in step with its node by means of
 * three dirty flags. Setters and node flags raise them, and `OnRender` has `Rebuild` work them off
 * while the graphic can be drawn, then culls or shows the renderer. Meshes come from a pool, where
 * graphics of equal content can share one, and stencil variants of the material come from
 * `RGUIStencilMaterial`; both have to be given back. Registration with a raycaster depends on the
 * override canvas settings, so it must be undone before those change.
 */
#include "ui/canvas/graphic.h"

#include "object/com_block.h"
#include "object/node_tree.h"
#include "render/objects/material_object.h"
#include "render/objects/texture_object.h"
#include "ui/canvas/graphic_mesh_pool.h"
#include "ui/canvas/mask.h"
#include "ui/canvas/override_canvas.h"
#include "ui/canvas/raycaster.h"
#include "ui/canvas/rect_transform.h"
#include "ui/canvas/stencil_material.h"

namespace skiff {
namespace {

/// A graphic that misses more often than this shows something that keeps changing, and stops looking.
constexpr int kMaxSharedMeshMisses = 2;

}  // namespace

RGUIGraphic* RGUIGraphic::Of(const RGUINode* node) {
    RGUICom* com = node && node->comBlock ? node->comBlock->TryGetGraphicCom() : nullptr;
    // The cast relies on `isGraphic`, which the constructor of `RGUIGraphic` sets.
    return com && com->isGraphic ? static_cast<RGUIGraphic*>(com) : nullptr;
}

void RGUIGraphic::OnAwakeInNodeTree() {
    if (node->canvasRenderer) node->canvasRenderer->SetIsText(IsText());
    // One that is added to a live node gets no other word that it has to be drawn.
    RGUINodeTree::SetDirty(node);
}

void RGUIGraphic::OnEnableInNodeTree() {
    // The setting may have been made while there was no node, and so no renderer to tell.
    if (useOverrideCanvas && node->canvasRenderer)
        node->canvasRenderer->SetUseOverrideCanvas(true, overrideCanvasOrder);
}

void RGUIGraphic::OnDestroyInNodeTree() {
    // Needs the node, so it belongs here; `Release` merely forgets the raycaster.
    TryRemoveRaycaster();
    TryReleaseGraphicMesh();
    ReleaseMaskMaterial();
}

void RGUIGraphic::Release() {
    maskable = maskStencilable = raycastTarget = useOverrideCanvas = false;
    // The next user starts with all three raised, so its first `Rebuild` supplies mesh, material
    // and registration.
    isVertexDirty = isMaterailDirty = isRaycastDirty = true;
    overrideCanvasOrder = forceRenderingOffFlag = sharedMeshMissCount = 0;
    canvasRendererAlpha = 1;
    graphicColor = Color::White();
    originalMateril = material = nullptr;
    texture = nullptr;
    graphicRaycaster = nullptr;
    // A graphic that never woke had no destroy hook.
    RGUIGraphic::TryReleaseGraphicMesh();
    ReleaseMaskMaterial();
}

bool RGUIGraphic::CanBeDrawn() const {
    return IsActiveAndEnabled() && !node->HasFlag(RGUINodeFlag::RectMask2DCull) && forceRenderingOffFlag == 0;
}

void RGUIGraphic::UpdateDirtyFlag() {
    if (node->HasFlag(RGUINodeFlag::RectTransformDimensionsChange)) isVertexDirty = true;
    // Another parent path can mean another stencil depth, which matters just to graphics that
    // stencil masks clip.
    if (node->HasFlag(RGUINodeFlag::ParentTransformPathChange) && maskStencilable) isMaterailDirty = true;
    if (node->HasFlag(RGUINodeFlag::CanvasNodeChange)) isRaycastDirty = true;
}

void RGUIGraphic::OnRender() {
    UpdateDirtyFlag();
    RGUICanvasRenderer* renderer = node->canvasRenderer;
    if (!renderer || !node->rectTransform) return;
    if (!node->GetCanvas()) return TryRemoveRaycaster();
    const bool isDrawn = CanBeDrawn();
    // A graphic that is not drawn keeps its dirty flags, and the work waits for the first pass
    // that draws it.
    if (isDrawn) Rebuild(*renderer);
    renderer->SetCullImmediate(!isDrawn);
}

void RGUIGraphic::Rebuild(RGUICanvasRenderer& renderer) {
    // The flag is cleared before the work, so a `SetVertexDirty` from within `UpdateMesh` still
    // counts for a later pass.
    if (std::exchange(isVertexDirty, false)) {
        if (!UpdateMesh()) TryReleaseGraphicMesh();
        renderer.SetMesh(graphicMesh);
        // A colour that came from the record has not passed through `SetColor`.
        renderer.SetColor(graphicColor);
    }
    if (std::exchange(isMaterailDirty, false)) {
        UpdateMaterial();
        renderer.SetMaterial(maskMaterial ? maskMaterial.Get() : GetMaterial(), GetMainTexture());
    }
    if (std::exchange(isRaycastDirty, false)) {
        // The old registration has to go first: `TryAddRaycaster` looks up the canvas's raycaster
        // only when none is remembered, and would otherwise stay with the former canvas.
        TryRemoveRaycaster();
        TryAddRaycaster();
    }
}

void RGUIGraphic::SetColor(Color color) {
    if (color == graphicColor) return;
    graphicColor = color;
    if (RGUICanvasRenderer* renderer = GetCanvasRenderer()) renderer->SetColor(color);
    // These have the colour in their vertices.
    if (IsText() || (graphicMesh && graphicMesh->useVertexColor)) SetVertexDirty();
}

void RGUIGraphic::SetVertexDirty() {
    isVertexDirty = true;
    RGUINodeTree::SetDirty(node);
}

void RGUIGraphic::SetMaterialDirty() {
    isMaterailDirty = true;
    RGUINodeTree::SetDirty(node);
}

void RGUIGraphic::SetLayoutDirty() {
    RGUINodeTree::OnLayoutChange(node);
}

void RGUIGraphic::SetIsForceRenderingOff(bool value, ForceRenderingOffType type) {
    if (value == GetIsForceRenderingOff(type)) return;
    // The bit is known to differ from `value` here, so flipping it sets or clears just this
    // reason. With flags 0b001, a type of value 2 gives 0b101, and the graphic stays hidden until
    // both bits are gone.
    forceRenderingOffFlag ^= 1 << ToUnderlying(type);
    RGUINodeTree::SetDirty(node);
    RGUICanvasRenderer* renderer = GetCanvasRenderer();
    // Takes effect at once instead of waiting for the next `OnRender`.
    if (renderer) renderer->SetCullImmediate(!CanBeDrawn() || !graphicMesh || graphicMesh->IsEmpty());
}

Rect RGUIGraphic::GetPixelAdjustedRect() const {
    return node && node->rectTransform ? node->rectTransform->GetRect() : Rect();
}

// Materials

RMaterial* RGUIGraphic::GetMaterial() {
    return material ? material.Get() : RGUICore::defaultRGUIMaterial.Get();
}

RTexture* RGUIGraphic::GetMainTexture() {
    return texture ? texture.Get() : RGUICore::defaultWhiteTexture.Get();
}

void RGUIGraphic::SetMaterial(RMaterial* value) {
    // Remembers the material in effect before the first call, which may be the default. After A,
    // then B, then C, `RevertMaterial` goes back to A.
    if (!originalMateril) originalMateril = GetMaterial();
    material = value;
    SetMaterialDirty();
    OnMaterialChange();
}

void RGUIGraphic::RevertMaterial() {
    // What was remembered may have been destroyed since, and then the default takes its place.
    if (!originalMateril.GetEvenIfDestroyed()) return;
    material = originalMateril;
    SetMaterialDirty();
    OnMaterialChange();
}

void RGUIGraphic::SetMaterialFloat(std::string_view propertyName, float value) {
    RMaterial* current = GetMaterial();
    if (!current) return;
    const int id = RShader::PropertyToID(propertyName);
    current->SetFloat(id, value);
    // The stencil variant is a material of its own and would keep the old value. It is written
    // only if it was made from the current material; with the default UI material in use, its
    // source is the default mask material instead.
    if (maskMaterial && GetMaskMaterial() == current) maskMaterial->SetFloat(id, value);
    if (RGUICanvasRenderer* renderer = GetCanvasRenderer()) renderer->ForctMaterialDirty();
}

RMaterial* RGUIGraphic::GetMaskMaterial() const {
    return material && material != RGUICore::defaultRGUIMaterial ? material.Get() : RGUICore::defaultMaskMaterial.Get();
}

void RGUIGraphic::UpdateMaskMaterial() {
    if (!maskStencilable) return;
    // Texts are set again and again, and with no mask anywhere there is no depth to count and nothing to give back.
    if (!maskMaterial.GetEvenIfDestroyed() && !RGUIMask::AnyExists()) return;
    // Given back last, so that a variant that is wanted again is not destroyed and made anew.
    const Ref<RMaterial> previous = std::exchange(maskMaterial, nullptr);
    const int depth = node->GetStencilDepth();
    // A mask on this very node has the first say. If it yields no material, a depth above 0 calls
    // for a masked variant, and at depth 0 `maskMaterial` stays empty and `Rebuild` uses the plain
    // material.
    if (RGUIMask* mask = GetCom<RGUIMask>()) maskMaterial = mask->UpdateMask(GetMaskMaterial(), depth);
    if (!maskMaterial && depth > 0)
        maskMaterial = RGUIStencilMaterial::Add(GetMaskMaterial(), StencilSettings::Masked(depth));
    RGUIStencilMaterial::Remove(previous.GetEvenIfDestroyed());
}

void RGUIGraphic::ReleaseMaskMaterial() {
    RGUIStencilMaterial::Remove(std::exchange(maskMaterial, nullptr).GetEvenIfDestroyed());
}

// Meshes

void RGUIGraphic::TryCreateGraphicMesh(int vertCount) {
    // A shared mesh is not reused for writing, since other graphics may show it. An own mesh with
    // capacity 100 serves a request for 64 vertices, but one for 128 replaces it.
    if (graphicMesh && !graphicMesh->IsSharedMesh() && graphicMesh->vertexCapacity >= vertCount) return;
    RGUIGraphicMeshPool::ReleaseMesh(graphicMesh);
    graphicMesh = RGUIGraphicMeshPool::CreateGraphicMesh(vertCount);
}

void RGUIGraphic::TryReleaseGraphicMesh() {
    RGUIGraphicMeshPool::ReleaseMesh(std::exchange(graphicMesh, nullptr));
}

RGUIGraphicMeshIdentifier* RGUIGraphic::TryBeginMeshIdentifier() const {
    // Miss counts 0 to 2 still pass; the third miss ends sharing for this graphic until `Release`
    // resets the count.
    const bool canShare = RGUIGraphicMeshPool::isUseSharedMesh && sharedMeshMissCount <= kMaxSharedMeshMisses;
    return canShare ? RGUIGraphicMeshPool::AllocateMeshIdentifier() : nullptr;
}

// There are three outcomes. On a hit the identifier is given back and the result is true. If the
// modifiers allow no sharing, it is given back and nulled, so `CreateMeshToFill` makes an own
// mesh. If the pool has no match, the caller keeps it, and `CreateMeshToFill` makes a shared mesh
// under it.
bool RGUIGraphic::TryUseSharedMesh(RGUIGraphicMeshIdentifier*& identifier) {
    if (!identifier) return false;
    identifier->AddRect(GetPixelAdjustedRect());
    identifier->AddColor(graphicColor);
    const bool canShare = node->comBlock->TryGenerateModifyMeshIdentifier(*identifier);
    // No lookup is needed when the current mesh already has this content.
    if (canShare && !(graphicMesh && graphicMesh->CheckIdentifier(*identifier))) {
        RGUIGraphicMesh* shared = RGUIGraphicMeshPool::TryGetSharedMesh(*identifier);
        if (!shared) return false;
        RGUIGraphicMeshPool::ReleaseMesh(std::exchange(graphicMesh, shared));
    }
    RGUIGraphicMeshPool::ReleaseMeshIdentifier(std::exchange(identifier, nullptr));
    if (canShare) RGUIGraphicMeshPool::OnDebugUseSharedSucc();
    return canShare;
}

RGUIGraphicMesh& RGUIGraphic::CreateMeshToFill(RGUIGraphicMeshIdentifier* identifier, int vertCount) {
    if (identifier) {
        // Arriving here with an identifier means that the pool had no match.
        ++sharedMeshMissCount;
        RGUIGraphicMeshPool::ReleaseMesh(
            std::exchange(graphicMesh, RGUIGraphicMeshPool::CreateSharedMesh(identifier, vertCount)));
    } else {
        TryCreateGraphicMesh(vertCount);
    }
    return *graphicMesh;
}

// Pointer hits

void RGUIGraphic::SetRaycastTarget(bool value) {
    if (std::exchange(raycastTarget, value) == value) return;
    isRaycastDirty = true;
    RGUINodeTree::SetDirty(node);
}

void RGUIGraphic::TryAddRaycaster() {
    if (!raycastTarget) return;
    if (useOverrideCanvas)
        return RGUIOverrideCanvasManager::GetOverrideCanvas(overrideCanvasOrder)
            .GetGraphicRaycaster()
            .AddRaycastNode(node);
    // The raycaster is remembered so that removal reaches the same one, even after the node has
    // moved to another canvas.
    if (!graphicRaycaster && node->canvasNode) graphicRaycaster = node->canvasNode->GetCom<RGUIGraphicRaycaster>();
    if (graphicRaycaster) graphicRaycaster->AddRaycastNode(node);
}

void RGUIGraphic::TryRemoveRaycaster() {
    if (useOverrideCanvas)
        RGUIOverrideCanvasManager::GetOverrideCanvas(overrideCanvasOrder)
            .GetGraphicRaycaster()
            .RemoveRaycastNoede(node);
    if (RGUIGraphicRaycaster* raycaster = std::exchange(graphicRaycaster, nullptr).Get())
        raycaster->RemoveRaycastNoede(node);
}

void RGUIGraphic::SetUseOverrideCanvas(bool use, int canvasOrder) {
    if (use == useOverrideCanvas && canvasOrder == overrideCanvasOrder) return;
    // Must come before the new values are stored, because it finds the override canvas by the old
    // order.
    TryRemoveRaycaster();
    useOverrideCanvas = use;
    overrideCanvasOrder = canvasOrder;
    if (RGUICanvasRenderer* renderer = GetCanvasRenderer()) renderer->SetUseOverrideCanvas(use, canvasOrder);
    if (node && node->activeState == ActiveState::Enable) {
        TryAddRaycaster();
    } else {
        // The next `Rebuild` then registers the node.
        isRaycastDirty = true;
    }
}

void RGUIGraphic::GetInspectorInfo(InspectorInfo& info) const {
    info.maskable = maskable;
    info.maskStencilable = maskStencilable;
    info.raycastTarget = raycastTarget;
    info.color = graphicColor;
    info.material = material.Get();
    info.canvasRendererAlpha = canvasRendererAlpha;
    info.useOverrideCanvas = useOverrideCanvas;
    info.overrideCanvasOrder = overrideCanvasOrder;
}

}  // namespace skiff
