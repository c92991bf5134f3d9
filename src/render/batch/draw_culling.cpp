#include "render/batch/draw_culling.h"

#include <algorithm>

#include "host/base/prefetch.h"
#include "host/render/camera.h"
#include "host/scene/transform.h"
#include "object/node.h"
#include "render/objects/components/renderer.h"
#include "render/objects/mesh.h"
#include "render/pipeline/cameras.h"
#include "render/pipeline/culling_utility.h"

namespace skiff {
namespace {

using InvisibleReason = RBatchDrawCulling::InvisibleReason;

/// A copy of a renderer's keys, so that sorting stays within one array. The slot keeps ties steady from frame to frame.
struct SortKey {
    int32_t order1, order2, order3;
    int32_t slot;

    auto operator<=>(const SortKey&) const = default;
};

struct View {
    const FrustumPlanes& planes;
    int cullingMask;
    int renderingLayers;
    bool isUIcamera;
};

struct State {
    std::vector<RGUIRenderer*> cullingRenderers;
    std::vector<SortKey> sortKeys;
    std::vector<RBatchRendererData*> drawRenderers;
};
State state;

int GetRenderingLayers(const BasePipelineContext& context) {
    using enum RenderingLayerMask;
    const SRPQualityLevel level = context.isUIcamera ? SRPQualityLevel::Perfect : context.GetUseQualityLevel();
    RenderingLayerMask layers = Default | ToonEdge | OcclusionXR;
    if (level <= SRPQualityLevel::Normal) layers |= DefaultLimitInNQ;
    if (level <= SRPQualityLevel::Good) layers |= DefaultLimitInGQ;
    if (level == SRPQualityLevel::Perfect) layers |= DefaultLimitInPQ;
    return ToUnderlying(layers);
}

InvisibleReason Test(const RGUIRenderer& renderer, const View& view) {
    const RBatchRendererData& data = renderer.batchData;
    if ((view.cullingMask & ShiftLeft(1, data.layer)) == 0) return InvisibleReason::Layer;
    if (!data.IsInLayers(view.renderingLayers)) return InvisibleReason::RenderingLayerMask;
    if (renderer.GetForceRenderingOffFlag() != 0) return InvisibleReason::ForceRenderingOff;
    if (!data.IsCanDrawInAssets()) return InvisibleReason::AssetsException;
    if (data.batchMaterial.GetBatchForwardIndex() < 0) return InvisibleReason::RBatchForwardPass;
    if (view.isUIcamera) return InvisibleReason::None;

    const Bounds& bounds = data.isUseOverrideLocalBounds ? data.overrideLocalBounds : data.mesh->GetBounds();
    const bool isInView = CPUCullingUtility::IsAABBVisibleFast(view.planes, data.transform->GetLocalToWorldMatrix(),
                                                               bounds.center, bounds.extents);
    return isInView ? InvisibleReason::None : InvisibleReason::Frustum;
}

/// The walk waits on memory more than it computes. A renderer must have arrived before its node can be asked for.
[[gnu::always_inline]] inline void PrefetchAhead(int slot) {
    constexpr int kStep = 4;
    if (slot + 2 * kStep >= std::ssize(state.cullingRenderers)) return;
    const RGUIRenderer* far = state.cullingRenderers[slot + 2 * kStep];
    Prefetch(&far->node);
    Prefetch(&far->batchData.transform);
    Prefetch(&far->batchData.batchMaterial);
    Prefetch(&far->batchData.batchSortingOrder3);
    const RGUIRenderer* near = state.cullingRenderers[slot + kStep];
    if (near->node) Prefetch(&near->node->activeState);
    Prefetch(near->batchData.transform);
}

void AddToDrawList(RBatchRendererData& data) {
    data.CalcBatchSortingOrder();
    if (!data.isUIBatchRenderer) data.CalcMaterialCullModeInOddNegative();
    state.sortKeys.push_back({static_cast<int32_t>(data.batchSortingOrder1),
                              static_cast<int32_t>(data.batchSortingOrder2),
                              static_cast<int32_t>(data.batchSortingOrder3), data.cullingSlotIndex});
}

void SortDrawList() {
    if (!std::ranges::is_sorted(state.sortKeys)) std::ranges::sort(state.sortKeys);
    state.drawRenderers.clear();
    for (const SortKey& key : state.sortKeys)
        state.drawRenderers.push_back(&state.cullingRenderers[key.slot]->batchData);
}

}  // namespace

void RBatchDrawCulling::OnGameStop() {
    for (RGUIRenderer* renderer : state.cullingRenderers) renderer->batchData.cullingSlotIndex = -1;
    state = {};
}

void RBatchDrawCulling::TryAddCullingRenderer(RGUIRenderer& renderer) {
    if (!renderer.IsActiveAndEnabled() || renderer.batchData.cullingSlotIndex >= 0 ||
        GetCullingCount() == kMaxRenderers)
        return;
    renderer.batchData.cullingSlotIndex = GetCullingCount();
    state.cullingRenderers.push_back(&renderer);
}

void RBatchDrawCulling::TryRemoveCullingRenderer(RGUIRenderer& renderer) {
    const int slot = renderer.batchData.cullingSlotIndex;
    if (slot < 0) return;
    state.cullingRenderers[slot] = state.cullingRenderers.back();
    state.cullingRenderers[slot]->batchData.cullingSlotIndex = slot;
    state.cullingRenderers.pop_back();
    renderer.batchData.cullingSlotIndex = -1;
    renderer.batchData.isVisibleInMonitor = false;
}

int RBatchDrawCulling::GetCullingCount() {
    return static_cast<int>(state.cullingRenderers.size());
}

void RBatchDrawCulling::UpdateCulling(BasePipelineContext& context) {
    const View view{Cameras::GetFrustumPlanes(context), context.camera->GetCullingMask(), GetRenderingLayers(context),
                    context.isUIcamera};
    const bool isFirstCamera = context.cameraRenderIndex == 0;
    state.sortKeys.clear();
    for (int slot = 0; slot < GetCullingCount();) {
        PrefetchAhead(slot);
        RGUIRenderer& renderer = *state.cullingRenderers[slot];
        if (!renderer.IsActiveAndEnabled()) {
            TryRemoveCullingRenderer(renderer);
            continue;
        }
        const InvisibleReason reason = Test(renderer, view);
        if (reason == InvisibleReason::None) AddToDrawList(renderer.batchData);
        // Loads that wait for a renderer to be seen must go on while it has nothing to show.
        const bool isSeen = reason == InvisibleReason::None || reason == InvisibleReason::AssetsException;
        if (isSeen || isFirstCamera) renderer.batchData.isVisibleInMonitor = isSeen;
        ++slot;
    }
    SortDrawList();
}

std::vector<RBatchRendererData*>& RBatchDrawCulling::GetDrawRenderers() {
    return state.drawRenderers;
}

}  // namespace skiff
