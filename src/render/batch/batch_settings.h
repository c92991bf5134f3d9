#pragma once

#include <string>
#include <string_view>

#include "host/math/color.h"
#include "render/batch/batch_types.h"
#include "render/pipeline/types.h"

namespace skiff {

class MemStream;

/// How one kind of device renders at one quality level.
struct RBatchPipelineSetting {
    /// Calls `visit(name, field)` for each, in the order in which they are stored.
    template <class Visit>
    void ForEachField(Visit visit) {
        visit("scenePostProcessing", scenePostProcessing);
        visit("uiPostProcessing", uiPostProcessing);
        visit("bloomPrefilterSize", bloomPrefilterSize);
        visit("bloomPyramidFormat", bloomPyramidFormat);
        visit("bloomPyramidSize", bloomPyramidSize);
        visit("bloomFrameRate", bloomFrameRate);
        visit("isHDR", isHDR);
        visit("hdrColorFormat", hdrColorFormat);
        visit("colorFormat", colorFormat);
        visit("forceMainCameraIntermediate", forceMainCameraIntermediate);
        visit("mainCameraResolution", mainCameraResolution);
        visit("mainCameraTransparentResolution", mainCameraTransparentResolution);
        visit("uiCameraResolution", uiCameraResolution);
        visit("mainCameraDepthBit", mainCameraDepthBit);
        visit("uiCameraDepthBit", uiCameraDepthBit);
    }

    PostProcessingFlag scenePostProcessing{};
    PostProcessingFlag uiPostProcessing{};
    RtDimensionSize bloomPrefilterSize = RtDimensionSize::Full;
    ColorRtForamt bloomPyramidFormat = ColorRtForamt::RGB111110Float;
    int bloomPyramidSize = 8;
    /// How often in a second the main camera's bloom is rendered.
    int bloomFrameRate = 30;
    bool isHDR = false;
    ColorRtForamt hdrColorFormat = ColorRtForamt::DefaultHDR;
    ColorRtForamt colorFormat = ColorRtForamt::Default;
    bool forceMainCameraIntermediate = false;
    RtDimensionSize mainCameraResolution = RtDimensionSize::Full;
    RtDimensionSize mainCameraTransparentResolution = RtDimensionSize::Full;
    RtDimensionSize uiCameraResolution = RtDimensionSize::Full;
    DepthBit mainCameraDepthBit = DepthBit::DepthStencil32;
    DepthBit uiCameraDepthBit = DepthBit::DepthStencil32;
};

/// The content's settings for every kind of device and quality level, and the ones in use. A stop changes nothing.
class RBatchPipelineSettings {
public:
    using PipelineGroupType = skiff::PipelineGroupType;

    static constexpr int kLevelsPerGroup = 4;

    static void Initialize(PipelineGroupType groupType);
    /// Then selects the best level.
    static void ReadDataInBuffer(MemStream& stream, int offset, int size);
    /// A number that is no level means the best. It does nothing unless assets come from bundles.
    static void SetQualityLevel(int level);
    static SRPQualityLevel GetQualityLevel();
    /// Null until one has been selected.
    static const RBatchPipelineSetting* GetUseSetting();
};

/// The bloom of each volume profile, by the profile's asset name.
class RBatchVolumeSettings {
public:
    struct BloomSetting {
        /// Only recorded: the volume component does the switching.
        bool isEnabled = false;
        float threshold = 0;
        float intensity = 0;
        float scatter = 0;
        float clamp = 0;
        Color tint;
    };

    struct VolumeSetting {
        std::string name;
        BloomSetting bloom;
    };

    static void ReadDataInBuffer(MemStream& stream, int offset, int size);
    /// Null when there is none. It lasts until the table is read again.
    static const VolumeSetting* TryGetVolumeSetting(std::string_view assetName);
};

}  // namespace skiff
