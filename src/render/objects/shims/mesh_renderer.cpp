/*
 * Gives a shim its mesh, material, enabled state and bounds, by way of host components where the
 * shim had them. Without a host renderer, the bounds are worked out from the mesh and the
 * transform and kept until marked stale. A new mesh marks them here; the transform does so when
 * the pose changes.
 */
#include "render/objects/shims/mesh_renderer.h"

#include "core/bounds_utility.h"
#include "render/objects/converter.h"
#include "render/objects/shims/game_object.h"

namespace skiff {

RMeshFilter::RMeshFilter(RGameObject& gameObject)
    : gameObject(gameObject), meshFilter(gameObject.GetComponent<host::MeshFilter>()) {}

RMesh* RMeshFilter::GetSharedMesh() const {
    return m_sharedMesh.Get();
}

void RMeshFilter::SetSharedMesh(RMesh* mesh) {
    m_sharedMesh = mesh;
    if (meshFilter) meshFilter->SetSharedMesh(RObjectConverter::ConverToHost(mesh));
    // The filter reaches its renderer through the shim, which makes one if it has none yet.
    gameObject.GetOrCreateMeshRenderer().MarkBoundsDirty();
}

RMeshRenderer::RMeshRenderer(RGameObject& gameObject)
    : gameObject(gameObject), renderer(gameObject.GetComponent<host::MeshRenderer>()) {}

const std::string& RMeshRenderer::GetName() const {
    return gameObject.GetName();
}

RMeshFilter& RMeshRenderer::CreateMeshFilter() {
    return meshFilter.emplace(gameObject);
}

void RMeshRenderer::SetEnabled(bool value) {
    if (renderer) return renderer->SetEnabled(value);
    m_enabled = value;
}

RMaterial* RMeshRenderer::GetSharedMaterial() const {
    return m_sharedMaterial.Get();
}

void RMeshRenderer::SetSharedMaterial(RMaterial* material) {
    m_sharedMaterial = material;
    if (renderer) renderer->SetSharedMaterial(RObjectConverter::ConverToHost(material));
}

Bounds RMeshRenderer::GetBounds() {
    if (renderer) return renderer->GetBounds();
    // Reading the flag clears it, so two calls in a row work the bounds out once.
    if (std::exchange(isBoundsDirty, false)) {
        const RMesh* mesh = GetMeshFilter().GetSharedMesh();
        m_bounds = BoundsUtility::LocalBoundsToWorldBounds(mesh ? mesh->GetBounds() : Bounds{},
                                                           gameObject.GetTransform().GetLocalToWorldMatrix());
    }
    return m_bounds;
}

}  // namespace skiff
