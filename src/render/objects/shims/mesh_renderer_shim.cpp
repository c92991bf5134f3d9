/*
 * Holds the parts of the shim's renderer and filter that are not inline: looking up the host
 * components, passing meshes and materials on to them, and working out bounds.
 */
#include "render/objects/shims/mesh_renderer_shim.h"

#include "core/bounds_utility.h"
#include "render/objects/converter.h"
#include "render/objects/shims/game_object.h"

namespace skiff {

RMeshFilter::RMeshFilter(RGameObject& gameObject, RMeshRenderer& renderer)
    : renderer(renderer), meshFilter(gameObject.GetComponent<host::MeshFilter>()) {}

// Needs a host filter: `SetSharedMesh` checks for one before calling this.
void RMeshFilter::SetHostMesh(RMesh* mesh) {
    meshFilter->SetSharedMesh(RObjectConverter::ConverToHost(mesh));
}

RMeshRenderer::RMeshRenderer(RGameObject& gameObject)
    : gameObject(gameObject), renderer(gameObject.GetComponent<host::MeshRenderer>()) {}

const std::string& RMeshRenderer::GetName() const {
    return gameObject.GetName();
}

RMeshFilter& RMeshRenderer::CreateMeshFilter() {
    // The filter keeps a reference to this renderer, so that a new mesh can mark its bounds stale.
    return meshFilter.emplace(gameObject, *this);
}

void RMeshRenderer::SetHostMaterial(RMaterial* material) {
    renderer->SetSharedMaterial(RObjectConverter::ConverToHost(material));
}

Bounds RMeshRenderer::GetBounds() {
    if (renderer) return renderer->GetBounds();
    // Three moves between two calls cost one calculation, as each move only sets the flag.
    if (std::exchange(isBoundsDirty, false)) {
        const RMesh* mesh = GetMeshFilter().GetSharedMesh();
        m_bounds = BoundsUtility::LocalBoundsToWorldBounds(mesh ? mesh->GetBounds() : Bounds{},
                                                           gameObject.GetTransform().GetLocalToWorldMatrix());
    }
    return m_bounds;
}

}  // namespace skiff
