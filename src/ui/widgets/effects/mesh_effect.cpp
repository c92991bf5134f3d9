/*
 * Marks the node's graphic for a vertex rebuild when the effect goes on or off, and adds the
 * effect's record to the mesh identifier.
 */
#include "ui/widgets/effects/mesh_effect.h"

#include "ui/canvas/graphic.h"

namespace skiff {

void RGUIMeshEffect::OnEnableInNodeTree() {
    if (!std::exchange(isSwitchedOn, true)) SetGraphicDirty();
}

void RGUIMeshEffect::OnDisableInNodeTree() {
    // A disable while isEnabled still holds keeps isSwitchedOn set, so the next enable does not
    // dirty the graphic.
    if (!isEnabled && std::exchange(isSwitchedOn, false)) SetGraphicDirty();
}

void RGUIMeshEffect::Release() {
    poolIndex = kNoRecord;
    isSwitchedOn = false;
}

bool RGUIMeshEffect::TryGenerateModifyMeshIdentifier(RGUIGraphicMeshIdentifier& meshIdentifier) {
    if (poolIndex == kNoRecord) return false;
    meshIdentifier.AddInt(ToUnderlying(comType));
    meshIdentifier.AddInt(rguiData->rguiDataId);
    meshIdentifier.AddInt(poolIndex);
    return true;
}

void RGUIMeshEffect::SetGraphicDirty() const {
    if (RGUIGraphic* graphic = RGUIGraphic::Of(node)) graphic->SetVertexDirty();
}

}  // namespace skiff
