#include "ui/canvas/canvas_scaler.h"

#include "host/render/camera.h"
#include "object/runners.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/rect_transform.h"

namespace skiff {
namespace {

constexpr float kForcedChange = 0.01f;

}  // namespace

void RGUICanvasScaler::ReadInPool(int index) {
    const CanvasScalerItem& item = RGUICanvasScalerComDataPool::GetItem(*this, index);
    referenceResolution = item.referenceResolution;
    matchWidthOrHeight = item.matchWidthOrHeight;
    isResolutionAdapter = item.isResolutionAdapter;
}

void RGUICanvasScaler::Release() {
    referenceResolution = {};
    matchWidthOrHeight = prevScaleFactor = cameraAspect = 0;
    isResolutionAdapter = false;
    forceUpdateScaler = true;
}

void RGUICanvasScaler::OnEnableInNodeTree() {
    OnPreWillRenderCanvases();
    RGUIRunners::AddPreRenderCanvasesUpdate(this);
}

void RGUICanvasScaler::OnDisableInNodeTree() {
    RGUIRunners::RemovePreRenderCanvasesUpdate(this);
}

RGUICanvas* RGUICanvasScaler::GetCanvas() const {
    return node ? node->GetCanvas() : nullptr;
}

float RGUICanvasScaler::CalculateScale(Vector2 screen, Vector2 reference, float match) {
    // Blending the logarithms makes half the width and twice the height come out even. Only the logarithms are taken
    // in double precision; the blend is single, like every other factor of the canvas.
    const auto byWidth = static_cast<float>(std::log2(static_cast<double>(screen.x) / reference.x));
    const auto byHeight = static_cast<float>(std::log2(static_cast<double>(screen.y) / reference.y));
    const float exponent = byWidth + (byHeight - byWidth) * Clamp01(match);
    return static_cast<float>(std::exp2(static_cast<double>(exponent)));
}

void RGUICanvasScaler::OnPreWillRenderCanvases() {
    RGUICanvas* canvas = GetCanvas();
    if (!canvas || !canvas->IsRootCanvas()) return;
    SetScaleFactor(*canvas,
                   CalculateScale(RGUICanvas::GetRenderingDisplaySize(), referenceResolution, matchWidthOrHeight));

    // A new factor has refitted the canvas for the camera's aspect already.
    const host::Camera* camera = canvas->GetCamera();
    if (camera && camera->GetAspect() != cameraAspect) {
        cameraAspect = camera->GetAspect();
        canvas->UpdateCanvasRectTransform(true);
    }
}

void RGUICanvasScaler::SetScaleFactor(RGUICanvas& canvas, float scale) {
    const bool wasForced = forceUpdateScaler;
    // A new or pooled scaler always sets the factor, and the canvas reacts only to a change: the nudge makes one even
    // where the canvas had this factor already.
    if (wasForced) {
        canvas.SetScaleFactor(scale + kForcedChange);
    } else if (prevScaleFactor == scale) {
        return;
    }
    canvas.SetScaleFactor(scale);
    prevScaleFactor = scale;
    if (const host::Camera* camera = canvas.GetCamera()) cameraAspect = camera->GetAspect();
    // Until the canvas has a size, nothing tells whether the factor took.
    if (wasForced) forceUpdateScaler = node->rectTransform && node->rectTransform->GetRect().GetSize() == Vector2();
}

}  // namespace skiff
