#pragma once

#include <array>
#include <span>

#include "host/render/culling.h"

namespace skiff::host {

/// The keys apply in this order. `SortingLayer` covers the sorting order too; `CanvasOrder` has nothing to add to it.
/// Renderers that tie are drawn in the order they were made.
SKIFF_FLAGS(SortingCriteria, int, None = 0, SortingLayer = 1, RenderQueue = 2, BackToFront = 4,
            QuantizedFrontToBack = 8, OptimizeStateChanges = 16, CanvasOrder = 32, CommonTransparent = 23,
            CommonOpaque = 59);

/// The globals that are set for each renderer before it is drawn:
/// - `Lightmaps`: "_Lightmap", "_ShadowMask", "_Lightmap_ST" and the keyword LIGHTMAP_ON;
/// - `LightProbe`: `vec4 _LightProbe[9]`, zero for a renderer that uses none;
/// - `ReflectionProbes`: the cube "_ReflectionProbe" and "_ReflectionProbeIntensity";
/// - `LightData`: "_LightData", with the number of light indices in x, and in y 1 if it receives shadows;
/// - `LightIndices`: `vec4 _LightIndices[2]`, the first eight visible lights that reach it.
SKIFF_FLAGS(PerObjectData, int, None = 0, Lightmaps = 1, LightProbe = 2, ReflectionProbes = 4, LightData = 8,
            LightIndices = 16);

struct RenderQueueRange {
    static constexpr RenderQueueRange All() { return {}; }
    static constexpr RenderQueueRange Opaque() { return {0, RenderQueue::kLastOpaque}; }
    static constexpr RenderQueueRange Transparent() { return {RenderQueue::kLastOpaque + 1, RenderQueue::kLast}; }

    /// Both inclusive.
    int lowerBound = 0;
    int upperBound = RenderQueue::kLast;
};

struct FilteringSettings {
    RenderQueueRange renderQueueRange;
    int layerMask = -1;
    uint32_t renderingLayerMask = ~0u;
};

struct DrawingSettings {
    static constexpr int kMaxPassTags = 8;

    DrawingSettings() = default;
    /// Measures distances from the camera.
    DrawingSettings(const Camera& camera, SortingCriteria criteria);

    /// A material is drawn once for each tag that a pass of its shader has, in the order they were added.
    void AddPassTag(ShaderTagId tag) {
        if (passTagCount < kMaxPassTags) passTags[passTagCount++] = tag;
    }

    std::array<ShaderTagId, kMaxPassTags> passTags{};
    int passTagCount = 0;

    SortingCriteria criteria = SortingCriteria::None;
    Vector3 sortingOrigin;
    /// Distances are measured along this; when it is zero, in a straight line.
    Vector3 sortingAxis;

    /// Stands in for every material that passes the filters and has one of the tags.
    Ref<Material> overrideMaterial;
    int overrideMaterialPassIndex = 0;
    PerObjectData perObjectData = PerObjectData::None;
};

/// Filters, sorts and draws renderers at once, with the target and matrices that are set. A renderer whose matrix
/// mirrors has its faces swapped. `culling` gives the lights.
void DrawRendererList(std::span<const CulledRenderer> renderers, const CullingResults& culling,
                      const DrawingSettings& drawing, const FilteringSettings& filtering);

}  // namespace skiff::host
