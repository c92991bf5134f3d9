#pragma once

#include <vector>

#include "host/base/handle.h"
#include "host/math/geometry.h"
#include "render/pipeline/executers.h"

namespace skiff {

class BasePipelineContext;
class RGUIRenderer;

class IBoundsCullingObserver {
public:
    /// An item has come into view or left it. Gives the work that this took, which counts against the frame's budget.
    virtual int OnCullingInvoke(bool active, int param) = 0;
    /// Whether its items are to be tested now.
    virtual bool IsActive() = 0;

protected:
    ~IBoundsCullingObserver() = default;
};

/// Tests renderers' bounds against the main camera, a few in each frame, going on where it stopped.
class WebGLBoundsCullings final : public IExecute {
public:
    struct CullingItem {
        /// Gives the observer's work.
        int TrySyncToObserver();

        Handle<RGUIRenderer> renderer;
        /// In world space.
        Bounds bounds;
        /// Within this distance a small size does not hide it.
        float cullingNear = 0;
        /// The least screen size.
        float sizeCulling = 0;
        /// It must remove its items before it goes away.
        IBoundsCullingObserver* cullingObserver = nullptr;
        int observeParam = 0;
        bool isActive = true;
        bool lastSyncActiveState = true;
    };

    static WebGLBoundsCullings& Instance();

    void Initialize();
    void Dispose();

    /// Replaces the item that the renderer has already.
    void AddCullingBounds(const CullingItem& item);
    void RemoveCullingBounds(RGUIRenderer* renderer);

    void Execute(ProcessStep processStep, PipelineContext& pipelineContext) override;
    /// The batch pipeline calls it for each camera.
    void OnCameraRenderBegin(BasePipelineContext& context);

private:
    void CullingInWeb(BasePipelineContext& context);

    bool isInitialized = false;
    /// A renderer's `boundsCullingSlotIndex` points into this.
    std::vector<CullingItem> cullingList;
    std::size_t calcCullingIndex = 0;
};

}  // namespace skiff
