#include "ui/canvas/canvas_scaler.h"

#include "host/render/camera.h"
#include "object/runners.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/rect_transform.h"

namespace skiff {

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
    // Blending the logarithms makes half the width and twice the height come out even.
    const double byWidth = std::log2(static_cast<double>(screen.x) / reference.x);
    const double byHeight = std::log2(static_cast<double>(screen.y) / reference.y);
    return static_cast<float>(std::exp2(byWidth + (byHeight - byWidth) * Clamp01(match)));
}

void RGUICanvasScaler::OnPreWillRenderCanvases() {
    RGUICanvas* canvas = GetCanvas();
    if (!canvas || !canvas->IsRootCanvas()) return;
    SetScaleFactor(*canvas,
                   CalculateScale(RGUICanvas::GetRenderingDisplaySize(), referenceResolution, matchWidthOrHeight));

    const host::Camera* camera = canvas->GetCamera();
    if (camera && std::exchange(cameraAspect, camera->GetAspect()) != camera->GetAspect())
        canvas->UpdateCanvasRectTransform(true);
}

void RGUICanvasScaler::SetScaleFactor(RGUICanvas& canvas, float scale) {
    if (std::exchange(prevScaleFactor, scale) == scale && !forceUpdateScaler) return;
    canvas.SetScaleFactor(scale);
    if (!forceUpdateScaler) return;
    // The canvas may have had this factor already, and still no size.
    canvas.UpdateCanvasRectTransform(true);
    forceUpdateScaler = node->rectTransform && node->rectTransform->GetRect().GetSize() == Vector2();
}

}  // namespace skiff
