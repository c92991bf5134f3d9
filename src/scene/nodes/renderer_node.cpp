#include "scene/nodes/renderer_node.h"

#include "object/game_layers.h"
#include "render/objects/mesh.h"

namespace skiff {
namespace {

/// Layers whose objects keep their layer when hidden or drawn by the batch draw: walking and the UI's scene.
bool KeepsLayer(int layer) {
    return layer == RGameLayers::GetWalkable() || layer == RGameLayers::GetUIScene();
}

}  // namespace

void RSceneRendererNode::Initialize() {
    renderingLayerMask = GetMeshRenderer().GetRenderingLayerMask();
    isUseBatchDraw = false;
    isRendererVisibility = false;
    isNodeActive = true;
}

void RSceneRendererNode::SetNodeActive(bool isActive) {
    isNodeActive = isActive;
    GetGameObject().SetActive(isActive);
}

void RSceneRendererNode::SetRendererVisibility(bool isVisible) {
    isRendererVisibility = isVisible;
    if (isUseBatchDraw) return;
    GetMeshRenderer().SetForceRenderingOff(!isVisible);
    const int target = isVisible ? RGameLayers::GetDefault() : RGameLayers::GetInvisible();
    const int layer = GetGameObject().GetLayer();
    if (!KeepsLayer(layer) && layer != target && target >= 0) GetGameObject().SetLayer(target);
}

void RSceneRendererNode::SetMaterial(RMaterial* material) {
    GetMeshRenderer().SetSharedMaterial(material);
}

void RSceneRendererNode::SetMesh(RMesh* mesh) {
    GetMeshFilter().SetSharedMesh(mesh);
    GetMeshRenderer().MarkBoundsDirty();
}

bool RSceneRendererNode::TryGetBounds(Vector3& center, Vector3& extents) const {
    const RMesh* mesh = GetMesh();
    if (!mesh || mesh->IsDestroyed()) {
        center = extents = Vector3();
        return false;
    }
    const Bounds bounds = GetMeshRenderer().GetBounds();
    center = bounds.center;
    extents = bounds.extents;
    return true;
}

void RSceneRendererNode::UseBatchDraw() {
    isUseBatchDraw = true;
    GetMeshRenderer().SetEnabled(false);
    const int invisible = RGameLayers::GetInvisible();
    if (!KeepsLayer(GetGameObject().GetLayer()) && invisible >= 0) GetGameObject().SetLayer(invisible);
}

void RSceneRendererNode::Release() {
    RMeshRenderer& renderer = GetMeshRenderer();
    renderer.SetEnabled(true);
    renderer.SetSharedMaterial(nullptr);
    GetMeshFilter().SetSharedMesh(nullptr);
    GetGameObject().SetActive(false);
}

}  // namespace skiff
