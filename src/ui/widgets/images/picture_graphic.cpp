/*
 * Carries what images and raw images share from the data record to the finished mesh. `TakeRecord`
 * only notes the material id; waking fetches the shared material and destroying gives it back.
 * Subclasses write their quads between `BeginMesh` and `EndMesh`, which let the node's modifiers
 * reserve vertices first and change the mesh afterwards.
 */
#include "ui/widgets/images/picture_graphic.h"

#include <algorithm>

#include "object/com_block.h"
#include "render/objects/material_object.h"
#include "render/objects/materials/material_datas.h"
#include "ui/canvas/rect_transform.h"

namespace skiff {

void RGUIPictureGraphic::TakeRecord(const PictureItem& item) {
    SetColor(rguiData->colorPool[item.colorId]);
    materialId = item.materialId;
    maskable = item.maskable;
    maskStencilable = item.maskStencilable;
    raycastTarget = item.raycastTarget;
    useOverrideCanvas = item.useOverrideCanvas;
    overrideCanvasOrder = item.overrideCanvasOrder;
}

void RGUIPictureGraphic::OnAwakeInNodeTree() {
    RGUIGraphic::OnAwakeInNodeTree();
    if (materialId <= 0) return;
    material = MaterialDatas::GetSharedMaterial(materialId);
    // Remembers whether there is anything to give back, since the fetch may yield no material.
    holdsMaterial = static_cast<bool>(material);
}

void RGUIPictureGraphic::OnDestroyInNodeTree() {
    RGUIGraphic::OnDestroyInNodeTree();
    // The exchange clears the flag, so a second destroy cannot release the material twice.
    if (std::exchange(holdsMaterial, false)) MaterialDatas::ReleaseSharedMaterial(materialId);
}

void RGUIPictureGraphic::Release() {
    RGUIGraphic::Release();
    materialId = 0;
    holdsMaterial = false;
}

bool RGUIPictureGraphic::HasMeshModifier() const {
    return std::ranges::any_of(node->comBlock->GetComs(), [](const RGUICom* com) {
        return com->IsEnabled() && ComFamilies::meshModiferTypes.Contains(com->comType);
    });
}

RGUIGraphicMesh& RGUIPictureGraphic::BeginMesh(int vertCount, RGUIGraphicMeshIdentifier* identifier) {
    // Must come before the mesh is created, whose capacity includes what the modifiers add.
    node->comBlock->TryGenerateModifyMeshCount(vertCount);
    RGUIGraphicMesh& mesh = CreateMeshToFill(identifier, vertCount);
    mesh.BeginWrite();
    return mesh;
}

void RGUIPictureGraphic::EndMesh() {
    graphicMesh->EndWrite();
    node->comBlock->ModifyMesh(*graphicMesh);
    graphicMesh->EndWrite();
    // A shadow has a colour of its own, which the renderer's must not replace.
    graphicMesh->SetUseVertexColor(HasMeshModifier());
}

void RGUIPictureGraphic::ResizeTo(Vector2 size) {
    RGUIRectTransform* rect = node ? node->rectTransform : nullptr;
    if (!rect) return;
    // With the anchors together, the size delta is the size itself. Anchored from 0 to 1 in a
    // parent 200 wide, a delta of 50 would give 250.
    rect->SetAnchorMax(rect->GetAnchorMin());
    rect->SetSizeDelta(size);
}

}  // namespace skiff
