/*
 * Passes a mesh to the batch data of the node's renderer, from which it is also read back, and to
 * the host mesh filter if one is bound.
 */
#include "render/components/mesh_filter.h"

#include "object/entity.h"
#include "object/node.h"
#include "render/components/renderer.h"
#include "render/objects/converter.h"

namespace skiff {

void RGUIMeshFilter::NoneReadInPool() {
    if (!RGUIRenderer::IsStripped()) meshFilter = GetGameObject()->GetOrAddComponent<host::MeshFilter>();
}

void RGUIMeshFilter::Release() {
    // The batch data is left alone, as it is the renderer's to clear.
    if (meshFilter) meshFilter->SetSharedMesh(nullptr);
    meshFilter = nullptr;
}

host::Component* RGUIMeshFilter::GetComponent() const {
    return meshFilter.Get();
}

RGUIRenderer* RGUIMeshFilter::GetRenderer() const {
    return node ? node->GetEntity()->TryGetRendererCom() : nullptr;
}

RMesh* RGUIMeshFilter::GetSharedMesh() const {
    const RGUIRenderer* renderer = GetRenderer();
    return renderer ? renderer->batchData.mesh.Get() : nullptr;
}

void RGUIMeshFilter::SetSharedMesh(RMesh* mesh) {
    // Neither half waits for the other: a node without a renderer still updates its host filter.
    if (RGUIRenderer* renderer = GetRenderer()) renderer->batchData.SetMesh(mesh);
    if (meshFilter) meshFilter->SetSharedMesh(RObjectConverter::ConverToHost(mesh));
}

}  // namespace skiff
