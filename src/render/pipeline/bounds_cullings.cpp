/*
 * Spreads visibility tests of registered renderers over frames. When the main camera begins, the
 * sweep resumes at `calcCullingIndex`, tests items until the frame's budget is spent, and tells an
 * item's observer when its state has changed. Each renderer stores its slot in the list, so it can
 * be removed without a search, and code that moves an item must update that slot too.
 */
#include "render/pipeline/bounds_cullings.h"

#include "core/singleton.h"
#include "render/batch/batch_core.h"
#include "render/batch/batch_engine.h"
#include "render/components/renderer.h"
#include "render/pipeline/cameras.h"
#include "render/pipeline/culling_utility.h"
#include "render/pipeline/pipeline_context.h"

namespace skiff {
namespace {

// A frame overshoots rather than stops short: after 16 tests at 6 each, 4 is left, so a
// seventeenth still runs. Observers' work comes on top and lowers that number.
constexpr int kBudgetPerFrame = 100;
constexpr int kSkipCost = 1;
constexpr int kTestCost = 6;

void SetSlot(const WebGLBoundsCullings::CullingItem& item, int slot) {
    if (item.renderer) item.renderer->boundsCullingSlotIndex = slot;
}

}  // namespace

int WebGLBoundsCullings::CullingItem::TrySyncToObserver() {
    // The new state is stored before the call, and the item is not touched after it, because the
    // observer may change the list that holds the item.
    if (std::exchange(lastSyncActiveState, isActive) == isActive || !cullingObserver) return 0;
    return cullingObserver->OnCullingInvoke(isActive, observeParam);
}

WebGLBoundsCullings& WebGLBoundsCullings::Instance() {
    // The initializer runs once, so after `Dispose` only an explicit `Initialize` registers the
    // executer again.
    static WebGLBoundsCullings& impl = []() -> WebGLBoundsCullings& {
        WebGLBoundsCullings& created = Singleton<WebGLBoundsCullings>::Instance();
        created.Initialize();
        return created;
    }();
    return impl;
}

void WebGLBoundsCullings::Initialize() {
    if (!std::exchange(isInitialized, true)) Executers::Instance().AddExecuter(this, true);
}

void WebGLBoundsCullings::Dispose() {
    if (!std::exchange(isInitialized, false)) return;
    for (const CullingItem& item : cullingList) SetSlot(item, -1);
    cullingList.clear();
    calcCullingIndex = 0;
    Executers::Instance().RemoveExectuter(this);
}

void WebGLBoundsCullings::AddCullingBounds(const CullingItem& item) {
    if (!item.renderer) return;
    RemoveCullingBounds(item.renderer.Get());
    SetSlot(item, static_cast<int>(cullingList.size()));
    cullingList.push_back(item);
}

void WebGLBoundsCullings::RemoveCullingBounds(RGUIRenderer* renderer) {
    const int slot = renderer ? renderer->boundsCullingSlotIndex : -1;
    if (slot < 0 || slot >= std::ssize(cullingList)) return;
    // The last item fills the gap, so order is not kept. Removing slot 1 of 4 moves item 3 to slot
    // 1.
    cullingList[slot] = cullingList.back();
    SetSlot(cullingList[slot], slot);
    cullingList.pop_back();
    // This comes last: if the renderer was itself the last item, `SetSlot` has just given it its
    // slot back.
    renderer->boundsCullingSlotIndex = -1;
}

void WebGLBoundsCullings::Execute(ProcessStep processStep, PipelineContext& pipelineContext) {
    if (processStep == ProcessStep::CameraRenderBegin) OnCameraRenderBegin(pipelineContext);
}

void WebGLBoundsCullings::OnCameraRenderBegin(BasePipelineContext& context) {
    // Also with an empty list, which ends the sweep, so that items added later are tested from the first.
    if (context.isMainCamera) CullingInWeb(context);
}

void WebGLBoundsCullings::CullingInWeb(BasePipelineContext& context) {
    const FrustumPlanes& planes = Cameras::GetFrustumPlanes(context);
    const Vector3 cameraPos = Cameras::GetCameraCullingPosition();
    const float fov = context.camera->GetFieldOfView();

    for (int budget = kBudgetPerFrame; budget > 0 && calcCullingIndex < cullingList.size();) {
        CullingItem& item = cullingList[calcCullingIndex++];
        if (item.cullingObserver && !item.cullingObserver->IsActive()) {
            budget -= kSkipCost;
            continue;
        }
        const auto& [center, extents] = item.bounds;
        float screenSize = 0;
        // The size test runs first because it also fills `screenSize`. With `cullingNear` 10, a
        // small box 8 away still passes, as 64 <= 100.
        const bool isBigOrNear =
            CPUCullingUtility::SizeTestInEvalute(screenSize, cameraPos, fov, center, extents, item.sizeCulling) ||
            SqrMagnitude(center - cameraPos) <= item.cullingNear * item.cullingNear;
        item.isActive = isBigOrNear && CPUCullingUtility::TestPlanesAABB(planes, center, extents);
        // The observer hears first and may change the list, so the renderer is held apart from the item.
        const Handle<RGUIRenderer> renderer = item.renderer;
        budget -= kTestCost + item.TrySyncToObserver();
        if (renderer && RBatchEngine::isUseRBatchDraw && RBatchCore::isUseKeywordBatch)
            renderer->SetRendererScreenSize(screenSize);
    }
    // The sweep starts over in the next frame, not in this one, so a short list is tested once a
    // frame.
    if (calcCullingIndex >= cullingList.size()) calcCullingIndex = 0;
}

}  // namespace skiff
