/*
 * Applies a record, or the defaults of `MeshRendererItem` where there is none, once the base
 * renderer has done its own reading.
 */
#include "render/components/mesh_renderer.h"

#include "host/scene/game_object.h"

namespace skiff {

void RGUIMeshRenderer::NoneReadInPool() {
    RGUIRenderer::NoneReadInPool();
    Apply({}, true);
}

void RGUIMeshRenderer::ReadInPool(int index) {
    RGUIRenderer::ReadInPool(index);
    Apply(RGUIMeshRendererComDataPool::GetItem(*this, index), isEnabled);
}

void RGUIMeshRenderer::Apply(const MeshRendererItem& item, bool isHostEnabled) {
    if (!IsStripped()) {
        // Has to come before the setters below, which reach the host renderer only through
        // `renderer` and would otherwise fill the batch data alone.
        renderer = GetGameObject()->GetOrAddComponent<host::MeshRenderer>();
        renderer->SetEnabled(isHostEnabled);
    }
    SetReflectionProbeUsage(item.reflectionProbeUsage);
    SetRenderingLayerMask(item.renderingLayerMask);
    SetSortingOrder(item.sortingOrder);
}

void RGUIMeshRenderer::SetLocalBounds(const Bounds& bounds) {
    batchData.SetOverrideLocalBounds(bounds);
}

}  // namespace skiff
