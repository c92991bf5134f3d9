#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "object/data/data_pool.h"
#include "ui/canvas/canvas_base.h"

namespace skiff {

class RGUIBatches;
class RGUIRectTransform;

SKIFF_FLAGS(AdditionalCanvasShaderChannels, int, None = 0, TexCoord1 = 1, TexCoord2 = 2, TexCoord3 = 4, Normal = 8,
            Tangent = 16);

struct CanvasItem {
    static constexpr std::string_view kPoolName = "RGUICanvasComDataPool";
    static constexpr uint16_t kNoLink = 0xFFFF;
    template <class Fields>
    void Describe(Fields& f) {
        f.Bool("overrideSorting", overrideSorting, false);
        f.Int("sortingOrder", sortingOrder);
        f.Enum("additionalShaderChannels", additionalShaderChannels, AdditionalCanvasShaderChannels::None);
        f.EnumOrLast("renderMode", updateRenderMode, RenderMode::ScreenSpaceCamera);
        f.Link("camera", cameraLinkId);
        f.Bool("useTextOrderOptimize", useTextOrderOptimize, false);
    }

    bool overrideSorting = false;
    int sortingOrder = 0;
    AdditionalCanvasShaderChannels additionalShaderChannels = AdditionalCanvasShaderChannels::None;
    RenderMode updateRenderMode = RenderMode::WorldSpace;
    uint16_t cameraLinkId = kNoLink;
    bool useTextOrderOptimize = false;
};
using RGUICanvasComDataPool = ComDataPool<CanvasItem>;

/// Gathers the canvas renderers below its node into batches, and draws them.
///
/// A root canvas has none above it. It holds the render mode, camera and scale of its whole tree, and unless it is in
/// world space it fits its rect to the screen. A nested canvas has batches of its own, drawn in its place within its
/// parent's, or with override sorting at a sorting order of its own.
class RGUICanvas final : public RenderableCanvasBase {
public:
    static constexpr ComType kComType = ComType::Canvas;

    /// The UI camera, from when the first template flagged `BaseView` is linked.
    static inline Ref<host::Camera> baseViewCamera;
    /// Whether the items of lists are interleaved, so that their equal parts share batches.
    static inline bool enableSortingOptimize = true;

    RGUICanvas();
    ~RGUICanvas() override;

    void NoneReadInPool() override;
    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void Release() override;
    void OnParentChanged();

    bool IsRootCanvas() const { return !parentCanvas; }
    RGUICanvas* GetParentCanvas() const override { return parentCanvas; }
    RGUICanvas* GetRootCanvas() const;
    /// The nearest canvas, this one included, that has a sorting order of its own.
    RGUICanvas* GetOrderOverrideCanvas() const;
    int GetNodeId() const override;
    /// Tells canvases apart for as long as they live; the same for the same canvas.
    int GetInstanceID() const { return static_cast<int>(std::hash<const void*>()(this)); }

    // These are the root's, whichever canvas is asked.
    /// Camera mode without a camera counts as overlay.
    RenderMode GetRenderMode() const override;
    float GetScaleFactor() const { return GetRootCanvas()->canvasScaleFactor; }
    void SetScaleFactor(float value);
    host::Camera* GetCamera() const;
    void SetCamera(host::Camera* camera);

    static constexpr float GetReferencePixelsPerUnit() { return 100; }
    static constexpr bool GetPixelPerfect() { return false; }
    /// How far in front of its camera the canvas's plane lies.
    static float GetPlaneDistance();
    static constexpr int GetTargetDisplay() { return 0; }
    static constexpr int GetSortingLayerID() { return 0; }
    /// The size of the screen.
    static Vector2 GetRenderingDisplaySize();
    /// The layer its batches are drawn on, and so the cameras that draw them: a world-space tree's is its root's
    /// node's, as for anything else in the world; every other canvas's is the UI's.
    int GetDrawLayer() const;

    bool GetOverrideSorting() const { return canvasOverrideSorting; }
    /// Ignored on a root canvas.
    void SetOverrideSorting(bool value);
    int GetSortingOrder() const override { return GetOrderOverrideCanvas()->canvasSortingOrder; }
    /// Ignored on a nested canvas without override sorting.
    void SetSortingOrder(int order);
    AdditionalCanvasShaderChannels GetAdditionalShaderChannels() const { return additionalShaderChannelsFlag; }
    void SetAdditionalShaderChannels(AdditionalCanvasShaderChannels value);

