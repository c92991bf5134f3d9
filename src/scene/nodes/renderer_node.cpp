#include "scene/nodes/renderer_node.h"

#include "host/base/format.h"
#include "host/scene/game_object.h"
#include "host/scene/transform.h"
#include "object/engine_layers.h"
#include "object/node.h"
#include "object/node_objects.h"
#include "render/batch/renderers.h"
#include "render/components/mesh_filter.h"
#include "render/components/mesh_renderer.h"
#include "render/objects/mesh.h"

namespace skiff {
namespace {

// Takes the whole game object away, not just the component; a component without an object is left
// as it is.
void DestroyNodeOf(RGUICom& com) {
    if (host::GameObject* object = com.GetGameObject()) RGUIGameObjects::DestroyImmediate(object);
}

/// The mirrored objects stand where the shim stands, scaled by its world scale, since they have no parent.
void CopyPose(RTransform& from, host::Transform* to) {
    if (!to) return;
    to->SetPositionAndRotation(from.GetPosition(), from.GetRotation());
    to->SetLocalScale(from.GetLossyScale());
}

}  // namespace

RSceneRendererNode::~RSceneRendererNode() {
    // The mirrors have no parent whose end would take them along, so the node must remove them
    // itself.
    DetroyRGUIRenderer();
    DetroyRGUIRMeshCollider();
}

RGUIMeshRenderer* RSceneRendererNode::GetRGUIRenderer() const {
    // The static cast holds because `CreateRGUIRenderer` stores only a pointer that has passed a
    // dynamic cast.
    return static_cast<RGUIMeshRenderer*>(rguiRenderer.Get());
}

void RSceneRendererNode::ApplyRendererVisibility(bool isVisible) {
    GetMeshRenderer().SetForceRenderingOff(!isVisible);
    const int target = isVisible ? RGameLayers::GetDefault() : RGameLayers::GetInvisible();
    const int layer = GetGameObject().GetLayer();
    // Visibility works through the layer as well as the rendering flag. The layer stays if
    // `KeepsLayer` claims it, if it is already right, or if the target is negative.
    if (!KeepsLayer(layer) && layer != target && target >= 0) GetGameObject().SetLayer(target);
    // Both syncs follow the two changes above, because they copy the flag and the layer from the
    // shim and its object.
    TrySyncRguiRendererInfo();
    TrySyncRguiColliderInfo();
}

void RSceneRendererNode::SetMaterial(RMaterial* material) {
    GetMeshRenderer().SetSharedMaterial(material);
    TrySyncRguiRendererInfo();
}

bool RSceneRendererNode::TryGetBounds(Vector3& center, Vector3& extents) const {
    // Without a living mesh the outputs are zeroed, so a caller that ignores the result does not
    // read leftovers.
    if (!IsAlive(GetMesh())) {
        center = extents = Vector3();
        return false;
    }
    const Bounds bounds = GetMeshRenderer().GetBounds();
    center = bounds.center;
    extents = bounds.extents;
    return true;
}

std::optional<Bounds> RSceneRendererNode::TryGetBounds() const {
    Bounds bounds{};
    if (!TryGetBounds(bounds.center, bounds.extents)) return std::nullopt;
    return bounds;
}

void RSceneRendererNode::CreateRGUIRenderer() {
    DetroyRGUIRenderer();
    RGUINode* node =
        RGUIGameObjects::CreateMeshRendererNode(Format("{0}(RguiRenderer)", GetMeshRenderer().GetName()), nullptr);
    RGUIMeshRenderer* renderer = node ? dynamic_cast<RGUIMeshRenderer*>(node->GetCom(ComType::MeshRenderer)) : nullptr;
    if (!renderer) {
        // A node that came without the renderer is destroyed here, since nothing else would keep a
        // pointer to it.
        if (node) RGUIGameObjects::DestroyImmediate(node->GetGameObject());
        return;
    }
    // Stored before the sync, which finds the mirror through this member. The batch renderer is
    // told last, once the sync has had its turn.
    rguiRenderer = renderer;
    TrySyncRguiRendererInfo();
    RBatchRenderers::OnAwakeInNodeTree(*renderer);
}

void RSceneRendererNode::DestroyRGUIRendererNode() {
    RGUIMeshRenderer* renderer = GetRGUIRenderer();
    // Cleared before the teardown, so that code called from it finds no mirror on this node.
    rguiRenderer = nullptr;
    if (!renderer) return;
    // The batch renderer lets go of it before its node goes.
    RBatchRenderers::OnDestroyInNodeTree(*renderer);
    DestroyNodeOf(*renderer);
}

void RSceneRendererNode::CreateRGUIRMeshCollider() {
    DetroyRGUIRMeshCollider();
    RGUINode* node =
        RGUIGameObjects::CreateTransformNode(Format("{0}(RguiRMeshCollider)", GetMeshRenderer().GetName()), nullptr);
    if (!node) return;
    meshCollider = node->GetOrAddCom(ComType::RMeshCollider);
    // The node exists only to carry the collider, so it goes if the component could not be added.
    if (!meshCollider) return RGUIGameObjects::DestroyImmediate(node->GetGameObject());
    TrySyncRguiColliderInfo();
}

void RSceneRendererNode::DestroyRGUIRMeshColliderNode() {
    RGUICom* collider = meshCollider.Get();
    meshCollider = nullptr;
    if (collider) DestroyNodeOf(*collider);
}

void RSceneRendererNode::SyncRguiRendererInfo() {
    RGUIMeshRenderer* renderer = GetRGUIRenderer();
    if (!renderer) return;
    RMeshRenderer& shim = GetMeshRenderer();
    const int layer = GetGameObject().GetLayer();
    renderer->SetIsEnabled(shim.GetEnabled());
    // Only this node's reason follows the shim; the renderer's other owners keep theirs.
    renderer->SetForceRenderingOff(shim.GetForceRenderingOff(),
                                   RendererVisibles::RenderingReason::SyncSceneRendererNode);
    host::GameObject* object = renderer->GetGameObject();
    if (object) object->SetLayer(layer);
    // The batch data keeps its own copy of the layer, which is set even when the mirror has no
    // game object.
    renderer->batchData.SetLayer(layer);
    if (object) object->SetActive(isNodeActive);
    renderer->SetSharedMaterial(shim.GetSharedMaterial());
    if (RGUIMeshFilter* filter = renderer->GetMeshFilter()) filter->SetSharedMesh(GetMesh());
    CopyPose(GetTransform(), renderer->GetTransform());
    // The bounds are copied from the shim, not worked out again from the mesh and the pose.
    renderer->SetBounds(shim.GetBounds());
}

void RSceneRendererNode::SyncRguiColliderInfo() {
    RGUICom* collider = meshCollider.Get();
    if (!collider) return;
    if (host::GameObject* object = collider->GetGameObject()) {
        object->SetLayer(GetGameObject().GetLayer());
        object->SetActive(isNodeActive);
    }
    // The hook is shared by all nodes and may be unset; the collider then gets its layer, active
    // state and pose, but no mesh from here.
    if (RSceneNodeTree::colliderHooks.setSharedMesh) RSceneNodeTree::colliderHooks.setSharedMesh(*collider, GetMesh());
    CopyPose(GetTransform(), collider->GetTransform());
}

}  // namespace skiff
