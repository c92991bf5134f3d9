#pragma once

#include "object/data/data_pool.h"

namespace skiff {

class RGUICanvasScaler;
class RGUIRawImage;

/// Stretches its node over the part of the screen that no notch or rounded corner hides, and makes the canvas scaler of
/// its parent scale down to suit. What the first adapter measures serves all later ones.
class RGUISafeAreaAdpater final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::SafeAreaAdpater;

    /// The object's adapter, which is added if it has none.
    static RGUISafeAreaAdpater* Bind(host::GameObject& object);

    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;

private:
    void AdjustSafeArea();
    void AdjustLayout();
};

/// Makes a canvas scaler match whichever side keeps all of its reference resolution on the screen.
class RGUIResolutionAdapter final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::ResolutionAdapter;

    struct Item {
        static constexpr std::string_view kPoolName = "RGUIResolutionAdapterComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.Link("canvasScaler", canvasScalerLinkId);
        }

        /// Without one, the scaler is that of the adapter's own node.
        int canvasScalerLinkId = -1;
    };

    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    /// Even a switched-off adapter sets its scaler once, as it wakes.
    void OnAwakeInNodeTree() override { AdaptResolution(); }
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnUpdate() override { AdaptResolution(); }
    void Release() override;

    struct InspectorInfo {
        RGUICanvasScaler* scaler = nullptr;
    };
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const;

private:
    void AdaptResolution();

    Item settings;
    Handle<RGUICanvasScaler> scaler;
    Vector2 lastScreenSize;
};
using RGUIResolutionAdapterComDataPool = ComDataPool<RGUIResolutionAdapter::Item>;

/// Fills its parent, and scales a raw image to cover that without distortion.
class RGUIResolutionImageAdapter final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::ResolutionImageAdapter;

    struct Item {
        static constexpr std::string_view kPoolName = "RGUIResolutionImageAdapterComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.Link("rawImage", rawimageLinkId);
            f.Bool("isLimitScale", isLimitScale, false);
        }

        int rawimageLinkId = -1;
        /// Also scales down a picture that is larger than it need be.
        bool isLimitScale = false;
    };

    void ReadInPool(int index) override;
    void OnLinkInNodeTree() override;
    void OnAwakeInNodeTree() override;
    void OnEnableInNodeTree() override;
    void OnDisableInNodeTree() override;
    void OnUpdate() override { AdaptResolution(); }
    void Release() override;

    void AdaptResolution();
    /// Gives the image its texture's size, then the scale at which it covers a frame of this size.
    static void ScaleToCover(RGUIRawImage& image, Vector2 frame, bool isLimitScale);

    struct InspectorInfo {
        RGUIRawImage* rawimage = nullptr;
        bool limit_scale = false;
    };
    /// A copy of what the inspector shows.
    void GetInspectorInfo(InspectorInfo& info) const;

private:
    Item settings;
    Handle<RGUIRawImage> rawimage;
};
using RGUIResolutionImageAdapterComDataPool = ComDataPool<RGUIResolutionImageAdapter::Item>;

}  // namespace skiff