    /// Also true when a canvas above is forced off.
    bool GetForceRenderOff() const;
    void SetForceRenderOff(bool value) override;
    /// Draws the texts after all else, so that they do not split the images' batches.
    void SetUseTextOrderOptimize(bool value);
    bool GetUseTextOrderOptimize() const { return useTextOrderOptimize; }
    /// What the inspector shows of the canvas itself.
    void GetInspectorInfo(float& outPlaneDistance, float& outScaleFactor, bool& outForceRenderOff,
                          bool& outUseTextOrderOptimize) const {
        outPlaneDistance = GetPlaneDistance();
        outScaleFactor = GetScaleFactor();
        outForceRenderOff = GetForceRenderOff();
        outUseTextOrderOptimize = useTextOrderOptimize;
    }
    /// Gives renderers that keep changing batches of their own. Unless `ignoreChild`, also in the children's canvases.
    void SetOptimizeBatchSorting(bool value, bool ignoreChild);

    /// Fits a root canvas to the screen, and takes that control away from every other.
    void UpdateCanvasRectTransform(bool alignWithCamera);
    /// What the tree's camera sees at `distance` in front of it; nothing without a camera.
    Vector2 GetFrustumPlaneSizeAt(float distance) const;
    static Vector3 RotateVectorByQuat(const Quaternion& rotation, Vector3 vector) { return rotation * vector; }
    void OnScreenResized() override { UpdateCanvasRectTransform(true); }
    void UpdateBatches() override;
    void Render(CanvasPass& pass) override;
    /// None while the canvas is disabled.
    const RGUIBatches& GetBatches() const;
    /// Its place in its parent's draw order, or `kNotPlaced` while no renderer of its own stands in that order.
    int GetNestedRenderDepth() const { return nestedRenderDepth; }
    void SetNestedRenderDepth(int depth) { nestedRenderDepth = depth; }
    static constexpr int kNotPlaced = -1;

    /// The product of the canvas groups from `childNode` up to, but not including, `parentNode`, and `inheritedAlpha`.
    static float CalculateNestedAlpha(const RGUINode* childNode, const RGUINode* parentNode, float inheritedAlpha);

    /// For scripts; the canvas does not read it.
    bool isMainView = false;

private:
    bool HasOwnOrder() const { return !parentCanvas || canvasOverrideSorting; }
    void EnterPlace();
    void LeavePlace();
    void SyncTransformParent();
    void CanvasHierarchyChanged();
    void ReleaseBatches();

    void UpdateBatchOrder();
    void AddRenderersToCanvas(RGUINode& start, int& depth);
    void InjectNestedCanvas(RGUICanvas& owner, int& depth);
    void PerformBatch();
    float CalculateCanvasAlpha() const;
    void UpdateEventIndexesRecursive(int& index);

    // In canvas_placement.cpp.
    void DriveRectTransform(RGUIRectTransform& rect, bool alignWithCamera);
    float GetUnitsPerPixel() const;
    void AlignCanvasRectTransformWithCamera(RGUIRectTransform& rect);

    RGUICanvas* parentCanvas = nullptr;
    /// In draw order. Those with override sorting are the canvas manager's instead.
    std::vector<RGUICanvas*> nestedCanvases;
    /// Stands for this canvas in its parent's draw order.
    RGUIRendererData nestedCanvasHandle;
    int nestedRenderDepth = 0;
    /// Taken from a pool while the canvas is enabled, and given back when it is disabled.
    RGUIBatches* batches = nullptr;

    RenderMode m_RenderMode = RenderMode::WorldSpace;
    uint16_t cameraLinkId = CanvasItem::kNoLink;
    Ref<host::Camera> canvasCamera;
    float canvasScaleFactor = 1;
    AdditionalCanvasShaderChannels additionalShaderChannelsFlag = AdditionalCanvasShaderChannels::None;
    bool canvasOverrideSorting = false;
    int canvasSortingOrder = 0;
    bool isOptimizeBatchSorting = false;
    bool useTextOrderOptimize = false;
};

}  // namespace skiff
