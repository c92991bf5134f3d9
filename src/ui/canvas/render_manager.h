#pragma once

#include "host/base/ref.h"
#include "host/math/vector.h"

namespace skiff {

namespace host {
class Camera;
}

class RMaterial;

/// Keeps the materials that UI batches are drawn with, and the scale of the canvases in front of the UI camera.
class RGUIRenderManager {
public:
    /// How far a canvas stands in front of its camera.
    static constexpr float kPlaneDistance = 100;

    static inline Vector2 referenceResolution{720, 1280};
    /// Screen pixels for each unit of the reference resolution, of which all always fits on the screen.
    static inline float scaleFactor = 0;
    /// World units for each unit of the reference resolution.
    static inline float canvasScale = 1;

    static void Initialize();
    static void Update() { CalculateRootCanvasScale(); }
    static void OnGameStop();

    /// Does nothing without `RGUICanvas::baseViewCamera`.
    static void CalculateRootCanvasScale();
    static float GetCanvasScale();
    /// Truncated, as shaders are given it.
    static int GetCanvasInvScale() { return ToInt32(1 / canvasScale); }
    static Vector2 GetFrustumPlaneSizeAt(const host::Camera& uiCamera, float distance);

    /// A copy with the original's present values and the clipping keyword; the original, if it has no such keyword.
    static RMaterial* GetRenderMaterial(RMaterial& originMaterial);
    /// A private copy of the default UI material. Give it back.
    static Ref<RMaterial> GetRguiCloneMaterial();
    static void ReleaseRguiCloneMaterial(const Ref<RMaterial>& cloneMaterial);
    /// For batch drawing: a private material with the original's shader and id, but not its values. Give it back.
    static Ref<RMaterial> GetRBatchRenderMaterial(const RMaterial& originMaterial);
    static void ReleaseRBatchRenderMaterial(const Ref<RMaterial>& material);
    /// Destroys those that were given back.
    static void DestroyAllRbatchMaterialCache();
};

}  // namespace skiff
