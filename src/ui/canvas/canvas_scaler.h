/*
 * Holds a canvas's scaling settings and applies them while the component is enabled in the node
 * tree. `ReadInPool` copies them from a pooled record; `OnPreWillRenderCanvases` turns them into a
 * factor with `CalculateScale` and hands it to the root canvas through `SetScaleFactor`. The
 * setters store a value and no more, since the next pass reads the fields afresh.
 */
#pragma once

#include "object/data/data_pool.h"

namespace skiff {

class RGUICanvas;

struct CanvasScalerItem {
    static constexpr std::string_view kPoolName = "RGUICanvasScalerComDataPool";
    template <class Fields>
    void Describe(Fields& f) {
        f.Floats("referenceResolution", referenceResolution, {720, 1280});
        f.Float("matchWidthOrHeight", matchWidthOrHeight);
        f.Bool("isResolutionAdapter", isResolutionAdapter, false);
    }

    Vector2 referenceResolution;
    float matchWidthOrHeight = 0;
    bool isResolutionAdapter = false;
};
using RGUICanvasScalerComDataPool = ComDataPool<CanvasScalerItem>;

/// Scales a root canvas with the screen, before each UI pass.
class RGUICanvasScaler final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::CanvasScaler;

    /// The scale at which `reference` fills the screen's width (`match` 0), its height (1), or something between.
    static float CalculateScale(Vector2 screen, Vector2 reference, float match);

    void ReadInPool(int index) override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnPreWillRenderCanvases() override;
    void Release() override;

    RGUICanvas* GetCanvas() const;
    Vector2 GetReferenceResolution() const { return referenceResolution; }
    void SetReferenceResolution(Vector2 value) { referenceResolution = value; }
    void SetMatchWidthOrHeight(float value) { matchWidthOrHeight = value; }
    /// What the inspector shows.
    void GetInspectorInfo(Vector2& outReferenceResolution, float& outMatchWidthOrHeight) const {
        outReferenceResolution = referenceResolution;
        outMatchWidthOrHeight = matchWidthOrHeight;
    }

    Vector2 referenceResolution;
    // With a 720x1280 reference on a 1440x1280 screen, 0 gives scale 2, 1 gives scale 1, and 0.5
    // gives the square root of 2.
    float matchWidthOrHeight = 0;
    bool isResolutionAdapter = false;

private:
    void SetScaleFactor(RGUICanvas& canvas, float scale);

    float prevScaleFactor = 0;
    float cameraAspect = 0;
    // Lets `SetScaleFactor` past its equality check, and stays set while the node's rect still has
    // zero size.
    bool forceUpdateScaler = true;
};

}  // namespace skiff
