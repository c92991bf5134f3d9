#include "ui/canvas/mask.h"

#include "render/objects/material_object.h"
#include "ui/canvas/graphic.h"
#include "ui/canvas/stencil_material.h"

namespace skiff {
namespace {

/// The stencil depth of all below has changed.
void RenewMaterials(const RGUINode& node) {
    if (RGUIGraphic* graphic = RGUIGraphic::Of(&node); graphic && graphic->maskStencilable) graphic->SetMaterialDirty();
    for (const RGUINode* child = node.firstChild; child; child = child->nextBrother) RenewMaterials(*child);
}

}  // namespace

void RGUIMask::SetMasking(bool isOn) {
    if (RGUIGraphic::Of(node) && node->canvasRenderer) node->canvasRenderer->SetHasPopInstruction(isOn);
    RenewMaterials(*node);
}

void RGUIMask::OnDisableInNodeTree() {
    SetMasking(false);
    ReleaseUnmaskMaterial();
}

void RGUIMask::Release() {
    ReleaseUnmaskMaterial();
    showMaskGraphic = false;
}

void RGUIMask::ReleaseUnmaskMaterial() {
    RGUIStencilMaterial::Remove(std::exchange(unmaskMaterial, nullptr).GetEvenIfDestroyed());
}

RMaterial* RGUIMask::UpdateMask(RMaterial* material, int stencilDepth) {
    if (!IsActiveAndEnabled() || !node->canvasRenderer) return nullptr;
    RMaterial* mask = RGUIStencilMaterial::Add(material, StencilSettings::Mask(stencilDepth, showMaskGraphic));
    RMaterial* unmask = RGUIStencilMaterial::Add(material, StencilSettings::Unmask(stencilDepth));
    ReleaseUnmaskMaterial();
    unmaskMaterial = unmask;
    // A material that cannot use the stencil has nothing to undo, and would only be drawn again over the children.
    node->canvasRenderer->SetHasPopInstruction(unmask != material);
    node->canvasRenderer->SetPopMaterial(unmask);
    return mask;
}

}  // namespace skiff
