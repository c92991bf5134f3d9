/*
 * Sets the canvas group's alpha when a view wakes and, for a fade, raises it on each update until
 * the view is opaque, then leaves the update runner.
 */
#include "ui/widgets/effects/async_create_policy.h"

#include "core/scheduling/frame_time.h"
#include "object/runners.h"
#include "ui/canvas/canvas_group.h"

namespace skiff {
void RGUIAsyncCreatePolicy::ReadInPool(int index) {
    settings = RGUIAsyncCreatePolicyDataPool::GetItem(*this, index);
}

void RGUIAsyncCreatePolicy::OnAwakeInNodeTree() {
    canvasGroup = GetOrAddCom<RGUICanvasGroup>();
    appearTime = SRPTime::GetFrameTime();
    if (settings.apperType != ApperaType::Normal) canvasGroup->SetAlpha(0);
    if (settings.apperType == ApperaType::FadeIn) RGUIRunners::AddUpdate(this);
}

void RGUIAsyncCreatePolicy::OnUpdate() {
    // With a wake time of 10 and a fade of 0.5, frame time 10.25 gives alpha 0.5. The last step
    // may pass 1, and it is handed on unclamped.
    const float alpha = (SRPTime::GetFrameTime() - appearTime) / settings.fadeInTime;
    canvasGroup->SetAlpha(alpha);
    if (alpha >= 1) RGUIRunners::RemoveUpdate(this);
}

void RGUIAsyncCreatePolicy::OnDestroyInNodeTree() {
    RGUIRunners::RemoveUpdate(this);
}

void RGUIAsyncCreatePolicy::Release() {
    settings = {};
    canvasGroup = nullptr;
    appearTime = 0;
}

}  // namespace skiff
